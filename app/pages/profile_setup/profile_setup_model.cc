#include "app/pages/profile_setup/profile_setup_model.h"

#include <glib.h>
#include <glibmm/regex.h>

#include <algorithm>

#include "wizard/utils/string.h"

namespace setup_app {

using pendrel_client::UsernameValidation;

ProfileSetupModel::ProfileSetupModel(std::shared_ptr<pendrel_client::PendrelClient> client)
    : client_(std::move(client)) {}

bool ProfileSetupModel::matchesUsernamePattern(const std::string& username) {
  static const Glib::RefPtr<Glib::Regex> pattern = Glib::Regex::create(kUsernamePattern);
  return g_utf8_validate(username.data(), static_cast<gssize>(username.size()), nullptr) && pattern->match(username);
}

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

std::string ProfileSetupModel::username() const {
  if (username_) return *username_;
  std::string proposal = ornifel_wizard::sanitize(realname_.value_or(""));
  for (char& c : proposal) c = static_cast<char>(g_ascii_tolower(c));
  return proposal;
}

void ProfileSetupModel::setUsername(std::string username) {
  username_ = std::move(username);
  usernameMayHaveChanged();
  notifyListeners();
}

void ProfileSetupModel::setPassword(std::string password) {
  if (password == password_) return;
  password_ = std::move(password);
  passwordStrength_ = ornifel_wizard::estimatePasswordStrength(password_);
  notifyListeners();
}

void ProfileSetupModel::setConfirmedPassword(std::string password) {
  confirmedPassword_ = std::move(password);
  notifyListeners();
}

bool ProfileSetupModel::isCheckingUsername() const { return checking_ && *checking_ == username(); }

bool ProfileSetupModel::usernameOk() const {
  return usernameValidation_ == UsernameValidation::OK && !isCheckingUsername();
}

bool ProfileSetupModel::isValid() const {
  const std::string name = username();
  return !realname_.value_or("").empty() && !name.empty() && usernameOk() && matchesUsernamePattern(name) &&
         !password_.empty() && password_ == confirmedPassword_;
}

void ProfileSetupModel::usernameMayHaveChanged() {
  std::string shown = username();
  if (shown == shownUsername_) return;
  shownUsername_ = std::move(shown);
  engine::unawaited(check());
}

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
  pendrel_client::IdentityData identity({
      .realname = realname_.value_or(""),
      .username = username(),
      .cryptedPassword = ornifel_wizard::encryptPassword(password_, salt),
      .hostname = "",
  });
  engine::Future<void> sent = client_->setIdentity(std::move(identity));
  co_await sent;
  // Sent: no copy of the secret stays behind.
  forgetPasswords();
  identitySent_ = true;
  notifyListeners();
}

void ProfileSetupModel::pageLeft() {
  forgetPasswords();
  notifyListeners();
}

void ProfileSetupModel::forgetPasswords() {
  for (std::string* secret : {&password_, &confirmedPassword_}) {
    std::fill(secret->begin(), secret->end(), '\0');
    secret->clear();
  }
  passwordStrength_ = ornifel_wizard::estimatePasswordStrength("");
}

}  // namespace setup_app
