#pragma once
// The default UNIX account of the new distribution: real name, user name (checked by the server
// while the user types), password and its confirmation. Next sends the identity with the
// password hashed; the password itself never leaves the model, and is wiped once the server has
// taken the identity or the page has gone.

#include <memory>
#include <optional>
#include <string>

#include "client/client.h"
#include "engine/future.h"
#include "wizard/page_model.h"
#include "wizard/utils/password.h"
#include "wizard/utils/secret_buffer.h"

namespace setup_app {

class ProfileSetupModel : public ornifel_wizard::PageModel {
 public:
  // A lower-case ASCII letter, then lower-case letters, digits, "-" and "_".
  static constexpr char kUsernamePattern[] = "^[a-z][a-z0-9-_]*$";
  // The account database's limit for the real name (its GECOS field).
  static constexpr std::size_t kMaxRealnameLength = 255;

  explicit ProfileSetupModel(std::shared_ptr<pendrel_client::PendrelClient> client);

  // Stores what the server has, except where the user has typed already; an empty user name
  // counts as none, so the proposal from the real name applies.
  engine::Future<void> loadProfileSetup();

  const std::optional<std::string>& realname() const { return realname_; }
  void setRealname(std::string realname);
  // The stored user name, or while there is none the proposal made from the real name.
  std::string username() const;
  // The UI language (a POSIX name, "de_DE"), by whose rules the proposal writes letters in ASCII.
  void setProposalLocale(std::string locale);
  void setUsername(std::string username);
  // The one copy of each password. The setters wipe what they are given.
  std::string_view password() const { return password_.view(); }
  void setPassword(std::string password);
  std::string_view confirmedPassword() const { return confirmedPassword_.view(); }
  void setConfirmedPassword(std::string password);

  // The server's verdict on the user name shown (initially OK).
  pendrel_client::UsernameValidation usernameValidation() const { return usernameValidation_; }
  // Whether the verdict on the user name shown is still awaited.
  bool isCheckingUsername() const;
  bool usernameOk() const;
  ornifel_wizard::PasswordStrength passwordStrength() const { return passwordStrength_; }
  bool isValid() const;

  // Asks the server about the user name shown, when it is well-formed. Every user name shown is
  // checked as it changes (typed, proposed or loaded); a verdict that arrives for a name no longer
  // shown is dropped, and a failed check leaves the previous verdict.
  engine::Future<void> validate();

  // Sends the identity, the password hashed with `salt` (a fresh random one without), and the
  // host name empty. Once the server has taken it, the passwords are wiped; a refusal keeps them.
  // The hash is wiped either way.
  engine::Future<void> saveProfileSetup(std::optional<std::string> salt = std::nullopt);

  // Back has left the page: the passwords go, the names stay for the user's return.
  void pageLeft() override;

  // Whether the server has taken the identity (the passwords are gone from the model then).
  bool identitySent() const { return identitySent_; }

  static bool matchesUsernamePattern(const std::string& username);
  // Whether the account database can hold the real name: valid UTF-8, no ":" (its field
  // separator), no control characters or line breaks, at most 255 characters.
  static bool realnameFits(const std::string& realname);

  // The page has gone: the secrets are wiped.
  void dispose() override;

 private:
  engine::Future<void> check();
  void usernameMayHaveChanged();
  void forgetPasswords();

  std::shared_ptr<pendrel_client::PendrelClient> client_;
  std::optional<std::string> realname_;
  std::optional<std::string> username_;
  std::string proposalLocale_;
  ornifel_wizard::SecretBuffer password_;
  ornifel_wizard::SecretBuffer confirmedPassword_;
  ornifel_wizard::SecretBuffer cryptedPassword_;
  ornifel_wizard::PasswordStrength passwordStrength_ = ornifel_wizard::estimatePasswordStrength("");
  pendrel_client::UsernameValidation usernameValidation_ = pendrel_client::UsernameValidation::OK;
  // The user name whose check was sent last and is not answered yet.
  std::optional<std::string> checking_;
  // The user name shown when the model last looked.
  std::string shownUsername_;
  bool identitySent_ = false;
};

}  // namespace setup_app
