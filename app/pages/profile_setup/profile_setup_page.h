#pragma once
// "Profile setup": the four fields of the default account under a header with a documentation
// link; Next is enabled exactly while the model is valid and sends the identity.

#include <gtkmm.h>

#include <memory>

#include "app/l10n/app_localizations.h"
#include "app/pages/profile_setup/profile_setup_model.h"
#include "wizard/controls/html_label.h"
#include "wizard/controls/icons.h"
#include "wizard/controls/password_strength_label.h"
#include "wizard/controls/validated_form_field.h"
#include "wizard/controls/wizard_page.h"
#include "wizard/navigator.h"

namespace setup_app {

// The text of a server verdict; empty for OK.
std::string usernameValidationText(const AppLocalizations& l10n, pendrel_client::UsernameValidation verdict);

class ProfileSetupPage : public ornifel_wizard::WizardPage {
 public:
  // The factory of "/profile-setup".
  static ornifel_wizard::BuiltPage create(const ornifel_wizard::RouteSettings& settings);

  explicit ProfileSetupPage(std::shared_ptr<ProfileSetupModel> model);
  ~ProfileSetupPage() override;

  ornifel_wizard::HtmlLabel& header() { return header_; }
  ornifel_wizard::ValidatedFormField& realnameField() { return *realname_; }
  ornifel_wizard::ValidatedFormField& usernameField() { return *username_; }
  ornifel_wizard::ValidatedFormField& passwordField() { return *password_; }
  ornifel_wizard::ValidatedFormField& confirmationField() { return *confirmation_; }
  ornifel_wizard::PasswordStrengthLabel& strengthLabel() { return *strength_; }
  // "Caps Lock is on", below the password fields while it is.
  const Gtk::Label& capsLockWarning() const { return capsLock_; }

 private:
  engine::Future<void> load() override;
  void refresh() override;
  void update();
  void forgetPasswords();
  void followCapsLock();
  void focusFirstFieldIfUnfocused();

  std::shared_ptr<ProfileSetupModel> model_;
  ornifel_wizard::HtmlLabel header_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Label capsLock_;
  std::shared_ptr<ornifel_wizard::SuccessIcon> realnameMark_ = std::make_shared<ornifel_wizard::SuccessIcon>();
  std::shared_ptr<ornifel_wizard::SuccessIcon> usernameMark_ = std::make_shared<ornifel_wizard::SuccessIcon>();
  std::shared_ptr<ornifel_wizard::SuccessIcon> confirmationMark_ = std::make_shared<ornifel_wizard::SuccessIcon>();
  std::shared_ptr<ornifel_wizard::PasswordStrengthLabel> strength_;
  // Owned by the column; made once, updated at every change.
  ornifel_wizard::ValidatedFormField* realname_ = nullptr;
  ornifel_wizard::ValidatedFormField* username_ = nullptr;
  ornifel_wizard::ValidatedFormField* password_ = nullptr;
  ornifel_wizard::ValidatedFormField* confirmation_ = nullptr;
  bool focusGiven_ = false;
  bool passwordsForgotten_ = false;
  sigc::connection modelChanged_;
  GdkKeymap* keymap_ = nullptr;
  gulong keymapChanged_ = 0;
};

}  // namespace setup_app
