// The validated form field in a real window: typing through GTK, focus changes, the error line,
// the success mark and the take-over of a new initial value; the validators and the marks.
#include "wizard/controls/validated_form_field.h"

#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/error.h"
#include "engine/microtask.h"
#include "support/main_loop.h"
#include "support/ui_input.h"
#include "wizard/controls/icons.h"
#include "wizard/controls/password_strength_label.h"
#if __has_include("localizations/ornifel_localizations.h")
#include "localizations/ornifel_localizations.h"
#endif

using namespace ornifel_wizard;
using testing_support::pumpFor;
using testing_support::runUntil;

namespace {

// ---- Validators (no display needed) ----

struct ValidatorCase {
  // Printed with both checks of a row, since the loop sets no trace of its own.
  const char* name;
  Validator validator;
  std::string value;
  std::optional<std::string> call;  // what calling it gives
  // What isValid() gives. It has its own column because the two can differ: the pattern row with
  // an empty value gives no error text and is still not valid.
  bool valid;
};

// Runs one table through both ways of asking a validator: the call, which gives an error text or
// nothing, and isValid(). Each row holds its validator as a plain Validator, so the specific kinds
// must keep their behaviour once stored that way.
TEST(Validators, Answers) {
  // Captured by reference and left false, so the "callback false" row fails through the callback's
  // answer and not through its value.
  bool serverSaysOk = false;
  // Shared by several rows, alone and inside a combination. "ana-b_2" matches from end to end,
  // while "1ana" and "Ana" already fail at the first character class.
  const auto pattern = PatternValidator("^[a-z][a-z0-9-_]*$", "invalid");
  const ValidatorCase cases[] = {
      {"accept-all, empty", Validator(), "", std::nullopt, true},
      {"accept-all, text", Validator(), "anything", std::nullopt, true},
      {"callback false", CallbackValidator([&](const std::string&) { return serverSaysOk; }, "taken"), "x",
       "taken", false},
      {"callback sees the value", CallbackValidator([](const std::string& v) { return v == "ok"; }, "no"),
       "ok", std::nullopt, true},
      {"equal", EqualValidator("secret", "mismatch"), "secret", std::nullopt, true},
      {"equal is exact", EqualValidator("secret", "mismatch"), "Secret", "mismatch", false},
      {"equal, both empty", EqualValidator("", "mismatch"), "", std::nullopt, true},
      {"required, empty", RequiredValidator("required"), "", "required", false},
      {"required, blank counts", RequiredValidator("required"), " ", std::nullopt, true},
      {"pattern, empty passes the call but is not valid", pattern, "", std::nullopt, false},
      {"pattern, match", pattern, "ana-b_2", std::nullopt, true},
      {"pattern, leading digit", pattern, "1ana", "invalid", false},
      {"pattern is case-sensitive", pattern, "Ana", "invalid", false},
      {"pattern finds a match anywhere", PatternValidator("b+", "no b"), "abba", std::nullopt, true},
      {"combined, first failure wins",
       CombinedValidator({PatternValidator("^[a-z]+$", "first"), EqualValidator("zzz", "second")}), "1",
       "first", false},
      {"combined, later failure",
       CombinedValidator({RequiredValidator("required"), EqualValidator("zzz", "second")}), "abc", "second",
       false},
      {"combined, all pass", CombinedValidator({RequiredValidator("required"), pattern}), "abc", std::nullopt,
       true},
      // Valid means every call passes, so an empty value does not fail through the pattern.
      {"combined pattern alone, empty", CombinedValidator({pattern}), "", std::nullopt, true},
      {"combined, empty list", CombinedValidator({}), "", std::nullopt, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.validator(c.value), c.call) << c.name;
    EXPECT_EQ(c.validator.isValid(c.value), c.valid) << c.name;
  }
  // A validator made without arguments accepts everything, so it has an empty text instead of a
  // missing one.
  EXPECT_EQ(Validator().errorText(), "");
  EXPECT_EQ(RequiredValidator("required").errorText(), "required");
}

// The same value is asked about before and after the outside state flips, so an answer remembered
// per value or per validator would fail the second check.
TEST(Validators, CallbackIsAskedEveryTime) {
  bool ok = false;
  const CallbackValidator verdict([&](const std::string&) { return ok; }, "reserved");
  EXPECT_FALSE(verdict.isValid("root"));
  ok = true;
  EXPECT_TRUE(verdict.isValid("root"));
  EXPECT_EQ(verdict("root"), std::nullopt);
}

// The group and the bracket are both left open. The exception has to come from the constructor,
// before any value is tested, so a bad pattern shows up where it is written.
TEST(Validators, BadPatternIsAClearError) {
  EXPECT_THROW(PatternValidator("([a-z", "x"), engine::ArgumentError);
  // Text that is not UTF-8 never matches, and never crashes.
  EXPECT_FALSE(PatternValidator(".", "x").isValid("\xff\xfe"));
}

// ---- The field in a window ----

class FieldTest : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from here, so without a display the pointers stay null and the test body
  // does not run. TearDown still does, and resetting null pointers is harmless.
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    window_ = std::make_unique<Gtk::Window>();
    box_ = std::make_unique<Gtk::Box>();
    // A second place for the focus. It is packed before every field, so Tab has somewhere to go
    // when a test leaves the field.
    elsewhere_ = std::make_unique<Gtk::Entry>();
    window_->set_default_size(520, 420);
    box_->set_orientation(Gtk::ORIENTATION_VERTICAL);
    box_->set_spacing(16);
    box_->set_margin_top(20), box_->set_margin_start(20), box_->set_margin_end(20);
    box_->pack_start(*elsewhere_, false, false);
    window_->add(*box_);
  }

  // Children go before the containers that hold them. The loop then runs for a moment with the
  // widgets gone, so work still queued by a field is dealt with here and does not spill into the
  // next test.
  void TearDown() override {
    fields_.clear();
    elsewhere_.reset();
    box_.reset();
    window_.reset();
    pumpFor(std::chrono::milliseconds(10));
  }

  // The base description for most tests. Its onChanged records into changes_; a test that sets its
  // own callback must record there itself if it wants to check the reports. The width of 300 is
  // measured again in the test of the mark's position.
  ValidatedFormField::Options options(std::string initialValue = "") {
    ValidatedFormField::Options o;
    o.fieldWidth = 300;
    o.initialValue = std::move(initialValue);
    o.labelText = "Pick a username";
    o.onChanged = [this](const std::string& text) { changes_.push_back(text); };
    return o;
  }

  // Call this before show(), which waits for the last field added. The options are taken by value,
  // so a test can go on changing its own copy and pass it to update(). The returned reference
  // stays good when more fields are added, because the vector holds pointers.
  ValidatedFormField& add(ValidatedFormField::Options o) {
    fields_.push_back(std::make_unique<ValidatedFormField>(std::move(o)));
    box_->pack_start(*fields_.back(), false, false);
    return *fields_.back();
  }

  // GTK reports a width of 1 for a widget that has no allocation yet, so anything above 1 means
  // the layout has run. A failed ASSERT in this and the other helpers only leaves the helper; the
  // test itself goes on.
  void show() {
    window_->show_all();
    ASSERT_TRUE(runUntil([&] { return window_->get_mapped() && fields_.back()->get_allocated_width() > 1; }));
  }

  // The key goes to the window, so it lands in whichever widget has the focus at that moment.
  void press(guint keyval) { testing_support::pressKey(*window_, keyval); }

  // Appends text as key presses. Focus is taken without selecting, because a selection would be
  // replaced by the first key, and the cursor is put at the end. With "x" in the field, typing
  // "ab" waits for "xab". The text is sent byte by byte, so it must be ASCII.
  void type(ValidatedFormField& field, const std::string& text) {
    field.entry().grab_focus_without_selecting();
    field.entry().set_position(-1);
    const std::string expected = field.text() + text;
    for (char c : text) press(gdk_unicode_to_keyval(static_cast<guint>(c)));
    ASSERT_TRUE(runUntil([&] { return field.text() == expected; })) << field.text();
  }

  // Takes no focus itself: it needs the field to be focused with the cursor at the end, as type()
  // leaves it. On an empty field the text cannot change, so the wait would fail.
  void backspace(ValidatedFormField& field) {
    const std::string before = field.text();
    press(GDK_KEY_BackSpace);
    ASSERT_TRUE(runUntil([&] { return field.text() != before; }));
  }

  // Moves the focus away from the field with the Tab key.
  void tabAway(ValidatedFormField& field) {
    press(GDK_KEY_Tab);
    ASSERT_TRUE(runUntil([&] { return !field.entry().is_focus(); }));
  }

  // For checks that something does not happen. There is no condition to wait for then, so the loop
  // simply runs long enough for a deferred step to show itself.
  void settle() { pumpFor(std::chrono::milliseconds(30)); }

  std::unique_ptr<Gtk::Window> window_;
  // Made in SetUp: without a display no widget may exist.
  std::unique_ptr<Gtk::Box> box_;
  std::unique_ptr<Gtk::Entry> elsewhere_;
  std::vector<std::unique_ptr<ValidatedFormField>> fields_;
  // The texts reported through onChanged, in order, by fields that use the callback from
  // options().
  std::vector<std::string> changes_;
};

bool hasClass(const Gtk::Widget& widget, const char* name) {
  return const_cast<Gtk::Widget&>(widget).get_style_context()->has_class(name);
}

// The default validator accepts the empty text too, so the mark has to survive typing "ab" and
// deleting both characters.
TEST_F(FieldTest, WithoutValidatorNeverAnErrorAndAlwaysTheMark) {
  auto o = options();
  o.successMark = std::make_shared<SuccessIcon>();
  // The strictest mode, so the missing error comes from the validator and not from waiting for a
  // first edit.
  o.autovalidateMode = AutovalidateMode::always;
  auto& field = add(o);
  show();
  EXPECT_FALSE(field.errorText());
  EXPECT_TRUE(field.isSuccessMarkShown());
  type(field, "ab");
  backspace(field);
  backspace(field);
  EXPECT_EQ(field.text(), "");
  EXPECT_FALSE(field.errorText());
  EXPECT_FALSE(field.supportingLine().get_visible());
  EXPECT_TRUE(field.isSuccessMarkShown());
}

// The error line follows the validator's call and the mark follows isValid(). Here they part: "1"
// gives an error and no mark, the empty text gives neither, and "ana" gives the mark alone.
TEST_F(FieldTest, PatternFieldLeftEmptyShowsNeitherErrorNorMark) {
  auto o = options();
  o.successMark = std::make_shared<SuccessIcon>();
  o.validator = PatternValidator("^[a-z]+$", "The username is invalid");
  auto& field = add(o);
  show();
  type(field, "1");
  EXPECT_EQ(field.errorText(), "The username is invalid");
  EXPECT_EQ(field.supportingLine().get_text(), "The username is invalid");
  EXPECT_TRUE(field.supportingLine().get_visible());
  EXPECT_FALSE(field.isSuccessMarkShown());
  backspace(field);
  EXPECT_FALSE(field.errorText());
  EXPECT_FALSE(field.supportingLine().get_visible());
  EXPECT_FALSE(field.isSuccessMarkShown());
  type(field, "ana");
  EXPECT_FALSE(field.errorText());
  EXPECT_TRUE(field.isSuccessMarkShown());
}

// Both modes start from the same invalid text, "1abc". Each round adds another field to the same
// window, and the helpers then work on the newest one.
TEST_F(FieldTest, InvalidInitialValueShowsItsErrorAtOnceOnlyInAlwaysMode) {
  for (auto mode : {AutovalidateMode::afterInteraction, AutovalidateMode::always}) {
    SCOPED_TRACE(mode == AutovalidateMode::always ? "always" : "after interaction");
    auto o = options("1abc");
    o.validator = PatternValidator("^[a-z]+$", "The username is invalid");
    o.autovalidateMode = mode;
    auto& field = add(o);
    show();
    // An update with an unchanged description must not count as interaction, or the first mode
    // would show its error here.
    field.update(o);  // a rebuild before any edit
    const bool always = mode == AutovalidateMode::always;
    EXPECT_EQ(field.errorText().has_value(), always);
    EXPECT_EQ(field.supportingLine().get_visible(), always);
    EXPECT_EQ(hasClass(field.entry(), "error"), always);
    // "1abcd" is as invalid as before; what is new is that the user has edited, so from here both
    // modes must agree.
    type(field, "d");
    EXPECT_EQ(field.errorText(), "The username is invalid");
    EXPECT_TRUE(hasClass(field.supportingLine(), "error"));
    EXPECT_TRUE(hasClass(field.entry(), "error"));
  }
}

TEST_F(FieldTest, ErrorLineTakesThePlaceOfTheHelperLine) {
  auto o = options();
  o.helperText = "The username does not need to match your Windows username.";
  o.validator = RequiredValidator("A username is required");
  auto& field = add(o);
  show();
  EXPECT_EQ(field.supportingLine().get_text(), *o.helperText);
  EXPECT_TRUE(field.supportingLine().get_visible());
  EXPECT_FALSE(hasClass(field.supportingLine(), "error"));
  // Typing and deleting one character leaves the field empty but edited, which is what brings up
  // the required error.
  type(field, "a");
  backspace(field);
  EXPECT_EQ(field.supportingLine().get_text(), "A username is required");
  EXPECT_TRUE(hasClass(field.supportingLine(), "error"));
  // The helper text must come back and the error class must go with the error, or the helper line
  // would keep the error's look.
  type(field, "b");
  EXPECT_EQ(field.supportingLine().get_text(), *o.helperText);
  EXPECT_FALSE(hasClass(field.supportingLine(), "error"));
}

TEST_F(FieldTest, OnChangedReportsEveryUserEditAndNothingElse) {
  auto& field = add(options("x"));
  show();
  // Neither the initial "x" nor showing the window counts as an edit.
  EXPECT_TRUE(changes_.empty());
  type(field, "ab");
  backspace(field);
  // One report for each key, with the whole text and not just the new character.
  EXPECT_EQ(changes_, (std::vector<std::string>{"xa", "xab", "xa"}));
}

// The page's usual loop: an edit stores into the model, whose notification rebuilds the field
// with a fresh description (and a fresh callback) while the old callback is still running.
TEST_F(FieldTest, EditThatRebuildsTheFieldFromItsOwnCallback) {
  auto model = std::make_shared<std::string>();
  // Null until add() returns. The callback reads it only on an edit, which cannot come before
  // show().
  ValidatedFormField* field = nullptr;
  // A std::function and not auto, because the callback made inside has to call describe again for
  // the next description.
  std::function<ValidatedFormField::Options()> describe = [&] {
    auto o = options(*model);
    o.validator = RequiredValidator("A name is required");
    o.onChanged = [this, model, &field, &describe](const std::string& text) {
      *model = text;
      // This hands the field a new onChanged while the old one is still running.
      field->update(describe());
      // Reads the captures of the running callback after the update. If the field destroyed that
      // callback while replacing it, this line would use freed memory.
      changes_.push_back(*model);
    };
    return o;
  };
  field = &add(describe());
  show();
  type(*field, "ab");
  backspace(*field);
  // One entry for each key also shows that the update inside the callback does not report a change
  // of its own.
  EXPECT_EQ(changes_, (std::vector<std::string>{"a", "ab", "a"}));
  EXPECT_EQ(field->text(), "a");
  EXPECT_FALSE(field->errorText());
}

TEST_F(FieldTest, NewInitialValueWhileFocusedKeepsTheTypedText) {
  auto o = options("");
  auto& field = add(o);
  show();
  type(field, "jo");
  o.initialValue = "proposal";
  field.update(o);
  settle();
  EXPECT_EQ(field.text(), "jo");
  // The value stays rejected once the focus leaves: it was not new any more.
  tabAway(field);
  // The same "proposal" again, now without focus. The field must compare it with the last initial
  // value it was given, not with its text "jo", or it would take it over here.
  field.update(o);
  settle();
  EXPECT_EQ(field.text(), "jo");
  // Only the typed keys were reported; the refused proposals left no trace.
  EXPECT_EQ(changes_, (std::vector<std::string>{"j", "jo"}));
}

// Starts from a field that was edited, emptied and left, so it shows the required error. The
// take-over has to replace the text, clear that error and bring the mark without reporting an
// edit.
TEST_F(FieldTest, NewInitialValueWhileNotFocusedIsTakenOverAfterTheUpdate) {
  auto o = options("");
  o.successMark = std::make_shared<SuccessIcon>();
  o.validator = RequiredValidator("A name is required");
  auto& field = add(o);
  show();
  type(field, "x");
  backspace(field);
  tabAway(field);
  // Drops the reports of the typing above, so whatever arrives later would come from the
  // take-over.
  changes_.clear();
  ASSERT_TRUE(field.errorText());

  o.initialValue = "john-smith";
  field.update(o);
  // The loop has not run since the update, so a changed text here would mean the replacement was
  // not deferred.
  EXPECT_EQ(field.text(), "") << "replaced inside the update";
  ASSERT_TRUE(runUntil([&] { return field.text() == "john-smith"; }));
  EXPECT_TRUE(changes_.empty());
  EXPECT_FALSE(field.errorText());
  EXPECT_TRUE(field.isSuccessMarkShown());

  // Several updates before the deferred step: the last value wins.
  o.initialValue = "a", field.update(o);
  o.initialValue = "b", field.update(o);
  ASSERT_TRUE(runUntil([&] { return field.text() == "b"; }));
  // "b" has already arrived; the extra time would reveal a late step for "a" that overwrites it.
  settle();
  EXPECT_EQ(field.text(), "b");
  EXPECT_TRUE(changes_.empty());
}

TEST_F(FieldTest, TypingBeforeTheDeferredStepKeepsTheText) {
  auto o = options("old");
  auto& field = add(o);
  show();
  o.initialValue = "new";
  field.update(o);
  // No loop has run between the update and this call, so type() still reads "old" and expects
  // "older". A take-over that ignored the typing would lead to "newer" or bring back "new".
  type(field, "er");
  settle();
  EXPECT_EQ(field.text(), "older");
}

// The window hands the first entry the focus when it opens; until the user types, the text
// follows the model, so what the field shows is what the page sends.
TEST_F(FieldTest, FocusWithoutTypingStillTakesOverTheText) {
  auto o = options("/mnt/");
  auto& field = add(o);
  show();
  // Focus alone, without a key press. Together with the test that types "jo" first, this shows
  // that typing protects the text and having the focus does not.
  field.entry().grab_focus();
  o.initialValue = "/win/";
  field.update(o);
  ASSERT_TRUE(runUntil([&] { return field.text() == "/win/"; }));
  EXPECT_TRUE(changes_.empty());
}

TEST_F(FieldTest, OutsideVerdictIsAskedAgainOnEveryUpdate) {
  // The only thing that changes between the updates below. The text stays "root", which passes the
  // required check, so the callback alone decides.
  bool serverOk = true;
  auto o = options();
  o.successMark = std::make_shared<SuccessIcon>();
  o.validator = CombinedValidator({RequiredValidator("A username is required"),
                                   CallbackValidator([&](const std::string&) { return serverOk; },
                                                     "That name is reserved for system usage.")});
  auto& field = add(o);
  show();
  type(field, "root");
  EXPECT_TRUE(field.isSuccessMarkShown());
  serverOk = false;
  // The description is the same object as before; the field must validate again even though
  // neither its text nor its options differ.
  field.update(o);
  EXPECT_EQ(field.errorText(), "That name is reserved for system usage.");
  EXPECT_FALSE(field.isSuccessMarkShown());
  serverOk = true;
  field.update(o);
  EXPECT_FALSE(field.errorText());
  EXPECT_TRUE(field.isSuccessMarkShown());
}

TEST_F(FieldTest, MarkSitsBesideTheEntryAndLevelWithItUnderAHelperLine) {
  auto o = options("valid");
  o.helperText = "The username does not need to match your Windows username. It may be long enough to wrap.";
  auto mark = std::make_shared<SuccessIcon>();
  o.successMark = mark;
  auto& field = add(o);
  show();
  ASSERT_TRUE(field.isSuccessMarkShown());
  ASSERT_TRUE(field.supportingLine().get_visible());
  // Positions within the field.
  auto place = [&](Gtk::Widget& w) {
    // Coordinates relative to the field let the entry and the mark be compared although they may
    // sit in different containers.
    int x = 0, y = 0;
    w.translate_coordinates(field, 0, 0, x, y);
    return Gdk::Rectangle(x, y, w.get_allocated_width(), w.get_allocated_height());
  };
  const Gdk::Rectangle entry = place(field.entry());
  const Gdk::Rectangle icon = place(*mark);
  EXPECT_EQ(entry.get_width(), 300);
  EXPECT_EQ(icon.get_width(), 24);
  // The default gap is 10: an entry starting at 0 with a width of 300 puts the icon at 310.
  EXPECT_EQ(icon.get_x(), entry.get_x() + entry.get_width() + 10);
  // The centres are compared with the entry, not with the whole field, whose label and wrapped
  // helper line would shift the middle. One pixel is left for rounding.
  EXPECT_NEAR(icon.get_y() + icon.get_height() / 2.0, entry.get_y() + entry.get_height() / 2.0, 1.0);

  // An explicit spacing, and the same mark widget kept across updates.
  o.spacing = 4;
  field.update(o);
  // A new spacing shows only after the next layout, hence the wait. The entry was measured once
  // above, so it must also stay where it was.
  ASSERT_TRUE(runUntil([&] { return place(*mark).get_x() == entry.get_x() + entry.get_width() + 4; }));
  // Without a mark nothing stands beside the entry.
  o.successMark = nullptr;
  field.update(o);
  EXPECT_FALSE(field.isSuccessMarkShown());
  // The field has let go of the widget, which lives on through the test's own pointer.
  EXPECT_EQ(mark->get_parent(), nullptr);
}

TEST_F(FieldTest, LabelIsTheEntrysAccessibleLabel) {
  auto o = options();
  o.validator = RequiredValidator("A username is required");
  auto& field = add(o);
  show();
  AtkObject* entry = gtk_widget_get_accessible(GTK_WIDGET(field.entry().gobj()));
  AtkObject* label = gtk_widget_get_accessible(GTK_WIDGET(const_cast<Gtk::Label&>(field.label()).gobj()));
  // Returns a reference that the test must give back. The relation and its targets belong to this
  // set, so they are read before the unref below.
  AtkRelationSet* relations = atk_object_ref_relation_set(entry);
  AtkRelation* labelledBy = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
  ASSERT_NE(labelledBy, nullptr);
  GPtrArray* targets = atk_relation_get_target(labelledBy);
  ASSERT_EQ(targets->len, 1u);
  // The relation must point at the accessible object of the field's own label, not just at one
  // with the same text.
  EXPECT_EQ(g_ptr_array_index(targets, 0), label);
  g_object_unref(relations);
  EXPECT_STREQ(atk_object_get_name(entry), "Pick a username");

  // A new text (another language) reaches the accessible name too; the error is its description.
  o.labelText = "Choisissez un nom d'utilisateur";
  field.update(o);
  EXPECT_STREQ(atk_object_get_name(entry), "Choisissez un nom d'utilisateur");
  type(field, "a");
  backspace(field);
  EXPECT_STREQ(atk_object_get_description(entry), "A username is required");
}

TEST_F(FieldTest, ObscuredFieldHidesTheTypedCharacters) {
  auto o = options();
  o.obscureText = true;
  auto& field = add(o);
  show();
  type(field, "pw");
  // Only the display is hidden; text() still gives the real characters.
  EXPECT_FALSE(field.entry().get_visibility());
  EXPECT_EQ(field.text(), "pw");
}

// Uses the fixture although it adds nothing to the window: a widget is constructed here, so the
// test must be skipped without a display.
TEST_F(FieldTest, BadWidthIsAClearError) {
  auto o = options();
  o.fieldWidth = 0;
  EXPECT_THROW(ValidatedFormField{o}, engine::ArgumentError);
}

// ---- The marks ----

// The success mark drawn on its own, as ARGB pixels.
Cairo::RefPtr<Cairo::ImageSurface> drawn(SuccessIcon& icon) {
  // Painting into a surface of the icon's own size leaves out the window's background, so
  // unpainted pixels stay fully transparent. The icon must already have its allocation of 24,
  // which the caller waits for.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 24, 24);
  cairo_t* cr = cairo_create(surface->cobj());
  gtk_widget_draw(GTK_WIDGET(icon.gobj()), cr);
  cairo_destroy(cr);
  // Cairo requires this before the pixels are read directly.
  surface->flush();
  return surface;
}

// Rows are found through the stride, which may be longer than the visible width. Each pixel is
// read as one native 32-bit number, so it reads as 0xAARRGGBB on either byte order.
uint32_t pixelOf(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  return *reinterpret_cast<const uint32_t*>(surface->get_data() + y * surface->get_stride() + x * 4);
}

TEST_F(FieldTest, SuccessIconIsACheckCutOutOfAGreenCircle) {
  SuccessIcon icon;
  box_->pack_start(icon, false, false);
  window_->show_all();
  ASSERT_TRUE(runUntil([&] { return icon.get_allocated_width() == 24; }));
  const auto surface = drawn(icon);
  auto pixel = [&](int x, int y) { return pixelOf(surface, x, y); };
  // Fully opaque, with red 0x0E, green 0x84 and blue 0x20.
  EXPECT_EQ(pixel(12, 4), 0xFF0E8420u) << "inside the circle";
  EXPECT_EQ(pixel(18, 18), 0xFF0E8420u);
  // Only the alpha is compared. Zero means the check is a real hole, where a check painted in
  // white would give 0xFF.
  EXPECT_EQ(pixel(10, 15) >> 24, 0u) << "the check mark shows the background";
  EXPECT_EQ(pixel(0, 0), 0u) << "outside the circle";

  // A look's sheet recolours it through its style class, and the mark follows at once.
  auto look = Gtk::CssProvider::create();
  look->load_from_data(".success-mark { color: #2ec27e; }");
  auto screen = Gdk::Screen::get_default();
  // Ten above the application priority, so this rule wins over sheets installed at that level.
  Gtk::StyleContext::add_provider_for_screen(screen, look, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
  const auto recoloured = drawn(icon);
  // The provider applies to the whole screen and would colour later tests too. The drawn surface
  // keeps its pixels, so it can be checked afterwards.
  Gtk::StyleContext::remove_provider_for_screen(screen, look);
  EXPECT_EQ(pixelOf(recoloured, 12, 4), 0xFF2EC27Eu);
  EXPECT_EQ(pixelOf(recoloured, 10, 15) >> 24, 0u);
  EXPECT_EQ(pixelOf(drawn(icon), 12, 4), 0xFF0E8420u) << "back to the default without the sheet";
}

TEST_F(FieldTest, StrengthLabelTextsAndColours) {
  const PasswordStrengthTexts texts{"Weak password", "Fair password", "Good password", "Strong password"};
  PasswordStrengthLabel label(PasswordStrength::weak, texts);
  box_->pack_start(label, false, false);
  window_->show_all();
  // Components are rounded to whole numbers from 0 to 255, so colours compare exactly. lround
  // gives long, which is why the literals further down carry an L.
  auto colour = [&] {
    Gdk::RGBA rgba = label.get_style_context()->get_color(label.get_style_context()->get_state());
    return std::make_tuple(std::lround(rgba.get_red() * 255), std::lround(rgba.get_green() * 255),
                           std::lround(rgba.get_blue() * 255));
  };
  // An ordinary label supplies the theme's normal text colour, so the test does not depend on a
  // particular theme.
  Gtk::Label plain("plain");
  box_->pack_start(plain, false, false);
  auto normal = [&] {
    Gdk::RGBA rgba = plain.get_style_context()->get_color(plain.get_style_context()->get_state());
    return std::make_tuple(std::lround(rgba.get_red() * 255), std::lround(rgba.get_green() * 255),
                           std::lround(rgba.get_blue() * 255));
  };
  Gdk::RGBA errorColour;
  // The weak colour is expected to be the theme's own error colour; without that name in the theme
  // there is nothing to compare with, so the test stops.
  ASSERT_TRUE(label.get_style_context()->lookup_color("error_color", errorColour));
  const auto error =
      std::make_tuple(std::lround(errorColour.get_red() * 255), std::lround(errorColour.get_green() * 255),
                      std::lround(errorColour.get_blue() * 255));

  EXPECT_EQ(label.get_text(), "Weak password");
  EXPECT_EQ(colour(), error);
  label.setStrength(PasswordStrength::fair);
  EXPECT_EQ(label.get_text(), "Fair password");
  // Coming from weak, the error colour has to be taken off again; fair and good have no colour of
  // their own.
  EXPECT_EQ(colour(), normal());
  label.setStrength(PasswordStrength::good);
  EXPECT_EQ(label.get_text(), "Good password");
  EXPECT_EQ(colour(), normal());
  label.setStrength(PasswordStrength::strong);
  EXPECT_EQ(label.get_text(), "Strong password");
  EXPECT_EQ(colour(), std::make_tuple(0x0EL, 0x84L, 0x20L));

  // Changing the texts keeps the strength, so the label moves straight to the new text for strong.
  label.setTexts({"Faible", "Moyen", "Bon", "Fort"});
  EXPECT_EQ(label.get_text(), "Fort");
  EXPECT_EQ(label.strength(), PasswordStrength::strong);
}

#if __has_include("localizations/ornifel_localizations.h")
TEST(PasswordStrengthTexts, ComeFromTheSharedCatalogue) {
  // The localizations object is a temporary that is gone after this line, so the texts must not
  // refer into it.
  const auto texts = PasswordStrengthTexts::from(ornifel_localizations::OrnifelLocalizationsEn());
  EXPECT_EQ(texts.weak, "Weak password");
  EXPECT_EQ(texts.fair, "Fair password");
  EXPECT_EQ(texts.good, "Good password");
  EXPECT_EQ(texts.strong, "Strong password");
}
#endif

// Joins the parts: each key runs the callback, which sets the strength on the same label the field
// holds as its mark, while the validator alone decides whether that mark shows.
TEST_F(FieldTest, StrengthLabelAsThePasswordFieldsMark) {
  auto strength = std::make_shared<PasswordStrengthLabel>(
      PasswordStrength::weak,
      PasswordStrengthTexts{"Weak password", "Fair password", "Good password", "Strong password"});
  auto o = options();
  o.obscureText = true;
  o.validator = RequiredValidator("A password is required");
  o.successMark = strength;
  // Replaces the recording callback, so changes_ stays empty in this test.
  o.onChanged = [&](const std::string& text) { strength->setStrength(estimatePasswordStrength(text)); };
  auto& field = add(o);
  show();
  // The empty password fails the required check, so the mark stays hidden even though show() has
  // just called show_all().
  EXPECT_FALSE(field.isSuccessMarkShown());
  type(field, "xK9#mQ2$vL7!pR4z");
  EXPECT_TRUE(field.isSuccessMarkShown());
  EXPECT_EQ(strength->get_text(), "Strong password");
}

}  // namespace
