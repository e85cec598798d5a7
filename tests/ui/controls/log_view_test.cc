// The log view in a real window: the lines as they come, one insertion per turn of the loop,
// the scroll rule, the line cap, input GtkTextBuffer would refuse, and a selection kept.
#include "controls/log_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "support/main_loop.h"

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

  adjustment->set_value(std::round(adjustment->get_upper() / 3));  // the view scrolls by whole pixels
  const double readingAt = adjustment->get_value();
  add(210, 260);
  ASSERT_TRUE(runUntil([&] { return view.lineCount() == 260; }));
  settle();
  EXPECT_EQ(adjustment->get_value(), readingAt);
  EXPECT_FALSE(view.isAtEnd());

  // Back at the end, the view follows again.
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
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
