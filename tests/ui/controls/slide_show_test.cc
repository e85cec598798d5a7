// The slide show in a real window: its buttons at both ends, the arrow keys, the moving position
// and the timer that counts from the last change.
#include "controls/slide_show.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/main_loop.h"
#include "support/ui_input.h"

using namespace std::chrono_literals;
using ornifel_controls::SlideButton;
using ornifel_controls::SlideShow;
using ornifel_controls::SlideShowOptions;
using testing_support::click;
using testing_support::pressKey;
using testing_support::pumpFor;
using testing_support::runUntil;

namespace {

class SlideShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
  }

  SlideShow& show(SlideShowOptions options, int count = 7) {
    std::vector<Gtk::Widget*> slides;
    for (int i = 0; i < count; ++i) {
      auto* slide = Gtk::make_managed<Gtk::Label>("Slide " + std::to_string(i + 1));
      slide->set_size_request(400, 240);
      slides.push_back(slide);
    }
    show_ = Gtk::make_managed<SlideShow>(slides, options);
    window_.add(*show_);
    window_.show_all();
    runUntil([&] { return show_->get_mapped() && show_->get_allocated_width() > 1; });
    pumpFor(30ms);
    return *show_;
  }

  // Waits until the show rests on slide `index`.
  bool restsOn(SlideShow& s, int index) {
    return runUntil([&] { return s.currentPosition() == index; }, 3s);
  }

  Gtk::Window window_;
  SlideShow* show_ = nullptr;
};

}  // namespace

TEST_F(SlideShowTest, ButtonsFadeAtTheEndsAndAnInvisibleOneTakesNoPress) {
  auto& s = show({.transitionDuration = 30ms, .interval = 1h});
  ASSERT_EQ(s.slideCount(), 7);
  EXPECT_EQ(s.previousButton().get_opacity(), 0.0);
  EXPECT_FALSE(s.previousButton().get_sensitive());
  EXPECT_EQ(s.nextButton().get_opacity(), 1.0);
  EXPECT_TRUE(s.nextButton().get_sensitive());
  // Half outside the edge: 40 of the 80 pixels are inside, at the edges, vertically centred.
  EXPECT_EQ(s.previousButton().get_allocated_width(), 40);
  EXPECT_EQ(s.previousButton().get_allocated_height(), 80);
  int x = -1, y = -1;
  ASSERT_TRUE(s.previousButton().translate_coordinates(s, 0, 0, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, (s.get_allocated_height() - 80) / 2);
  ASSERT_TRUE(s.nextButton().translate_coordinates(s, 0, 0, x, y));
  EXPECT_EQ(x + 40, s.get_allocated_width());

  click(s.previousButton());
  pumpFor(100ms);
  EXPECT_EQ(s.currentPosition(), 0.0);  // the invisible button did nothing

  click(s.nextButton());
  ASSERT_TRUE(runUntil([&] { return s.currentPosition() == 1.0; }, 3s));
  EXPECT_EQ(s.previousButton().get_opacity(), 1.0);
  EXPECT_TRUE(s.previousButton().get_sensitive());
  click(s.previousButton());
  ASSERT_TRUE(runUntil([&] { return s.currentPosition() == 0.0; }, 3s));

  s.animateToSlide(6);
  ASSERT_TRUE(runUntil([&] { return s.currentPosition() == 6.0; }, 3s));
  EXPECT_EQ(s.nextButton().get_opacity(), 0.0);
  EXPECT_FALSE(s.nextButton().get_sensitive());
  EXPECT_EQ(s.previousButton().get_opacity(), 1.0);
  click(s.nextButton());
  pumpFor(100ms);
  EXPECT_EQ(s.currentPosition(), 6.0);
  s.animateToNextSlide();  // no wrapping round
  pumpFor(100ms);
  EXPECT_EQ(s.currentSlide(), 6);
}

TEST_F(SlideShowTest, PositionMovesThroughFractionsAndTheButtonsFollowIt) {
  auto& s = show({.transitionDuration = 600ms, .interval = 1h});
  s.animateToNextSlide();
  ASSERT_TRUE(runUntil([&] { return s.currentPosition() > 0.05 && s.currentPosition() < 0.95; }, 3s));
  const double position = s.currentPosition();
  EXPECT_NEAR(s.previousButton().get_opacity(), position, 1.0 / 255);  // GTK keeps opacity in 8 bits
  EXPECT_TRUE(s.previousButton().get_sensitive());
  EXPECT_TRUE(s.pager().isPageShown(0));
  EXPECT_TRUE(s.pager().isPageShown(1));
  EXPECT_FALSE(s.pager().isPageShown(2));
  ASSERT_TRUE(restsOn(s, 1));
  EXPECT_FALSE(s.pager().isPageShown(0));
}

TEST_F(SlideShowTest, ArrowKeysMoveTheShowWhileItHasTheFocus) {
  auto& s = show({.transitionDuration = 20ms, .interval = 1h});
  s.grab_focus();
  ASSERT_TRUE(s.is_focus());
  pressKey(s, GDK_KEY_Right);
  ASSERT_TRUE(runUntil([&] { return s.currentPosition() == 1.0; }, 3s));
  pressKey(s, GDK_KEY_Right);
  ASSERT_TRUE(runUntil([&] { return s.currentPosition() == 2.0; }, 3s));
  pressKey(s, GDK_KEY_Left);
  ASSERT_TRUE(runUntil([&] { return s.currentPosition() == 1.0; }, 3s));
  pressKey(s, GDK_KEY_Left);
  ASSERT_TRUE(runUntil([&] { return s.currentPosition() == 0.0; }, 3s));
  pressKey(s, GDK_KEY_Left);
  pumpFor(80ms);
  EXPECT_EQ(s.currentPosition(), 0.0);
}

TEST_F(SlideShowTest, AdvancesByItselfAndStopsOnTheLastSlide) {
  auto& s = show({.transitionDuration = 10ms, .interval = 60ms});
  ASSERT_TRUE(runUntil([&] { return s.currentPosition() == 6.0; }, 5s));
  pumpFor(300ms);
  EXPECT_EQ(s.currentPosition(), 6.0);
}

TEST_F(SlideShowTest, EveryChangeCountsTheIntervalAnew) {
  // Without the restart the timer started on slide 3 would fire 300 ms after the press.
  auto& s = show({.transitionDuration = 10ms, .interval = 600ms});
  s.animateToSlide(3);
  ASSERT_TRUE(restsOn(s, 3));
  pumpFor(300ms);
  ASSERT_EQ(s.currentSlide(), 3);
  click(s.previousButton());
  ASSERT_TRUE(runUntil([&] { return s.currentPosition() == 2.0; }, 3s));
  pumpFor(450ms);
  EXPECT_EQ(s.currentPosition(), 2.0);
  ASSERT_TRUE(runUntil([&] { return s.currentPosition() == 3.0; }, 3s));
}

TEST_F(SlideShowTest, ScreenReadersHearTheSlideItRestsOn) {
  auto& s = show({.transitionDuration = 10ms, .interval = 1h});
  EXPECT_EQ(s.get_accessible()->get_name(), "Slide 1");
  s.animateToNextSlide();
  ASSERT_TRUE(restsOn(s, 1));
  EXPECT_EQ(s.get_accessible()->get_name(), "Slide 2");
  s.setButtonNames("Previous slide", "Next slide");
  EXPECT_EQ(s.previousButton().get_accessible()->get_name(), "Previous slide");
  EXPECT_EQ(s.nextButton().get_tooltip_text(), "Next slide");
}

// Right to left the whole show is mirrored: the first slide at the right with the next coming in
// from the left, the previous button at the right edge pointing right, the next one at the left
// pointing left, each fading as its own end comes near, and each arrow key moving the way it
// points. Back in a left-to-right language everything is as before.
TEST_F(SlideShowTest, RightToLeftTheShowIsMirroredAndEachArrowMovesTheWayItPoints) {
  struct Case {
    Gtk::TextDirection direction;
    SlideButton::Edge previousEdge;
    guint towardsNext;
  };
  auto& s = show({.transitionDuration = 20ms, .interval = 1h});
  const int width = s.get_allocated_width();
  const auto xOf = [&](Gtk::Widget& w) {
    int x = -1, y = -1;
    w.translate_coordinates(s, 0, 0, x, y);
    return x;
  };
  std::vector<Gtk::Widget*> pages = s.pager().get_children();
  ASSERT_EQ(pages.size(), 7u);
  for (const Case& c : {Case{Gtk::TEXT_DIR_RTL, SlideButton::Edge::right, GDK_KEY_Left},
                        Case{Gtk::TEXT_DIR_LTR, SlideButton::Edge::left, GDK_KEY_Right}}) {
    const bool rtl = c.direction == Gtk::TEXT_DIR_RTL;
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    Gtk::Widget::set_default_direction(c.direction);
    s.animateToSlide(0);
    ASSERT_TRUE(restsOn(s, 0));
    pumpFor(30ms);
    EXPECT_EQ(s.previousButton().edge(), c.previousEdge);
    EXPECT_NE(s.nextButton().edge(), c.previousEdge);
    EXPECT_EQ(xOf(s.previousButton()), rtl ? width - 40 : 0);
    EXPECT_EQ(xOf(s.nextButton()), rtl ? 0 : width - 40);
    EXPECT_EQ(s.previousButton().get_opacity(), 0.0);  // the button towards the first slide's end
    EXPECT_EQ(s.nextButton().get_opacity(), 1.0);

    // Half way to the second slide: the first has moved half out towards the end edge.
    s.pager().setPosition(0.5);
    runUntil([&] { return xOf(*pages[0]) != 0; }, 1s);
    EXPECT_EQ(xOf(*pages[0]), rtl ? width / 2 : -width / 2);
    EXPECT_EQ(xOf(*pages[1]), rtl ? -width / 2 : width / 2);
    s.pager().setPosition(0);
    pumpFor(30ms);

    s.grab_focus();
    const guint towardsPrevious = c.towardsNext == GDK_KEY_Left ? GDK_KEY_Right : GDK_KEY_Left;
    pressKey(s, c.towardsNext);
    ASSERT_TRUE(restsOn(s, 1));
    pressKey(s, c.towardsNext);
    ASSERT_TRUE(restsOn(s, 2));
    pressKey(s, towardsPrevious);
    ASSERT_TRUE(restsOn(s, 1));
    click(s.previousButton());
    ASSERT_TRUE(restsOn(s, 0));
  }
}

// Tab stops on the show (the arrows turn its slides there), then on the controls of the slide
// it shows, and moves on; Shift+Tab comes the same way back. Covered, the show is no stop at all.
TEST_F(SlideShowTest, TabReachesTheShowAndTheControlsOfItsSlideButNotWhileItTakesNoFocus) {
  std::vector<Gtk::Widget*> slides{Gtk::make_managed<Gtk::Label>("Slide 1"), Gtk::make_managed<Gtk::Box>()};
  auto* onSlide = Gtk::make_managed<Gtk::Button>("on the second slide");
  static_cast<Gtk::Box*>(slides[1])->pack_start(*onSlide, Gtk::PACK_SHRINK);
  for (auto* slide : slides) slide->set_size_request(400, 240);
  auto& s = *Gtk::make_managed<SlideShow>(slides, SlideShowOptions{.transitionDuration = 10ms, .interval = 1h});
  Gtk::Box column{Gtk::ORIENTATION_VERTICAL};
  Gtk::Button after{"after the show"};
  column.pack_start(s);
  column.pack_start(after);
  window_.add(column);
  window_.show_all();
  // Keys go to the focus of an active window; without a window manager present() makes it so.
  window_.present();
  ASSERT_TRUE(runUntil([&] { return window_.is_active() && s.get_allocated_width() > 1; }));

  auto walk = [&](GdkModifierType state) {
    std::vector<Gtk::Widget*> stops;
    for (int i = 0; i < 3; ++i) {
      pressKey(after, GDK_KEY_Tab, state);
      stops.push_back(window_.get_focus());
    }
    return stops;
  };
  after.grab_focus();
  EXPECT_EQ(walk(GdkModifierType(0)), (std::vector<Gtk::Widget*>{&s, &after, &s})) << "nothing to reach on slide 1";
  s.animateToSlide(1);
  ASSERT_TRUE(restsOn(s, 1));
  after.grab_focus();
  EXPECT_EQ(walk(GdkModifierType(0)), (std::vector<Gtk::Widget*>{&s, onSlide, &after}));
  EXPECT_EQ(walk(GDK_SHIFT_MASK), (std::vector<Gtk::Widget*>{onSlide, &s, &after}));

  s.setTakesFocus(false);
  EXPECT_EQ(walk(GdkModifierType(0)), (std::vector<Gtk::Widget*>{&after, &after, &after}));
  window_.remove();
}

// A slide once shown stays realized when the show moves on; its controls must not take the
// focus from where they cannot be seen, and one that had it hands it back to the show.
TEST_F(SlideShowTest, ACoveredSlidesControlsAreNoTabStop) {
  std::vector<Gtk::Widget*> slides{Gtk::make_managed<Gtk::Label>("Slide 1"), Gtk::make_managed<Gtk::Box>()};
  auto* onSlide = Gtk::make_managed<Gtk::Button>("on the second slide");
  static_cast<Gtk::Box*>(slides[1])->pack_start(*onSlide, Gtk::PACK_SHRINK);
  for (auto* slide : slides) slide->set_size_request(400, 240);
  auto& s = *Gtk::make_managed<SlideShow>(slides, SlideShowOptions{.transitionDuration = 10ms, .interval = 1h});
  Gtk::Box column{Gtk::ORIENTATION_VERTICAL};
  Gtk::Button after{"after the show"};
  column.pack_start(s);
  column.pack_start(after);
  window_.add(column);
  window_.show_all();
  window_.present();
  ASSERT_TRUE(runUntil([&] { return window_.is_active() && s.get_allocated_width() > 1; }));

  s.animateToSlide(1);
  ASSERT_TRUE(restsOn(s, 1));
  pumpFor(30ms);
  ASSERT_TRUE(onSlide->get_realized());
  onSlide->grab_focus();
  s.animateToSlide(0);
  ASSERT_TRUE(restsOn(s, 0));
  EXPECT_EQ(window_.get_focus(), &s) << "the focus left with the slide";
  for (GdkModifierType state : {GdkModifierType(0), GDK_SHIFT_MASK}) {
    after.grab_focus();
    std::vector<Gtk::Widget*> stops;
    for (int i = 0; i < 3; ++i) {
      pressKey(after, GDK_KEY_Tab, state);
      stops.push_back(window_.get_focus());
    }
    EXPECT_EQ(stops, (std::vector<Gtk::Widget*>{&s, &after, &s})) << "the hidden button took the focus";
    EXPECT_EQ(s.currentPosition(), 0.0);
  }
  window_.remove();
}

// The window's size is fixed: a slide whose text would like more room (large text) wraps in
// the width the window has instead of widening it.
TEST_F(SlideShowTest, ASlideThatWouldLikeMoreRoomWrapsInsteadOfWideningTheWindow) {
  auto* wide = Gtk::make_managed<Gtk::Label>(std::string(40, 'x') + " " + std::string(400, 'y'));
  wide->set_line_wrap(true);
  wide->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  auto& s = *Gtk::make_managed<SlideShow>(std::vector<Gtk::Widget*>{wide}, SlideShowOptions{.interval = 1h});
  window_.set_default_size(400, 300);
  window_.set_resizable(false);
  window_.add(s);
  window_.show_all();
  ASSERT_TRUE(runUntil([&] { return s.get_allocated_width() > 1; }));
  pumpFor(50ms);
  EXPECT_EQ(window_.get_allocated_width(), 400);
  EXPECT_GT(wide->get_layout()->get_line_count(), 1);
}
