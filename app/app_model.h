#pragma once
// Which mode the wizard runs in and which server variant answered: decides the first page.

#include <optional>
#include <string>

#include "client/types.h"
#include "engine/error.h"
#include "engine/value_notifier.h"

namespace setup_app {

// The first route asked for a variant that has no wizard.
class UnsupportedError : public engine::Error {
 public:
  using engine::Error::Error;
};

struct AppModel {
  std::optional<pendrel_client::Variant> variant = std::nullopt;
  bool languageAlreadySet = false;
  bool reconfigure = false;
  std::optional<std::string> routeOverride = std::nullopt;

  // Throws UnsupportedError for the server and desktop variants.
  std::string initialRoute() const;
  AppModel copyWith(pendrel_client::Variant variant, std::optional<bool> languageAlreadySet = std::nullopt) const;

  bool operator==(const AppModel&) const = default;
};

using AppModelHolder = engine::ValueNotifier<AppModel>;

namespace routes {
inline constexpr char kInstallationSlides[] = "/installation-slides";
inline constexpr char kSelectLanguage[] = "/select-language";
inline constexpr char kProfileSetup[] = "/profile-setup";
inline constexpr char kAdvancedSetup[] = "/advanced-setup";
inline constexpr char kApplyingChanges[] = "/applying-changes";
inline constexpr char kAdvancedReconfig[] = "/advanced-reconfig";
inline constexpr char kConfigurationUi[] = "/configuration-ui";
inline constexpr char kApplyingChangesReconfig[] = "/applying-changes-reconfig";
}  // namespace routes

}  // namespace setup_app
