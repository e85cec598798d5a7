#pragma once
// The configuration page of the reconfigure flow ("/configuration-ui"): automount and
// interoperability settings, saved with "Save".

#include <gtkmm.h>

#include <memory>

#include "app/pages/configuration_ui/configuration_ui_model.h"
#include "wizard/controls/titled_check_box.h"
#include "wizard/controls/wizard_page.h"
#include "wizard/navigator.h"

namespace setup_app {

class ConfigurationUIPage : public ornifel_wizard::WizardPage {
 public:
  static ornifel_wizard::BuiltPage create(const ornifel_wizard::RouteSettings& settings);

  explicit ConfigurationUIPage(std::shared_ptr<ConfigurationUIModel> model);
  ~ConfigurationUIPage() override;

  ornifel_wizard::TitledCheckBox& automountBox() { return automount_; }
  ornifel_wizard::TitledCheckBox& mountFstabBox() { return mountFstab_; }
  ornifel_wizard::TitledCheckBox& interopBox() { return interop_; }
  ornifel_wizard::TitledCheckBox& appendWindowsPathBox() { return appendWindowsPath_; }
  const Gtk::Label& autoMountHeading() const { return autoMountHeading_; }
  const Gtk::Label& interoperabilityHeading() const { return interoperabilityHeading_; }

 private:
  engine::Future<void> load() override;
  // Brings every control and the buttons up to date with the model and the locale.
  void refresh() override;

  std::shared_ptr<ConfigurationUIModel> model_;
  sigc::connection modelChanged_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  // Each section is a group named by its heading, so "Enabled" is told apart by its group.
  Gtk::Box autoMountSection_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box interoperabilitySection_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label autoMountHeading_;
  ornifel_wizard::TitledCheckBox automount_;
  ornifel_wizard::TitledCheckBox mountFstab_;
  Gtk::Label interoperabilityHeading_;
  ornifel_wizard::TitledCheckBox interop_;
  ornifel_wizard::TitledCheckBox appendWindowsPath_;
};

}  // namespace setup_app
