#include "app/wizard.h"

#include "app/app_model.h"
#include "app/pages/applying_changes/applying_changes_page.h"
#include "app/pages/advanced_setup/advanced_setup_page.h"
#include "app/pages/configuration_ui/configuration_ui_page.h"
#include "app/pages/installation_slides/installation_slides_page.h"
#include "app/pages/profile_setup/profile_setup_page.h"
#include "app/pages/select_language/select_language_page.h"
#include "engine/error.h"

namespace setup_app {

using ornifel_wizard::RouteSettings;
using ornifel_wizard::WizardRoute;

std::optional<std::string> profileSetupNextRoute(const RouteSettings&) { return routes::kApplyingChanges; }

std::optional<std::string> installationSlidesReplaceRoute(const RouteSettings& settings) {
  const bool* languageAlreadySet = std::any_cast<bool>(&settings.arguments);
  if (!languageAlreadySet)
    throw engine::ArgumentError(std::string("The replace argument of ") + routes::kInstallationSlides +
                                " must be a boolean");
  return *languageAlreadySet ? routes::kProfileSetup : routes::kSelectLanguage;
}

std::vector<WizardRoute> routeTable(const std::function<PageFactory(const std::string&)>& factoryFor) {
  using Rule = std::function<std::optional<std::string>(const RouteSettings&)>;
  struct Row {
    const char* name;
    Rule onNext;
    Rule onReplace;
  };
  // The order matters: a route without a next rule is followed by the row after it.
  const Row rows[] = {
      {routes::kInstallationSlides, nullptr, installationSlidesReplaceRoute},
      {routes::kSelectLanguage, nullptr, nullptr},
      {routes::kProfileSetup, profileSetupNextRoute, nullptr},
      {routes::kAdvancedSetup, nullptr, nullptr},
      {routes::kApplyingChanges, nullptr, nullptr},
      {routes::kAdvancedReconfig, nullptr, nullptr},
      {routes::kConfigurationUi, nullptr, nullptr},
      {routes::kApplyingChangesReconfig, nullptr, nullptr},
  };
  std::vector<WizardRoute> table;
  for (const Row& row : rows) {
    PageFactory factory = factoryFor(row.name);
    if (!factory) continue;
    table.push_back(WizardRoute{.name = row.name, .builder = std::move(factory), .onNext = row.onNext,
                                .onReplace = row.onReplace});
  }
  return table;
}

// Each page joins here with its route.
PageFactory pageFactoryFor(const std::string& route) {
  if (route == routes::kInstallationSlides) return InstallationSlidesPage::create;
  if (route == routes::kSelectLanguage) return SelectLanguagePage::create;
  if (route == routes::kProfileSetup) return ProfileSetupPage::create;
  if (route == routes::kApplyingChanges || route == routes::kApplyingChangesReconfig) return ApplyingChangesPage::create;
  if (route == routes::kAdvancedSetup || route == routes::kAdvancedReconfig) return AdvancedSetupPage::create;
  if (route == routes::kConfigurationUi) return ConfigurationUIPage::create;
  return nullptr;
}

std::vector<WizardRoute> routeTable() { return routeTable(pageFactoryFor); }

}  // namespace setup_app
