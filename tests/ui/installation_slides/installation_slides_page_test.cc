// The first page in a real window inside a real navigator: the journal through the real journal
// service from a pipe, the status through a real monitor on the fake installer server. The two
// routes it may be replaced with are stand-ins that record the replace argument.
#include "app/pages/installation_slides/installation_slides_page.h"

#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/app_model_scope.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/installation_slides/slide_picture.h"
#include "app/pages/installation_slides/the_slides.h"
#include "app/services/journal.h"
#include "app/services/server_startup.h"
#include "app/wizard.h"
#include "engine/binding.h"
#include "fake_server.h"
#include "status_feed.h"
#include "service/service_registry.h"
#include "support/device_pixels.h"
#include "support/main_loop.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"
#include "localizations/toolkit_locale.h"
#include "wizard/controls/copy_text_dialog.h"
#include "wizard/locale_scope.h"
#include "wizard/utils/url_launcher.h"

using namespace setup_app;
using namespace std::chrono_literals;
using pendrel_client::PendrelStatusMonitor;
using pendrel_client::Variant;
using testing_support::FakeReply;
using testing_support::FakeServer;
using testing_support::pumpFor;
using testing_support::runUntil;
using testing_support::statusJson;

namespace {

// Where the built program finds its assets: the slides' pictures are rasterised there.
std::string programDir() {
  // Without the variable the current directory serves, so the program can also be run by hand from
  // there.
  const char* dir = g_getenv("ORNIFEL_BINARY_DIR");
  return dir ? std::string(dir) + "/bin" : ".";
}

// Whether a shared library whose file name starts with `name` is loaded into this process.
bool isMapped(const std::string& name) {
  // The slash put before the name ties the match to the start of a path component: "librsvg" finds
  // "/usr/lib/librsvg-2.so.2" but not a library called "mylibrsvg.so". The file is Linux's list of
  // what is mapped into the process.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("/" + name) != std::string::npos) return true;
  return false;
}

// Takes the place of the real launcher, so a test opens no browser. It answers with a future that
// is already complete, and records the address even when `opens` is false.
class RecordingLauncher : public ornifel_wizard::UrlLauncher {
 public:
  engine::Future<bool> launchUrl(std::string url) override {
    urls.push_back(std::move(url));
    return engine::Future<bool>::value(opens);
  }
  std::vector<std::string> urls;
  bool opens = true;  // false: no browser can open it
};

struct Arrival {
  std::string route;
  std::optional<bool> argument;
};

// Builds the page the way the application does, through services, inherited scopes and the
// navigator's route table. Tests feed it with journal(), publish(), variantKnown() and failures_,
// then wait on the main loop for the page to follow.
class SlidesPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // After a skip here GoogleTest leaves out the test body but still calls TearDown, which
    // therefore has to cope with a fixture that was not set up.
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    engine::Binding::instance().attach(nullptr, {}, programDir());
    // The registry outlives a fixture, so the previous test's services have to go before this
    // test's are registered.
    ornifel_service::resetServicesForTesting();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    writeFd_ = fds[1];
    // TRUE hands the read end to the stream, which closes it when it goes away. The fixture owns
    // just the write end, kept in writeFd_.
    GInputStream* input = g_unix_input_stream_new(fds[0], TRUE);
    journal_ = std::make_shared<JournalService>(input);
    // Gives up the reference that creating the stream returned; from here on the stream lives as
    // long as the service holds it.
    g_object_unref(input);
    // The services are registered before the navigator is made, because the navigator builds the
    // page for its first route and the page has to find them there.
    ornifel_service::registerServiceInstance(journal_);
    ornifel_service::registerServiceInstance(monitor_);
    ornifel_service::registerServiceInstance(startup_);
    ornifel_service::registerServiceInstance(failures_);
    // Registered under the interface's type and not its own, which is the type the code that opens
    // links asks for.
    ornifel_service::registerServiceInstance<ornifel_wizard::UrlLauncher>(launcher_);
    server_.setHandler([](const testing_support::RecordedRequest&) { return FakeReply::held(); });

    // Locale and application model are attached to the root before any page is put below it, so
    // the page finds both from its first moment.
    ornifel_wizard::provideLocale(root_, locale_);
    provideAppModel(root_, appModel_);
    wizard_ = Gtk::make_managed<ornifel_wizard::Navigator>(
        routeTable([this](const std::string& route) -> PageFactory {
          if (route == routes::kInstallationSlides) return InstallationSlidesPage::create;
          // Any other route has no page, so a wrong replacement cannot pass for one of the two
          // that are allowed.
          if (route != routes::kSelectLanguage && route != routes::kProfileSetup) return nullptr;
          return [this](const ornifel_wizard::RouteSettings& settings) {
            // The pointer form of any_cast gives null for an empty or differently typed value
            // where the other form would throw.
            const bool* argument = std::any_cast<bool>(&settings.arguments);
            arrivals_.push_back({settings.name, argument ? std::optional<bool>(*argument) : std::nullopt});
            return ornifel_wizard::BuiltPage(Gtk::make_managed<Gtk::Label>(settings.name));
          };
        }),
        routes::kInstallationSlides);
    root_.pack_start(*wizard_, Gtk::PACK_EXPAND_WIDGET);
    // A fixed size, so the layers' places and the screenshots do not depend on the contents'
    // natural size.
    window_.set_default_size(960, 634);
    window_.add(root_);
    window_.show_all();
    // The child is there as soon as the navigator is; the cast fails if the first route built
    // something else, and the check below stops the test before page_ is used.
    page_ = dynamic_cast<InstallationSlidesPage*>(wizard_->get_visible_child());
    ASSERT_NE(page_, nullptr);
    // A widget that has not been laid out reports a height of 1. Tests that measure layers need
    // the real allocation, so mapped alone is not enough.
    ASSERT_TRUE(runUntil([&] { return page_->get_mapped() && page_->get_allocated_height() > 100; }));
    pumpFor(50ms);
  }

  void TearDown() override {
    // Closing the write end is the end of the journal for the service. writeFd_ is still -1 if the
    // set-up stopped before the pipe was made.
    if (writeFd_ >= 0) close(writeFd_);
    // The monitor is stopped while server_ still runs, and the loop turns until it has finished,
    // so that no poll is left open when the members go.
    engine::Future<void> stopped = monitor_->stop();
    runUntil([&] { return stopped.isCompleted(); });
    // Takes root_ out of the window while both exist; the turn after it lets work already queued
    // for the page run before the members are destroyed.
    window_.remove();
    pumpFor(20ms);
  }

  // As the installation would write it into standard input.
  void journal(const std::string& text) {
    // The text needs its own newline to count as a line. A failed assertion in this helper ends
    // the helper and not the calling test, which then fails at its next wait.
    ASSERT_EQ(write(writeFd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  void publish(const std::string& state) {
    feed_.publish(state);
    pumpFor(30ms);
  }

  // Starts from the current value, so the rest of the application model stays as the fixture set
  // it, and setValue tells the page.
  void variantKnown(bool languageAlreadySet) {
    appModel_->setValue(appModel_->value().copyWith(Variant::WSL_SETUP, languageAlreadySet));
  }

  // A layer can already count as shown while it is still on its way, so positions may be measured
  // only after both conditions hold. Gives false if that takes longer than three seconds.
  bool layerAtRest(SlideUpLayer& layer, bool shown) {
    return runUntil([&] { return layer.isShown() == shown && !layer.isMoving(); }, 3s);
  }

  // The layer's top edge in the slide area.
  int topOf(Gtk::Widget& layer) {
    // Maps the layer's own origin into the slide area: 0 for a layer that covers the whole area,
    // Slide::kTitleBarHeight for one that leaves the title bar free.
    int x = 0, y = 0;
    layer.translate_coordinates(page_->slideArea(), 0, 0, x, y);
    return y;
  }

  // Writes a picture for people to look at and compares it with nothing; a run replaces the files
  // of the one before.
  void screenshot(const std::string& name) {
    pumpFor(300ms);  // the layers at rest and every picture drawn
    const char* out = g_getenv("ORNIFEL_BINARY_DIR");
    const std::filesystem::path dir = std::filesystem::path(out ? out : ".") / "screenshots";
    std::filesystem::create_directories(dir);
    auto window = window_.get_window();
    auto shot = Gdk::Pixbuf::create(window, 0, 0, window->get_width(), window->get_height());
    ASSERT_TRUE(shot);
    shot->save((dir / (name + ".png")).string(), "png");
  }

  FakeServer server_;
  std::shared_ptr<PendrelStatusMonitor> monitor_ = std::make_shared<PendrelStatusMonitor>();
  std::shared_ptr<ServerStartup> startup_ = std::make_shared<ServerStartup>("Ornifel-Test");
  std::shared_ptr<FailureService> failures_ = std::make_shared<FailureService>(false, "Ornifel-Test");
  std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
  // Made in SetUp, as it needs the pipe; the other services can be made with the fixture.
  std::shared_ptr<JournalService> journal_;
  int writeFd_ = -1;
  // Built from server_ and monitor_, so it has to stay declared below them.
  testing_support::StatusFeed feed_{server_, monitor_};
  std::shared_ptr<ornifel_wizard::LocaleHolder> locale_ =
      std::make_shared<ornifel_wizard::LocaleHolder>(ornifel_wizard::Locale("en", std::nullopt, "US"));
  // The route override names the page under test, so the application model agrees with the
  // navigator's first route.
  std::shared_ptr<AppModelHolder> appModel_ =
      std::make_shared<AppModelHolder>(AppModel{.routeOverride = routes::kInstallationSlides});
  std::vector<Arrival> arrivals_;
  Gtk::Window window_;
  Gtk::Box root_;
  ornifel_wizard::Navigator* wizard_ = nullptr;
  InstallationSlidesPage* page_ = nullptr;
};

// The expected texts come from the catalogue, so rewording a message there does not break these
// tests. The reference is to the language alone, while the page runs with en_US.
const AppLocalizations& english() { return lookupAppLocalizations(ornifel_wizard::Locale("en")); }

}  // namespace

TEST_F(SlidesPageTest, AStatusFirstWaitsForTheVariantThenGoesToTheLanguagePage) {
  publish("RUNNING");
  // Time enough for a page that ignored the missing variant to leave, so that the check after it
  // means something.
  pumpFor(100ms);
  EXPECT_EQ(wizard_->currentRoute(), routes::kInstallationSlides);
  variantKnown(false);
  ASSERT_TRUE(runUntil([&] { return wizard_->currentRoute() == routes::kSelectLanguage; }));
  ASSERT_EQ(arrivals_.size(), 1u);
  EXPECT_EQ(arrivals_[0].argument, std::optional<bool>(false));
  // One name in the list shows that the slides are no longer below the language page and Back
  // cannot return to them.
  EXPECT_EQ(wizard_->routeNames(), std::vector<std::string>{routes::kSelectLanguage});  // replaced, not pushed
}

TEST_F(SlidesPageTest, TheVariantFirstWaitsForAStatusThenGoesToTheProfilePage) {
  // The reverse order, and the other value: a language already set leads to the profile page,
  // where false led to the language page.
  variantKnown(true);
  pumpFor(100ms);
  EXPECT_EQ(wizard_->currentRoute(), routes::kInstallationSlides);
  publish("WAITING");
  ASSERT_TRUE(runUntil([&] { return wizard_->currentRoute() == routes::kProfileSetup; }));
  ASSERT_EQ(arrivals_.size(), 1u);
  EXPECT_EQ(arrivals_[0].argument, std::optional<bool>(true));
}

TEST_F(SlidesPageTest, AJournalErrorSlidesTheErrorScreenUpAndTheStatusLineSaysSo) {
  SlideUpLayer& layer = page_->errorLayer();
  EXPECT_FALSE(page_->errorScreen().get_visible());
  EXPECT_EQ(page_->statusMessage().get_text(), english().installationSlidesUnpacking());
  EXPECT_EQ(page_->statusIndicator().get_visible_child_name(), "spinner");
  EXPECT_TRUE(page_->spinner().isTicking());

  // Must not match: the prefix is case-sensitive. Checking this first also shows that the later
  // slide is caused by the second line.
  journal("error: a lower-case word is no error\n");
  pumpFor(100ms);
  EXPECT_EQ(page_->model().state(), InstallationState::registering);
  EXPECT_FALSE(layer.isShown());

  journal("Error: no space left on device\n");
  // Seen moving before it is at rest, which tells a slide from a jump into place.
  ASSERT_TRUE(runUntil([&] { return layer.isMoving(); }, 3s));
  ASSERT_TRUE(layerAtRest(layer, true));
  EXPECT_EQ(page_->model().state(), InstallationState::preSetupError);
  // The error screen covers the title bar as well, so its top is 0 and its height the full slide
  // area, unlike the journal's.
  EXPECT_EQ(topOf(page_->errorScreen()), 0);
  EXPECT_EQ(page_->errorScreen().get_allocated_height(), page_->slideArea().get_allocated_height());
  EXPECT_EQ(page_->statusMessage().get_text(), english().installationSlidesErrorMsg());
  EXPECT_TRUE(page_->statusMessage().get_style_context()->has_class("error"));
  EXPECT_EQ(page_->statusIndicator().get_visible_child_name(), "error");
  EXPECT_FALSE(page_->spinner().isTicking());

  // A later server error keeps the screen where it is.
  publish("ERROR");
  // The state does change, from one error to the other, so the layer has to recognise that it is
  // already up and not start again.
  EXPECT_EQ(page_->model().state(), InstallationState::serverStartupError);
  EXPECT_TRUE(layer.isShown());
  EXPECT_FALSE(layer.isMoving());
}

// The overlay's body is the failure view's: filled from the record, with the commands as one
// block to copy, the cause, and Close.
TEST_F(SlidesPageTest, TheErrorScreenShowsTheCauseAndTheCommandsForTheDistributionBeingSetUp) {
  Slide& slide = page_->errorScreen().slide();
  EXPECT_EQ(slide.titleLabel().get_text(), english().installationSlidesErrorTitle());
  EXPECT_EQ(slide.headingLabel().get_text(), "Oh, no!");
  FailureDetails& details = page_->errorScreen().details();
  // What is shown has "$ " before each command; what is copied, checked further down, has no
  // prompts and ends each line with a newline, so it can be pasted into a shell as it is.
  EXPECT_EQ(details.commandsText(),
            "$ wsl --unregister Ornifel-Test\n$ wsl --shutdown\n$ ornifel2204.exe");
  EXPECT_FALSE(details.commandsView().get_editable());
  EXPECT_EQ(details.copyCommandsButton().get_label(), english().failureCopyCommands());
  EXPECT_EQ(details.closeButton().get_label(), english().failureClose());

  journal("Error: no space left on device\n");
  ASSERT_TRUE(layerAtRest(page_->errorLayer(), true));
  // The cause is the label "Cause: " followed by the journal line as it came, hence the two
  // colons.
  EXPECT_EQ(details.causeLabel().get_text(), "Cause: Error: no space left on device");
  EXPECT_TRUE(details.causeLabel().get_visible());
  testing_support::click(details.copyCommandsButton());
  auto clipboard = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD);
  // wait_for_text runs the main loop until the clipboard's owner answers, so no pump is needed
  // after the click.
  EXPECT_EQ(clipboard->wait_for_text(), "wsl --unregister Ornifel-Test\nwsl --shutdown\nornifel2204.exe\n");
  screenshot("installation_slides_error_cause");
}

TEST_F(SlidesPageTest, AServerThatNeverComesUpShowsTheErrorScreen) {
  // No journal line and no status: the record alone has to bring the overlay up. It has no detail,
  // so the cause is a fixed sentence for this kind.
  failures_->report(Failure{.kind = FailureKind::serverDidNotStart});
  ASSERT_TRUE(layerAtRest(page_->errorLayer(), true));
  EXPECT_EQ(page_->model().state(), InstallationState::serverStartupError);
  EXPECT_EQ(page_->statusMessage().get_text(), english().installationSlidesErrorMsg());
  EXPECT_EQ(page_->errorScreen().details().causeLabel().get_text(), "Cause: the installer did not start");
  // The page claimed the record when it started and must keep the claim in the error state, or the
  // failure would show twice.
  EXPECT_TRUE(failures_->isClaimed());  // the shell leaves it to the overlay
}

TEST_F(SlidesPageTest, TheJournalSlidesUpBelowTheTitleBarAndKeepsReceivingWhileHidden) {
  SlideUpLayer& layer = page_->journalLayer();
  JournalView& view = page_->journalView();
  Gtk::ToggleButton& button = page_->journalButton();
  EXPECT_EQ(button.get_tooltip_text(), english().installationSlidesJournalButton());
  // The button has just an icon, so its accessible name has to be set by hand for a screen reader
  // to have anything to say.
  EXPECT_EQ(button.get_accessible()->get_name(), english().installationSlidesJournalButton());
  EXPECT_FALSE(view.get_visible());

  // Sent before the journal was ever shown, so this line proves that the view fills without being
  // visible.
  journal("first line\n");
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 1; }));

  testing_support::click(button);
  EXPECT_TRUE(page_->model().isLogVisible());
  EXPECT_TRUE(button.get_active());
  // On its way up the layer stands between the bottom edge and its place.
  const int area = page_->slideArea().get_allocated_height();
  // Catches the layer in mid-flight; the margins of five per cent at both ends keep the strict
  // comparisons below from meeting a layer that is practically at one of its ends.
  ASSERT_TRUE(runUntil([&] { return layer.isMoving() && layer.fraction() > 0.05 && layer.fraction() < 0.95; }, 3s));
  pumpFor(5ms);
  // The short pump lets the allocation catch up with the fraction. The layer may arrive during it
  // on a slow machine, so the position is judged only if it is still moving.
  if (layer.isMoving()) {
    EXPECT_GT(topOf(view), Slide::kTitleBarHeight);
    EXPECT_LT(topOf(view), area);
  }
  ASSERT_TRUE(layerAtRest(layer, true));
  EXPECT_EQ(topOf(view), Slide::kTitleBarHeight);
  // The journal fills what the title bar leaves, so title bar and journal together make up the
  // slide area.
  EXPECT_EQ(view.get_allocated_height(), area - Slide::kTitleBarHeight);

  journal("second line\n");
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 2; }));

  testing_support::click(button);
  EXPECT_FALSE(page_->model().isLogVisible());
  EXPECT_FALSE(button.get_active());
  ASSERT_TRUE(layerAtRest(layer, false));
  // Hidden and not just moved out of sight, so that Tab and a screen reader do not find it.
  EXPECT_FALSE(view.get_visible());
  journal("third line, while hidden\n");
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 3; }));

  testing_support::click(button);
  ASSERT_TRUE(layerAtRest(layer, true));
  // The lines are joined with newlines in the order they came, with none at the end, whether the
  // view was shown or hidden at the time.
  EXPECT_EQ(view.text(), "first line\nsecond line\nthird line, while hidden");
}

TEST_F(SlidesPageTest, TheSpinnerTurnsOnlyWhileRegisteringAndShown) {
  ornifel_controls::Spinner& spinner = page_->spinner();
  EXPECT_TRUE(spinner.isActive());
  EXPECT_TRUE(spinner.isTicking());
  window_.hide();
  // Checked without turning the loop: hiding unmaps the spinner at once, and its ticking has to
  // end with that. It stays active, and so starts again when the window is back.
  EXPECT_FALSE(spinner.isTicking());
  window_.show();
  ASSERT_TRUE(runUntil([&] { return page_->get_mapped(); }));
  EXPECT_TRUE(spinner.isTicking());
}

TEST_F(SlidesPageTest, TheSlidesShowTheCatalogueTextsAndTheLastOneLinksToTheProductPage) {
  auto& show = page_->slideShow();
  ASSERT_EQ(show.slideCount(), 7);
  EXPECT_EQ(show.get_accessible()->get_name(), english().installationSlidesOrnifelOnWsl());
  EXPECT_EQ(show.previousButton().get_accessible()->get_name(), english().slideShowPreviousSlide());
  EXPECT_EQ(show.nextButton().get_accessible()->get_name(), english().slideShowNextSlide());
  // Pointers to the catalogue's member functions, called below as (english().*headings[i])(). The
  // order is that of the slides, so a swapped pair fails with the slide's number.
  const TextKey headings[] = {&AppLocalizations::installationSlidesOrnifelOnWsl,
                              &AppLocalizations::installationSlidesOrnifelWslWebDev,
                              &AppLocalizations::installationSlidesOrnifelWslDataScience,
                              &AppLocalizations::installationSlidesOrnifelWslGuiApps,
                              &AppLocalizations::installationSlidesOrnifelWslDevOps,
                              &AppLocalizations::installationSlidesOrnifelWslEnterprises,
                              &AppLocalizations::installationSlidesFindOutMore};
  // One fewer than the headings: the seventh slide has a line of spans with a link in place of a
  // body.
  const TextKey bodies[] = {&AppLocalizations::installationSlidesOrnifelOnWslText,
                            &AppLocalizations::installationSlidesOrnifelWslWebDevText,
                            &AppLocalizations::installationSlidesOrnifelWslDataScienceText,
                            &AppLocalizations::installationSlidesOrnifelWslGuiAppsText,
                            &AppLocalizations::installationSlidesOrnifelWslDevOpsText,
                            &AppLocalizations::installationSlidesOrnifelWslEnterprisesText};
  std::vector<Slide*> slides;
  // The pager's children come in slide order. A child that is no Slide becomes null and is
  // reported by the loop with its number.
  show.pager().foreach([&](Gtk::Widget& w) { slides.push_back(dynamic_cast<Slide*>(&w)); });
  ASSERT_EQ(slides.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE("slide " + std::to_string(i + 1));
    ASSERT_NE(slides[i], nullptr);
    EXPECT_EQ(slides[i]->titleLabel().get_text(), english().installationSlidesWelcome());
    EXPECT_EQ(slides[i]->headingLabel().get_text(), (english().*headings[i])());
    if (i < 6) {
      ASSERT_NE(slides[i]->bodyLabel(), nullptr);
      EXPECT_EQ(slides[i]->bodyLabel()->get_text(), (english().*bodies[i])());
    }
    auto* picture = dynamic_cast<SlidePicture*>(&slides[i]->image());
    ASSERT_NE(picture, nullptr);
    // True for slides that have not been in view as well, so a missing picture file is found
    // without going through the show.
    EXPECT_TRUE(picture->hasPicture());
  }
  ASSERT_EQ(slides[6]->bodyLabel(), nullptr);
  ASSERT_EQ(slides[6]->spanLines().size(), 1u);
  auto* spans = static_cast<Gtk::Label*>(slides[6]->spanLines()[0]);
  // The visit, link and closing texts form a single label, so the sentence wraps as one and the
  // link stays inside it.
  EXPECT_EQ(spans->get_text(), english().installationSlidesFindOutMoreVisit() +
                                   english().installationSlidesFindOutMoreLink() +
                                   english().installationSlidesFindOutMoreText());

  // From the keyboard, as a user without a mouse follows it.
  show.animateToSlide(6);
  // Positions count from 0, so 6.0 is the seventh slide. A slide at rest has a whole number
  // exactly, which makes the comparison of doubles sound.
  ASSERT_TRUE(runUntil([&] { return show.currentPosition() == 6.0; }, 3s));
  spans->grab_focus();
  ASSERT_TRUE(spans->is_focus());
  testing_support::pressKey(*spans, GDK_KEY_Return);
  ASSERT_TRUE(runUntil([&] { return !launcher_->urls.empty(); }));
  // Compared with a list of one, so a key press that opened the page twice would fail too.
  EXPECT_EQ(launcher_->urls, std::vector<std::string>{kProductPageUrl});
}

// Only the slide in view is built before the first frame; the others are built when the show
// reaches them, in the language shown by then, and the show is named after each as it rests there.
TEST_F(SlidesPageTest, SlidesOutOfViewAreBuiltWhenTheShowReachesThem) {
  auto& show = page_->slideShow();
  std::vector<Slide*> slides;
  show.pager().foreach([&](Gtk::Widget& w) { slides.push_back(dynamic_cast<Slide*>(&w)); });
  ASSERT_EQ(slides.size(), 7u);
  // These checks stand first, before anything here asks a slide for its contents.
  EXPECT_TRUE(slides[0]->isBuilt());
  for (int i = 1; i < 7; ++i) EXPECT_FALSE(slides[i]->isBuilt()) << "slide " << i + 1;

  // Changed while the second slide is still unbuilt: its texts have to be looked up when it is
  // built and not when the page was made.
  locale_->setValue(ornifel_wizard::Locale("de"));
  pumpFor(30ms);
  const AppLocalizations& german = lookupAppLocalizations(ornifel_wizard::Locale("de"));
  // If both languages had the same heading, the German check further down would pass for an
  // English slide.
  ASSERT_NE(german.installationSlidesOrnifelWslWebDev(), english().installationSlidesOrnifelWslWebDev());
  show.animateToSlide(1);
  ASSERT_TRUE(runUntil([&] { return show.currentPosition() == 1.0; }, 3s));
  pumpFor(30ms);
  EXPECT_TRUE(slides[1]->isBuilt());
  // The fourth slide is two steps from the one in view. The third, its neighbour, is left open on
  // purpose of nothing more than this check.
  EXPECT_FALSE(slides[3]->isBuilt());
  EXPECT_TRUE(slides[1]->get_mapped());
  EXPECT_EQ(slides[1]->headingLabel().get_text(), german.installationSlidesOrnifelWslWebDev());
  // A slide built late needs a new layout; without one its label would keep the width of 1 it
  // starts with.
  EXPECT_GT(slides[1]->headingLabel().get_allocated_width(), 1) << "laid out in the show";
  EXPECT_EQ(show.get_accessible()->get_name(), german.installationSlidesOrnifelWslWebDev());
  auto* picture = dynamic_cast<SlidePicture*>(&slides[1]->image());
  ASSERT_NE(picture, nullptr);
  // The picture is drawn after the slide is built, so its width is 0 for a while.
  ASSERT_TRUE(runUntil([&] { return picture->renderedWidth() > 0; }));
  locale_->setValue(ornifel_wizard::Locale("en", std::nullopt, "US"));
}

TEST_F(SlidesPageTest, SlidePictureDrawsSharplyAtTheScreensScale) {
  auto& show = page_->slideShow();
  Slide* first = nullptr;
  show.pager().foreach([&](Gtk::Widget& w) {
    if (!first) first = dynamic_cast<Slide*>(&w);
  });
  ASSERT_NE(first, nullptr);
  auto& picture = dynamic_cast<SlidePicture&>(first->image());
  // renderedWidth stays 0 until the picture has been drawn once, and the sizes below would compare
  // against nothing.
  ASSERT_TRUE(runUntil([&] { return picture.renderedWidth() > 0; }));
  const int scale = picture.get_scale_factor();
  // Allocations are in logical pixels and rendered sizes in device pixels, so the allocation is
  // multiplied by the scale first.
  const int width = picture.get_allocated_width() * scale, height = picture.get_allocated_height() * scale;
  // Fitted inside, touching two edges, at device resolution.
  EXPECT_LE(picture.renderedWidth(), width);
  EXPECT_LE(picture.renderedHeight(), height);
  // One side has to meet the area, within a pixel for rounding. A square picture in an area of 300
  // by 200 at scale 2 is drawn 400 by 400: the height meets its 400 and the width stays below its
  // 600.
  EXPECT_TRUE(std::abs(picture.renderedWidth() - width) <= 1 || std::abs(picture.renderedHeight() - height) <= 1);

  SlideBackground background;
  // The background is asked for at scale 1 and at the screen's scale. At scale 2 the second has to
  // be twice as wide; at scale 1 the two are equal and the check holds trivially.
  auto single = background.pictureFor(1);
  auto sharp = background.pictureFor(scale);
  ASSERT_TRUE(single && sharp);
  EXPECT_EQ(sharp->get_width(), single->get_width() * scale);
}

// The status line's icons and the error screen's face come from the icon theme at the screen's
// scale: on a screen of scale 2 their edges are one device pixel wide, where an icon loaded for
// 1x and blown up shows none (see tests/support/device_pixels.h).
TEST_F(SlidesPageTest, StatusAndErrorPicturesDrawAtTheScreensScale) {
  if (page_->get_scale_factor() < 2) GTEST_SKIP() << "for a screen of scale 2 (GDK_SCALE=2)";
  // Sharp, the terminal icon, mostly straight lines on whole pixels, has about sixteen.
  constexpr int kSharp = 8;
  // Draws the widget at scale 2 and counts the edges one device pixel wide; a result below kSharp
  // means an enlarged picture.
  const auto sharp = [&](Gtk::Widget& picture) {
    return testing_support::oneDevicePixelEdges(testing_support::drawAtScale(picture, 2));
  };
  EXPECT_GE(sharp(page_->spinner()), kSharp) << "the spinning ring";
  // The button's child and not the button, whose border would add sharp edges of its own and hide
  // a blurred icon.
  EXPECT_GE(sharp(*page_->journalButton().get_child()), kSharp) << "the terminal icon";

  // The error icon and the face come into view with the error state, so these two are measured
  // after the overlay has come to rest.
  journal("Error: no space left on device\n");
  ASSERT_TRUE(layerAtRest(page_->errorLayer(), true));
  pumpFor(30ms);
  EXPECT_GE(sharp(*page_->statusIndicator().get_visible_child()), kSharp) << "the error icon";
  EXPECT_GE(sharp(page_->errorScreen().slide().image()), kSharp) << "the sick face";
}

// Run on its own by CTest, in a process that has drawn nothing else: the slides, the status line
// and every slide's picture, at the screen's scale, load no SVG stack.
TEST_F(SlidesPageTest, NoSvgStackWhileTheSlidesShow) {
  // A library once loaded stays in the process, so any earlier test that drew an SVG would make
  // this one fail for no fault of the slides.
  if (!g_getenv("ORNIFEL_FRESH_PROCESS")) GTEST_SKIP() << "needs a process that has drawn nothing else";
  auto& show = page_->slideShow();
  std::vector<SlidePicture*> pictures;
  show.pager().foreach([&](Gtk::Widget& w) {
    if (auto* slide = dynamic_cast<Slide*>(&w))
      if (auto* picture = dynamic_cast<SlidePicture*>(&slide->image())) pictures.push_back(picture);
  });
  ASSERT_EQ(pictures.size(), 7u);
  // Each slide in view in turn, as the show goes through them.
  for (int i = 0; i < 7; ++i) {
    // Sets the position directly, without the animation, since what matters is that each slide is
    // drawn and not how the show gets there.
    show.pager().setPosition(i);
    // The picture has to be really drawn before the libraries are looked at; a slide passed over
    // too soon would prove nothing.
    ASSERT_TRUE(runUntil([&] { return pictures[i]->renderedWidth() > 0; })) << "slide " << i + 1;
  }
  EXPECT_FALSE(isMapped("librsvg")) << "librsvg is loaded";
}

TEST(SlidePictureTest, AMissingOrBrokenPictureLeavesTheSpaceEmpty) {
  if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
  testing_support::TempDir dir;
  testing_support::writeFile(dir / "broken.svg", "<svg this is not");
  // One path leads nowhere and the other to a file that is not well-formed. Both have to end the
  // same way: no picture, no exception, and a widget that still maps.
  for (const std::string& path : {dir / "missing.svg", dir / "broken.svg"}) {
    SCOPED_TRACE(path);
    Gtk::Window window;
    auto* picture = Gtk::make_managed<SlidePicture>(path);
    window.set_default_size(200, 200);
    window.add(*picture);
    window.show_all();
    ASSERT_TRUE(runUntil([&] { return picture->get_mapped(); }));
    // Leaves time for a late attempt at drawing, so that the width of 0 is a result and not just
    // the starting value.
    pumpFor(50ms);
    EXPECT_FALSE(picture->hasPicture());
    EXPECT_EQ(picture->renderedWidth(), 0);
  }
}

TEST_F(SlidesPageTest, Screenshots) {
  // The settings belong to the whole process, so the theme is put back to light at the end for the
  // tests after this one.
  auto settings = Gtk::Settings::get_default();
  for (const bool dark : {false, true}) {
    settings->property_gtk_application_prefer_dark_theme() = dark;
    const std::string theme = dark ? "dark" : "light";
    screenshot("installation_slides_" + theme + "_slide");
    if (!dark) {
      page_->slideShow().animateToSlide(6);
      ASSERT_TRUE(runUntil([&] { return page_->slideShow().currentPosition() == 6.0; }, 3s));
      screenshot("installation_slides_light_last_slide");
      // Back to the first slide, so that the journal and the dark pictures are taken from the same
      // starting point.
      page_->slideShow().animateToSlide(0);
      ASSERT_TRUE(runUntil([&] { return page_->slideShow().currentPosition() == 0.0; }, 3s));
    }
    testing_support::click(page_->journalButton());
    // Neither line begins with "Error:", so the page stays in its normal state and the journal can
    // be shown, hidden and shown again for the second theme.
    journal("Dec 31 09:40:08 ornifel wsl-setup[412]: Unpacking the root file system\n"
            "Dec 31 09:40:09 ornifel wsl-setup[412]: Extracting usr/lib (1 of 6)\n");
    ASSERT_TRUE(layerAtRest(page_->journalLayer(), true));
    screenshot("installation_slides_" + theme + "_journal");
    testing_support::click(page_->journalButton());
    ASSERT_TRUE(layerAtRest(page_->journalLayer(), false));
  }
  // Comes after both rounds, because the error overlay stays up once it has been shown and would
  // cover the slides and the journal.
  journal("Error: the root file system cannot be unpacked\n");
  ASSERT_TRUE(layerAtRest(page_->errorLayer(), true));
  for (const bool dark : {false, true}) {
    settings->property_gtk_application_prefer_dark_theme() = dark;
    screenshot(std::string("installation_slides_") + (dark ? "dark" : "light") + "_error");
  }
  settings->property_gtk_application_prefer_dark_theme() = false;
}

TEST_F(SlidesPageTest, TheKeyboardReachesTheShowAndTheJournalButton) {
  // The window has the keyboard, as it has for a user who types (without a window manager X
  // gives it to the window under the pointer, which an earlier test may have left elsewhere).
  window_.get_window()->focus(GDK_CURRENT_TIME);
  ASSERT_TRUE(runUntil([&] { return window_.has_toplevel_focus(); }, 2s));
  // With no focus widget, Tab enters from the beginning of the window, so the first stop found is
  // really the first one.
  window_.unset_focus();
  ASSERT_TRUE(window_.child_focus(Gtk::DIR_TAB_FORWARD));
  auto& show = page_->slideShow();
  ASSERT_TRUE(show.is_focus());
  testing_support::pressKey(show, GDK_KEY_Right);
  ASSERT_TRUE(runUntil([&] { return show.currentPosition() == 1.0; }, 3s));
  testing_support::pressKey(show, GDK_KEY_Tab);
  Gtk::Widget* focused = window_.get_focus();
  // The message names the type and text of whatever took the focus instead, which points to the
  // slide label at fault.
  ASSERT_TRUE(page_->journalButton().is_focus()) << (focused ? G_OBJECT_TYPE_NAME(focused->gobj()) : "none") << " " << (focused && dynamic_cast<Gtk::Label*>(focused) ? static_cast<Gtk::Label*>(focused)->get_text().raw() : "");  // nothing on the slides in between takes the focus
  // The show is passed, yet the key acts on the journal button: it goes through the window to the
  // widget that has the focus.
  testing_support::pressKey(show, GDK_KEY_space);
  EXPECT_TRUE(page_->model().isLogVisible());
  EXPECT_TRUE(page_->journalButton().is_focus());  // a second press hides it again
}

// In Hebrew a slide's texts read right to left even where they begin with a Latin word ("Ornifel
// on WSL"), the show is mirrored (its previous button at the right edge), and the error overlay's
// untranslated "Oh, no!" stays left to right.
TEST_F(SlidesPageTest, InHebrewTheSlidesReadRightToLeftAndTheShowIsMirrored) {
  const ornifel_wizard::Locale hebrew("he", std::nullopt, "IL");
  // The toolkit's direction and the page's texts are two separate settings, and both have to be
  // Hebrew before the layout is judged. The first is process-wide and is put back at the end.
  ornifel_localizations::applyToolkitLocale(hebrew);
  locale_->setValue(hebrew);
  pumpFor(100ms);
  // Asks the first laid-out line for the direction it was resolved to. The widget's own direction
  // would not do, as Pango can take the direction from the text instead.
  const auto drawnDirection = [](Gtk::Label& label) {
    return pango_layout_line_get_resolved_direction(
        pango_layout_get_line_readonly(gtk_label_get_layout(label.gobj()), 0));
  };
  auto& show = page_->slideShow();
  auto* first = dynamic_cast<Slide*>(show.pager().get_children().front());
  ASSERT_NE(first, nullptr);
  const AppLocalizations& he = lookupAppLocalizations(hebrew);
  ASSERT_EQ(first->headingLabel().get_text(), he.installationSlidesOrnifelOnWsl());
  // Guards the point of the test: a first letter below 0x80 is a Latin one, such as "O" at 0x4F,
  // while Hebrew letters start at 0x5D0. With a Hebrew first letter the heading would read right
  // to left anyway.
  ASSERT_TRUE(g_unichar_isalpha(first->headingLabel().get_text()[0]) && first->headingLabel().get_text()[0] < 0x80)
      << "the heading begins with a Latin word";
  EXPECT_EQ(drawnDirection(first->headingLabel()), PANGO_DIRECTION_RTL);
  EXPECT_EQ(drawnDirection(first->titleLabel()), PANGO_DIRECTION_RTL);
  ASSERT_NE(first->bodyLabel(), nullptr);
  EXPECT_EQ(drawnDirection(*first->bodyLabel()), PANGO_DIRECTION_RTL);
  // Mirrored means that the buttons change sides and not roles: previous still leads to the slide
  // before.
  EXPECT_EQ(show.previousButton().edge(), ornifel_controls::SlideButton::Edge::right);
  EXPECT_EQ(show.nextButton().edge(), ornifel_controls::SlideButton::Edge::left);
  screenshot("installation_slides_he_slide");
  show.animateToSlide(6);
  ASSERT_TRUE(runUntil([&] { return show.currentPosition() == 6.0; }, 3s));
  screenshot("installation_slides_he_last_slide");

  journal("Error: the root file system cannot be unpacked\n");
  ASSERT_TRUE(layerAtRest(page_->errorLayer(), true));
  pumpFor(50ms);
  EXPECT_EQ(drawnDirection(page_->errorScreen().slide().headingLabel()), PANGO_DIRECTION_LTR)
      << "\"Oh, no!\" is not translated";
  screenshot("installation_slides_he_error");

  // From here on the local name hides the english() helper.
  const ornifel_wizard::Locale english("en", std::nullopt, "US");
  ornifel_localizations::applyToolkitLocale(english);
  locale_->setValue(english);
}

namespace {

// The label of the last slide that holds the product page's link.
Gtk::Label& productLink(InstallationSlidesPage& page) {
  // Relies on the last child being a Slide with at least one line of spans; the casts are
  // unchecked, and the test of the catalogue texts is what verifies that shape.
  std::vector<Gtk::Widget*> slides = page.slideShow().pager().get_children();
  return *static_cast<Gtk::Label*>(static_cast<Slide*>(slides.back())->spanLines()[0]);
}

}  // namespace

// The link is a Tab stop only while its slide shows: once the show has been on the last slide and
// moved back, Tab from the show goes on to the journal button and the show stays where it is. On
// the last slide the link comes between the show and the journal button, both ways.
TEST_F(SlidesPageTest, TheProductLinkIsATabStopOnlyWhileItsSlideShowsAndComesBeforeTheJournalButton) {
  // Key presses and has_toplevel_focus need the window to hold the keyboard, which an earlier
  // test's window may have taken.
  window_.get_window()->focus(GDK_CURRENT_TIME);
  ASSERT_TRUE(runUntil([&] { return window_.has_toplevel_focus(); }, 2s));
  auto& show = page_->slideShow();
  Gtk::Label& link = productLink(*page_);
  Gtk::Widget* journalButton = &page_->journalButton();
  // Presses Tab `count` times, with Shift if given, and notes the focus after each press. It goes
  // on from wherever the focus is, so successive walks form one path.
  const auto walk = [&](GdkModifierType state, int count) {
    std::vector<Gtk::Widget*> stops;
    for (int i = 0; i < count; ++i) {
      testing_support::pressKey(show, GDK_KEY_Tab, state);
      stops.push_back(window_.get_focus());
    }
    return stops;
  };
  show.animateToSlide(6);
  ASSERT_TRUE(runUntil([&] { return show.currentPosition() == 6.0; }, 3s));
  pumpFor(50ms);
  // The link now exists as a real window resource, which is the case that matters below: a link
  // built and shown once, then covered again.
  ASSERT_TRUE(link.get_realized());
  show.grab_focus();
  // From the show forward to the link and the journal button; the walk back starts on that button
  // and meets the link again before the show.
  EXPECT_EQ(walk(GdkModifierType(0), 2), (std::vector<Gtk::Widget*>{&link, journalButton}));
  EXPECT_EQ(walk(GDK_SHIFT_MASK, 2), (std::vector<Gtk::Widget*>{&link, &show}));

  // Far enough from the last slide that the link's slide is neither in view nor next to it.
  show.animateToSlide(2);
  ASSERT_TRUE(runUntil([&] { return show.currentPosition() == 2.0; }, 3s));
  show.grab_focus();
  EXPECT_EQ(walk(GdkModifierType(0), 1), std::vector<Gtk::Widget*>{journalButton}) << "the covered slide's link";
  EXPECT_EQ(walk(GDK_SHIFT_MASK, 1), std::vector<Gtk::Widget*>{&show});
  // The same step back, but with the focus given directly, so that it does not depend on the Tab
  // press before.
  page_->journalButton().grab_focus();
  EXPECT_EQ(walk(GDK_SHIFT_MASK, 1), std::vector<Gtk::Widget*>{&show}) << "back from the journal button";
  // A focus that had slipped to the covered link would set the show moving towards it; the wait
  // gives such a move time to show.
  pumpFor(300ms);
  EXPECT_EQ(show.currentPosition(), 2.0) << "the show jumped";

  // On the last slide with the focus on the link, the show moving back takes the focus with it.
  show.animateToSlide(6);
  ASSERT_TRUE(runUntil([&] { return show.currentPosition() == 6.0; }, 3s));
  link.grab_focus();
  testing_support::click(show.previousButton());
  ASSERT_TRUE(runUntil([&] { return show.currentPosition() == 5.0; }, 3s));
  // A focus left on the link would sit on a slide out of view, so keys would act on something the
  // user cannot see.
  EXPECT_TRUE(show.is_focus());

  // On the link the arrow keys still turn the slides.
  show.animateToSlide(6);
  ASSERT_TRUE(runUntil([&] { return show.currentPosition() == 6.0; }, 3s));
  link.grab_focus();
  testing_support::pressKey(link, GDK_KEY_Left);
  EXPECT_TRUE(runUntil([&] { return show.currentPosition() == 5.0; }, 3s));
}

// When no browser can open the product page, a dialog shows its address with a button that
// copies it; closing the dialog leaves the slides as they were.
TEST_F(SlidesPageTest, ALinkNoBrowserCanOpenShowsItsAddressToCopy) {
  launcher_->opens = false;
  auto& show = page_->slideShow();
  show.animateToSlide(6);
  ASSERT_TRUE(runUntil([&] { return show.currentPosition() == 6.0; }, 3s));
  Gtk::Label& link = productLink(*page_);
  link.grab_focus();
  testing_support::pressKey(link, GDK_KEY_Return);
  ornifel_wizard::CopyTextDialog* dialog = nullptr;
  // The launcher's answer is handled on a later turn, so the dialog is looked for among the
  // toplevels until one is mapped.
  ASSERT_TRUE(runUntil([&] {
    for (Gtk::Window* w : Gtk::Window::list_toplevels())
      if (auto* d = dynamic_cast<ornifel_wizard::CopyTextDialog*>(w); d && d->get_mapped()) dialog = d;
    return dialog != nullptr;
  }, 3s));
  // The launcher was asked first, and once; the dialog is what follows its refusal.
  EXPECT_EQ(launcher_->urls, std::vector<std::string>{kProductPageUrl});
  EXPECT_EQ(dialog->get_transient_for(), &window_);
  EXPECT_TRUE(dialog->get_modal());
  EXPECT_EQ(dialog->messageLabel().get_text(), english().linkNotOpenedMessage());
  EXPECT_EQ(dialog->textLabel().get_text(), kProductPageUrl);
  // The address stays left to right whatever the language, or its punctuation would be reordered
  // in a right-to-left one.
  EXPECT_EQ(dialog->textLabel().get_direction(), Gtk::TEXT_DIR_LTR);
  EXPECT_EQ(dialog->copyButton().get_label(), english().copyAction());
  EXPECT_EQ(dialog->closeButton().get_label(), english().closeAction());

  // Puts known other text on the clipboard, so an address copied by an earlier step could not make
  // the next check pass.
  Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text("something else");
  dialog->copyButton().clicked();
  EXPECT_EQ(Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->wait_for_text(), kProductPageUrl);
  EXPECT_TRUE(dialog->get_visible()) << "copying does not close it";
  dialog->closeButton().clicked();
  // The search goes by type, as `dialog` must not be used once closing has begun to destroy it.
  ASSERT_TRUE(runUntil([&] {
    for (Gtk::Window* w : Gtk::Window::list_toplevels())
      if (dynamic_cast<ornifel_wizard::CopyTextDialog*>(w)) return false;
    return true;
  }, 3s)) << "the dialog is gone";
  EXPECT_EQ(show.currentPosition(), 6.0);

  // A browser that opens it: no dialog.
  launcher_->opens = true;
  testing_support::pressKey(link, GDK_KEY_Return);
  // Two, because the attempt that failed was recorded as well.
  ASSERT_TRUE(runUntil([&] { return launcher_->urls.size() == 2; }));
  // Waits as long as a dialog would need to appear, since its absence is what is checked.
  pumpFor(100ms);
  for (Gtk::Window* w : Gtk::Window::list_toplevels()) EXPECT_EQ(dynamic_cast<ornifel_wizard::CopyTextDialog*>(w), nullptr);
}
