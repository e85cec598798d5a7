// The navigator and the page scaffold in a real window: routes, rules, buttons and steps.
#include <gtest/gtest.h>

#include <memory>

#include "localizations/ornifel_localizations.h"
#include "support/main_loop.h"
#include "support/ui_input.h"
#include "wizard/controls/wizard_page.h"
#include "wizard/locale_scope.h"
#include "wizard/navigator.h"

using namespace ornifel_wizard;
using testing_support::pumpFor;
using testing_support::runUntil;

namespace {

// A page whose buttons are Back and Next, with a step the test controls.
class TestPage : public WizardPage {
 public:
  explicit TestPage(std::string name, int* alive) : name_(std::move(name)), alive_(alive) {
    ++*alive_;
    setTitle(name_);
    setContent(Gtk::make_managed<Gtk::Label>(name_));
    onLocale(*this, [this](const Locale&) { rebuildActions(); });
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { rebuildActions(); });
  }
  ~TestPage() override { --*alive_; }

  void rebuildActions() {
    setActions({WizardAction::back(*this),
                WizardAction::next(*this, {.enabled = nextEnabled, .onActivated = step, .failureText = failureText})});
  }

  Gtk::Button& backButton() { return *buttons().at(0); }
  Gtk::Button& nextButton() { return *buttons().at(1); }

  std::optional<bool> nextEnabled;
  std::function<engine::Future<void>()> step;
  std::optional<std::string> failureText;

 private:
  std::string name_;
  int* alive_;
};

class NavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(640, 480);
    holder_ = std::make_shared<LocaleHolder>(Locale("en", std::nullopt, "US"));
    provideLocale(*window_, holder_);
  }

  WizardRoute route(std::string name) {
    WizardRoute r;
    r.name = name;
    r.builder = [this, name](const RouteSettings&) {
      auto* page = Gtk::make_managed<TestPage>(name, &alivePages_);
      lastPage_ = page;
      return page;
    };
    return r;
  }

  Navigator& start(std::vector<WizardRoute> routes, std::string first) {
    wizard_ = Gtk::make_managed<Navigator>(std::move(routes), std::move(first));
    wizard_->set_transition_duration(0);
    window_->add(*wizard_);
    window_->show_all();
    pumpFor(std::chrono::milliseconds(20));
    return *wizard_;
  }

  TestPage& top() { return *dynamic_cast<TestPage*>(wizard_->get_visible_child()); }

  std::unique_ptr<Gtk::Window> window_;
  std::shared_ptr<LocaleHolder> holder_;
  Navigator* wizard_ = nullptr;
  TestPage* lastPage_ = nullptr;
  int alivePages_ = 0;
};

engine::Future<void> waitFor(engine::Future<void> gate) { co_await gate; }
engine::Future<void> failAfter(engine::Future<void> gate) {
  co_await gate;
  throw engine::StateError("server refused");
}

}  // namespace

TEST_F(NavigatorTest, NextFollowsRulesOrTableOrderAndBackReturns) {
  auto a = route("/a"), b = route("/b"), c = route("/c");
  a.onNext = [](const RouteSettings& s) -> std::optional<std::string> {
    if (s.arguments.has_value() && std::any_cast<int>(s.arguments) == 2) return "/c";
    return std::nullopt;
  };
  auto& wizard = start({a, b, c}, "/a");
  EXPECT_EQ(wizard.routeNames(), (std::vector<std::string>{"/a"}));
  EXPECT_FALSE(top().backButton().get_sensitive());  // nothing to go back to
  EXPECT_EQ(top().nextButton().get_label(), "Continue");

  auto popped = wizard.next(top());  // no rule result: the table's next entry
  EXPECT_EQ(wizard.routeNames(), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_TRUE(top().backButton().get_sensitive());
  wizard.back(top());
  EXPECT_TRUE(runUntil([&] { return popped.isCompleted(); }));
  EXPECT_EQ(alivePages_, 1);  // the page that left is gone, with its model

  wizard.next(top(), 2);  // the rule picks /c
  EXPECT_EQ(wizard.currentRoute(), "/c");
  EXPECT_EQ(std::any_cast<int>(wizard.argumentsOf(top())), 2);
  wizard.next(top());  // the last route has no successor
  EXPECT_EQ(wizard.currentRoute(), "/c");
}

TEST_F(NavigatorTest, BackFollowsThePagesOwnPlaceInTheStack) {
  auto& wizard = start({route("/a"), route("/b")}, "/a");
  TestPage& bottom = top();
  wizard.next(top());
  // The bottom page rebuilds its buttons while another page is on top (its model notified late).
  bottom.rebuildActions();
  EXPECT_FALSE(bottom.backButton().get_sensitive());
  EXPECT_TRUE(top().backButton().get_sensitive());
  wizard.back(top());
  EXPECT_FALSE(bottom.backButton().get_sensitive());  // still nothing to go back to
}

TEST_F(NavigatorTest, APageWrappedByItsRouteStillNavigates) {
  auto wrapped = [this](std::string name) {
    WizardRoute r = route(name);
    r.builder = [this, name](const RouteSettings&) {
      auto* box = Gtk::make_managed<Gtk::Box>();
      lastPage_ = Gtk::make_managed<TestPage>(name, &alivePages_);
      box->pack_start(*lastPage_, Gtk::PACK_EXPAND_WIDGET);
      box->show_all();
      return box;
    };
    return r;
  };
  auto& wizard = start({wrapped("/a"), wrapped("/b")}, "/a");
  TestPage* first = lastPage_;
  first->nextButton().clicked();
  ASSERT_TRUE(runUntil([&] { return wizard.currentRoute() == "/b"; }));
  TestPage* second = lastPage_;
  EXPECT_TRUE(second->backButton().get_sensitive());
  EXPECT_FALSE(first->backButton().get_sensitive());
  second->backButton().clicked();
  EXPECT_TRUE(runUntil([&] { return wizard.currentRoute() == "/a"; }));
}

TEST_F(NavigatorTest, ReplaceKeepsTheStackSizeAndTheNewBottomHasNoBack) {
  auto slides = route("/slides"), lang = route("/lang"), profile = route("/profile");
  slides.onReplace = [](const RouteSettings& s) -> std::optional<std::string> {
    return std::any_cast<bool>(s.arguments) ? "/profile" : "/lang";
  };
  auto& wizard = start({slides, lang, profile}, "/slides");
  wizard.replace(top(), true);
  pumpFor(std::chrono::milliseconds(10));
  EXPECT_EQ(wizard.routeNames(), (std::vector<std::string>{"/profile"}));
  EXPECT_FALSE(top().backButton().get_sensitive());
  EXPECT_EQ(alivePages_, 1);
}

TEST_F(NavigatorTest, RebuildDropsUnknownEntriesAndPushesTheFirstRouteOnlyWhenEmpty) {
  auto a = route("/a"), b = route("/b");
  auto& wizard = start({a, b}, "/a");
  wizard.next(top());
  wizard.rebuild({a, b}, "/b");  // a new first route does not move a wizard that shows pages
  EXPECT_EQ(wizard.routeNames(), (std::vector<std::string>{"/a", "/b"}));
  wizard.rebuild({b}, "/a");  // /a left the table; /b stays
  EXPECT_EQ(wizard.routeNames(), (std::vector<std::string>{"/b"}));
  wizard.rebuild({a}, "/a");  // empty after dropping: the first route is pushed
  EXPECT_EQ(wizard.routeNames(), (std::vector<std::string>{"/a"}));
}

TEST_F(NavigatorTest, TheStepRunsBeforeNavigationAndAFailureKeepsThePage) {
  std::vector<std::string> uncaught;
  auto previous = engine::setUncaughtErrorHandler([&](std::exception_ptr e) {
    uncaught.push_back(engine::describe(e).message);
  });
  auto& wizard = start({route("/a"), route("/b")}, "/a");

  engine::Completer<void> gate;
  top().step = [&] { return waitFor(gate.future()); };
  top().rebuildActions();
  top().nextButton().clicked();
  pumpFor(std::chrono::milliseconds(10));
  EXPECT_EQ(wizard.currentRoute(), "/a");  // waits for the step
  gate.complete();
  ASSERT_TRUE(runUntil([&] { return wizard.currentRoute() == "/b"; }));

  wizard.back(top());
  engine::Completer<void> refuse;
  top().step = [&] { return failAfter(refuse.future()); };
  top().rebuildActions();
  top().nextButton().clicked();
  refuse.complete();
  ASSERT_TRUE(runUntil([&] { return !uncaught.empty(); }));
  EXPECT_EQ(uncaught, (std::vector<std::string>{"server refused"}));
  EXPECT_EQ(wizard.currentRoute(), "/a");
  EXPECT_FALSE(top().failureStrip().get_visible());  // the page has no text for it: nothing shown

  // With a text the page says so above the buttons, until the next press.
  top().failureText = "Not accepted";
  top().rebuildActions();
  engine::Completer<void> refuseAgain;
  top().step = [&] { return failAfter(refuseAgain.future()); };
  top().rebuildActions();
  top().nextButton().clicked();
  refuseAgain.complete();
  ASSERT_TRUE(runUntil([&] { return uncaught.size() == 2; }));  // still reported as before
  pumpFor(std::chrono::milliseconds(10));
  EXPECT_TRUE(top().failureStrip().get_visible());
  EXPECT_EQ(top().failureLabel().get_text(), "Not accepted");
  EXPECT_EQ(top().failureStrip().get_accessible()->get_role(), Atk::ROLE_ALERT);
  EXPECT_EQ(top().failureStrip().get_accessible()->get_name(), "Not accepted");
  EXPECT_TRUE(top().nextButton().get_sensitive());  // the user may try again
  top().step = [] { return engine::Future<void>::value(); };
  top().rebuildActions();
  top().nextButton().clicked();
  EXPECT_FALSE(top().failureStrip().get_visible());
  engine::setUncaughtErrorHandler(previous);
}

TEST_F(NavigatorTest, APageRemovedWhileItsStepRunsDoesNotMoveTheWizard) {
  auto& wizard = start({route("/a"), route("/b"), route("/c")}, "/a");
  wizard.next(top());
  engine::Completer<void> gate;
  top().step = [&] { return waitFor(gate.future()); };
  top().rebuildActions();
  top().nextButton().clicked();
  wizard.back(top());  // /b leaves while its step still runs
  gate.complete();
  pumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(wizard.routeNames(), (std::vector<std::string>{"/a"}));
}

TEST_F(NavigatorTest, ASecondPressWhileTheStepRunsAndAPressFromBelowTheTopAreIgnored) {
  auto& wizard = start({route("/a"), route("/b"), route("/c")}, "/a");
  TestPage& first = top();
  engine::Completer<void> gate;
  first.step = [&] { return waitFor(gate.future()); };
  first.rebuildActions();
  first.nextButton().clicked();
  EXPECT_FALSE(first.nextButton().get_sensitive());  // insensitive while the step runs
  first.nextButton().clicked();                       // a double click
  first.rebuildActions();                             // the model notified meanwhile
  EXPECT_FALSE(first.nextButton().get_sensitive());
  gate.complete();
  ASSERT_TRUE(runUntil([&] { return wizard.currentRoute() == "/b"; }));
  pumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(wizard.routeNames(), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_TRUE(first.nextButton().get_sensitive());

  // A press that reaches the page below the top (a click during the slide) moves nothing.
  first.step = nullptr;
  first.rebuildActions();
  first.nextButton().clicked();
  pumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(wizard.routeNames(), (std::vector<std::string>{"/a", "/b"}));
  wizard.back(first);  // neither does its back
  EXPECT_EQ(wizard.routeNames(), (std::vector<std::string>{"/a", "/b"}));
}

// A button made insensitive while its step runs loses the focus; the page that follows gets it,
// so the keyboard and the screen reader go on from there.
TEST_F(NavigatorTest, TheFocusMovesIntoTheNewPageAfterAStepThatHeldTheButton) {
  auto& wizard = start({route("/a"), route("/b")}, "/a");
  TestPage& first = top();
  engine::Completer<void> gate;
  first.step = [&] { return waitFor(gate.future()); };
  first.rebuildActions();
  first.nextButton().grab_focus();
  first.nextButton().clicked();
  gate.complete();
  ASSERT_TRUE(runUntil([&] { return wizard.currentRoute() == "/b"; }));
  pumpFor(std::chrono::milliseconds(20));
  Gtk::Widget* focus = window_->get_focus();
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(focus->is_ancestor(top()));

  // Focus the user put outside the pages stays where it is.
  Gtk::Button outside("Outside");
  wizard.back(top());
  pumpFor(std::chrono::milliseconds(20));
  auto* box = Gtk::make_managed<Gtk::Box>();
  window_->remove();
  box->pack_start(outside);
  box->pack_start(*wizard_);
  window_->add(*box);
  box->show_all();
  outside.grab_focus();
  top().step = nullptr;
  top().rebuildActions();
  top().nextButton().clicked();
  ASSERT_TRUE(runUntil([&] { return wizard.currentRoute() == "/b"; }));
  EXPECT_TRUE(outside.is_focus());
  window_->remove();
}

TEST_F(NavigatorTest, ButtonsAreUpdatedInPlaceSoTheFocusStays) {
  start({route("/a"), route("/b")}, "/a");
  TestPage& page = top();
  page.nextEnabled = false;
  page.rebuildActions();
  Gtk::Button* next = &page.nextButton();
  page.nextEnabled = true;
  page.rebuildActions();
  next->grab_focus();
  ASSERT_TRUE(next->is_focus());
  for (int i = 0; i < 3; ++i) page.rebuildActions();  // model notifications while focused
  EXPECT_EQ(&page.nextButton(), next);
  EXPECT_TRUE(next->is_focus());  // the focus widget of the window still
  EXPECT_TRUE(next->get_sensitive());
}

TEST_F(NavigatorTest, AModelThatBackKeptGoesWhenItsRouteMakesANewOne) {
  class CountingModel : public PageModel {
   public:
    void change() { notifyListeners(); }
  };
  std::vector<std::shared_ptr<CountingModel>> models;
  int heard = 0;
  auto withModel = [&](std::string name) {
    WizardRoute r = route(name);
    r.builder = [this, name, &models, &heard](const RouteSettings&) -> BuiltPage {  // never takes one back
      auto model = std::make_shared<CountingModel>();
      model->addListener([&heard] { ++heard; });
      models.push_back(model);
      lastPage_ = Gtk::make_managed<TestPage>(name, &alivePages_);
      return {lastPage_, model};
    };
    return r;
  };
  auto& wizard = start({withModel("/a"), withModel("/b")}, "/a");
  wizard.next(top());
  ASSERT_EQ(models.size(), 2u);
  wizard.back(top());
  EXPECT_FALSE(models[1]->isDisposed());  // kept for the return
  wizard.next(top());
  ASSERT_EQ(models.size(), 3u);
  EXPECT_TRUE(models[1]->isDisposed());
  std::weak_ptr<CountingModel> dropped = models[1];
  models[1]->change();  // a late server answer for the page that left
  models[2]->change();
  EXPECT_EQ(heard, 1);
  models.erase(models.begin() + 1);
  pumpFor(std::chrono::milliseconds(20));
  EXPECT_TRUE(dropped.expired());  // nothing else keeps it once its page has gone
}

namespace {

class KeptModel : public PageModel {
 public:
  void pageLeft() override { ++left; }
  int left = 0;
};

// A form page whose first load the test completes or fails.
class LoadingPage : public WizardPage {
 public:
  LoadingPage(std::shared_ptr<KeptModel> model, std::vector<engine::Completer<void>>& loads)
      : WizardPage(std::move(model)), loads_(loads) {}

 private:
  engine::Future<void> load() override {
    loads_.emplace_back();
    return loads_.back().future();
  }
  std::vector<engine::Completer<void>>& loads_;
};

}  // namespace

TEST_F(NavigatorTest, BackKeepsTheModelForTheReturnWhichLoadsOnlyUntilAFirstLoadHasCompleted) {
  std::vector<std::string> uncaught;
  auto previous = engine::setUncaughtErrorHandler(
      [&](std::exception_ptr e) { uncaught.push_back(engine::describe(e).message); });
  std::vector<std::shared_ptr<KeptModel>> made;
  std::vector<engine::Completer<void>> loads;  // one per load started
  WizardRoute form = route("/form");
  form.builder = [&](const RouteSettings& settings) -> BuiltPage {
    auto model = settings.keptModelOr<KeptModel>([&] { return made.emplace_back(std::make_shared<KeptModel>()); });
    return {Gtk::make_managed<LoadingPage>(model, loads), model};
  };
  auto& wizard = start({route("/a"), form}, "/a");
  auto formPage = [&] { return dynamic_cast<LoadingPage*>(wizard.get_visible_child()); };
  auto backAndForth = [&] {
    wizard.back(*formPage());
    EXPECT_EQ(wizard.currentRoute(), "/a");
    wizard.next(top());
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_NE(formPage(), nullptr);
  };

  wizard.next(top());
  pumpFor(std::chrono::milliseconds(20));
  ASSERT_EQ(loads.size(), 1u);  // when first shown
  backAndForth();               // while the first load runs
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->left, 1);
  EXPECT_FALSE(made[0]->isDisposed());
  EXPECT_EQ(loads.size(), 1u);  // the load under way is not started twice

  loads[0].completeError(std::make_exception_ptr(engine::StateError("server gone")));
  ASSERT_TRUE(runUntil([&] { return !uncaught.empty(); }));
  EXPECT_EQ(uncaught, (std::vector<std::string>{"server gone"}));
  backAndForth();  // a model whose first load failed loads again
  ASSERT_EQ(loads.size(), 2u);
  loads[1].complete();
  pumpFor(std::chrono::milliseconds(10));
  backAndForth();  // a first load that completed is not repeated over the user's entries
  EXPECT_EQ(loads.size(), 2u);
  EXPECT_EQ(made.size(), 1u);

  wizard.back(*formPage());
  wizard.replace(top());  // /a makes way for /form: no model is handed back past a replace
  pumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(wizard.routeNames(), (std::vector<std::string>{"/form"}));
  EXPECT_TRUE(made[0]->isDisposed());
  EXPECT_EQ(made.size(), 2u);
  EXPECT_EQ(loads.size(), 3u);
  engine::setUncaughtErrorHandler(previous);
}

TEST_F(NavigatorTest, ExplicitlyDisabledNextIgnoresPressesAndTextsFollowTheLocale) {
  auto& wizard = start({route("/a"), route("/b")}, "/a");
  top().nextEnabled = false;
  top().rebuildActions();
  EXPECT_FALSE(top().nextButton().get_sensitive());
  top().nextButton().clicked();
  pumpFor(std::chrono::milliseconds(10));
  EXPECT_EQ(wizard.currentRoute(), "/a");

  top().nextEnabled.reset();  // unset means enabled
  holder_->setValue(Locale("de"));
  EXPECT_TRUE(top().nextButton().get_sensitive());
  EXPECT_NE(top().nextButton().get_label(), "Continue");  // re-read in German at once
  EXPECT_EQ(top().nextButton().get_label(),
            ornifel_localizations::lookupOrnifelLocalizations(Locale("de")).continueAction());
}

TEST_F(NavigatorTest, ButtonsOfALanguageNotOfferedAreEnglish) {
  holder_->setValue(Locale("af", std::nullopt, "ZA"));
  start({route("/a"), route("/b")}, "/a");
  EXPECT_EQ(top().backButton().get_label(), "Go Back");
  EXPECT_EQ(top().nextButton().get_label(), "Continue");
}

TEST_F(NavigatorTest, HeaderStaysOnTheLeftInRightToLeftLanguages) {
  start({route("/a")}, "/a");
  auto* header = Gtk::make_managed<Gtk::Label>("Header");
  top().setHeader(header);
  auto leftOffset = [&] {
    pumpFor(std::chrono::milliseconds(30));
    return header->get_allocation().get_x() - top().get_allocation().get_x();
  };
  EXPECT_EQ(leftOffset(), WizardPage::kSpacing);
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_RTL);
  const int rightToLeft = leftOffset();
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR);
  EXPECT_EQ(rightToLeft, WizardPage::kSpacing);
  EXPECT_EQ(leftOffset(), WizardPage::kSpacing);
}

TEST_F(NavigatorTest, EnterActivatesTheOnlyEnabledForwardButton) {
  auto& wizard = start({route("/a"), route("/b")}, "/a");
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_activates_default(true);
  top().setHeader(entry);
  top().rebuildActions();
  entry->grab_focus();
  pumpFor(std::chrono::milliseconds(20));
  testing_support::pressKey(*entry, GDK_KEY_Return);
  EXPECT_TRUE(runUntil([&] { return wizard.currentRoute() == "/b"; }, std::chrono::seconds(2)));
}

// Renders a page in the light and the dark look, writes both to the build folder for a person
// to look at, and checks that the dark one really is darker.
TEST_F(NavigatorTest, PageInLightAndDarkLook) {
  auto settings = Gtk::Settings::get_default();
  start({route("/a"), route("/b")}, "/a");
  top().setHeader(Gtk::make_managed<Gtk::Label>("A header aligned to the left edge"));
  top().rebuildActions();
  window_->resize(960, 680);
  auto shoot = [&](bool dark) {
    settings->property_gtk_application_prefer_dark_theme() = dark;
    pumpFor(std::chrono::milliseconds(150));
    auto gdkWindow = window_->get_window();
    auto shot = Gdk::Pixbuf::create(gdkWindow, 0, 0, gdkWindow->get_width(), gdkWindow->get_height());
    if (const char* dir = g_getenv("ORNIFEL_BINARY_DIR"))
      shot->save(std::string(dir) + "/tests/wizard_page_" + (dark ? "dark" : "light") + ".png", "png");
    // The mean brightness of the page's background (a corner away from every widget).
    const guint8* pixels = shot->get_pixels();
    const int x = shot->get_width() / 2, y = shot->get_height() * 3 / 4;
    const guint8* p = pixels + y * shot->get_rowstride() + x * shot->get_n_channels();
    return (p[0] + p[1] + p[2]) / 3;
  };
  const int light = shoot(false);
  const int dark = shoot(true);
  settings->property_gtk_application_prefer_dark_theme() = false;
  EXPECT_GT(light, 180);
  EXPECT_LT(dark, 100);
}
