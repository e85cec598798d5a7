// The root view in a real window: what it shows for each model, the window title and the locale.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/services/server_watch.h"
#include "app/l10n/app_localizations.h"
#include "app/locale.h"
#include "engine/channel.h"
#include "app/services/journal.h"
#include "app/services/language_fallback.h"
#include "client/client.h"
#include "client/status_monitor.h"
#include "localizations/toolkit_locale.h"
#include "service/service_registry.h"
#include "support/main_loop.h"

#include <filesystem>

using pendrel_client::Variant;
using namespace setup_app;
using testing_support::pumpFor;
using testing_support::runUntil;

namespace {

// Puts the root view into a real window and replaces what it reaches outside itself: window titles
// and uncaught errors are recorded in lists, and the service registry is filled with instances for
// the test. TearDown undoes this, because the error handler, the registry and the toolkit's locale
// outlive a single test.
class AppShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    windowControl_.setMethodCallHandler([this](const engine::MethodCall& call) {
      // Only titles are kept, but every call is answered, so that no caller waits for ever.
      if (call.method == "setTitle") titles_.push_back(call.arguments.get<std::string>());
      return engine::Future<engine::Json>::value(nullptr);
    });
    previous_ = engine::setUncaughtErrorHandler([this](std::exception_ptr e) {
      uncaught_.push_back(engine::describe(e).message);
    });
    // What the pages fetch; the client is never opened, so their requests fail and are reported.
    ornifel_service::resetServicesForTesting();
    ornifel_service::registerServiceInstance(std::make_shared<pendrel_client::PendrelClient>());
    ornifel_service::registerServiceInstance(std::make_shared<pendrel_client::PendrelStatusMonitor>());
    ornifel_service::registerServiceInstance(std::make_shared<LanguageFallbackService>(LanguageFallbackService::win()));
    // An empty memory stream stands in for the journal's output, so reading it ends at once and no
    // process is started.
    ornifel_service::registerServiceInstance(std::make_shared<JournalService>(g_memory_input_stream_new()));
  }
  void TearDown() override {
    windowControl_.setMethodCallHandler({});
    engine::setUncaughtErrorHandler(previous_);
    // A test may have switched to Hebrew, which also turns the default text direction around for
    // the whole process.
    ornifel_localizations::applyToolkitLocale(ornifel_wizard::Locale("en", std::nullopt, "US"));
    ornifel_service::resetServicesForTesting();
  }

  // The window owns the managed view once it is added, and it can hold only one child, so a second
  // show() needs window_.remove() first. The holder is kept so that a test can change the model
  // while the view is up. The pump gives the view time for its first layout.
  OrnifelWslSetupApp& show(AppModel model, std::shared_ptr<FailureService> failures = nullptr) {
    holder_ = std::make_shared<AppModelHolder>(model);
    app_ = Gtk::make_managed<OrnifelWslSetupApp>(holder_, failures);
    window_.add(*app_);
    window_.show_all();
    pumpFor(std::chrono::milliseconds(20));
    return *app_;
  }
  std::vector<Gtk::Widget*> children() { return app_->get_children(); }

  Gtk::Window window_;
  std::shared_ptr<AppModelHolder> holder_;
  // Borrowed: the window owns the view. Null until show() has run.
  OrnifelWslSetupApp* app_ = nullptr;
  engine::MethodChannel windowControl_{"ornifel/window_control", engine::ChannelSide::platform};
  std::vector<std::string> titles_;
  std::vector<std::string> uncaught_;
  engine::UncaughtErrorHandler previous_;
};

}  // namespace

TEST_F(AppShellTest, TitleIsSetFromTheCatalogueAndAgainWhenTheLocaleChanges) {
  auto& app = show(AppModel{});
  ASSERT_TRUE(runUntil([&] { return !titles_.empty(); }));
  EXPECT_EQ(titles_.back(), lookupAppLocalizations(app.locale()->value()).windowTitle());
  // Waiting for the number of titles to grow proves that a new call came, whatever its text is.
  const auto before = titles_.size();
  InheritedLocale::apply(app, ornifel_wizard::Locale("he"));
  ASSERT_TRUE(runUntil([&] { return titles_.size() > before; }));
  EXPECT_EQ(titles_.back(), lookupAppLocalizations(ornifel_wizard::Locale("he")).windowTitle());
  EXPECT_EQ(InheritedLocale::of(app), ornifel_wizard::Locale("he"));
  EXPECT_EQ(Gtk::Widget::get_default_direction(), Gtk::TEXT_DIR_RTL);  // Hebrew reads right to left
}

// Afrikaans and Occitan have no catalogue here. The locale itself must stay what was asked for,
// while title and page texts fall back to English, and the fallback must not be reported as an
// error.
TEST_F(AppShellTest, ALanguageNotOfferedShowsTheEnglishTexts) {
  const char* previous = g_getenv("LC_ALL");
  // Copied, because g_setenv() may invalidate the pointer that g_getenv() returned.
  const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
  g_setenv("LC_ALL", "af_ZA.UTF-8", TRUE);
  OrnifelWslSetupApp* app = nullptr;
  EXPECT_NO_THROW(app = &show(AppModel{}));
  if (saved)
    g_setenv("LC_ALL", saved->c_str(), TRUE);
  else
    g_unsetenv("LC_ALL");
  // The first fatal check comes after LC_ALL has been put back, so that a failure here cannot
  // leave the variable changed for later tests.
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(InheritedLocale::of(*app), ornifel_wizard::Locale("af", std::nullopt, "ZA"));
  ASSERT_TRUE(runUntil([&] { return !titles_.empty(); }));
  EXPECT_EQ(titles_.back(), lookupAppLocalizations(ornifel_wizard::Locale("en")).windowTitle());
  // Emptied so that the next wait ends on a title sent for the new locale and not on the earlier
  // one.
  titles_.clear();
  EXPECT_NO_THROW(InheritedLocale::apply(*app, ornifel_wizard::Locale("oc", std::nullopt, "FR")));
  ASSERT_TRUE(runUntil([&] { return !titles_.empty(); }));
  EXPECT_EQ(titles_.back(), lookupAppLocalizations(ornifel_wizard::Locale("en")).windowTitle());
  EXPECT_EQ(appLocalizationsOf(*app).localeName(), "en");  // what pages read their texts from
  // The language alone picks the catalogue: de_AT gets the texts of "de".
  InheritedLocale::apply(*app, ornifel_wizard::Locale("de", std::nullopt, "AT"));
  EXPECT_EQ(appLocalizationsOf(*app).localeName(), "de");
  EXPECT_TRUE(uncaught_.empty());
}

TEST_F(AppShellTest, BlankUntilTheVariantIsKnownAndTheWizardAfterwards) {
  show(AppModel{.routeOverride = std::nullopt});
  ASSERT_EQ(children().size(), 1u);
  EXPECT_EQ(dynamic_cast<OrnifelWslSetupWizard*>(children()[0]), nullptr);  // blank window

  // copyWith() carries over the rest of the model. The children are read right afterwards without
  // running the loop, so the view has to swap its content inside setValue().
  holder_->setValue(holder_->value().copyWith(Variant::WSL_SETUP, false));
  ASSERT_EQ(children().size(), 1u);
  EXPECT_NE(dynamic_cast<OrnifelWslSetupWizard*>(children()[0]), nullptr);
}

// Starts with a variant that has a wizard, so that the error really has something to replace.
TEST_F(AppShellTest, AnUnsupportedVariantIsReportedAndShownAsAnError) {
  show(AppModel{});
  holder_->setValue(holder_->value().copyWith(Variant::WSL_SETUP, false));
  ASSERT_EQ(children().size(), 1u);
  ASSERT_NE(dynamic_cast<OrnifelWslSetupWizard*>(children()[0]), nullptr);
  bool wizardGone = false;  // the wizard that the error replaces must not be kept
  // GTK calls this when the wizard is destroyed. The flag is read directly after setValue(), so
  // the old content must go during the change and not at some later turn of the loop.
  children()[0]->add_destroy_notify_callback(&wizardGone, [](void* gone) {
    *static_cast<bool*>(gone) = true;
    // The callback type asks for a void* result, which carries no meaning here.
    return static_cast<void*>(nullptr);
  });
  holder_->setValue(holder_->value().copyWith(Variant::SERVER));
  EXPECT_TRUE(wizardGone);
  const std::string unsupported = "Unsupported WSL variant: Variant.SERVER";
  // The message is counted among all reports, since failed requests of the pages may stand in the
  // same list. Exactly one is wanted: none would hide the error, two would mean it was reported
  // again.
  ASSERT_TRUE(runUntil([&] { return std::count(uncaught_.begin(), uncaught_.end(), unsupported) == 1; }));
  ASSERT_EQ(children().size(), 1u);
  auto* label = dynamic_cast<Gtk::Label*>(children()[0]);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->get_text(), "Unsupported WSL variant: Variant.SERVER");
}

// The pointers are compared, not the types, which shows that the same splash stays and no second
// one is built.
TEST_F(AppShellTest, ReconfigureShowsTheSplashScreenWhileTheVariantIsUnknown) {
  show(AppModel{.reconfigure = true});
  ASSERT_EQ(children().size(), 1u);
  auto* splash = dynamic_cast<SplashScreen*>(children()[0]);
  ASSERT_NE(splash, nullptr);
  holder_->setValue(holder_->value().copyWith(Variant::WSL_CONFIGURATION));
  EXPECT_EQ(children()[0], splash);  // the splash stays and decides when to fade to the wizard
}

// The label is packed into the root view, so it gets the same styles as the texts of the pages.
TEST_F(AppShellTest, DimTextsKeepTheirFullColourInTheHighContrastTheme) {
  show(AppModel{});
  auto* helper = Gtk::make_managed<Gtk::Label>("Location for the automount");
  helper->get_style_context()->add_class("dim-label");
  app_->pack_end(*helper, Gtk::PACK_SHRINK);
  helper->show();
  // Runs the loop first so that a changed theme has taken effect, then reads the opacity computed
  // from the style sheets. The getter initialises the GValue, which has to be unset after use.
  auto opacity = [&] {
    pumpFor(std::chrono::milliseconds(30));
    GValue value = G_VALUE_INIT;
    gtk_style_context_get_property(helper->get_style_context()->gobj(), "opacity", GTK_STATE_FLAG_NORMAL, &value);
    const double result = g_value_get_double(&value);
    g_value_unset(&value);
    return result;
  };
  auto settings = Gtk::Settings::get_default();
  // A copy of the name, needed to return to the usual theme. The checks in between are not fatal,
  // so the line that restores it is always reached.
  const Glib::ustring theme = settings->property_gtk_theme_name();
  EXPECT_LT(opacity(), 1.0);  // dimmed in the usual theme
  settings->property_gtk_theme_name() = "HighContrast";
  EXPECT_DOUBLE_EQ(opacity(), 1.0);
  settings->property_gtk_theme_name() = theme;
  EXPECT_LT(opacity(), 1.0);
}

namespace {
const AppLocalizations& english() { return lookupAppLocalizations(ornifel_wizard::Locale("en")); }

// Saves what the window shows as screenshots/<name>.png below ORNIFEL_BINARY_DIR, or below the
// current folder if that is unset. The wait lets drawing and transitions settle. The pictures are
// for people to look at: nothing is compared, and a grab that yields no image is passed over. The
// window must already be shown.
void screenshot(Gtk::Window& window, const std::string& name) {
  pumpFor(std::chrono::milliseconds(300));
  const char* out = g_getenv("ORNIFEL_BINARY_DIR");
  const std::filesystem::path dir = std::filesystem::path(out ? out : ".") / "screenshots";
  std::filesystem::create_directories(dir);
  auto gdkWindow = window.get_window();
  auto shot = Gdk::Pixbuf::create(gdkWindow, 0, 0, gdkWindow->get_width(), gdkWindow->get_height());
  if (shot) shot->save((dir / (name + ".png")).string(), "png");
}
}  // namespace

// The failure view takes the place of whatever shows: the splash before any navigator, the blank
// window of a start with an initial route, the wizard with a page. What was there stays, hidden.
TEST_F(AppShellTest, AFailureShowsTheFailureViewInPlaceOfWhatTheWindowShows) {
  // `variantKnown` tells whether the variant arrives before the failure, which is what puts the
  // wizard into the window.
  struct Case {
    const char* name;
    AppModel model;
    bool variantKnown;
    Failure failure;
  };
  const Case cases[] = {
      {"reconfigure splash", AppModel{.reconfigure = true}, false, Failure{.kind = FailureKind::serverLost}},
      {"blank window", AppModel{.routeOverride = std::nullopt}, false, Failure{.kind = FailureKind::serverDidNotStart}},
      {"the wizard with a page", AppModel{.routeOverride = std::nullopt}, true,
       Failure{.kind = FailureKind::installationFailed, .detail = "INSTALL_FAIL 1700000000.123"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The service gets the same reconfigure flag as the model. The advice and the commands checked
    // further down depend on that flag and on the distribution's name.
    auto failures = std::make_shared<FailureService>(c.model.reconfigure, "Ornifel-Test");
    OrnifelWslSetupApp& app = show(c.model, failures);
    if (c.variantKnown) holder_->setValue(holder_->value().copyWith(Variant::WSL_SETUP, false));
    Gtk::Widget* before = app.content();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(app.failureView(), nullptr);

    // The view exists as soon as report() returns; only its mapping has to wait for the loop.
    failures->report(c.failure);
    FailureView* view = app.failureView();
    ASSERT_NE(view, nullptr);
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(view->get_mapped());
    EXPECT_FALSE(before->get_visible());
    EXPECT_EQ(app.content(), before) << "kept under the view";
    // A later model (the variant arriving) does not bring the content back over it.
    holder_->setValue(holder_->value().copyWith(c.model.reconfigure ? Variant::WSL_CONFIGURATION : Variant::WSL_SETUP));
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(view->get_mapped());
    // The content is asked for again because the new model may have replaced it, for instance the
    // blank window by the wizard. `before` may be gone by now and must not be used any more.
    EXPECT_FALSE(app.content()->get_visible());

    FailureDetails& details = view->details();
    EXPECT_EQ(view->headingLabel().get_text(), "Oh, no!");
    EXPECT_TRUE(details.closeButton().is_focus());
    if (c.model.reconfigure) {
      // The distribution holds the user's data: nothing may tell them to remove it.
      EXPECT_EQ(details.adviceLabel().get_text(), english().failureReconfigureAdvice());
      EXPECT_FALSE(details.commandsView().get_mapped());
      // The text is checked as well as the view, since a hidden view could still hold the command.
      EXPECT_EQ(details.commandsText().find("--unregister"), std::string::npos);
      EXPECT_EQ(details.causeLabel().get_text(), "Cause: the connection to the installer was lost");
    } else {
      EXPECT_TRUE(details.commandsView().get_mapped());
      // The command has to name the distribution that was given to the FailureService.
      EXPECT_NE(details.commandsText().find("$ wsl --unregister Ornifel-Test"),
                std::string::npos);
    }
    // A failed installation has a title of its own and an introduction, and its detail appears in
    // brackets after the cause. The two server failures share the other title and show no
    // introduction.
    if (c.failure.kind == FailureKind::installationFailed) {
      EXPECT_EQ(view->titleLabel().get_text(), english().setupFailedTitle());
      EXPECT_TRUE(details.introLabel().get_mapped());
      EXPECT_EQ(details.causeLabel().get_text(),
                "Cause: the installation failed (error report INSTALL_FAIL 1700000000.123)");
    } else {
      EXPECT_EQ(view->titleLabel().get_text(), english().installationSlidesErrorTitle());
      EXPECT_FALSE(details.introLabel().get_mapped());
    }
    // Makes room for the next round's view. The removed view is no longer held by the window, so
    // the pointer to it is cleared.
    window_.remove();
    app_ = nullptr;
  }
}

TEST_F(AppShellTest, TheFailureViewFollowsTheLanguageAndLooksRightLightAndDark) {
  auto failures = std::make_shared<FailureService>(false, "Ornifel-Test");
  // Set before show(), because a default size counts only when the window is first shown.
  window_.set_default_size(1024, 680);
  OrnifelWslSetupApp& app = show(AppModel{.routeOverride = std::nullopt}, failures);
  failures->report(Failure{.kind = FailureKind::installationFailed, .detail = "INSTALL_FAIL 1700000000.123"});
  ASSERT_NE(app.failureView(), nullptr);
  screenshot(window_, "failure_view_setup_light");
  auto settings = Gtk::Settings::get_default();
  // This setting holds for the whole process, so it is switched back right after the picture.
  settings->property_gtk_application_prefer_dark_theme() = true;
  screenshot(window_, "failure_view_setup_dark");
  settings->property_gtk_application_prefer_dark_theme() = false;

  // The language changes while the failure view is already up, so its texts have to be replaced in
  // place.
  InheritedLocale::apply(app, ornifel_wizard::Locale("de", std::nullopt, "DE"));
  pumpFor(std::chrono::milliseconds(20));
  const AppLocalizations& german = lookupAppLocalizations(ornifel_wizard::Locale("de"));
  EXPECT_EQ(app.failureView()->titleLabel().get_text(), german.setupFailedTitle());
  EXPECT_EQ(app.failureView()->details().closeButton().get_label(), german.failureClose());
  // Two texts are nested here: the report's name goes into the cause, and the cause goes into the
  // line around it.
  EXPECT_EQ(app.failureView()->details().causeLabel().get_text(),
            german.failureCauseLine(german.failureCauseInstallationFailedReport("INSTALL_FAIL 1700000000.123")));
}

// Reconfiguring has a view with other advice and no commands, so it gets its own pair of pictures.
TEST_F(AppShellTest, TheReconfigureFailureViewLightAndDark) {
  auto failures = std::make_shared<FailureService>(true, "Ornifel-Test");
  window_.set_default_size(1024, 680);
  OrnifelWslSetupApp& app = show(AppModel{.reconfigure = true}, failures);
  failures->report(Failure{.kind = FailureKind::serverLost});
  ASSERT_NE(app.failureView(), nullptr);
  screenshot(window_, "failure_view_reconfigure_light");
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_application_prefer_dark_theme() = true;
  screenshot(window_, "failure_view_reconfigure_dark");
  settings->property_gtk_application_prefer_dark_theme() = false;
}

// The log file's folder opens through the URL opener; when nothing can open it, a dialog gives
// the path to copy instead.
TEST_F(AppShellTest, TheLogFolderOpensThroughTheUrlOpenerOrADialogGivesThePath) {
  for (bool opens : {true, false}) {
    SCOPED_TRACE(opens ? "a handler opens it" : "nothing can open it");
    std::vector<std::string> asked;
    FailureDetails details(FailureDetailsSettings{
        .distroName = "Ornifel-Test",
        .logPath = "/var/log/installer/ornifel_wsl_setup.log",
        .close = [] {},
        .openUrl = [&](std::string url) {
          // Records the address and answers with this round's outcome. The future is already
          // complete, so a short pump is enough for the view to react.
          asked.push_back(url);
          return engine::Future<bool>::value(opens);
        },
    });
    Gtk::Window window;
    window.add(details);
    window.show_all();
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(details.logPathLabel().get_text(), "/var/log/installer/ornifel_wsl_setup.log");
    details.openFolderButton().clicked();
    pumpFor(std::chrono::milliseconds(50));
    // The folder is asked for, not the log itself: the last part of `logPath` is cut off and the
    // file scheme is put in front.
    EXPECT_EQ(asked, (std::vector<std::string>{"file:///var/log/installer"}));
    if (opens) {
      EXPECT_EQ(details.folderDialog(), nullptr);
    } else {
      // The plain answer false has to bring up the dialog; no exception is involved.
      ASSERT_NE(details.folderDialog(), nullptr);
      EXPECT_TRUE(details.folderDialog()->get_visible());
    }
    // The view lives on the stack and is not managed, so it is taken out of the window before
    // either of them is destroyed.
    window.remove();
  }
}

// Which ends of the server are failures: not those the wizard causes itself (the close path
// stops it, the reboot request ends it), and the kind says whether it had come up.
TEST(ServerWatchTest, TheServersEndIsAFailureUnlessTheWizardCausedIt) {
  // `stopRequested` is passed along with the end of the process, while `up` and `rebootSent` are
  // told to the watch beforehand.
  struct Case {
    const char* name;
    bool up, stopRequested, rebootSent;
    std::optional<FailureKind> failure;
  };
  const Case cases[] = {
      {"ended before it was up", false, false, false, FailureKind::serverDidNotStart},
      {"ended after it was up", true, false, false, FailureKind::serverLost},
      {"stopped by the close path", true, true, false, std::nullopt},
      {"ended after the reboot request", true, false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto failures = std::make_shared<FailureService>(false, "Ornifel-Test");
    auto watch = std::make_shared<ServerWatch>(failures);
    // The calls follow the order of a real run: the server comes up, the reboot is announced, the
    // process ends. The announcement has to precede the end, or the end would count as a loss.
    if (c.up) watch->serverIsUp();
    if (c.rebootSent) watch->expectEnd();
    watch->processEnded(c.stopRequested);
    // Both sides are optionals, so a row without a failure compares nullopt with nullopt. A server
    // that was up and ended unasked gives serverLost; the same end after expectEnd() gives
    // nothing.
    EXPECT_EQ(failures->failure() ? std::optional<FailureKind>(failures->failure()->kind) : std::nullopt, c.failure);
  }
  auto failures = std::make_shared<FailureService>(false, "Ornifel-Test");
  ServerWatch watch(failures);
  // A lost connection is reported directly, without processEnded() and although serverIsUp() was
  // never called on this watch.
  watch.serverLost();
  ASSERT_TRUE(failures->failure());
  EXPECT_EQ(failures->failure()->kind, FailureKind::serverLost);
}
