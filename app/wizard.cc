#include "app/wizard.h"

#include "app/app_model.h"

namespace setup_app {

// A page joins the table with its route when it exists; the order of the table is the order of
// the wizard, which matters for routes without a next rule.
std::vector<ornifel_wizard::WizardRoute> routeTable() {
  std::vector<ornifel_wizard::WizardRoute> table;
  return table;
}

}  // namespace setup_app
