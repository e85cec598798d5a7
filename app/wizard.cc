/*
 * Keeps the wizard's routes, pages and rules in one ordered table and turns it into the list that
 * the navigator is built from. routeTable() walks the rows and asks a factory lookup for each
 * name, so a caller can swap or drop pages while order and rules stay. The overload without
 * arguments looks the factories up in the same table.
 */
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

// Needed because the row after kProfileSetup is kAdvancedSetup, which would otherwise come next.
std::optional<std::string> profileSetupNextRoute(const RouteSettings&) { return routes::kApplyingChanges; }

std::optional<std::string> installationSlidesReplaceRoute(const RouteSettings& settings) {
  // The pointer form of any_cast gives null for an empty or differently typed value instead of
  // throwing, so an int 1 ends in the ArgumentError below.
  const bool* languageAlreadySet = std::any_cast<bool>(&settings.arguments);
  if (!languageAlreadySet)
    throw engine::ArgumentError(std::string("The replace argument of ") + routes::kInstallationSlides +
                                " must be a boolean");
  return *languageAlreadySet ? routes::kProfileSetup : routes::kSelectLanguage;
}

namespace {

using Rule = std::function<std::optional<std::string>(const RouteSettings&)>;

// A page is its route constant and one row here. The order matters: a route without a next rule
// is followed by the row after it.
struct Row {
  const char* name;
  PageFactory factory;
  Rule onNext;
  Rule onReplace;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> table{
      {routes::kInstallationSlides, InstallationSlidesPage::create, nullptr, installationSlidesReplaceRoute},
      {routes::kSelectLanguage, SelectLanguagePage::create, nullptr, nullptr},
      {routes::kProfileSetup, ProfileSetupPage::create, profileSetupNextRoute, nullptr},
      {routes::kAdvancedSetup, AdvancedSetupPage::create, nullptr, nullptr},
      {routes::kApplyingChanges, ApplyingChangesPage::create, nullptr, nullptr},
      {routes::kAdvancedReconfig, AdvancedSetupPage::create, nullptr, nullptr},
      {routes::kConfigurationUi, ConfigurationUIPage::create, nullptr, nullptr},
      {routes::kApplyingChangesReconfig, ApplyingChangesPage::create, nullptr, nullptr},
  };
  return table;
}

}  // namespace

// Dropping a row changes what follows the one before it: without kSelectLanguage,
// kInstallationSlides leads to kProfileSetup. Rules are not adjusted and can still name a dropped
// route.
std::vector<WizardRoute> routeTable(const std::function<PageFactory(const std::string&)>& factoryFor) {
  std::vector<WizardRoute> table;
  for (const Row& row : rows()) {
    PageFactory factory = factoryFor(row.name);
    if (!factory) continue;
    table.push_back(WizardRoute{.name = row.name, .builder = std::move(factory), .onNext = row.onNext,
                                .onReplace = row.onReplace});
  }
  return table;
}

PageFactory pageFactoryFor(const std::string& route) {
  // The first match wins, so names must be unique; factories need not be, as AdvancedSetupPage
  // serves two routes.
  for (const Row& row : rows())
    if (route == row.name) return row.factory;
  return nullptr;
}

std::vector<WizardRoute> routeTable() { return routeTable(pageFactoryFor); }

}  // namespace setup_app
