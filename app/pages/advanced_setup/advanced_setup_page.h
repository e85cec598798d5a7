#pragma once
// The advanced settings page of both "/advanced-setup" and "/advanced-reconfig": the mount
// location and options of the Windows drives and the generation of hosts and resolv.conf.

#include <gtkmm.h>

#include <memory>

#include "app/pages/advanced_setup/advanced_setup_model.h"
#include "wizard/controls/titled_check_box.h"
#include "wizard/controls/validated_form_field.h"
#include "wizard/controls/wizard_page.h"
#include "wizard/navigator.h"

namespace setup_app {

class AdvancedSetupPage : public ornifel_wizard::WizardPage {
 public:
  static ornifel_wizard::BuiltPage create(const ornifel_wizard::RouteSettings& settings);

  explicit AdvancedSetupPage(std::shared_ptr<AdvancedSetupModel> model);
  ~AdvancedSetupPage() override;

  ornifel_wizard::ValidatedFormField& mountLocationField() { return *mountLocation_; }
  ornifel_wizard::ValidatedFormField& mountOptionField() { return *mountOption_; }
  ornifel_wizard::TitledCheckBox& hostGenerationBox() { return hostGeneration_; }
  ornifel_wizard::TitledCheckBox& resolvConfGenerationBox() { return resolvConfGeneration_; }

 private:
  ornifel_wizard::ValidatedFormFieldOptions mountLocationOptions();
  ornifel_wizard::ValidatedFormFieldOptions mountOptionOptions();
  engine::Future<void> load() override;
  // Brings every control and the buttons up to date with the model and the locale.
  void refresh() override;

  std::shared_ptr<AdvancedSetupModel> model_;
  sigc::connection modelChanged_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label header_;
  std::unique_ptr<ornifel_wizard::ValidatedFormField> mountLocation_;
  std::unique_ptr<ornifel_wizard::ValidatedFormField> mountOption_;
  ornifel_wizard::TitledCheckBox hostGeneration_;
  ornifel_wizard::TitledCheckBox resolvConfGeneration_;
};

}  // namespace setup_app
