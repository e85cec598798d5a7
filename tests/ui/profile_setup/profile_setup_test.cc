// The profile page in a real window against the fake installer server: validation, the live
// user-name check, the proposal from the real name, when Next is enabled, and what it sends.
#include <crypt.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <atkmm/object.h>
#include <set>

#include "app/app_model.h"
#include "app/locale.h"
#include "app/pages/profile_setup/profile_setup_page.h"
#include "app/wizard.h"
#include "fake_server.h"
#include "service/service_registry.h"
#include "support/main_loop.h"
#include "support/ui_input.h"
#include "test_support.h"
#include "wizard/locale_scope.h"

// Last: X defines macros that the others would trip over.
#include <X11/XKBlib.h>
#include <gdk/gdkx.h>

using namespace setup_app;
using ornifel_wizard::ValidatedFormField;
using pendrel_client::PendrelClient;
using testing_support::FakeReply;
using testing_support::FakeServer;
using testing_support::pumpFor;
using testing_support::RecordedRequest;
using testing_support::runUntil;

namespace {

// The name asked about in a validate_username request.
std::string askedName(const RecordedRequest& request) {
  // The query carries the name as URI-escaped JSON, so a request for ada arrives as
  // username=%22ada%22, unescapes to "ada" with its quotes and parses to ada. All text after the
  // prefix counts as the value, so username has to be the first and only parameter; a query that
  // starts otherwise yields an empty name.
  const std::string prefix = "username=";
  if (request.query.rfind(prefix, 0) != 0) return "";
  char* value = g_uri_unescape_string(request.query.c_str() + prefix.size(), nullptr);
  // g_uri_unescape_string returns null for a malformed escape. The empty string used then is not
  // valid JSON, so the parse below throws instead of passing off a broken request as an empty
  // name.
  const std::string json = value ? value : "";
  g_free(value);
  return nlohmann::json::parse(json).get<std::string>();
}

// Verdicts like an installed system's.
std::string verdictFor(const std::string& name) {
  // Exact names are matched before the length. The limit counts bytes: 32 letters pass and 33 give
  // TOO_LONG.
  if (name == "root") return "ALREADY_IN_USE";
  if (name == "daemon" || name == "adm") return "SYSTEM_RESERVED";
  if (name == "bad-") return "INVALID_CHARS";
  if (name.size() > 32) return "TOO_LONG";
  return "OK";
}

// Fixture for one page in one window. SetUp connects the client to the fake server, open() builds
// and shows the page, and the tests then act through key presses and clicks and read the result
// from the widgets, the model and the server's list of requests. The reply members may be changed
// at any point in a test, because answer() reads them when a request arrives.
class ProfileSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves SetUp early, yet GoogleTest still runs TearDown, which therefore has to
    // cope with a page that was never built.
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    server_.setHandler([this](const RecordedRequest& request) { return answer(request); });
    client_->open(server_.endpoint());
    // Cleared before registering, so that this test's client does not meet one registered earlier.
    ornifel_service::resetServicesForTesting();
    ornifel_service::registerServiceInstance(client_);
    ornifel_wizard::provideLocale(window_, locale_);
    window_.set_default_size(960, 680);
    window_.set_resizable(false);  // as the host's window
  }
  // Also called by hand between the rounds of the loaded-identity test. It leaves page_ pointing
  // at the deleted page, so a caller that goes on has to reset the pointer itself.
  void TearDown() override {
    // Null when the test was skipped or built its page through a navigator instead of open(). The
    // page leaves the window before it is deleted, and the model it listens to is disposed last.
    if (page_) {
      window_.remove();
      delete page_;
      model_->dispose();
    }
    ornifel_service::resetServicesForTesting();
  }

  // Routes a request by path. A held check stays unanswered until the test calls release(), which
  // lets a test choose when each verdict arrives; a request for /identity that is not a GET gets
  // the save reply.
  FakeReply answer(const RecordedRequest& request) {
    if (request.path == "/identity/validate_username") {
      // holdChecks_ holds the check of any name, heldNames_ only those of the names listed.
      if (holdChecks_ || heldNames_.count(askedName(request))) return FakeReply::held();
      return FakeReply::json(verdictFor(askedName(request)));
    }
    if (request.path == "/identity") return request.method == "GET" ? identityReply_ : saveReply_;
    return FakeReply::text("not found", 404);
  }

  // Builds the page with its model, shows it and returns once the window is active, the identity
  // has been asked for and the layout is done. The waits use EXPECT because ASSERT needs a
  // function that returns void.
  ProfileSetupPage& open() {
    auto built = ProfileSetupPage::create({});
    page_ = dynamic_cast<ProfileSetupPage*>(built.page);
    model_ = std::dynamic_pointer_cast<ProfileSetupModel>(built.model);
    // Counted before the page is shown, as showing it sends the GET. The server keeps its requests
    // across several calls of open() in one test, so only the increase tells that this page has
    // loaded.
    const std::size_t loadsBefore = loads();
    window_.add(*page_);
    window_.show_all();
    // Keys reach an active window; without a window manager, present() gives it the X focus.
    window_.present();
    EXPECT_TRUE(runUntil([&] { return window_.is_active(); }));
    // GTK gives a widget a width of 1 until its first real allocation, so a larger width means
    // that the layout has run.
    EXPECT_TRUE(runUntil([&] { return loads() == loadsBefore + 1 && page_->get_allocated_width() > 1; }));
    // The request has been seen, but its reply may still be on its way. This gives the page time
    // to take in the identity before the test starts typing.
    pumpFor(std::chrono::milliseconds(30));
    return *page_;
  }

  // Types `text` in place of what the field shows, as a user does.
  void type(ValidatedFormField& field, const std::string& text) {
    // Selecting everything makes the first keystroke replace the old text, and BackSpace delete
    // it. On a field that is already empty BackSpace changes nothing and so makes no edit.
    field.entry().grab_focus();
    field.entry().select_region(0, -1);
    if (text.empty())
      testing_support::pressKey(field.entry(), GDK_KEY_BackSpace);
    else
      testing_support::typeText(field.entry(), text);
  }
  // Runs the main loop long enough for a check's answer to come back and show. Needed before
  // asserting that something did not happen, where there is no condition to wait for.
  void settle() { pumpFor(std::chrono::milliseconds(60)); }

  // Names in the order their requests arrived, repeats and held checks included, so back() is the
  // latest name asked about. It must not be called on an empty list.
  std::vector<std::string> checkedNames() const {
    std::vector<std::string> names;
    for (const auto& r : server_.requests())
      if (r.path == "/identity/validate_username") names.push_back(askedName(r));
    return names;
  }
  // A GET of /identity is a load and a POST to the same path a save, so the method has to be
  // compared as well as the path.
  std::size_t loads() const {
    return std::count_if(server_.requests().begin(), server_.requests().end(),
                         [](const auto& r) { return r.path == "/identity" && r.method == "GET"; });
  }
  std::vector<RecordedRequest> saves() const {
    std::vector<RecordedRequest> out;
    for (const auto& r : server_.requests())
      if (r.path == "/identity" && r.method == "POST") out.push_back(r);
    return out;
  }
  // Button 0 is Back and button 1 is Next.
  Gtk::Button& nextButton() { return *page_->buttons().at(1); }

  // Fills every field with valid values, the last keystroke of the confirmation left out.
  void fillAllButTheLastKey(const std::string& password) {
    // The real name goes first because it makes the page propose a user name, which the typed
    // "ada" then replaces for good. With "secret-1" the confirmation ends as "secret-", so typing
    // "1" is the one step left. The password must not be empty.
    type(page_->realnameField(), "Ada Lovelace");
    type(page_->usernameField(), "ada");
    type(page_->passwordField(), password);
    type(page_->confirmationField(), password.substr(0, password.size() - 1));
    // Lets the verdict on "ada" arrive, so that the missing key is the only thing that keeps Next
    // disabled.
    settle();
  }

  // Collects the errors that nothing else caught. Declared first, it is destroyed last, after the
  // window, the client and the server.
  testing_support::UncaughtErrors uncaught_;
  FakeServer server_;
  // An identity with nothing filled in, so that by default the fields start empty.
  FakeReply identityReply_ =
      FakeReply::json({{"realname", ""}, {"username", ""}, {"crypted_password", ""}, {"hostname", ""}});
  FakeReply saveReply_ = FakeReply::json(nullptr);
  bool holdChecks_ = false;
  std::set<std::string> heldNames_;  // checks of these names wait for release()
  // Shared with the service registry, which drops its reference in TearDown. Declared after the
  // server, so this reference goes before the server does.
  std::shared_ptr<PendrelClient> client_ = std::make_shared<PendrelClient>();
  std::shared_ptr<ornifel_wizard::LocaleHolder> locale_ =
      std::make_shared<ornifel_wizard::LocaleHolder>(ornifel_wizard::Locale("en", std::nullopt, "US"));
  Gtk::Window window_;
  // Set by open() and deleted by TearDown; the window only shows it.
  ProfileSetupPage* page_ = nullptr;
  std::shared_ptr<ProfileSetupModel> model_;
};

}  // namespace

// Runs all cases on one page, so each starts from what the previous one left. Errors the page
// finds itself must show without a request for that name, while names that pass its own pattern
// get their verdict from the server.
TEST_F(ProfileSetupTest, EachFieldValidatesAsTheUserTypes) {
  struct Case {
    const char* what;
    // A pointer to the accessor rather than a reference to the field, because the table is filled
    // before open() has built the page.
    ValidatedFormField& (ProfileSetupPage::*field)();
    std::string typed;
    std::optional<std::string> error;
    bool mark;
    bool checked;  // asked the server about it
  };
  // One letter over the 32 that verdictFor accepts. The page's own pattern lets it through, so the
  // error has to come from the server.
  const std::string longName(33, 'a');
  const std::vector<Case> cases = {
      {"a real name", &ProfileSetupPage::realnameField, "Ada", std::nullopt, true, false},
      {"no real name", &ProfileSetupPage::realnameField, "", "A name is required", false, false},
      {"no user name", &ProfileSetupPage::usernameField, "", "A username is required", false, false},
      {"a leading digit", &ProfileSetupPage::usernameField, "1ada", "The username is invalid", false, false},
      {"an upper-case letter", &ProfileSetupPage::usernameField, "Ada", "The username is invalid", false, false},
      {"a blank", &ProfileSetupPage::usernameField, "a b", "The username is invalid", false, false},
      {"a free name", &ProfileSetupPage::usernameField, "ada_l-1", std::nullopt, true, true},
      {"a name in use", &ProfileSetupPage::usernameField, "root", "That username already exists.", false, true},
      {"a reserved name", &ProfileSetupPage::usernameField, "daemon", "That name is reserved for system usage.", false,
       true},
      {"refused characters", &ProfileSetupPage::usernameField, "bad-", "That name contains invalid characters.", false,
       true},
      {"a long name", &ProfileSetupPage::usernameField, longName, "That name is too long.", false, true},
      {"no password", &ProfileSetupPage::passwordField, "", "A password is required", false, false},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = checkedNames().size();
    ValidatedFormField& field = (page_->*c.field)();
    // In the user name field this "x" is itself sent for checking, and so are valid beginnings
    // such as the "a" of "a b".
    type(field, "x");  // an edit first, so that clearing the field is an edit too
    type(field, c.typed);
    settle();
    EXPECT_EQ(field.errorText(), c.error);
    EXPECT_EQ(field.isSuccessMarkShown(), c.mark);
    const auto names = checkedNames();
    // More requests alone would prove nothing, since intermediate texts are checked too; the last
    // one must be the exact text typed. A real name "Ada" has its proposal "ada" checked, which
    // differs in case and so does not count.
    EXPECT_EQ(names.size() > before && names.back() == c.typed, c.checked);
  }
  EXPECT_TRUE(uncaught_.errors().empty());
}

// Asserts straight after each edit without settle(), so strength and mismatch have to be worked
// out during the keystroke itself. The confirmation is judged again whenever the password changes,
// even if nobody has typed in it.
TEST_F(ProfileSetupTest, PasswordsShowTheirStrengthAndAMismatchBeforeTheConfirmationIsTouched) {
  open();
  type(page_->passwordField(), "password");
  EXPECT_TRUE(page_->passwordField().isSuccessMarkShown());
  EXPECT_EQ(page_->strengthLabel().get_text(), "Weak password") << "a common password";
  EXPECT_EQ(page_->confirmationField().errorText(), "The passwords do not match");
  EXPECT_FALSE(page_->confirmationField().isSuccessMarkShown());
  type(page_->passwordField(), "Vq8#tLz!2mWp$9rK");
  EXPECT_EQ(page_->strengthLabel().get_text(), "Strong password");
  type(page_->confirmationField(), "Vq8#tLz!2mWp$9rK");
  EXPECT_EQ(page_->confirmationField().errorText(), std::nullopt);
  EXPECT_TRUE(page_->confirmationField().isSuccessMarkShown());
  // The confirmation still holds the old password here, so emptying the password brings the
  // mismatch back.
  type(page_->passwordField(), "");
  EXPECT_EQ(page_->confirmationField().errorText(), "The passwords do not match");
  EXPECT_FALSE(page_->confirmationField().isSuccessMarkShown()) << "no mark at all without a password";
}

// Plays one entry through overlapping checks: a late answer for an old text, two answers in a row,
// a name asked about twice, and a failed check. Each step starts from the text and the verdict the
// previous one left, so the steps cannot be reordered.
TEST_F(ProfileSetupTest, OnlyTheVerdictOnTheNameShownCounts) {
  open();
  type(page_->realnameField(), "Ada");
  type(page_->passwordField(), "secret-1");
  type(page_->confirmationField(), "secret-1");
  settle();
  Gtk::Entry& entry = page_->usernameField().entry();
  entry.grab_focus();
  // The real name "Ada" has filled this field with proposals, the first of them "a", and their
  // checks had to be answered normally. That is why "a" is held only from here on, after the
  // settle() above.
  entry.select_region(0, -1);
  // The answer for an older text comes last: it is dropped.
  heldNames_ = {"a"};
  testing_support::typeText(entry, "a");
  testing_support::typeText(entry, "d");  // every edit sends its own check
  // Both requests are in: "a" is held and "ad" gets its answer, so the newer verdict overtakes the
  // older one.
  ASSERT_TRUE(runUntil([&] { return server_.heldCount() == 1 && checkedNames().back() == "ad"; }));
  settle();
  EXPECT_TRUE(page_->usernameField().isSuccessMarkShown());
  EXPECT_TRUE(nextButton().get_sensitive());
  server_.release(FakeReply::json("SYSTEM_RESERVED"));  // for "a", no longer shown
  settle();
  EXPECT_EQ(page_->usernameField().errorText(), std::nullopt);
  EXPECT_TRUE(page_->usernameField().isSuccessMarkShown());
  EXPECT_TRUE(nextButton().get_sensitive());
  EXPECT_EQ(model_->usernameValidation(), pendrel_client::UsernameValidation::OK);

  // Until the answer for the name shown arrives, Next waits, and no error shows meanwhile; an
  // older answer arriving first changes nothing.
  heldNames_.clear();
  // From now on every check waits. The field shows "ad", so the next two keys ask about "adm" and
  // "admi", and release() answers the one held longest first.
  holdChecks_ = true;
  testing_support::typeText(entry, "m");
  testing_support::typeText(entry, "i");
  ASSERT_TRUE(runUntil([&] { return server_.heldCount() == 2; }));
  EXPECT_FALSE(nextButton().get_sensitive()) << "the verdict on the name shown is awaited";
  EXPECT_EQ(page_->usernameField().errorText(), std::nullopt) << "no error while waiting";
  EXPECT_FALSE(page_->usernameField().isSuccessMarkShown());
  server_.release(FakeReply::json("OK"));  // for "adm"
  settle();
  EXPECT_FALSE(nextButton().get_sensitive());
  EXPECT_FALSE(page_->usernameField().isSuccessMarkShown());
  server_.release(FakeReply::json("OK"));  // for "admi"
  settle();
  EXPECT_TRUE(nextButton().get_sensitive());
  // Back to "adm", which was already answered OK. It is asked about again and the new answer
  // counts, so an earlier verdict on the same text is not reused.
  testing_support::pressKey(entry, GDK_KEY_BackSpace);
  ASSERT_TRUE(runUntil([&] { return server_.heldCount() == 1; }));
  EXPECT_FALSE(nextButton().get_sensitive());
  server_.release(FakeReply::json("SYSTEM_RESERVED"));  // for "adm"
  settle();
  EXPECT_EQ(page_->usernameField().errorText(), "That name is reserved for system usage.");
  EXPECT_FALSE(nextButton().get_sensitive());

  // A check that fails ends the wait with the previous verdict: a mute server never locks the page.
  testing_support::pressKey(entry, GDK_KEY_BackSpace);
  ASSERT_TRUE(runUntil([&] { return server_.heldCount() == 1; }));
  server_.release(FakeReply::json("OK"));
  settle();
  testing_support::typeText(entry, "a");
  ASSERT_TRUE(runUntil([&] { return server_.heldCount() == 1; }));
  EXPECT_FALSE(nextButton().get_sensitive());
  server_.release(FakeReply::text("down", 500));
  // The failed request surfaces as an uncaught error, which also marks the moment when the wait is
  // over.
  ASSERT_TRUE(runUntil([&] { return uncaught_.errors().size() == 1; }));
  settle();
  EXPECT_EQ(model_->username(), "ada");
  EXPECT_TRUE(nextButton().get_sensitive());
  EXPECT_TRUE(page_->usernameField().isSuccessMarkShown());
  uncaught_.clear();
}

// As long as the user has not typed a user name, each edit of the real name makes a new proposal,
// and each proposal is checked like a typed name.
TEST_F(ProfileSetupTest, TheNameProposedFromTheRealNameIsShownAndChecked) {
  open();
  type(page_->realnameField(), "Daemon");
  ASSERT_TRUE(runUntil([&] { return page_->usernameField().text() == "daemon"; }));
  // The proposal appears in the field before the server has judged it, so the error needs a wait
  // of its own.
  ASSERT_TRUE(runUntil([&] { return page_->usernameField().errorText().has_value(); }));
  EXPECT_EQ(checkedNames(), (std::vector<std::string>{"d", "da", "dae", "daem", "daemo", "daemon"}));
  EXPECT_EQ(page_->usernameField().errorText(), "That name is reserved for system usage.")
      << "a proposal the server refuses says why";
  type(page_->passwordField(), "secret-1");
  type(page_->confirmationField(), "secret-1");
  EXPECT_FALSE(nextButton().get_sensitive());

  // The accent is dropped, the blank becomes a hyphen and the letters turn lower-case. The new
  // proposal's verdict replaces the refusal of "daemon".
  type(page_->realnameField(), "José Smith");
  ASSERT_TRUE(runUntil([&] { return page_->usernameField().text() == "jose-smith"; }));
  settle();
  EXPECT_EQ(checkedNames().back(), "jose-smith");
  EXPECT_TRUE(page_->usernameField().isSuccessMarkShown());
  EXPECT_TRUE(nextButton().get_sensitive());

  // A typed name is not replaced by later proposals.
  type(page_->usernameField(), "js");
  type(page_->realnameField(), "Someone Else");
  settle();
  EXPECT_EQ(page_->usernameField().text(), "js");
  EXPECT_EQ(model_->username(), "js");
}

// No settle() stands between the last key and the assertion: the user name was accepted earlier,
// so the button has to follow the confirmation's change within the key event.
TEST_F(ProfileSetupTest, NextIsEnabledTheMomentTheLastConditionHolds) {
  open();
  EXPECT_FALSE(nextButton().get_sensitive());
  fillAllButTheLastKey("secret-1");
  EXPECT_FALSE(nextButton().get_sensitive());
  testing_support::typeText(page_->confirmationField().entry(), "1");
  EXPECT_TRUE(nextButton().get_sensitive()) << "without leaving the field or another loop turn";
  EXPECT_EQ(window_.get_focus(), &page_->confirmationField().entry());
  testing_support::pressKey(page_->confirmationField().entry(), GDK_KEY_BackSpace);
  EXPECT_FALSE(nextButton().get_sensitive());
}

TEST_F(ProfileSetupTest, NextSendsTheIdentityWithAFreshSha512HashAndForgetsThePasswords) {
  testing_support::LogCapture log;
  open();
  // Blanks, quotes and backslashes would expose a password that was altered or escaped on its way
  // to the hash.
  const std::string password = "correct horse \"battery\" \\ staple";
  fillAllButTheLastKey(password);
  testing_support::typeText(page_->confirmationField().entry(), password.substr(password.size() - 1));
  ASSERT_TRUE(nextButton().get_sensitive());
  testing_support::pressKey(page_->confirmationField().entry(), GDK_KEY_Return);  // Enter presses Next
  // The server sees the request before the client has handled the reply, so the request alone does
  // not mean that the model has finished.
  ASSERT_TRUE(runUntil([&] { return saves().size() == 1 && model_->identitySent(); }));

  const auto body = nlohmann::json::parse(saves()[0].body);
  EXPECT_EQ(body["realname"], "Ada Lovelace");
  EXPECT_EQ(body["username"], "ada");
  EXPECT_EQ(body["hostname"], "");
  const std::string hash = body["crypted_password"];
  // "$6$" is the crypt prefix for SHA-512. The full length is 3 for the prefix, 16 for the salt, 1
  // for the "$" after it and 86 for the digest, 106 in all.
  EXPECT_EQ(hash.rfind("$6$", 0), 0u);
  EXPECT_EQ(hash.size(), 106u);
  // crypt_r needs its data zeroed before the first call. Given the whole hash as its setting, it
  // takes the method and the salt from the front, so the same password gives the same string.
  struct crypt_data data = {};
  const char* again = crypt_r(password.c_str(), hash.c_str(), &data);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::string(again), hash) << "the hash verifies against the typed password";

  EXPECT_TRUE(model_->password().empty());
  EXPECT_TRUE(model_->confirmedPassword().empty());
  EXPECT_FALSE(nextButton().get_sensitive()) << "nothing more to send";
  // The model forgets the passwords once they are sent, but the entries keep their text until the
  // page is hidden.
  page_->hide();  // slid out
  EXPECT_EQ(page_->passwordField().text(), "");
  EXPECT_EQ(page_->confirmationField().text(), "");
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find(password), std::string::npos) << line;
    // Position 20 is where the digest starts, after "$6$", 16 characters of salt and "$".
    EXPECT_EQ(line.find(hash.substr(20)), std::string::npos) << line;
  }

  // A second identity gets another salt.
  model_->setPassword(password);
  model_->setConfirmedPassword(password);
  testing_support::await(model_->saveProfileSetup());
  const std::string second = nlohmann::json::parse(saves()[1].body)["crypted_password"];
  // Characters 3 to 18 are the salt.
  EXPECT_NE(second.substr(3, 16), hash.substr(3, 16));
  EXPECT_TRUE(uncaught_.errors().empty());
}

// A failed save must leave the model as it was: the passwords stay, the identity does not count as
// sent and Next remains enabled for another attempt.
TEST_F(ProfileSetupTest, ARefusedIdentityKeepsEverythingAndSaysSo) {
  saveReply_ = FakeReply::text("username is taken", 500);
  open();
  fillAllButTheLastKey("secret-1");
  testing_support::typeText(page_->confirmationField().entry(), "1");
  testing_support::click(nextButton());
  ASSERT_TRUE(runUntil([&] { return !uncaught_.errors().empty(); }));
  settle();
  // The server's refusal arrives as the client's exception and goes uncaught, while the page shows
  // its own localized message in the failure strip.
  EXPECT_EQ(engine::describe(uncaught_.errors()[0]).typeName, "pendrel_client::PendrelException");
  EXPECT_TRUE(page_->failureStrip().get_visible());
  EXPECT_EQ(page_->failureLabel().get_text(), appLocalizationsOf(*page_).saveFailedMessage());
  EXPECT_EQ(model_->password(), "secret-1");
  EXPECT_FALSE(model_->identitySent());
  EXPECT_TRUE(nextButton().get_sensitive()) << "the user may try again";
  uncaught_.clear();
}

// Each round builds a new page against another reply to the GET. A failed load leaves both names
// empty and one uncaught error, and must not stop the user from typing.
TEST_F(ProfileSetupTest, TheLoadedIdentityFillsTheFieldsTheUserHasNotTyped) {
  struct Case {
    const char* what;
    FakeReply reply;
    std::string realname;
    std::string username;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"a stored identity", FakeReply::json({{"realname", "Ann Lee"}, {"username", "ann"}, {"crypted_password", ""}}),
       "Ann Lee", "ann", false},
      {"an empty user name counts as none: the proposal applies",
       FakeReply::json({{"realname", "Ann Lee"}, {"username", ""}}), "Ann Lee", "ann-lee", false},
      {"an answer that is not an object", FakeReply::text("[]"), "", "", true},
      {"a refusal", FakeReply::text("no", 500), "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes down the page of the previous round; in the first round there is none and only the
    // registry is cleared. The server and the error list live on, hence the clear() at the end of
    // each round.
    TearDown();
    page_ = nullptr;
    identityReply_ = c.reply;
    SetUp();
    open();
    settle();
    EXPECT_EQ(page_->realnameField().text(), c.realname);
    EXPECT_EQ(page_->usernameField().text(), c.username);
    // Without a user name this round has asked for no check, so back() would give a name from an
    // earlier round or read an empty list.
    if (!c.username.empty()) {
      EXPECT_EQ(checkedNames().back(), c.username) << "a loaded name is checked too";
    }
    EXPECT_EQ(uncaught_.errors().size(), c.fails ? 1u : 0u);
    if (c.fails) {
      // The page stays usable, and proposes a name from what is typed.
      type(page_->realnameField(), "Bo");
      // The proposal is made within the edit, so the text can be compared without waiting.
      EXPECT_EQ(page_->usernameField().text(), "bo");
    }
    uncaught_.clear();
  }
}

// Ties the inputs to the width of the scrolled area and also covers the header, the texts and the
// keyboard order of the page as first shown.
TEST_F(ProfileSetupTest, InputsAreSeventyPercentOfTheContentLessForty) {
  open();
  settle();
  GtkWidget* scroller = gtk_widget_get_ancestor(GTK_WIDGET(page_->realnameField().gobj()), GTK_TYPE_SCROLLED_WINDOW);
  const int content = gtk_widget_get_allocated_width(scroller);
  ASSERT_GT(content, 0);
  // The product is cut to a whole number before 40 is taken off: a content 961 wide gives 672.7,
  // then 672, then 632.
  const int expected = static_cast<int>(content * 0.7) - 40;
  EXPECT_EQ(page_->fieldWidth(), expected);
  for (ValidatedFormField* field : {&page_->realnameField(), &page_->usernameField(), &page_->passwordField(),
                                    &page_->confirmationField()}) {
    int width = 0, height = 0;
    field->entry().get_size_request(width, height);
    // The request is what the page asked for and the allocation what GTK granted. Both are
    // compared, since a container could stretch or squeeze an entry despite its request.
    EXPECT_EQ(width, expected);
    EXPECT_EQ(field->entry().get_allocated_width(), expected);
  }
  // The long address in the header wraps instead of widening the window.
  EXPECT_EQ(window_.get_allocated_width(), 960);
  EXPECT_EQ(page_->header().get_allocated_width(), content);
  EXPECT_GT(page_->header().get_layout()->get_line_count(), 1);
  EXPECT_EQ(page_->titleLabel().get_text(), "Profile setup");
  EXPECT_EQ(page_->usernameField().supportingLine().get_text(),
            "The username does not need to match your Windows username.");
  EXPECT_FALSE(page_->passwordField().entry().get_visibility());
  EXPECT_FALSE(page_->confirmationField().entry().get_visibility());
  EXPECT_EQ(window_.get_focus(), &page_->realnameField().entry()) << "typing starts in the first field";
  testing_support::pressKey(page_->realnameField().entry(), GDK_KEY_Tab, GDK_SHIFT_MASK);
  EXPECT_EQ(window_.get_focus(), &page_->header()) << "the header's link is reachable by keyboard";
}

// Uses a real navigator instead of open(), so page_ stays null, TearDown leaves the page alone and
// the test removes the navigator itself.
TEST_F(ProfileSetupTest, BackThenNextKeepsTheNamesButNotThePasswords) {
  auto factories = [](const std::string& route) -> PageFactory {
    if (route == routes::kProfileSetup) return pageFactoryFor(route);
    // Other routes get a plain label as their page. The route is captured by value because the
    // factory runs after the reference passed in is gone.
    return [route](const ornifel_wizard::RouteSettings&) -> ornifel_wizard::BuiltPage {
      return Gtk::make_managed<Gtk::Label>(route);
    };
  };
  auto* navigator = Gtk::make_managed<ornifel_wizard::Navigator>(routeTable(factories), routes::kSelectLanguage);
  // Without a transition the visible child changes at once, which forward() relies on when it
  // looks for the profile page.
  navigator->set_transition_duration(0);
  window_.add(*navigator);
  window_.show_all();
  window_.present();
  ASSERT_TRUE(runUntil([&] { return window_.is_active(); }));
  // Looked up anew on each call, and null while another page is shown.
  auto profile = [&] { return dynamic_cast<ProfileSetupPage*>(navigator->get_visible_child()); };
  auto forward = [&] {
    navigator->next(*navigator->get_visible_child());
    ASSERT_NE(profile(), nullptr);
    settle();
  };
  forward();
  ASSERT_TRUE(runUntil([&] { return loads() == 1; }));
  ProfileSetupPage* first = profile();
  type(first->realnameField(), "Ada Lovelace");
  type(first->usernameField(), "ada");
  type(first->passwordField(), "Tr0ub4dor&3x");
  type(first->confirmationField(), "Tr0ub4dor&3x");
  settle();
  ASSERT_TRUE(first->buttons().at(1)->get_sensitive());
  testing_support::click(*first->buttons().at(0));
  ASSERT_EQ(navigator->currentRoute(), routes::kSelectLanguage);
  settle();

  forward();
  // Taken from the navigator again, since the pointer to the first page need not be valid after
  // going back.
  ProfileSetupPage& again = *profile();
  EXPECT_EQ(again.realnameField().text(), "Ada Lovelace");
  EXPECT_EQ(again.usernameField().text(), "ada");
  EXPECT_EQ(again.passwordField().text(), "");
  EXPECT_EQ(again.confirmationField().text(), "");
  EXPECT_FALSE(again.buttons().at(1)->get_sensitive());  // the passwords are to be typed again
  EXPECT_EQ(loads(), 1u);  // the server's empty identity did not overwrite the names
  window_.remove();
  delete navigator;
}

// The proposal is made in the UI language's way of writing letters in ASCII, and always passes
// the page's own checks: the pattern, the server's length limit.
TEST_F(ProfileSetupTest, AnyRealNameProposesAUserNameThePageAccepts) {
  // Set before the page is built. In German "ü" is written "ue" and "ß" is written "ss", so
  // "Jürgen Groß" becomes "juergen-gross".
  locale_->setValue(ornifel_wizard::Locale("de", std::nullopt, "DE"));
  open();
  // With the passwords in place, Next depends on the names alone.
  type(page_->passwordField(), "secret-1");
  type(page_->confirmationField(), "secret-1");
  const struct {
    const char* realname;
    const char* proposal;
  } cases[] = {
      {"Jürgen Groß", "juergen-gross"},
      {"Иван Петров", "ivan-petrov"},
      {"3. Maria Magdalena Wilhelmina von Hohenzollern", "maria-magdalena-wilhelmina-von"},
  };
  // The last name loses its leading "3.", as a user name may not start with a digit. In full it
  // would have 43 characters, over the limit of 32, so it ends at the last whole word that fits,
  // "von", which makes 30.
  for (const auto& c : cases) {
    type(page_->realnameField(), c.realname);
    ASSERT_TRUE(runUntil([&] { return page_->usernameField().text() == c.proposal; })) << c.realname;
    settle();
    EXPECT_FALSE(page_->usernameField().errorText().has_value()) << c.realname;
    EXPECT_TRUE(page_->usernameField().isSuccessMarkShown()) << c.realname;
    EXPECT_TRUE(nextButton().get_sensitive()) << c.realname;
  }
  // Nothing usable: no proposal, and the field says a user name is needed once it is looked at.
  type(page_->realnameField(), "1234");
  ASSERT_TRUE(runUntil([&] { return page_->usernameField().text().empty(); }));
  EXPECT_FALSE(nextButton().get_sensitive());
}

// The user name was typed, so changing the real name does not touch it, and Next depends on
// whether the real name is accepted.
TEST_F(ProfileSetupTest, ARealNameTheAccountDatabaseCannotHoldIsRefused) {
  open();
  fillAllButTheLastKey("secret-1");
  testing_support::typeText(page_->confirmationField().entry(), "1");
  ValidatedFormField& realname = page_->realnameField();
  const std::string refused = appLocalizationsOf(*page_).profileSetupRealnameInvalid();
  // An empty message could not be told from a missing text.
  ASSERT_FALSE(refused.empty());
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {"Ada Lovelace", true},
      {"Ada: Lovelace", false},  // the account database's field separator
      {"Ada\nLovelace", false},
      {"Ada\tLovelace", false},
      {"Ada\u2028Lovelace", false},  // a line separator
      {std::string(255, 'a'), true},
      {std::string(254, 'a') + "ü", true},  // characters, not bytes
      {std::string(256, 'a'), false},
  };
  // The limit is 255 characters. 254 letters and "ü" are 255 characters in 256 bytes and pass,
  // while 256 letters do not.
  for (const auto& c : cases) {
    realname.entry().grab_focus();
    // Emptied first, so that the inserted text is all the field holds.
    realname.entry().set_text("");
    g_signal_emit_by_name(realname.entry().gobj(), "insert-at-cursor", c.text.c_str());  // pasted: a newline cannot be typed
    settle();
    const std::string label = c.text.substr(0, 20);
    EXPECT_EQ(realname.text(), c.text) << label;
    EXPECT_EQ(realname.errorText(), c.accepted ? std::nullopt : std::optional<std::string>(refused)) << label;
    EXPECT_EQ(realname.isSuccessMarkShown(), c.accepted) << label;
    EXPECT_EQ(nextButton().get_sensitive(), c.accepted) << label;
  }
}

// Each password field has its own peek. The icon, its accessible name and its tooltip have to
// switch together, and the text must survive.
TEST_F(ProfileSetupTest, ThePeekIconShowsThePasswordUntilPressedAgainOrThePageIsHidden) {
  open();
  const AppLocalizations& l10n = appLocalizationsOf(*page_);
  for (ValidatedFormField* field : {&page_->passwordField(), &page_->confirmationField()}) {
    Gtk::Entry& entry = field->entry();
    // Finds the icon's name as a screen reader would, among the entry's accessible children. The
    // child comes with a reference of its own, which the wrapper takes over because it is told not
    // to add another.
    auto iconName = [&] {
      AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(entry.gobj()));
      for (gint i = 0; i < atk_object_get_n_accessible_children(accessible); ++i) {
        Glib::RefPtr<Atk::Object> child = Glib::wrap(atk_object_ref_accessible_child(accessible, i), false);
        if (child && child->get_role() == Atk::ROLE_ICON) return std::string(child->get_name());
      }
      return std::string("(no icon)");
    };
    type(*field, "secret-1");
    EXPECT_FALSE(entry.get_visibility());
    EXPECT_EQ(entry.get_icon_name(Gtk::ENTRY_ICON_SECONDARY), "view-reveal-symbolic");
    EXPECT_EQ(iconName(), l10n.profileSetupShowPassword());
    EXPECT_FALSE(entry.property_caps_lock_warning()) << "the page's own warning; GTK's would take the icon";

    Gdk::Rectangle area = entry.get_icon_area(Gtk::ENTRY_ICON_SECONDARY);
    // Clicks the middle of the icon, at the position the entry itself reports.
    testing_support::click(entry, area.get_x() + area.get_width() / 2.0, area.get_y() + area.get_height() / 2.0);
    ASSERT_TRUE(runUntil([&] { return entry.get_visibility(); }));
    EXPECT_EQ(entry.get_icon_name(Gtk::ENTRY_ICON_SECONDARY), "view-conceal-symbolic");
    EXPECT_EQ(iconName(), l10n.profileSetupHidePassword());
    EXPECT_EQ(entry.get_icon_tooltip_text(Gtk::ENTRY_ICON_SECONDARY), l10n.profileSetupHidePassword());
    EXPECT_EQ(field->text(), "secret-1") << "the peek changes nothing of the text";
  }
  // A rebuild of the page keeps the peek; hiding it ends it.
  type(page_->realnameField(), "Ada");
  EXPECT_TRUE(page_->passwordField().entry().get_visibility());
  // Hiding conceals the passwords again, and showing the page afterwards must not bring the peek
  // back.
  page_->hide();
  page_->show();
  settle();
  for (ValidatedFormField* field : {&page_->passwordField(), &page_->confirmationField()}) {
    EXPECT_FALSE(field->entry().get_visibility());
    EXPECT_EQ(field->entry().get_icon_name(Gtk::ENTRY_ICON_SECONDARY), "view-reveal-symbolic");
  }
  EXPECT_FALSE(page_->realnameField().entry().get_icon_name(Gtk::ENTRY_ICON_SECONDARY) != "")
      << "only the password fields have one";
}

// Caps Lock belongs to the X server and not to the window, so the test sets a known state first
// and switches it off at the end. It uses no ASSERT in between, so a failed check cannot skip that
// last step.
TEST_F(ProfileSetupTest, ACapsLockWarningShowsWhileCapsLockIsOn) {
  open();
  auto* display = GDK_IS_X11_DISPLAY(gdk_display_get_default()) ? GDK_X11_DISPLAY(gdk_display_get_default()) : nullptr;
  if (!display) GTEST_SKIP() << "sets the lock through X";
  Display* x = gdk_x11_display_get_xdisplay(GDK_DISPLAY(display));
  auto setCapsLock = [&](bool on) {
    // The mask limits the change to Caps Lock and leaves other modifiers such as Num Lock alone.
    // Xlib buffers requests, so without the flush the change might not be sent while the test
    // waits for it.
    XkbLockModifiers(x, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XFlush(x);
  };
  setCapsLock(false);
  settle();
  EXPECT_FALSE(page_->capsLockWarning().get_visible());
  setCapsLock(true);
  EXPECT_TRUE(runUntil([&] { return page_->capsLockWarning().get_visible(); }));
  EXPECT_EQ(page_->capsLockWarning().get_text(), appLocalizationsOf(*page_).profileSetupCapsLockOn());
  type(page_->realnameField(), "Jürgen Groß");
  type(page_->passwordField(), "secret-1");
  page_->passwordField().toggleRevealed();
  pumpFor(std::chrono::milliseconds(100));
  // Saves a picture of the window with the warning and the peek on show, only when the variable is
  // set. The directory needs a tests folder, as save() creates none.
  if (const char* dir = g_getenv("ORNIFEL_BINARY_DIR")) {
    auto window = window_.get_window();
    Gdk::Pixbuf::create(window, 0, 0, window->get_width(), window->get_height())
        ->save(std::string(dir) + "/tests/profile_setup_peek_caps_lock.png", "png");
  }
  setCapsLock(false);
  EXPECT_TRUE(runUntil([&] { return !page_->capsLockWarning().get_visible(); }));
}

// The wipe has two stages: pageLeft() empties the model at once, while the entries keep their text
// until the page is hidden, so the fields do not go blank in view.
TEST_F(ProfileSetupTest, LeavingThePageWipesThePasswordsOfTheModelAndTheEntries) {
  open();
  fillAllButTheLastKey("secret-1");
  testing_support::typeText(page_->confirmationField().entry(), "1");
  // Makes sure there is a password to wipe; otherwise the checks below would pass on an empty
  // model.
  ASSERT_EQ(model_->password(), "secret-1");
  // Back: the navigator tells the model at once and hides the page once it has slid out.
  model_->pageLeft();
  EXPECT_TRUE(model_->password().empty());
  EXPECT_TRUE(model_->confirmedPassword().empty());
  EXPECT_EQ(page_->passwordField().text(), "secret-1") << "kept while the page slides out";
  page_->hide();
  EXPECT_EQ(page_->passwordField().text(), "");
  EXPECT_EQ(page_->confirmationField().text(), "");
  EXPECT_EQ(page_->realnameField().text(), "Ada Lovelace") << "only the secrets go";
}

TEST_F(ProfileSetupTest, ADisposedModelHoldsNoPassword) {
  open();
  fillAllButTheLastKey("secret-1");
  ASSERT_EQ(model_->password(), "secret-1");
  // TearDown disposes the model once more, so dispose() has to bear a second call.
  model_->dispose();
  EXPECT_TRUE(model_->password().empty());
  EXPECT_TRUE(model_->confirmedPassword().empty());
}
