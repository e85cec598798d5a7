#pragma once
// "Setup complete": a busy indicator while the server applies the choices; no buttons.

#include <gtkmm.h>

#include <memory>

#include "app/pages/applying_changes/applying_changes_model.h"
#include "controls/spinner.h"
#include "wizard/controls/wizard_page.h"
#include "wizard/navigator.h"

namespace setup_app {

class ApplyingChangesPage : public ornifel_wizard::WizardPage {
 public:
  // The factory of "/applying-changes" and "/applying-changes-reconfig".
  static ornifel_wizard::BuiltPage create(const ornifel_wizard::RouteSettings& settings);

  explicit ApplyingChangesPage(std::shared_ptr<ApplyingChangesModel> model);

  ornifel_controls::Spinner& spinner() { return spinner_; }
  Gtk::Label& messageLabel() { return message_; }
  Gtk::Label& disclaimerLabel() { return disclaimer_; }

 private:
  void refresh() override;

  std::shared_ptr<ApplyingChangesModel> model_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 20};
  ornifel_controls::Spinner spinner_;
  Gtk::Label message_;
  Gtk::Label disclaimer_;
};

}  // namespace setup_app
