// The language page in the real window frame, against the fake installer server: what is
// preselected, a pick switching the whole window at once, and what Next sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/l10n/app_localizations.h"
#include "app/locale.h"
#include "app/pages/select_language/iso_language_names.h"
#include "app/pages/select_language/select_language_page.h"
#include "app/services/language_fallback.h"
#include "engine/channel.h"
#include "fake_server.h"
#include "localizations/ornifel_localizations.h"
#include "localizations/toolkit_locale.h"
#include "service/service_registry.h"
#include "support/main_loop.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"
#include "test_support.h"

using namespace setup_app;
using ornifel_wizard::Locale;
using pendrel_client::PendrelClient;
using testing_support::FakeReply;
using testing_support::FakeServer;
using testing_support::RecordedRequest;
using testing_support::pumpFor;
using testing_support::runUntil;

namespace {

// The platform locale the window starts in, for as long as it lives.
class PlatformLocale {
 public:
  // Sets LC_ALL for the whole process and remembers what was there. The old value is copied into a
  // string, because the pointer from g_getenv may not outlive the change.
  explicit PlatformLocale(const std::string& name) {
    if (const char* value = g_getenv("LC_ALL")) saved_ = value;
    g_setenv("LC_ALL", name.c_str(), TRUE);
  }
  // A variable that was not set is removed again rather than set to an empty text, which would be
  // a different state.
  ~PlatformLocale() {
    if (saved_)
      g_setenv("LC_ALL", saved_->c_str(), TRUE);
    else
      g_unsetenv("LC_ALL");
  }

 private:
  // Holds nothing when LC_ALL was not set before.
  std::optional<std::string> saved_;
};

// Tests call open() with a platform locale to get the whole app in the window, then pick languages
// by mouse, keys or search. They check the page's texts, the locale the window has inherited, and
// the requests recorded by the server. row(), clickRow(), searchFor() and the other helpers work
// on page_, which open() sets, so it has to come first. A second open() closes the app before it
// builds a new one, but the server keeps its record of requests across both.
class SelectLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    // The test plays the platform's side of the channel: it notes window titles and answers each
    // call with null, so that no call is left waiting.
    windowControl_.setMethodCallHandler([this](const engine::MethodCall& call) {
      if (call.method == "setTitle") titles_.push_back(call.arguments.get<std::string>());
      return engine::Future<engine::Json>::value(nullptr);
    });
    // answer() is asked for each request as it comes in, so a test can change optionsReply_ up to
    // that moment. Some tests replace the handler itself.
    server_.setHandler([this](const RecordedRequest& request) { return answer(request); });
    // The client has to be connected and registered before open() builds the app that uses it.
    client_->open(server_.endpoint());
    ornifel_service::resetServicesForTesting();
    ornifel_service::registerServiceInstance(client_);
    ornifel_service::registerServiceInstance(std::make_shared<LanguageFallbackService>(LanguageFallbackService::win()));
  }
  void TearDown() override {
    // The app goes first, while the services it uses are still registered.
    closeApp();
    // The handler captures this fixture and must not be called once the fixture is gone.
    windowControl_.setMethodCallHandler({});
    ornifel_service::resetServicesForTesting();
    // A pick changes the toolkit's language too, so it is set back to English for the next test.
    ornifel_localizations::applyToolkitLocale(Locale("en", std::nullopt, "US"));
  }

  FakeReply answer(const RecordedRequest& request) {
    if (request.path == "/wslsetupoptions" && request.method == "GET") return optionsReply_;
    // Wanted by the profile page, which follows when a test presses Next.
    if (request.path == "/identity" && request.method == "GET")
      return FakeReply::json({{"realname", ""}, {"username", ""}, {"crypted_password", ""}, {"hostname", ""}});
    if (request.method == "POST") return FakeReply::json(nullptr);
    return FakeReply::text("not found", 404);
  }

  void closeApp() {
    // Nothing to do in a skipped test, or at the first open().
    if (!app_) return;
    window_.remove();
    delete app_;
    app_ = nullptr;
    ornifel_localizations::applyToolkitLocale(Locale("en", std::nullopt, "US"));
  }

  // The whole window at "/select-language", as start-up shows it once the server has answered.
  SelectLanguagePage& open(const std::string& platformLocale) {
    // Lets one test open the app several times in the same window, as the tests that loop over
    // locales do. A page reference from the earlier open() is no longer valid after this.
    closeApp();
    // LC_ALL stays changed until this function returns, which covers building the app and loading
    // the list. The test body after it runs with the old value again.
    PlatformLocale locale(platformLocale);
    model_ = std::make_shared<AppModelHolder>(AppModel{.variant = pendrel_client::Variant::WSL_SETUP});
    app_ = Gtk::make_managed<OrnifelWslSetupApp>(model_);
    window_.set_default_size(960, 680);
    window_.add(*app_);
    window_.show_all();
    // Keys reach an active window; without a window manager, present() gives it the X focus.
    window_.present();
    EXPECT_TRUE(runUntil([&] { return window_.is_active(); }));
    wizard_ = dynamic_cast<ornifel_wizard::Navigator*>(app_->get_children().at(0));
    page_ = dynamic_cast<SelectLanguagePage*>(wizard_->get_visible_child());
    // The list is filled after the page is shown, and its height is known later still. Both have
    // to be there before a test can select, scroll or measure: 73 rows, and a scroll range above
    // zero.
    EXPECT_TRUE(runUntil([&] { return page_->list().get_children().size() == 73 && page_->listView().get_vadjustment()->get_upper() > 0; }));
    pumpFor(std::chrono::milliseconds(50));
    return *page_;
  }

  Gtk::ListBoxRow* row(const std::string& name) {
    // Goes through the rows a search has hidden as well, so finding a row does not mean that it
    // can be seen.
    for (Gtk::Widget* child : page_->list().get_children()) {
      auto* r = dynamic_cast<Gtk::ListBoxRow*>(child);
      if (dynamic_cast<Gtk::Label*>(r->get_child())->get_text() == name) return r;
    }
    // Names the missing row in the failure; the null returned then goes to the caller.
    ADD_FAILURE() << "no row " << name;
    return nullptr;
  }
  std::string selectedName() {
    Gtk::ListBoxRow* r = page_->list().get_selected_row();
    return r ? dynamic_cast<Gtk::Label*>(r->get_child())->get_text() : "";
  }
  // A click on the row as X delivers it, scrolled into view first.
  void clickRow(const std::string& name) {
    Gtk::ListBoxRow* r = row(name);
    // Focusing the row makes the list scroll to it. The loop has to run before the click, or the
    // click would aim at the place where the row was.
    r->grab_focus();
    pumpFor(std::chrono::milliseconds(30));
    testing_support::click(*r);
    pumpFor(std::chrono::milliseconds(30));
  }
  Gtk::Button& nextButton() { return *page_->buttons().at(1); }
  // The names of the rows a search leaves, in order.
  std::vector<std::string> shownNames() {
    std::vector<std::string> names;
    // A list box hides filtered rows through the child-visible flag and leaves their normal
    // visible flag on, so get_visible() would count hidden rows too.
    for (Gtk::Widget* child : page_->list().get_children())
      if (child->get_child_visible())
        names.push_back(dynamic_cast<Gtk::Label*>(dynamic_cast<Gtk::ListBoxRow*>(child)->get_child())->get_text());
    return names;
  }
  std::vector<std::string> searchFor(const std::string& query) {
    // Puts the text in directly, without keys and without moving the focus. The short wait gives
    // the list time to filter.
    page_->search().set_text(query);
    pumpFor(std::chrono::milliseconds(30));
    return shownNames();
  }
  // A picture of the window for people to look at, in the build folder.
  void shoot(const std::string& name) {
    pumpFor(std::chrono::milliseconds(100));
    auto window = window_.get_window();
    auto shot = Gdk::Pixbuf::create(window, 0, 0, window->get_width(), window->get_height());
    // Without the variable the picture is taken but not written.
    if (const char* dir = g_getenv("ORNIFEL_BINARY_DIR")) shot->save(std::string(dir) + "/tests/" + name + ".png", "png");
  }
  // A copy of the POST requests so far, in the order the server recorded them and over all calls
  // of open() in the test.
  std::vector<RecordedRequest> posts() {
    std::vector<RecordedRequest> out;
    for (const auto& r : server_.requests())
      if (r.method == "POST") out.push_back(r);
    return out;
  }

  // Declared first, so it is destroyed last and still catches errors while the other members are
  // being destroyed.
  testing_support::UncaughtErrors uncaught_;
  FakeServer server_;
  // The answer to the load of the package option. It must be changed before open(), since the page
  // asks for it while it is being opened.
  FakeReply optionsReply_ = FakeReply::json({{"install_language_support_packages", true}});
  std::shared_ptr<PendrelClient> client_ = std::make_shared<PendrelClient>();
  engine::MethodChannel windowControl_{"ornifel/window_control", engine::ChannelSide::platform};
  // Titles in the order they were set; tests clear it to see those of one pick.
  std::vector<std::string> titles_;
  Gtk::Window window_;
  std::shared_ptr<AppModelHolder> model_;
  // This and the two pointers below are set by open() and point at live widgets until closeApp().
  OrnifelWslSetupApp* app_ = nullptr;
  ornifel_wizard::Navigator* wizard_ = nullptr;
  SelectLanguagePage* page_ = nullptr;
};

}  // namespace

TEST_F(SelectLanguageTest, TheBestMatchIsPreselectedAndCentredWhileTheWindowKeepsItsLanguage) {
  struct Case {
    const char* platform;
    const char* selected;
    const char* catalogue;  // the window's texts
  };
  // For de_AT the two choices part: the list preselects English, while the window's own texts are
  // still German. In the other three the selected language and the texts agree.
  for (const Case& c : {Case{"de_DE.UTF-8", "Deutsch", "de"}, Case{"de_AT.UTF-8", "English", "de"},
                        Case{"pt_BR.UTF-8", "Português do Brasil", "pt_BR"}, Case{"ja_JP.UTF-8", "日本語", "ja"}}) {
    SCOPED_TRACE(c.platform);
    SelectLanguagePage& page = open(c.platform);
    EXPECT_EQ(selectedName(), c.selected);
    const AppLocalizations& texts = lookupAppLocalizations(Locale::fromTag(c.catalogue));
    EXPECT_EQ(page.titleLabel().get_text(), texts.selectLanguageTitle());
    // The title puts the selected language's name into a sentence of the window's language, so for
    // de_AT it is a German sentence naming English.
    EXPECT_EQ(page.languagePacks().titleLabel().get_text(), texts.installLangPacksTitle(c.selected));

    // In the middle of the list's view, as far as the list can scroll.
    auto adjustment = page.listView().get_vadjustment();
    const Gtk::Allocation area = page.list().get_selected_row()->get_allocation();
    // The scroll position that puts the middle of the row in the middle of the view. A row at 600
    // with a height of 40, in a view of 300, gives 600 + 20 - 150 = 470.
    const double middle = area.get_y() + area.get_height() / 2.0 - adjustment->get_page_size() / 2.0;
    // The list can't scroll beyond its ends. A row at 40 would need 40 + 20 - 150 = -90, which
    // becomes 0; close to the end the limit is the upper bound less one page. One pixel of
    // rounding is allowed.
    EXPECT_NEAR(adjustment->get_value(),
                std::clamp(middle, 0.0, adjustment->get_upper() - adjustment->get_page_size()), 1.0);
    EXPECT_EQ(page.list().get_children().size(), 73u);
  }
  EXPECT_TRUE(uncaught_.errors().empty());
}

// Names in Latin or Cyrillic letters share one language for their glyphs, unless their language
// draws some of their letters its own way; every other script keeps its language.
TEST(SelectLanguagePageTest, LatinAndCyrillicNamesShareOneLanguageUnlessTheirLettersHaveFormsOfTheirOwn) {
  // The language a name is laid out in depends on its letters as well as on the language it
  // belongs to.
  struct Case {
    const char* name;
    const char* language;
    const char* laidOutIn;
  };
  // Same language, different letters: "Polski" shares "en" but "Mówię" keeps "pl", "Viet" shares
  // "en" but "Tiếng Việt" keeps "vi", and Serbian in Latin letters shares "en" while in Cyrillic
  // it keeps "sr". Ukrainian and Kazakh share "ru", Bulgarian does not. The invisible mark before
  // the Lao name and the blank after the Hindi one must not change the result.
  for (const Case& c : {Case{"Deutsch", "de", "en"}, Case{"Čeština", "cs", "en"}, Case{"Română", "ro", "en"},
                        Case{"Limba română şi", "ro", "ro"}, Case{"Polski", "pl", "en"}, Case{"Mówię", "pl", "pl"},
                        Case{"Davvisámegiella", "se", "en"}, Case{"Tiếng Việt", "vi", "vi"}, Case{"Viet", "vi", "en"},
                        Case{"Kurdî", "ku", "en"}, Case{"Русский", "ru", "ru"}, Case{"Українська", "uk", "ru"},
                        Case{"Қазақ", "kk", "ru"}, Case{"Български", "bg", "bg"}, Case{"Српски", "sr", "sr"},
                        Case{"Srpski", "sr", "en"}, Case{"Ελληνικά", "el", "el"},
                        Case{"日本語", "ja", "ja"}, Case{"中文（简体）", "zh", "zh"}, Case{"한국어", "ko", "ko"},
                        Case{"\uFEFFລາວ", "lo", "lo"}, Case{"العربية", "ar", "ar"}, Case{"हिन्दी ", "hi", "hi"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SelectLanguagePage::glyphLanguage(c.name, Locale(c.language)).get_string(), c.laidOutIn);
  }
}

TEST_F(SelectLanguageTest, EveryRowIsLaidOutInTheLanguageOfItsGlyphs) {
  open("en_US.UTF-8");
  // Reads the language back from the Pango attributes of the row's label. The result is empty when
  // the label has no attributes or none of them is a language.
  auto languageOf = [&](const std::string& name) {
    std::string language;
    PangoAttrList* attributes = gtk_label_get_attributes(dynamic_cast<Gtk::Label*>(row(name)->get_child())->gobj());
    GSList* list = attributes ? pango_attr_list_get_attributes(attributes) : nullptr;
    for (GSList* item = list; item; item = item->next) {
      auto* attribute = static_cast<PangoAttribute*>(item->data);
      // The type has to be checked before the cast, since just the language attribute has this
      // value field.
      if (attribute->klass->type == PANGO_ATTR_LANGUAGE)
        language = pango_language_to_string(reinterpret_cast<PangoAttrLanguage*>(attribute)->value);
    }
    // Pango hands out a new list with copies of the attributes, so both the list and its items
    // have to be freed here. The language was copied into a string before that.
    g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
    return language;
  };
  EXPECT_EQ(languageOf("Deutsch"), "en");
  EXPECT_EQ(languageOf("Tiếng Việt"), "vi");
  EXPECT_EQ(languageOf("Українська"), "ru");
  EXPECT_EQ(languageOf("Български"), "bg");
  EXPECT_EQ(languageOf("日本語"), "ja");
  EXPECT_EQ(languageOf("ไทย"), "th");
}

TEST_F(SelectLanguageTest, AClickShowsTheWholeWindowInThatLanguageAtOnce) {
  SelectLanguagePage& page = open("en_US.UTF-8");
  struct Case {
    const char* name;
    const char* locale;
    Gtk::TextDirection direction;
  };
  // Hebrew turns the window from right to left and German has to turn it back, so the order of the
  // cases matters.
  for (const Case& c : {Case{"Português do Brasil", "pt_BR", Gtk::TEXT_DIR_LTR}, Case{"עברית", "he_IL", Gtk::TEXT_DIR_RTL},
                        Case{"Deutsch", "de_DE", Gtk::TEXT_DIR_LTR}}) {
    SCOPED_TRACE(c.name);
    // What is in the list afterwards comes from this pick and not from start-up or the case
    // before.
    titles_.clear();
    clickRow(c.name);
    const Locale locale = Locale::fromTag(c.locale);
    // The locale is read at the page, as its widgets see it, and carries the region: "pt_BR", not
    // just "pt".
    EXPECT_EQ(InheritedLocale::of(page), locale);
    EXPECT_EQ(selectedName(), c.name);
    const AppLocalizations& texts = lookupAppLocalizations(locale);
    // The buttons take their texts from the shared wizard translations, the page from the app's
    // own, and both have to change together.
    const auto& shared = ornifel_localizations::lookupOrnifelLocalizations(locale);
    // Everything at once: no further loop iteration is needed.
    EXPECT_EQ(page.titleLabel().get_text(), texts.selectLanguageTitle());
    EXPECT_EQ(page.languagePacks().titleLabel().get_text(), texts.installLangPacksTitle(c.name));
    EXPECT_EQ(page.languagePacks().subtitleLabel().get_text(), texts.installLangPacksSubtitle());
    EXPECT_EQ(page.buttons().at(0)->get_label(), shared.backAction());
    EXPECT_EQ(nextButton().get_label(), shared.continueAction());
    EXPECT_EQ(page.get_direction(), c.direction);
    // The title travels over a channel to the platform side, so unlike the texts above it may need
    // some turns of the loop.
    ASSERT_TRUE(runUntil([&] { return !titles_.empty(); }));
    EXPECT_EQ(titles_.back(), texts.windowTitle());
  }
  // Looks through the requests of all three picks; the locale is sent by Next, not by picking.
  EXPECT_TRUE(std::none_of(server_.requests().begin(), server_.requests().end(),
                           [](const auto& r) { return r.path == "/locale"; }))
      << "a pick is not sent";
  EXPECT_TRUE(uncaught_.errors().empty());
}

TEST_F(SelectLanguageTest, NextSendsTheOptionsThenTheLocaleWithoutWaitingAndMovesOn) {
  struct Case {
    const char* name;
    const char* sent;
    bool untick;
  };
  for (const Case& c : {Case{"Português do Brasil", "pt_BR.UTF-8", false}, Case{"Català", "ca_ES.UTF-8", true},
                        Case{"Español", "es_ES.UTF-8", false}, Case{"English", "en_US.UTF-8", true}}) {
    SCOPED_TRACE(c.name);
    // The server's record runs on over the cases, so this case's requests are those from here on.
    const std::size_t before = posts().size();
    SelectLanguagePage& page = open("fr_FR.UTF-8");
    clickRow(c.name);
    // The box starts ticked, as the answer to the load said, so one click unticks it.
    if (c.untick) testing_support::click(page.languagePacks());
    EXPECT_EQ(page.languagePacks().isChecked(), !c.untick);
    // No answer is waited for: the server holds the options, and the wizard moves on anyway.
    server_.setHandler([this](const RecordedRequest& request) {
      // GET requests are still answered, so the profile page can load while the two saves are held
      // back.
      return request.method == "POST" ? FakeReply::held() : answer(request);
    });
    testing_support::click(nextButton());
    // Reached while the answers are still held: a wizard that waited for them would time out here.
    ASSERT_TRUE(runUntil([&] { return wizard_->currentRoute() == routes::kProfileSetup; }));
    // Both go out though the server answers neither; started in that order, they travel on
    // connections of their own, so the server may see either first.
    ASSERT_TRUE(runUntil([&] { return posts().size() == before + 2; }));
    // Sorted by path, because the order of arrival is not fixed. A path that was not sent would
    // read as null and fail the comparison.
    std::map<std::string, nlohmann::json> sent;
    for (std::size_t i = before; i < before + 2; ++i) sent[posts()[i].path] = nlohmann::json::parse(posts()[i].body);
    EXPECT_EQ(sent["/wslsetupoptions"], nlohmann::json({{"install_language_support_packages", !c.untick}}));
    // The body is a bare JSON string with the full POSIX name, including region and encoding, also
    // for names that show no region, such as "Español".
    EXPECT_EQ(sent["/locale"], c.sent);
    // One release for each of the two held requests.
    server_.release(FakeReply::json(nullptr));
    server_.release(FakeReply::json(nullptr));
    // Puts the normal answers back before the next case opens the app and has to load again.
    server_.setHandler([this](const RecordedRequest& request) { return answer(request); });
  }
  // Reports each error with its message, which says more than a failed check for emptiness.
  for (const auto& error : uncaught_.errors()) ADD_FAILURE() << engine::describe(error).message;
}

TEST_F(SelectLanguageTest, ALateAnswerDoesNotUndoTheUsersChoiceOfPackages) {
  optionsReply_ = FakeReply::held();
  SelectLanguagePage& page = open("de_DE.UTF-8");
  // The list of languages does not depend on this answer, so open() has returned while the load of
  // the option is still pending.
  ASSERT_TRUE(runUntil([&] { return server_.heldCount() == 1; }));
  testing_support::click(page.languagePacks());
  ASSERT_FALSE(page.languagePacks().isChecked());
  // The answer says the opposite of the user's click, so if it were applied, the box would be
  // ticked again.
  server_.release(FakeReply::json({{"install_language_support_packages", true}}));
  // Nothing visible tells that the answer has arrived and been ignored, so the loop runs for a
  // fixed time.
  pumpFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(page.languagePacks().isChecked());
  testing_support::click(nextButton());
  ASSERT_TRUE(runUntil([&] { return !posts().empty(); }));
  EXPECT_EQ(nlohmann::json::parse(posts()[0].body), nlohmann::json({{"install_language_support_packages", false}}));
}

TEST_F(SelectLanguageTest, RefusedRequestsAreReportedAndChangeNothing) {
  optionsReply_ = FakeReply::text("no options", 500);
  SelectLanguagePage& page = open("de_DE.UTF-8");
  ASSERT_TRUE(runUntil([&] { return !uncaught_.errors().empty(); }));
  EXPECT_TRUE(page.languagePacks().isChecked()) << "the flag keeps its start value";
  // Drops the error of the failed load so that the count below covers the two saves alone.
  uncaught_.clear();

  server_.setHandler([this](const RecordedRequest& request) {
    // Loading goes on working; just the saves are refused.
    return request.method == "POST" ? FakeReply::text("refused", 500) : answer(request);
  });
  testing_support::click(nextButton());
  // One error for the options and one for the locale: the first refusal does not keep the second
  // request from being sent.
  ASSERT_TRUE(runUntil([&] { return uncaught_.errors().size() == 2; }));
  EXPECT_EQ(wizard_->currentRoute(), routes::kProfileSetup) << "the wizard moved on anyway";
  for (const auto& error : uncaught_.errors())
    EXPECT_EQ(engine::describe(error).typeName, "pendrel_client::PendrelException");
  uncaught_.clear();
}

TEST_F(SelectLanguageTest, KeyboardArrowsMoveTheFocusOnlyAndEnterOrSpacePicks) {
  SelectLanguagePage& page = open("de_DE.UTF-8");
  auto* window = &window_;
  // Null when the focus is on something other than a row, such as the search or a button.
  auto focusedRow = [&] { return dynamic_cast<Gtk::ListBoxRow*>(window->get_focus()); };
  ASSERT_NE(focusedRow(), nullptr) << "the page opens with the focus on the selected language, not on "
                                   << (window->get_focus() ? G_OBJECT_TYPE_NAME(window->get_focus()->gobj()) : "nothing");
  EXPECT_EQ(focusedRow(), page.list().get_selected_row());
  // The later positions are counted from here, so the test does not depend on where German stands
  // in the sorted list.
  const int deutsch = focusedRow()->get_index();

  using testing_support::pressKey;
  pressKey(page, GDK_KEY_Down);
  pressKey(page, GDK_KEY_Down);
  ASSERT_NE(focusedRow(), nullptr);
  EXPECT_EQ(focusedRow()->get_index(), deutsch + 2);
  EXPECT_EQ(selectedName(), "Deutsch") << "moving the focus picks nothing";
  EXPECT_EQ(InheritedLocale::of(page), Locale("de", std::nullopt, "DE"));

  // Picks the row with the focus, two below German, and here the selection and the window's
  // language change for the first time.
  pressKey(page, GDK_KEY_space);
  const std::string third = selectedName();
  EXPECT_NE(third, "Deutsch");
  EXPECT_NE(InheritedLocale::of(page), Locale("de", std::nullopt, "DE")) << "the window follows the pick";
  EXPECT_EQ(page.languagePacks().titleLabel().get_text(), appLocalizationsOf(page).installLangPacksTitle(third));

  pressKey(page, GDK_KEY_Up);
  pressKey(page, GDK_KEY_Return);
  // One up from the row two below German gives one below. Enter picks it, so focus and selection
  // are on the same row again.
  EXPECT_EQ(focusedRow()->get_index(), deutsch + 1);
  EXPECT_EQ(page.list().get_selected_row()->get_index(), deutsch + 1);
  EXPECT_EQ(wizard_->currentRoute(), routes::kSelectLanguage) << "Enter on a language does not press Next";
  pressKey(page, GDK_KEY_Home);
  EXPECT_EQ(focusedRow()->get_index(), 0);
  pressKey(page, GDK_KEY_End);
  // Rows are counted from 0, so the last of 73 is 72.
  EXPECT_EQ(focusedRow()->get_index(), 72);
  pressKey(page, GDK_KEY_Page_Up);
  EXPECT_LT(focusedRow()->get_index(), 72);

  // The list is one stop of the Tab chain: left from any row, entered on the selected one.
  pressKey(page, GDK_KEY_Tab);
  // A single Tab leaves the list, however many rows follow the focused one.
  EXPECT_EQ(window_.get_focus(), &page.languagePacks());
  pressKey(page, GDK_KEY_Tab, GDK_SHIFT_MASK);
  // Page Up had moved the focus away from the selected row; coming back into the list lands on the
  // selection, not on the row that was left.
  EXPECT_EQ(focusedRow(), page.list().get_selected_row());
  pressKey(page, GDK_KEY_Tab);
  EXPECT_EQ(window_.get_focus(), &page.languagePacks());
  pressKey(page, GDK_KEY_space);
  EXPECT_FALSE(page.languagePacks().isChecked());
  pressKey(page, GDK_KEY_Tab);
  EXPECT_EQ(window_.get_focus(), &nextButton()) << "Back is disabled on the first page";
  // The whole way to the next page works by keyboard: the option was unticked with Space and Next
  // is pressed with Enter.
  pressKey(page, GDK_KEY_Return);
  EXPECT_TRUE(runUntil([&] { return wizard_->currentRoute() == routes::kProfileSetup; }));
  EXPECT_TRUE(runUntil([&] { return posts().size() == 2; }));
  EXPECT_EQ(nlohmann::json::parse(posts()[0].body), nlohmann::json({{"install_language_support_packages", false}}));
}

TEST_F(SelectLanguageTest, BackFromTheProfilePageShowsTheChoiceAsItWasLeft) {
  SelectLanguagePage& page = open("en_US.UTF-8");
  clickRow("Suomi");
  testing_support::click(nextButton());
  ASSERT_TRUE(runUntil([&] { return wizard_->currentRoute() == routes::kProfileSetup; }));
  auto* profile = dynamic_cast<ornifel_wizard::WizardPage*>(wizard_->get_visible_child());
  // The click needs a button that is enabled and no longer moving with the page transition,
  // otherwise it could miss.
  ASSERT_TRUE(runUntil([&] { return profile->buttons().at(0)->get_sensitive() && !wizard_->get_transition_running(); }));
  testing_support::click(*profile->buttons().at(0));
  ASSERT_TRUE(runUntil([&] { return wizard_->currentRoute() == routes::kSelectLanguage; }));
  // The page was kept while the profile page was on top, so the reference from open() is still
  // valid and nothing had to be restored.
  EXPECT_EQ(wizard_->get_visible_child(), &page) << "the same page, with its model";
  EXPECT_EQ(selectedName(), "Suomi");
  EXPECT_EQ(InheritedLocale::of(page), Locale("fi", std::nullopt, "FI"));
  EXPECT_EQ(page.titleLabel().get_text(), lookupAppLocalizations(Locale("fi")).selectLanguageTitle());
}

TEST(SelectLanguageModelTest, BeforeTheListIsLoadedTheCheckBoxNamesNoLanguage) {
  // This test stands outside the fixture but creates widgets, so it has to check for a display
  // itself.
  if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
  // The client is not opened; the test works because the model asks for nothing until the page is
  // in a window.
  auto model = std::make_shared<SelectLanguageModel>(std::make_shared<PendrelClient>(),
                                                     std::make_shared<LanguageFallbackService>());
  auto* page = Gtk::make_managed<SelectLanguagePage>(model);  // in no window: nothing is loaded
  // The two blanks stand on either side of the place for the language's name, which is still
  // empty.
  EXPECT_EQ(page->languagePacks().titleLabel().get_text(), "Install packages for better  language support");
  EXPECT_TRUE(page->languagePacks().isChecked());
  EXPECT_EQ(model->language(0), "");
  // With no languages loaded, index 0 is out of range. The name is empty, so that the page can
  // show its text, but there is no sensible locale to return and so it throws.
  EXPECT_THROW(model->locale(0), engine::ArgumentError);
  // The page was not added to a container that would own it, so the test deletes it.
  delete page;
}

TEST(SelectLanguageModelTest, AFallbackNameListsAndSortsTheLanguageButTheWindowStaysEnglish) {
  testing_support::UncaughtErrors uncaught;
  FakeServer server;
  // The model needs no content from the server here; null is enough as the answer to the two
  // saves.
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(nullptr); });
  auto client = std::make_shared<PendrelClient>();
  client->open(server.endpoint());
  auto model = std::make_shared<SelectLanguageModel>(
      client, std::make_shared<LanguageFallbackService>(std::map<std::string, std::string>{{"ja", "Aaa Japanese"}}));
  testing_support::await(model->loadLanguages());
  ASSERT_EQ(model->languageCount(), 73u);
  // By its own name Japanese would stand elsewhere in the list; "Aaa" brings it to the front,
  // which shows that sorting uses the replacement.
  EXPECT_EQ(model->language(0), "Aaa Japanese") << "sorted by the name shown";
  EXPECT_EQ(model->locale(0), Locale("ja", std::nullopt, "JP"));
  // The two locales differ for a language shown under a fallback name: what is installed is ja_JP,
  // what the window shows is English. German has no fallback here, so below both are de_DE.
  EXPECT_EQ(model->uiLocale(0), Locale("en", std::nullopt, "US"));
  model->selectLocale(Locale("de", std::nullopt, "DE"));
  EXPECT_EQ(model->language(model->selectedLanguageIndex()), "Deutsch");
  EXPECT_EQ(model->uiLocale(model->selectedLanguageIndex()), Locale("de", std::nullopt, "DE"));

  model->setSelectedLanguageIndex(0);
  testing_support::await(model->applySelection());
  // Loading the languages sent nothing, so these are the two requests of applySelection(): the
  // options first, then the locale.
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].body, "\"ja_JP.UTF-8\"") << "the language's own locale";
  // Deprecated codes are current ones by the time they are sent.
  EXPECT_EQ(posixLocaleText(Locale("iw", std::nullopt, "IL")), "he_IL.UTF-8");
  EXPECT_TRUE(uncaught.errors().empty());
}

TEST_F(SelectLanguageTest, ASearchFindsALanguageByItsOwnEnglishOrUiLanguageNameWhateverTheCaseAndAccents) {
  SelectLanguagePage& page = open("de_DE.UTF-8");
  using Names = std::vector<std::string>;
  // The tests ask whether a language is among the results, since a short query may well find
  // others too.
  auto has = [](const Names& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  const struct {
    const char* query;
    const char* found;
  } cases[] = {
      {"Español", "Español"},      // its own name
      {"ESPANOL", "Español"},      // whatever the case and the accents
      {"castilian", "Español"},    // one of its English names
      {"japanese", "日本語"},      // its English name
      {"Japanisch", "日本語"},     // its name in the window's language, German
      {"日本", "日本語"},
      {"brasil", "Português do Brasil"},
      {"Brasilien", "Português do Brasil"},  // the region's name in German, too
      {"suo", "Suomi"},
      {"norw bok", "Norsk bokmål"},  // every word must be found
  };
  // Each query replaces the one before it in the same search field, without clearing it in
  // between.
  for (const auto& c : cases) {
    const Names found = searchFor(c.query);
    EXPECT_TRUE(has(found, c.found)) << c.query << " gives " << testing::PrintToString(found);
    // A search that found the language by leaving nearly the whole list in place would not be a
    // search, so the number of results is limited as well.
    EXPECT_LT(found.size(), 6u) << c.query << " gives " << testing::PrintToString(found);
  }
  // The reverse check: a language that does not match has to go.
  EXPECT_FALSE(has(searchFor("japanese"), "Deutsch"));
  searchFor("nor");
  shoot("select_language_search");
  // "nor" still finds languages, so the message must not be on screen.
  EXPECT_FALSE(page.noMatch().get_mapped());

  // Nothing found: the list says so, in the window's language.
  EXPECT_TRUE(searchFor("xyzzy").empty());
  pumpFor(std::chrono::milliseconds(30));
  // Mapped, not just visible: the message is really on screen, together with its parents.
  EXPECT_TRUE(page.noMatch().get_mapped());
  EXPECT_EQ(page.noMatch().get_text(), appLocalizationsOf(page).noLanguageFound());
  EXPECT_EQ(page.noMatch().get_text(), lookupAppLocalizations(Locale("de")).noLanguageFound());
  // Shows that the German text is a translation of its own; if it fell back to English, the two
  // checks above would still pass.
  EXPECT_NE(page.noMatch().get_text(), lookupAppLocalizations(Locale("en")).noLanguageFound());
  shoot("select_language_no_match");

  // The search's name for screen readers.
  EXPECT_EQ(std::string(page.search().get_accessible()->get_name()), appLocalizationsOf(page).selectLanguageSearchHint());
  // An empty query hides nothing, so the whole list is back.
  EXPECT_EQ(searchFor("").size(), 73u);
  EXPECT_EQ(selectedName(), "Deutsch") << "searching picks nothing";
  EXPECT_TRUE(uncaught_.errors().empty());
}

TEST_F(SelectLanguageTest, TypingInTheListSearchesEscapeClearsAndAFoundRowIsPickedAsByAClick) {
  SelectLanguagePage& page = open("de_DE.UTF-8");
  using testing_support::pressKey;
  auto* window = &window_;
  auto focusedRow = [&] { return dynamic_cast<Gtk::ListBoxRow*>(window->get_focus()); };
  ASSERT_NE(focusedRow(), nullptr);

  // Typing on a row starts the search, which keeps the typing.
  testing_support::typeText(*focusedRow(), "fin");
  // The first letter moves the focus from the row to the search; it must not get lost on the way,
  // and the rest must follow it.
  EXPECT_EQ(page.search().get_text(), "fin");
  EXPECT_EQ(window_.get_focus(), &page.search());
  // "fin" is no part of "Suomi" itself: the row is found through another name of the language,
  // such as the English "Finnish".
  EXPECT_TRUE(runUntil([&] { return shownNames() == std::vector<std::string>{"Suomi"}; }))
      << testing::PrintToString(shownNames());
  EXPECT_EQ(InheritedLocale::of(page), Locale("de", std::nullopt, "DE")) << "typing picks nothing";

  // Escape clears the search, and the whole list is back with the choice in view.
  pressKey(page.search(), GDK_KEY_Escape);
  // Both have to come back, the empty field and the full list, before the selection is looked at.
  EXPECT_TRUE(runUntil([&] { return page.search().get_text().empty() && shownNames().size() == 73; }));
  EXPECT_EQ(selectedName(), "Deutsch");

  // Down goes into what was found; the arrows move among the rows found only; Enter picks.
  testing_support::typeText(page.search(), "norsk");
  // The arrow keys below rely on exactly two rows, so this is an ASSERT.
  ASSERT_TRUE(runUntil([&] { return shownNames().size() == 2; })) << testing::PrintToString(shownNames());
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"Norsk bokmål", "Norsk nynorsk"}));
  pressKey(page.search(), GDK_KEY_Down);
  ASSERT_NE(focusedRow(), nullptr);
  // Coming from the search, Down enters at the first row found and not at the selected one: German
  // is hidden by the search at this point.
  EXPECT_EQ(dynamic_cast<Gtk::Label*>(focusedRow()->get_child())->get_text(), "Norsk bokmål");
  pressKey(page, GDK_KEY_Down);
  pressKey(page, GDK_KEY_Down);  // stays on the last row found
  EXPECT_EQ(dynamic_cast<Gtk::Label*>(focusedRow()->get_child())->get_text(), "Norsk nynorsk");
  pressKey(page, GDK_KEY_Return);
  // The choice is made while the other rows are hidden, and it has to outlast the search.
  EXPECT_EQ(selectedName(), "Norsk nynorsk");
  EXPECT_EQ(InheritedLocale::of(page), Locale("nn", std::nullopt, "NO")) << "the window follows the pick";
  EXPECT_EQ(wizard_->currentRoute(), routes::kSelectLanguage);

  // Escape on a row clears the search too; the row picked stays picked.
  pressKey(page, GDK_KEY_Escape);
  EXPECT_TRUE(runUntil([&] { return shownNames().size() == 73; }));
  EXPECT_EQ(selectedName(), "Norsk nynorsk");

  // Enter in the search picks the first language found; a click on a found row picks it.
  page.search().grab_focus();
  testing_support::typeText(page.search(), "suomi");
  ASSERT_TRUE(runUntil([&] { return shownNames() == std::vector<std::string>{"Suomi"}; }));
  // The focus is still in the search; no row has to be entered to pick one.
  pressKey(page.search(), GDK_KEY_Return);
  EXPECT_EQ(selectedName(), "Suomi");
  EXPECT_EQ(InheritedLocale::of(page), Locale("fi", std::nullopt, "FI"));
  EXPECT_EQ(wizard_->currentRoute(), routes::kSelectLanguage) << "Enter in the search does not press Next";
  searchFor("dansk");
  // The click goes to a row that has moved up to the top because the rows before it are hidden.
  clickRow("Dansk");
  EXPECT_EQ(selectedName(), "Dansk");
  EXPECT_EQ(InheritedLocale::of(page), Locale("da", std::nullopt, "DK"));
  EXPECT_EQ(page.languagePacks().titleLabel().get_text(), appLocalizationsOf(page).installLangPacksTitle("Dansk"));
  EXPECT_TRUE(uncaught_.errors().empty());
}

TEST(IsoLanguageNamesTest, NamesComeFromIsoCodesAndABrokenCatalogueGivesNone) {
  IsoLanguageNames names;
  const Locale german("de", std::nullopt, "DE"), french("fr", std::nullopt, "FR");
  // The flag says whether the region is named too: false gives "German", true gives "Portuguese
  // (Brazil)".
  EXPECT_EQ(names.englishName(german, false), "German");
  EXPECT_EQ(names.englishName(Locale("pt", std::nullopt, "BR"), true), "Portuguese (Brazil)");
  // The last argument is the language the answer is given in: German, as named in French.
  EXPECT_EQ(names.translatedName(german, false, french), "allemand");
  EXPECT_EQ(names.translatedName(Locale("pt", std::nullopt, "BR"), true, german), "Portugiesisch (Brasilien)");
  EXPECT_EQ(names.translatedName(german, false, Locale("xx")), "") << "no translation, no name";

  // A catalogue cut short, or with tables pointing outside it, is no catalogue.
  const std::string real = "/usr/share/locale/de/LC_MESSAGES/iso_639-2.mo";
  // The untouched file must be readable, or the empty results for the damaged copies below would
  // prove nothing. This needs the German ISO 639-2 catalogue installed on the machine.
  ASSERT_FALSE(readMoFile(real).empty());
  std::string bytes;
  {
    // The braces close the file once its bytes are read.
    std::ifstream in(real, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  testing_support::TempDir scratch;
  const std::string dir = scratch.path();
  auto write = [&](const std::string& name, const std::string& content) {
    const std::string path = dir + "/" + name;
    // The temporary stream is destroyed at the end of this line, which writes the file out before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  };
  // The header is intact and still names tables and texts that lie beyond the end of the shortened
  // file.
  EXPECT_TRUE(readMoFile(write("half.mo", bytes.substr(0, bytes.size() / 2))).empty());
  std::string huge = bytes;
  // In the MO format bytes 8 to 11 hold the number of texts. With all four set it is 4294967295 in
  // either byte order, far more than the file can contain.
  huge[8] = huge[9] = huge[10] = huge[11] = '\xff';  // a count of four thousand million
  EXPECT_TRUE(readMoFile(write("count.mo", huge)).empty());
  // Does not begin with the number that marks an MO file, so the rest must not be interpreted.
  EXPECT_TRUE(readMoFile(write("text.mo", "not a catalogue at all, just words")).empty());
  EXPECT_TRUE(readMoFile(dir + "/missing.mo").empty());
  // The folder has no language data, just the broken files from above. The object can still be
  // created, and a name asked of it is empty rather than an error.
  IsoLanguageNames broken({.json = dir, .locale = dir});
  EXPECT_EQ(broken.englishName(german, false), "");
}
