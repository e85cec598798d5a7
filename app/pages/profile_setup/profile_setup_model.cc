/*
 * Holds what the user enters for the default account and decides whether it may be sent. Each
 * setter stores its value and notifies the listeners when something changed; changes that can
 * alter the shown user name also pass through usernameMayHaveChanged(), which starts a server
 * check for a new name. Answers arrive later through coroutines, so each verdict is matched
 * against the name shown at that moment. Saving hashes the password, sends the identity and then
 * wipes the secrets.
 */
#include "app/pages/profile_setup/profile_setup_model.h"

#include <glib.h>
#include <glibmm/regex.h>

#include <cstring>

#include "wizard/utils/string.h"

namespace setup_app {

using pendrel_client::UsernameValidation;

ProfileSetupModel::ProfileSetupModel(std::shared_ptr<pendrel_client::PendrelClient> client)
    : client_(std::move(client)) {}

bool ProfileSetupModel::matchesUsernamePattern(const std::string& username) {
  static const Glib::RefPtr<Glib::Regex> pattern = Glib::Regex::create(kUsernamePattern);
  return g_utf8_validate(username.data(), static_cast<gssize>(username.size()), nullptr) && pattern->match(username);
}

// Fills only what is still unset when the answer arrives, so a real name typed during the wait
// survives. The shared self keeps the model alive across the suspension.
engine::Future<void> ProfileSetupModel::loadProfileSetup() {
  auto self = shared_from_this();
  engine::Future<pendrel_client::IdentityData> asked = client_->identity();
  const pendrel_client::IdentityData identity = co_await asked;
  if (!realname_) realname_ = identity.realname();
  if (!username_ && !identity.username().empty()) username_ = identity.username();
  usernameMayHaveChanged();
  notifyListeners();
}

void ProfileSetupModel::setRealname(std::string realname) {
  realname_ = std::move(realname);
  usernameMayHaveChanged();  // the proposal follows the real name
  notifyListeners();
}

bool ProfileSetupModel::realnameFits(const std::string& realname) {
  // Validation comes first because the g_utf8 calls below need well-formed input.
  if (!g_utf8_validate(realname.data(), static_cast<gssize>(realname.size()), nullptr)) return false;
  std::size_t length = 0;
  for (const char* p = realname.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    const GUnicodeType type = g_unichar_type(c);
    // The count goes up last and once per character, not per byte: 255 two-byte letters pass, a
    // 256th character fails.
    if (c == ':' || type == G_UNICODE_CONTROL || type == G_UNICODE_LINE_SEPARATOR ||
        type == G_UNICODE_PARAGRAPH_SEPARATOR || ++length > kMaxRealnameLength)
      return false;
  }
  // An embedded NUL ends the loop early.
  return std::strlen(realname.c_str()) == realname.size();
}

// An empty stored name still counts as stored: once the user clears the field, no proposal comes
// back.
std::string ProfileSetupModel::username() const {
  if (username_) return *username_;
  return ornifel_wizard::proposeUsername(realname_.value_or(""), proposalLocale_);
}

void ProfileSetupModel::setProposalLocale(std::string locale) {
  if (locale == proposalLocale_) return;
  proposalLocale_ = std::move(locale);
  // A stored name does not depend on the locale, so nothing shown has changed.
  if (username_) return;
  usernameMayHaveChanged();
  notifyListeners();
}

void ProfileSetupModel::setUsername(std::string username) {
  username_ = std::move(username);
  usernameMayHaveChanged();
  notifyListeners();
}

void ProfileSetupModel::setPassword(std::string password) {
  // Compared before anything is wiped; an unchanged password is still wiped from the argument but
  // causes no notification.
  const bool same = password_ == password;
  if (!same) password_.assign(password);
  ornifel_wizard::wipeString(password);
  if (same) return;
  passwordStrength_ = ornifel_wizard::estimatePasswordStrength(password_);
  notifyListeners();
}

void ProfileSetupModel::setConfirmedPassword(std::string password) {
  confirmedPassword_.assign(password);
  ornifel_wizard::wipeString(password);
  notifyListeners();
}

// A check pending for an earlier name does not count once another name is shown.
bool ProfileSetupModel::isCheckingUsername() const { return checking_ && *checking_ == username(); }

bool ProfileSetupModel::usernameOk() const {
  return usernameValidation_ == UsernameValidation::OK && !isCheckingUsername();
}

bool ProfileSetupModel::isValid() const {
  const std::string name = username();
  // The emptiness test also guards the dereference of realname_, which may be unset.
  return !realname_.value_or("").empty() && realnameFits(*realname_) && !name.empty() && usernameOk() && matchesUsernamePattern(name) &&
         !password_.empty() && password_.view() == confirmedPassword_.view();
}

// Compares with the name last seen, so typing exactly what was already proposed sends no second
// request.
void ProfileSetupModel::usernameMayHaveChanged() {
  std::string shown = username();
  if (shown == shownUsername_) return;
  shownUsername_ = std::move(shown);
  engine::unawaited(check());
}

// Unlike usernameMayHaveChanged(), this asks again even when the name is the same.
engine::Future<void> ProfileSetupModel::validate() {
  engine::Future<void> checked = check();
  notifyListeners();  // a check under way holds Next back
  return checked;
}

engine::Future<void> ProfileSetupModel::check() {
  auto self = shared_from_this();
  const std::string name = username();
  if (name.empty() || !matchesUsernamePattern(name)) co_return;
  checking_ = name;
  // Ends the wait for this name however the check ends; a failure keeps the previous verdict.
  struct EndCheck {
    ProfileSetupModel& model;
    const std::string& name;
    ~EndCheck() {
      // If "ann" is answered after a check for "anna" began, checking_ holds "anna" and must stay.
      if (model.checking_ == name) model.checking_.reset();
      model.notifyListeners();
    }
  } endCheck{*this, name};
  engine::Future<UsernameValidation> asked = client_->validateUsername(name);
  const UsernameValidation verdict = co_await asked;
  // Only the verdict on the name shown counts.
  if (name == username()) usernameValidation_ = verdict;
}

engine::Future<void> ProfileSetupModel::saveProfileSetup(std::optional<std::string> salt) {
  auto self = shared_from_this();
  {
    std::string hash = ornifel_wizard::encryptPassword(password_, salt);
    cryptedPassword_.assign(hash);
    ornifel_wizard::wipeString(hash);
  }
  // The hash goes nowhere but to the server, accepted or not.
  struct WipeHash {
    ornifel_wizard::SecretBuffer& hash;
    ~WipeHash() { hash.wipe(); }
  } wipeHash{cryptedPassword_};
  pendrel_client::IdentityData identity({
      .realname = realname_.value_or(""),
      .username = username(),
      .cryptedPassword = std::string(cryptedPassword_.view()),
      .hostname = "",
  });
  engine::Future<void> sent = client_->setIdentity(std::move(identity));
  co_await sent;
  // Reached only when the send did not throw, so after a failure the user can retry without typing
  // the passwords again.
  forgetPasswords();
  identitySent_ = true;
  notifyListeners();
}

void ProfileSetupModel::pageLeft() {
  forgetPasswords();
  notifyListeners();
}

// Leaves notifying to the callers. The strength is recomputed from the wiped buffer so that it
// matches an empty password.
void ProfileSetupModel::forgetPasswords() {
  password_.wipe();
  confirmedPassword_.wipe();
  cryptedPassword_.wipe();
  passwordStrength_ = ornifel_wizard::estimatePasswordStrength(password_);
}

void ProfileSetupModel::dispose() {
  forgetPasswords();
  PageModel::dispose();
}

}  // namespace setup_app
