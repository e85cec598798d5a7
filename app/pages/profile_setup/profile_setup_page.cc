#include "app/pages/profile_setup/profile_setup_page.h"

#include <algorithm>

#include "app/locale.h"
#include "localizations/ornifel_localizations.h"
#include "service/service_registry.h"
#include "wizard/controls/label_direction.h"
#include "wizard/locale_scope.h"

namespace setup_app {

using ornifel_wizard::AutovalidateMode;
using ornifel_wizard::ValidatedFormField;
using ornifel_wizard::Validator;
using pendrel_client::UsernameValidation;

namespace {

// Each input is 70 % as wide as the content area less 40.
constexpr ornifel_wizard::WizardPage::WidthRule kFieldWidth{.share = 0.7, .margin = 40};

// While the verdict on the shown name is awaited the field shows no error but no success mark
// either, as Next stays disabled meanwhile.
class AwaitingValidator : public Validator {
 public:
  AwaitingValidator(Validator checks, std::function<bool()> awaiting)
      : Validator([&] {
          struct Rule final : Validator::Rule {
            Rule(Validator checks, std::function<bool()> awaiting)
                : Validator::Rule(""), checks(std::move(checks)), awaiting(std::move(awaiting)) {}
            bool isValid(const std::string& value) const override { return checks.isValid(value) && !awaiting(); }
            std::optional<std::string> check(const std::string& value) const override { return checks(value); }
            Validator checks;
            std::function<bool()> awaiting;
          };
          return std::make_shared<const Rule>(std::move(checks), std::move(awaiting));
        }()) {}
};

}  // namespace

std::string usernameValidationText(const AppLocalizations& l10n, UsernameValidation verdict) {
  switch (verdict) {
    case UsernameValidation::OK:
      return "";
    case UsernameValidation::ALREADY_IN_USE:
      return l10n.profileSetupUsernameInUse();
    case UsernameValidation::SYSTEM_RESERVED:
      return l10n.profileSetupUsernameSystemReserved();
    case UsernameValidation::INVALID_CHARS:
      return l10n.profileSetupUsernameInvalidChars();
    case UsernameValidation::TOO_LONG:
      return l10n.profileSetupUsernameTooLong();
  }
  return "";
}

ornifel_wizard::BuiltPage ProfileSetupPage::create(const ornifel_wizard::RouteSettings& settings) {
  auto model = settings.keptModelOr<ProfileSetupModel>([] {
    return std::make_shared<ProfileSetupModel>(ornifel_service::getService<pendrel_client::PendrelClient>());
  });
  auto* page = Gtk::make_managed<ProfileSetupPage>(model);
  return {page, model};
}

ProfileSetupPage::ProfileSetupPage(std::shared_ptr<ProfileSetupModel> model)
    : WizardPage(model), model_(std::move(model)) {
  get_style_context()->add_class("profile-setup-page");
  strength_ = std::make_shared<ornifel_wizard::PasswordStrengthLabel>(
      model_->passwordStrength(),
      ornifel_wizard::PasswordStrengthTexts::from(ornifel_localizations::lookupOrnifelLocalizations(
          ornifel_wizard::textLocaleOf(*this))));

  auto field = [this](ValidatedFormField::Options options) {
    options.fieldWidth = kFieldWidth.widthFor(contentWidth());
    return Gtk::make_managed<ValidatedFormField>(std::move(options));
  };
  realname_ = field({.onChanged = [this](const std::string& text) { model_->setRealname(text); }});
  username_ = field({.onChanged = [this](const std::string& text) { model_->setUsername(text); }});
  ornifel_wizard::LabelDirection::keepLeftToRight(username_->entry());
  password_ = field({.onChanged = [this](const std::string& text) { model_->setPassword(text); }, .obscureText = true});
  confirmation_ = field(
      {.onChanged = [this](const std::string& text) { model_->setConfirmedPassword(text); }, .obscureText = true});
  column_.pack_start(*realname_, Gtk::PACK_SHRINK);
  column_.pack_start(*username_, Gtk::PACK_SHRINK);
  password_->set_margin_top(20);  // the gap between the names and the passwords
  column_.pack_start(*password_, Gtk::PACK_SHRINK);
  column_.pack_start(*confirmation_, Gtk::PACK_SHRINK);
  // Below both password fields, while caps lock is on.
  capsLock_.set_xalign(0);
  capsLock_.set_line_wrap(true);
  capsLock_.get_style_context()->add_class("caps-lock-warning");
  capsLock_.set_no_show_all(true);
  column_.pack_start(capsLock_, Gtk::PACK_SHRINK);
  if (GdkDisplay* display = gdk_display_get_default()) {
    keymap_ = gdk_keymap_get_for_display(display);  // owned by the display
    keymapChanged_ = g_signal_connect_swapped(keymap_, "state-changed", G_CALLBACK(+[](ProfileSetupPage* page) {
      page->followCapsLock();
    }), this);
  }
  column_.set_margin_bottom(4);
  setScrolledContent(column_, kFieldWidth);

  // The header wraps at the content's width: its long address must not widen the window (which
  // cannot be resized, so it would grow to fit), nor may it shrink the sentence to its start.
  header_.set_max_width_chars(1);
  header_.set_size_request(contentWidth(), -1);
  setHeader(&header_);
  // The inputs follow the content's width (the window does not resize, so this settles at once).
  signalContentWidthChanged().connect([this](int width) {
    header_.set_size_request(width, -1);
    update();
  });

  modelChanged_ = model_->addListener([this] { update(); });
  signal_hierarchy_changed().connect([this](Gtk::Widget*) { update(); });
  signal_map().connect([this] { focusFirstFieldIfUnfocused(); });
  signal_unmap().connect([this] { forgetPasswords(); });
  followCapsLock();
  update();
}

ProfileSetupPage::~ProfileSetupPage() {
  modelChanged_.disconnect();
  if (keymapChanged_) g_signal_handler_disconnect(keymap_, keymapChanged_);
}

// Without waiting: a failure is reported as uncaught and leaves the fields empty.
engine::Future<void> ProfileSetupPage::load() { return model_->loadProfileSetup(); }

void ProfileSetupPage::refresh() {
  model_->setProposalLocale(ornifel_wizard::localeOf(*this).toString());
  strength_->setTexts(ornifel_wizard::PasswordStrengthTexts::from(
      ornifel_localizations::lookupOrnifelLocalizations(ornifel_wizard::textLocaleOf(*this))));
  update();
}

void ProfileSetupPage::update() {
  const AppLocalizations& l10n = appLocalizationsOf(*this);
  setTitle(l10n.profileSetupTitle());
  header_.setHtml(l10n.profileSetupHeader());

  auto model = model_;
  if (model->identitySent() && !passwordsForgotten_) {
    // Sliding out: the fields keep what they show until the page is hidden.
    setActions({ornifel_wizard::WizardAction::back(*this), ornifel_wizard::WizardAction::next(*this, {.enabled = false})});
    return;
  }
  const std::string username = model->username();
  realname_->update({
      .fieldWidth = fieldWidth(),
      .initialValue = model->realname().value_or(""),
      .labelText = l10n.profileSetupRealnameLabel(),
      .onChanged = [model](const std::string& text) { model->setRealname(text); },
      .successMark = realnameMark_,
      .validator =
          ornifel_wizard::CombinedValidator{
              ornifel_wizard::RequiredValidator(l10n.profileSetupRealnameRequired()),
              ornifel_wizard::CallbackValidator(&ProfileSetupModel::realnameFits, l10n.profileSetupRealnameInvalid()),
          },
  });
  const ornifel_wizard::CombinedValidator usernameChecks{
      ornifel_wizard::RequiredValidator(l10n.profileSetupUsernameRequired()),
      ornifel_wizard::PatternValidator(ProfileSetupModel::kUsernamePattern, l10n.profileSetupUsernameInvalid()),
      ornifel_wizard::CallbackValidator(
          [model](const std::string&) {
            return model->usernameValidation() == UsernameValidation::OK || model->isCheckingUsername();
          },
          usernameValidationText(l10n, model->usernameValidation())),
  };
  username_->update({
      .fieldWidth = fieldWidth(),
      .initialValue = username,
      .labelText = l10n.profileSetupUsernameHint(),
      .onChanged = [model](const std::string& text) { model->setUsername(text); },
      .helperText = l10n.profileSetupUsernameHelper(),
      .successMark = usernameMark_,
      .validator = AwaitingValidator(usernameChecks, [model] { return model->isCheckingUsername(); }),
      // A name the user has not typed (proposed or loaded) shows why it cannot be used, too.
      .autovalidateMode = username.empty() ? AutovalidateMode::afterInteraction : AutovalidateMode::always,
  });
  strength_->setStrength(model->passwordStrength());
  password_->update({
      .fieldWidth = fieldWidth(),
      // The model has the one copy; the field's own text is the only other.
      .initialValue = "",
      .labelText = l10n.profileSetupPasswordHint(),
      .onChanged = [model](const std::string& text) { model->setPassword(text); },
      .obscureText = true,
      .revealText = l10n.profileSetupShowPassword(),
      .concealText = l10n.profileSetupHidePassword(),
      .successMark = strength_,
      .validator = ornifel_wizard::RequiredValidator(l10n.profileSetupPasswordRequired()),
  });
  confirmation_->update({
      .fieldWidth = fieldWidth(),
      .initialValue = "",
      .labelText = l10n.profileSetupConfirmPasswordHint(),
      .onChanged = [model](const std::string& text) { model->setConfirmedPassword(text); },
      .obscureText = true,
      .revealText = l10n.profileSetupShowPassword(),
      .concealText = l10n.profileSetupHidePassword(),
      .successMark = model->password().empty() ? nullptr : confirmationMark_,
      // Equal to the password, read from the model rather than copied into the rule.
      .validator = ornifel_wizard::CallbackValidator(
          [model](const std::string& value) { return model->password() == value; },
          l10n.profileSetupPasswordMismatch()),
      .autovalidateMode = AutovalidateMode::always,
  });

  capsLock_.set_text(l10n.profileSetupCapsLockOn());

  setActions({ornifel_wizard::WizardAction::back(*this),
              ornifel_wizard::WizardAction::next(*this, {.enabled = model->isValid(),
                                                         .onActivated = [model] { return model->saveProfileSetup(); },
                                                         .failureText = l10n.saveFailedMessage()})});
}

// A page is hidden when it leaves (forward once the identity has gone, or Back, which wipes the
// model's copies): the entries drop the passwords then, and not before, so that the page sliding
// out does not flash an empty form.
void ProfileSetupPage::forgetPasswords() {
  if (model_->identitySent()) passwordsForgotten_ = true;
  update();
  for (ValidatedFormField* field : {password_, confirmation_})
    if (!field->text().empty()) field->entry().set_text("");
}

void ProfileSetupPage::followCapsLock() {
  capsLock_.set_visible(keymap_ && gdk_keymap_get_caps_lock_state(keymap_));
}

// Keyboard users type their name at once when the page is first shown, and come back to it
// when the page is shown again while the focus is elsewhere.
void ProfileSetupPage::focusFirstFieldIfUnfocused() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window) return;
  Gtk::Widget* focus = window->get_focus();
  const bool first = !focusGiven_;
  focusGiven_ = true;
  if (!first && focus && focus->is_ancestor(*this)) return;
  realname_->entry().grab_focus();
}

}  // namespace setup_app
