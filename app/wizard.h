#pragma once
// The wizard of the application: its route table and the navigator built on it.

#include <vector>

#include "wizard/navigator.h"

namespace setup_app {

// The routes in their order, with their next and replace rules.
std::vector<ornifel_wizard::WizardRoute> routeTable();

class OrnifelWslSetupWizard : public ornifel_wizard::Wizard {
 public:
  explicit OrnifelWslSetupWizard(std::string initialRoute) : Wizard(routeTable(), std::move(initialRoute)) {}
};

}  // namespace setup_app
