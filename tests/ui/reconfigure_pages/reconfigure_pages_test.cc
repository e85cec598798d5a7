// The advanced settings and configuration pages in a real window, against a scripted installer
// server: what they load, what the user's edits send, and what a failing server leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/app_model.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/advanced_setup/advanced_setup_page.h"
#include "app/pages/configuration_ui/configuration_ui_page.h"
#include "app/wizard.h"
#include "fake_server.h"
#include "service/service_registry.h"
#include "support/main_loop.h"
#include "support/ui_input.h"
#include "wizard/locale_scope.h"

using namespace setup_app;
using nlohmann::json;
using ornifel_wizard::RouteSettings;
using ornifel_wizard::Navigator;
using testing_support::FakeReply;
using testing_support::FakeServer;
using testing_support::RecordedRequest;
using testing_support::click;
using testing_support::pressKey;
using testing_support::pumpFor;
using testing_support::runUntil;
using testing_support::typeText;

namespace {

// Expected texts come from the same lookup the pages' translations live in, so a reworded English
// string does not break these tests.
const AppLocalizations& english() { return lookupAppLocalizations(ornifel_wizard::Locale("en", std::nullopt, "US")); }

// Each test puts the pages into a Navigator in a shown window, acts on them as a user would, and
// then compares the recorded POST bodies and the route on top. The server's handler reads
// baseReply, advancedReply and saveReply when a request comes in, so a test can swap an answer
// between two steps. The reply to a page's load has to be set before that page is opened. start()
// comes first in a test: top() and the steps built on it read wizard_, which is null until then.
class ReconfigurePagesTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The skip leaves SetUp() here and the test body is not run, but the framework still calls
    // TearDown(), which therefore has to cope with a null wizard_.
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    // Errors that no code catches are collected instead of ending up in the earlier handler. Tests
    // use them both as a check and as the sign that a failed load is over.
    previousHandler_ = engine::setUncaughtErrorHandler([this](std::exception_ptr e) { uncaught_.push_back(e); });
    ornifel_service::resetServicesForTesting();
    // The registry is emptied before and the client opened before it is registered, so a page that
    // looks the client up gets one connected to this fixture's server.
    client_->open(server_.endpoint());
    ornifel_service::registerServiceInstance(client_);
    server_.setHandler([this](const RecordedRequest& request) {
      if (request.method == "GET" && request.path == "/wslconfbase") return baseReply;
      if (request.method == "GET" && request.path == "/wslconfadvanced") return advancedReply;
      if (request.method == "POST") {
        // The body is recorded before the reply is chosen, so a save the server refuses shows up
        // in posted as well. The path is kept with it because this branch accepts a POST to any
        // path.
        posted.emplace_back(request.path, json::parse(request.body));
        return saveReply;
      }
      return FakeReply::text("not found", 404);
    });
    window_.set_default_size(960, 680);
    // The holder sits on the window, above the pages, so a later setValue() on it changes the
    // language of pages already shown.
    ornifel_wizard::provideLocale(window_, locale_);
  }
  void TearDown() override {
    // Null when the test was skipped or has not called start() since the last SetUp().
    if (wizard_) {
      // The window has to let go of its child before the child is deleted.
      window_.remove();
      delete wizard_;
      wizard_ = nullptr;
    }
    // Work still queued from the deleted pages runs now, while the error handler and the services
    // are still in place.
    pumpFor(std::chrono::milliseconds(10));
    engine::setUncaughtErrorHandler(previousHandler_);
    ornifel_service::resetServicesForTesting();
  }

  // The reconfigure flow from its first page, with the real pages of this test and a plain
  // stand-in for applying the changes.
  Navigator& start(const std::string& first = routes::kAdvancedReconfig) {
    // The three pages under test get their real factories; other routes get a label with the
    // route's name, enough to navigate to. The inner lambda copies route because it is called
    // after this one has returned.
    auto factories = [](const std::string& route) -> PageFactory {
      if (route == routes::kAdvancedSetup || route == routes::kAdvancedReconfig || route == routes::kConfigurationUi)
        return pageFactoryFor(route);
      return [route](const RouteSettings&) -> ornifel_wizard::BuiltPage { return Gtk::make_managed<Gtk::Label>(route); };
    };
    // Plain new, not make_managed: the fixture owns the wizard and TearDown() deletes it.
    wizard_ = new Navigator(routeTable(factories), first);
    // Without an animation, the next page is in place as soon as the route changes.
    wizard_->set_transition_duration(0);
    window_.add(*wizard_);
    window_.show_all();
    pumpFor(std::chrono::milliseconds(30));
    return *wizard_;
  }
  template <class Page>
  Page& top() {
    // A reference cannot say "not there", so the wrong page on top throws, and the framework
    // reports that as a failure naming the route.
    auto* page = dynamic_cast<Page*>(wizard_->get_visible_child());
    if (!page) throw std::runtime_error("another page is on top: " + wizard_->currentRoute());
    return *page;
  }
  // What the user does: select everything in the field and type over it.
  void retype(ornifel_wizard::ValidatedFormField& field, const std::string& text) {
    field.entry().grab_focus();
    // An end of -1 means the end of the text, so whatever the field holds is selected.
    field.entry().select_region(0, -1);
    // Typing an empty string would send no key and leave the old text selected, so BackSpace
    // removes the selection instead.
    if (text.empty())
      pressKey(field.entry(), GDK_KEY_BackSpace);
    else
      typeText(field.entry(), text);
    // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
    // goes on.
    ASSERT_EQ(field.text(), text);
  }
  // Button 0 is Back and button 1 the one that leads on, whether it is labelled Setup or Save.
  // at() throws if the page has no second button.
  Gtk::Button& nextButton(ornifel_wizard::WizardPage& page) { return *page.buttons().at(1); }
  bool waitForPost(std::size_t count) {
    // The count is the total since posted was last cleared, not the number of new requests. After
    // three seconds the result is false.
    return runUntil([&] { return posted.size() >= count; }, std::chrono::seconds(3));
  }
  void shoot(const std::string& name) {
    auto settings = Gtk::Settings::get_default();
    for (bool dark : {false, true}) {
      settings->property_gtk_application_prefer_dark_theme() = dark;
      // The new theme needs some turns of the main loop before the window is redrawn in it.
      pumpFor(std::chrono::milliseconds(150));
      auto window = window_.get_window();
      auto shot = Gdk::Pixbuf::create(window, 0, 0, window->get_width(), window->get_height());
      // The picture is taken either way, but written to disk only if the variable names a folder.
      if (const char* dir = g_getenv("ORNIFEL_BINARY_DIR"))
        shot->save(std::string(dir) + "/tests/" + name + (dark ? "_dark" : "_light") + ".png", "png");
    }
    // The setting belongs to the whole process, so the dark theme must not stay on for what runs
    // next.
    settings->property_gtk_application_prefer_dark_theme() = false;
  }

  FakeServer server_;
  std::shared_ptr<pendrel_client::PendrelClient> client_ = std::make_shared<pendrel_client::PendrelClient>();
  // Empty objects are valid answers that name no key, so a test that does not care about loading
  // sees the pages' defaults.
  FakeReply baseReply = FakeReply::json(json::object());
  FakeReply advancedReply = FakeReply::json(json::object());
  FakeReply saveReply = FakeReply::json(nullptr);
  // Path and parsed body of each POST, in the order of arrival. TearDown() does not empty it, so
  // tests that loop over cases clear it themselves.
  std::vector<std::pair<std::string, json>> posted;
  std::vector<std::exception_ptr> uncaught_;
  engine::UncaughtErrorHandler previousHandler_;
  Gtk::Window window_;
  std::shared_ptr<ornifel_wizard::LocaleHolder> locale_ =
      std::make_shared<ornifel_wizard::LocaleHolder>(ornifel_wizard::Locale("en", std::nullopt, "US"));
  // Set by start() and deleted by TearDown(), so there is room for one start() per SetUp().
  Navigator* wizard_ = nullptr;
};

// Serves both as the server's answer and as the expected request. Whole objects are compared, so a
// key too many in a request fails just as a missing one does.
json base(std::string root, std::string options, bool hosts, bool resolv) {
  return {{"automount_root", root},
          {"automount_options", options},
          {"network_generatehosts", hosts},
          {"network_generateresolvconf", resolv}};
}

}  // namespace

TEST_F(ReconfigurePagesTest, AdvancedSetupLoadsEditsAndSends) {
  struct Case {
    const char* name;
    FakeReply load;
    // Empty when the case changes nothing. The fixture is passed along so that an edit can call
    // retype().
    std::function<void(ReconfigurePagesTest&, AdvancedSetupPage&)> edit;
    std::optional<std::string> error;  // the line under the mount location
    std::optional<json> sent;          // none: Setup stays disabled
  };
  // Root, options and the first flag differ from the page's defaults of "/mnt/", "" and true, so
  // these values can't appear unless the answer was really applied.
  const json loaded = base("/win/", "metadata,uid=1000", false, true);
  const Case cases[] = {
      {"loaded values go back unchanged", FakeReply::json(loaded), nullptr, std::nullopt, loaded},
      {"an empty location is valid and sent empty", FakeReply::json(loaded),
       [](auto& t, auto& page) { t.retype(page.mountLocationField(), ""); }, std::nullopt,
       base("", "metadata,uid=1000", false, true)},
      {"a relative location is refused", FakeReply::json(loaded),
       [](auto& t, auto& page) { t.retype(page.mountLocationField(), "mnt"); },
       english().advancedSetupMountLocationInvalid(), std::nullopt},
      {"blanks around the location are part of it", FakeReply::json(loaded),
       [](auto& t, auto& page) { t.retype(page.mountLocationField(), " /mnt"); },
       english().advancedSetupMountLocationInvalid(), std::nullopt},
      {"a trailing slash and the options go as typed", FakeReply::json(loaded),
       [](auto& t, auto& page) {
         t.retype(page.mountLocationField(), "/media/");
         // The quotes and the backslash need escaping in JSON; the parsed body must hold them
         // exactly as typed.
         t.retype(page.mountOptionField(), "case=\"dir\" \\x");
       },
       std::nullopt, base("/media/", "case=\"dir\" \\x", false, true)},
      {"both boxes unchecked", FakeReply::json(base("/mnt/", "", true, true)),
       [](auto&, auto& page) {
         click(page.hostGenerationBox());
         click(page.resolvConfGenerationBox());
       },
       std::nullopt, base("/mnt/", "", false, false)},
      {"a failed load keeps the defaults, which Setup sends", FakeReply::text("boom", 500), nullptr, std::nullopt,
       base("/mnt/", "", true, true)},
      {"keys the answer leaves out take the defaults", FakeReply::json({{"automount_options", "ro"}}), nullptr,
       std::nullopt, base("/mnt/", "ro", true, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page asks for its values once it is started, so the answer has to be in place before
    // start().
    baseReply = c.load;
    posted.clear();
    uncaught_.clear();
    start();
    auto& page = top<AdvancedSetupPage>();
    if (c.load.status != 200) {
      ASSERT_TRUE(runUntil([&] { return !uncaught_.empty(); }));  // logged as unhandled, page usable
    } else {
      // The fallback matches the page's own default: for an answer with just automount_options,
      // root becomes "/mnt/".
      const std::string root = json::parse(c.load.body).value("automount_root", "/mnt/");
      ASSERT_TRUE(runUntil([&] { return page.mountLocationField().text() == root; }));
    }
    // When the expected location equals the default, the wait above can end before the answer is
    // in; this gives the remaining fields time to follow.
    pumpFor(std::chrono::milliseconds(20));
    // Holds for the cases that answer with loaded, whichever edit they go on to make; the fields
    // are checked before that edit.
    if (c.load.body == loaded.dump()) {
      EXPECT_EQ(page.mountLocationField().text(), "/win/");
      EXPECT_EQ(page.mountOptionField().text(), "metadata,uid=1000");
      EXPECT_FALSE(page.hostGenerationBox().isChecked());
      EXPECT_TRUE(page.resolvConfGenerationBox().isChecked());
    }
    if (c.edit) c.edit(*this, page);
    EXPECT_EQ(page.mountLocationField().errorText(), c.error);
    Gtk::Button& setup = nextButton(page);
    EXPECT_EQ(setup.get_label(), english().setupButton());
    EXPECT_EQ(setup.get_sensitive(), c.sent.has_value());
    // Clicked even when it is disabled: for a refused location the click must have no effect,
    // which the else branch checks.
    click(setup);
    if (c.sent) {
      ASSERT_TRUE(waitForPost(1));
      EXPECT_EQ(posted[0].first, "/wslconfbase");
      EXPECT_EQ(posted[0].second, *c.sent);
      ASSERT_TRUE(runUntil([&] { return wizard_->currentRoute() == routes::kConfigurationUi; }));
    } else {
      // A request that must not happen can't be waited for, so the loop runs for a fixed time
      // before the check.
      pumpFor(std::chrono::milliseconds(50));
      EXPECT_TRUE(posted.empty());
      EXPECT_EQ(wizard_->currentRoute(), routes::kAdvancedReconfig);
    }
    // Each case gets a new wizard. SetUp() follows at once so that the framework's own TearDown()
    // at the end again finds a prepared fixture. If an ASSERT leaves the loop early, that final
    // call cleans up instead.
    TearDown();
    SetUp();
  }
}

TEST_F(ReconfigurePagesTest, AFailedSaveKeepsTheUserAndTheirValuesAndSaysSo) {
  baseReply = FakeReply::json(base("/mnt/", "", true, true));
  // Loading succeeds and saving does not, so the strip can come from nothing but the save.
  saveReply = FakeReply::text("refused", 500);
  start();
  auto& page = top<AdvancedSetupPage>();
  ASSERT_TRUE(runUntil([&] { return page.mountLocationField().text() == "/mnt/"; }));
  retype(page.mountLocationField(), "/data");
  click(page.hostGenerationBox());
  click(nextButton(page));
  ASSERT_TRUE(waitForPost(1));
  ASSERT_TRUE(runUntil([&] { return page.failureStrip().get_visible(); }));
  EXPECT_EQ(page.failureLabel().get_text(), english().saveFailedMessage());
  EXPECT_EQ(wizard_->currentRoute(), routes::kAdvancedReconfig);
  EXPECT_EQ(page.mountLocationField().text(), "/data");
  EXPECT_FALSE(page.hostGenerationBox().isChecked());
  // The failure is shown in the page and also reaches the error handler, exactly once.
  EXPECT_EQ(uncaught_.size(), 1u);
  shoot("advanced_setup_save_failed");
  locale_->setValue(ornifel_wizard::Locale("de", std::nullopt, "DE"));  // the strip follows the language
  EXPECT_EQ(page.failureLabel().get_text(), lookupAppLocalizations(ornifel_wizard::Locale("de")).saveFailedMessage());
  shoot("advanced_setup_save_failed_de");
  locale_->setValue(ornifel_wizard::Locale("en", std::nullopt, "US"));

  saveReply = FakeReply::json(nullptr);  // the user tries again
  click(nextButton(page));
  // The strip from the first attempt is checked right after the click, before waiting for the
  // second answer.
  EXPECT_FALSE(page.failureStrip().get_visible());
  ASSERT_TRUE(runUntil([&] { return wizard_->currentRoute() == routes::kConfigurationUi; }));
  // Entry 0 is the refused attempt. The second one carries the edits made before it, with no
  // retyping: "/data" and the first box unticked.
  EXPECT_EQ(posted[1].second, base("/data", "", false, true));
}

TEST_F(ReconfigurePagesTest, ConfigurationLoadsEditsAndSendsAllFive) {
  // With nullopt the systemd key is left out altogether, which is not the same as sending false.
  auto advanced = [](bool mount, bool fstab, bool interop, bool path, std::optional<bool> systemd) {
    json value = {{"automount_enabled", mount},
                  {"automount_mountfstab", fstab},
                  {"interop_enabled", interop},
                  {"interop_appendwindowspath", path}};
    if (systemd) value["systemd_enabled"] = *systemd;
    return value;
  };
  struct Case {
    const char* name;
    FakeReply load;
    std::function<void(ConfigurationUIPage&)> edit;
    // Holds five keys in each case, also where the answer had four or none: systemd_enabled is
    // then sent as false, while the four boxes after a failed load are sent as true.
    json sent;
  };
  const Case cases[] = {
      {"Save without changes sends the loaded values", FakeReply::json(advanced(false, true, false, true, true)),
       nullptr, advanced(false, true, false, true, true)},
      {"systemd stays true through any number of changes", FakeReply::json(advanced(true, true, true, true, true)),
       [](ConfigurationUIPage& page) {
         // Interop is clicked twice and ends where it began, at true; fstab and automount are
         // clicked once and end at false. Systemd is not touched by a click and keeps the loaded
         // true.
         click(page.interopBox());
         click(page.mountFstabBox());
         click(page.interopBox());
         click(page.automountBox());  // the fstab box stays as it is
       },
       advanced(false, false, true, true, true)},
      {"an answer without systemd gives false", FakeReply::json(advanced(true, false, true, false, std::nullopt)),
       [](ConfigurationUIPage& page) { click(page.appendWindowsPathBox()); }, advanced(true, false, true, true, false)},
      {"a failed load keeps every shown setting on", FakeReply::text("boom", 500), nullptr,
       advanced(true, true, true, true, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    advancedReply = c.load;
    posted.clear();
    start(routes::kConfigurationUi);
    auto& page = top<ConfigurationUIPage>();
    ASSERT_TRUE(runUntil([&] { return server_.requests().size() >= 1; }));
    // A click flips whatever the box shows, so the loaded values should be in place before the
    // edits start.
    pumpFor(std::chrono::milliseconds(30));
    EXPECT_EQ(page.autoMountHeading().get_text(), english().configurationUIAutoMountHeader());
    // Two boxes are titled "Enabled": their groups, named by the headings, tell them apart.
    EXPECT_EQ(page.automountBox().get_parent()->get_accessible()->get_name(),
              english().configurationUIAutoMountHeader());
    EXPECT_EQ(page.interopBox().get_parent()->get_accessible()->get_name(),
              english().configurationUIInteroperabilityHeader());
    if (c.edit) c.edit(page);
    Gtk::Button& save = nextButton(page);
    EXPECT_EQ(save.get_label(), english().saveButton());
    // Save needs no prior change, unlike a form that waits for an edit.
    EXPECT_TRUE(save.get_sensitive());
    click(save);
    ASSERT_TRUE(waitForPost(1));
    EXPECT_EQ(posted[0].first, "/wslconfadvanced");
    EXPECT_EQ(posted[0].second, c.sent);
    ASSERT_TRUE(runUntil([&] { return wizard_->currentRoute() == routes::kApplyingChangesReconfig; }));
    TearDown();
    SetUp();
  }
}

TEST_F(ReconfigurePagesTest, BackFromTheConfigurationKeepsTheAdvancedEdits) {
  baseReply = FakeReply::json(base("/mnt/", "", true, true));
  start();
  auto& advancedPage = top<AdvancedSetupPage>();
  ASSERT_TRUE(runUntil([&] { return advancedPage.mountLocationField().text() == "/mnt/"; }));
  EXPECT_FALSE(advancedPage.buttons().at(0)->get_sensitive());  // the first page of the flow
  retype(advancedPage.mountOptionField(), "metadata");
  click(advancedPage.resolvConfGenerationBox());
  shoot("advanced_setup");
  click(nextButton(advancedPage));
  ASSERT_TRUE(runUntil([&] { return wizard_->currentRoute() == routes::kConfigurationUi; }));
  auto& configurationPage = top<ConfigurationUIPage>();
  pumpFor(std::chrono::milliseconds(30));
  shoot("configuration_ui");
  ASSERT_TRUE(configurationPage.buttons().at(0)->get_sensitive());
  click(*configurationPage.buttons().at(0));
  ASSERT_TRUE(runUntil([&] { return wizard_->currentRoute() == routes::kAdvancedReconfig; }));
  // The same object, not an equal one: the wizard keeps the page below alive, which is why the
  // reference taken before Next can still be used.
  EXPECT_EQ(&top<AdvancedSetupPage>(), &advancedPage);
  EXPECT_EQ(advancedPage.mountOptionField().text(), "metadata");
  EXPECT_FALSE(advancedPage.resolvConfGenerationBox().isChecked());
  const std::size_t loads = server_.requests().size();
  pumpFor(std::chrono::milliseconds(30));
  EXPECT_EQ(server_.requests().size(), loads);  // nothing loaded anew over the user's edits
}

TEST_F(ReconfigurePagesTest, FieldsTakeTheirShareOfTheContentWidthAndLabelsNameThem) {
  start();
  auto& page = top<AdvancedSetupPage>();
  pumpFor(std::chrono::milliseconds(50));
  const int content = page.contentWidth();
  // The window is 960 wide; a content width above 800 shows that the layout has taken place before
  // the share is measured.
  EXPECT_GT(content, 800);
  // The field takes seven tenths, cut down to whole pixels: a content width of 901 gives 630.7 and
  // so 630.
  EXPECT_EQ(page.mountLocationField().entry().get_allocated_width(), static_cast<int>(content * 0.7));
  auto accessible = page.mountLocationField().entry().get_accessible();
  EXPECT_EQ(accessible->get_name(), english().advancedSetupMountLocationHint());
  EXPECT_EQ(accessible->get_description(), english().advancedSetupMountLocationHelper());
  EXPECT_EQ(page.hostGenerationBox().get_accessible()->get_description(),
            english().advancedSetupHostGenerationSubtitle());
}

TEST_F(ReconfigurePagesTest, ASlowLoadDoesNotUndoWhatTheUserChangedMeanwhile) {
  baseReply = FakeReply::held();
  start();
  auto& page = top<AdvancedSetupPage>();
  // Once the server holds the request, the edits below are certain to come before the answer.
  ASSERT_TRUE(runUntil([&] { return server_.heldCount() == 1; }));
  retype(page.mountLocationField(), "/data");
  click(page.resolvConfGenerationBox());
  server_.release(FakeReply::json(base("/win/", "metadata", false, true)));
  // The options field was not edited, so its new text is the sign that the answer has been
  // applied.
  ASSERT_TRUE(runUntil([&] { return page.mountOptionField().text() == "metadata"; }));
  pumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(page.mountLocationField().text(), "/data");
  EXPECT_FALSE(page.hostGenerationBox().isChecked());       // the server's, untouched by the user
  EXPECT_FALSE(page.resolvConfGenerationBox().isChecked());  // the user's
  click(nextButton(page));
  ASSERT_TRUE(waitForPost(1));
  // A mix of both sides: "/data" and the last false are the user's, "metadata" and the first false
  // the server's. Its "/win/" and its true for the last flag are dropped.
  EXPECT_EQ(posted[0].second, base("/data", "metadata", false, false));
}

TEST_F(ReconfigurePagesTest, TheConfigurationKeepsAnUntickedBoxThroughBackAndNext) {
  // Counted from the server's record, so the failed load counts as one too.
  auto loadsOfTheConfiguration = [&] {
    return std::count_if(server_.requests().begin(), server_.requests().end(),
                         [](const RecordedRequest& r) { return r.method == "GET" && r.path == "/wslconfadvanced"; });
  };
  const json allOn = {{"automount_enabled", true},
                      {"automount_mountfstab", true},
                      {"interop_enabled", true},
                      {"interop_appendwindowspath", true},
                      {"systemd_enabled", true}};
  advancedReply = FakeReply::text("boom", 500);  // the first load fails
  start();
  auto forwardToTheConfiguration = [&] {
    // Next also saves the advanced page, so posted gains a /wslconfbase entry on each pass. The
    // end of the test therefore looks at the last entry instead of a fixed index.
    click(nextButton(top<AdvancedSetupPage>()));
    ASSERT_TRUE(runUntil([&] { return wizard_->currentRoute() == routes::kConfigurationUi; }));
    pumpFor(std::chrono::milliseconds(30));
  };
  auto back = [&] {
    click(*top<ConfigurationUIPage>().buttons().at(0));
    ASSERT_TRUE(runUntil([&] { return wizard_->currentRoute() == routes::kAdvancedReconfig; }));
  };
  forwardToTheConfiguration();
  // The error of the failed load has to be in before going back, so that the second visit knows
  // the first load did not succeed.
  ASSERT_TRUE(runUntil([&] { return uncaught_.size() == 1; }));
  back();
  advancedReply = FakeReply::json(allOn);
  forwardToTheConfiguration();
  // A failed load is tried again on the next visit; a successful one is not, as the unchanged
  // count after the third visit shows.
  ASSERT_TRUE(runUntil([&] { return loadsOfTheConfiguration() == 2; }));  // its first load had failed

  click(top<ConfigurationUIPage>().interopBox());
  EXPECT_FALSE(top<ConfigurationUIPage>().interopBox().isChecked());
  back();
  forwardToTheConfiguration();
  auto& page = top<ConfigurationUIPage>();
  EXPECT_FALSE(page.interopBox().isChecked());
  EXPECT_TRUE(page.automountBox().isChecked());
  EXPECT_EQ(loadsOfTheConfiguration(), 2);  // not loaded again over the user's choice
  click(nextButton(page));
  ASSERT_TRUE(runUntil([&] { return !posted.empty() && posted.back().first == "/wslconfadvanced"; }));
  // Differs from the loaded values in the one box the user unticked.
  json sent = allOn;
  sent["interop_enabled"] = false;
  EXPECT_EQ(posted.back().second, sent);
}
