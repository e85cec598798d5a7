// The log view in a real window: the lines as they come, one insertion per turn of the loop,
// the scroll rule, the line cap, input GtkTextBuffer would refuse, and a selection kept.
#include "controls/log_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "engine/microtask.h"

#include "support/main_loop.h"
#include "support/ui_input.h"

using namespace std::chrono_literals;
using ornifel_controls::LogView;
using testing_support::pumpFor;
using testing_support::runUntil;

namespace {

class LogViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
  }

  LogView& show(int maxLines = LogView::kMaxLines) {
    view_ = Gtk::make_managed<LogView>(lines_.stream(), ornifel_controls::LogViewStyle{}, maxLines);
    window_.set_default_size(400, 200);
    window_.add(*view_);
    window_.show_all();
    runUntil([&] { return view_->get_mapped(); });
    pumpFor(30ms);
    return *view_;
  }

  void add(int from, int to) {
    for (int i = from; i < to; ++i) lines_.add("line " + std::to_string(i));
  }

  // Lets the text view lay its lines out and the view settle at the end.
  void settle() { pumpFor(400ms); }

  // A turn of the mouse wheel over the text, as X delivers it.
  void wheel(GdkScrollDirection direction) {
    testing_support::turnWheel(view_->textView().get_window(Gtk::TEXT_WINDOW_TEXT)->gobj(), direction);
    pumpFor(20ms);
  }

  Gtk::Window window_;
  engine::StreamController<std::string> lines_;
  LogView* view_ = nullptr;
};

}  // namespace

TEST_F(LogViewTest, ShowsEachLineAndJoinsTheLinesOfOneTurnIntoOneInsertion) {
  auto& view = show();
  int insertions = 0;
  view.buffer()->signal_insert().connect(
      [&](const Gtk::TextBuffer::iterator&, const Glib::ustring&, int) { ++insertions; });
  lines_.add("a");
  lines_.add("b");
  lines_.add("");
  lines_.add("c");
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 4; }));
  EXPECT_EQ(view.text(), "a\nb\n\nc");
  EXPECT_EQ(insertions, 1);
  lines_.add("d");
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 5; }));
  EXPECT_EQ(view.text(), "a\nb\n\nc\nd");
  EXPECT_EQ(insertions, 2);
  EXPECT_FALSE(view.textView().get_editable());
  // The cursor rests at the end.
  EXPECT_EQ(view.buffer()->get_insert()->get_iter().get_offset(),
            view.buffer()->end().get_offset());
}

TEST_F(LogViewTest, FollowsTheEndUnlessTheUserScrolledUp) {
  auto& view = show();
  add(0, 200);
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 200; }));
  settle();
  auto adjustment = view.get_vadjustment();
  ASSERT_GT(adjustment->get_upper(), adjustment->get_page_size() * 2);  // more than fits
  EXPECT_TRUE(view.isAtEnd());

  for (int i = 200; i < 210; ++i) {
    lines_.add("line " + std::to_string(i));
    ASSERT_TRUE(runUntil([&] { return view.lineCount() == i + 1; }));
    settle();
    EXPECT_TRUE(view.isAtEnd()) << "after line " << i;
  }

  // GTK moves the view on its own while it lays lines out; only the user's own scroll stops it
  // from following.
  for (int i = 0; i < 5; ++i) wheel(GDK_SCROLL_UP);
  settle();
  ASSERT_FALSE(view.isAtEnd());
  const double readingAt = adjustment->get_value();
  add(210, 260);
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 260; }));
  settle();
  EXPECT_NEAR(adjustment->get_value(), readingAt, 0.5);
  EXPECT_FALSE(view.isAtEnd());

  // Back at the end, the view follows again.
  for (int i = 0; i < 200 && !view.isAtEnd(); ++i) wheel(GDK_SCROLL_DOWN);
  ASSERT_TRUE(view.isAtEnd());
  add(260, 270);
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 270; }));
  settle();
  EXPECT_TRUE(view.isAtEnd());
}

TEST_F(LogViewTest, KeepsOnlyTheNewestLinesPastItsCap) {
  auto& view = show(5);
  add(0, 3);
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 3; }));
  add(3, 9);
  ASSERT_TRUE(runUntil([&] { return view.text().find("line 8") != Glib::ustring::npos; }));
  EXPECT_EQ(view.lineCount(), 5);
  EXPECT_EQ(view.text(), "line 4\nline 5\nline 6\nline 7\nline 8");
}

// Long lines are bounded by their characters as well: the oldest whole lines leave first.
TEST_F(LogViewTest, KeepsWithinItsCharactersDroppingTheOldestLines) {
  view_ = Gtk::make_managed<LogView>(lines_.stream(), ornifel_controls::LogViewStyle{}, 1000, 2500);
  window_.add(*view_);
  window_.show_all();
  for (int i = 0; i < 10; ++i) lines_.add(std::to_string(i) + std::string(999, 'x'));  // 1000 each
  ASSERT_TRUE(runUntil([&] { return view_->pendingLines() == 0 && view_->text().find("9x") != Glib::ustring::npos; }));
  EXPECT_LE(view_->buffer()->get_char_count(), 2500);
  EXPECT_EQ(view_->lineCount(), 2);
  EXPECT_EQ(view_->text(), "8" + std::string(999, 'x') + "\n9" + std::string(999, 'x'));
}

// While no frame comes (the loop runs only the deliveries), what waits for the view is bounded
// by the view's own caps and keeps the newest lines.
TEST_F(LogViewTest, LinesWaitingForAFrameStayWithinTheCaps) {
  auto& view = show(50);
  for (int i = 0; i < 20000; ++i) lines_.add("line " + std::to_string(i));
  engine::drainMicrotasks();
  EXPECT_LE(view.pendingLines(), 50u);
  EXPECT_LE(view.pendingChars(), 50u * 12);
  ASSERT_TRUE(runUntil([&] { return view.pendingLines() == 0; }));
  std::string expected;
  for (int i = 19950; i < 20000; ++i) expected += (expected.empty() ? "" : "\n") + ("line " + std::to_string(i));
  EXPECT_EQ(view.text(), expected);
}

TEST_F(LogViewTest, OpenedAfterLinesHaveArrivedItShowsTheNewestAtTheBottom) {
  auto& view = show();
  view.hide();
  add(0, 3000);
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 3000; }));
  view.show();
  ASSERT_TRUE(runUntil([&] { return view.get_mapped(); }));
  settle();
  Gdk::Rectangle visible;
  view.textView().get_visible_rect(visible);
  Gtk::TextBuffer::iterator bottom;
  int top = 0;
  view.textView().get_line_at_y(bottom, visible.get_y() + visible.get_height() - 1, top);
  EXPECT_EQ(bottom.get_line(), 2999) << "the view shows line " << bottom.get_line() << " at its bottom";
  EXPECT_TRUE(view.isAtEnd());
}

// A log reads left to right also in a right-to-left language; and an error on its stream is
// its owner's to report: the view says nothing of it, so the error is logged once.
TEST(LogViewAloneTest, ReadsLeftToRightAndLeavesTheStreamsErrorsToItsOwner) {
  if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
  const GtkTextDirection before = gtk_widget_get_default_direction();
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  engine::StreamController<std::string> lines;
  int reported = 0;
  auto previous = engine::setUncaughtErrorHandler([&](std::exception_ptr) { ++reported; });
  {
    Gtk::Window window;
    auto* view = Gtk::make_managed<LogView>(lines.stream());
    window.add(*view);
    window.show_all();
    EXPECT_EQ(view->get_direction(), Gtk::TEXT_DIR_LTR);
    EXPECT_EQ(view->textView().get_direction(), Gtk::TEXT_DIR_LTR);
    lines.addError(std::make_exception_ptr(std::runtime_error("not UTF-8")));
    lines.add("after");
    EXPECT_TRUE(runUntil([&] { return view->lineCount() == 1; }));
    pumpFor(50ms);
  }
  engine::setUncaughtErrorHandler(previous);
  gtk_widget_set_default_direction(before);
  EXPECT_EQ(reported, 0);
}

TEST_F(LogViewTest, ShowsNulAndMalformedBytesInsteadOfRefusingTheLines) {
  // GtkTextBuffer refuses such text with a critical, fatal under the test's G_DEBUG.
  auto& view = show();
  lines_.add(std::string("before\0after", 12));
  lines_.add("bad \xC3\x28 byte");
  lines_.add("fine");
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 3; }));
  EXPECT_EQ(view.text(), "before\u2400after\nbad \uFFFD( byte\nfine");
}

TEST_F(LogViewTest, ASelectionSurvivesNewLinesAndAHiddenViewStillReceives) {
  auto& view = show();
  add(0, 3);
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 3; }));
  auto buffer = view.buffer();
  buffer->select_range(buffer->get_iter_at_line(1), buffer->get_iter_at_line_offset(1, 4));
  add(3, 5);
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 5; }));
  Gtk::TextBuffer::iterator start, end;
  ASSERT_TRUE(buffer->get_selection_bounds(start, end));
  EXPECT_EQ(buffer->get_text(start, end), "line");
  EXPECT_EQ(start.get_line(), 1);

  view.hide();
  add(5, 7);
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 7; }));
  view.show();
  ASSERT_TRUE(runUntil([&] { return view.get_mapped(); }));
  EXPECT_EQ(view.textView().get_buffer(), buffer);
  EXPECT_EQ(view.text(), "line 0\nline 1\nline 2\nline 3\nline 4\nline 5\nline 6");
}
