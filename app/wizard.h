#pragma once
// The wizard of the application: its route table and the navigator built on it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wizard/navigator.h"

namespace setup_app {

// Makes a route's page, with its model, for a new entry.
using PageFactory = std::function<ornifel_wizard::BuiltPage(const ornifel_wizard::RouteSettings&)>;

// The next rule of "/profile-setup": "/applying-changes", whatever the arguments.
std::optional<std::string> profileSetupNextRoute(const ornifel_wizard::RouteSettings& settings);
// The replace rule of "/installation-slides": true gives "/profile-setup" (the server already has
// a language), false "/select-language". Throws engine::ArgumentError for anything but a bool.
std::optional<std::string> installationSlidesReplaceRoute(const ornifel_wizard::RouteSettings& settings);

// The page factory of `route`, none for a route without a page.
PageFactory pageFactoryFor(const std::string& route);

// The routes in the wizard's order, with their rules, each with the page that `factoryFor`
// gives for its name. A route without a page is left out.
std::vector<ornifel_wizard::WizardRoute> routeTable(const std::function<PageFactory(const std::string&)>& factoryFor);
// The same with the pages' own factories.
std::vector<ornifel_wizard::WizardRoute> routeTable();

class OrnifelWslSetupWizard : public ornifel_wizard::Navigator {
 public:
  explicit OrnifelWslSetupWizard(std::string initialRoute) : Navigator(routeTable(), std::move(initialRoute)) {}
};

}  // namespace setup_app
