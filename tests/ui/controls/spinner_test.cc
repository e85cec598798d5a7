// The busy indicator: it draws in the text colour while started, nothing once stopped, keeps a
// frame timer only while it can be seen, paints at its own rate, and is an animation to screen
// readers; the frame sync hold it keeps while it ticks.
#include "controls/spinner.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstring>

#include "support/device_pixels.h"
#include "support/main_loop.h"

using namespace std::chrono_literals;
using ornifel_controls::Spinner;
using testing_support::pumpFor;
using testing_support::runUntil;

namespace {

class SpinnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    spinner_ = Gtk::make_managed<Spinner>();
    spinner_->set_size_request(32, 32);
    window_.add(*spinner_);
    window_.show_all();
    ASSERT_TRUE(runUntil([&] { return spinner_->get_mapped(); }));
  }

  // The number of pixels the spinner covers, drawn on its own.
  int coveredPixels() {
    auto surface = testing_support::drawAtScale(*spinner_, 1);
    int covered = 0;
    const unsigned char* data = surface->get_data();
    for (int y = 0; y < surface->get_height(); ++y)
      for (int x = 0; x < surface->get_width(); ++x)
        if (data[y * surface->get_stride() + x * 4 + 3] > 0) ++covered;
    return covered;
  }

  Gtk::Window window_;
  Spinner* spinner_ = nullptr;
};

TEST_F(SpinnerTest, TicksOnlyWhileStartedAndShown) {
  EXPECT_FALSE(spinner_->isTicking()) << "not started";
  spinner_->start();
  EXPECT_TRUE(spinner_->isTicking());
  window_.hide();
  EXPECT_FALSE(spinner_->isTicking()) << "hidden with its window";
  window_.show();
  ASSERT_TRUE(runUntil([&] { return spinner_->get_mapped(); }));
  EXPECT_TRUE(spinner_->isTicking());
  spinner_->hide();
  EXPECT_FALSE(spinner_->isTicking()) << "hidden itself, its window shown";
  spinner_->show();
  EXPECT_TRUE(spinner_->isTicking());
  spinner_->stop();
  EXPECT_FALSE(spinner_->isTicking());
}

TEST_F(SpinnerTest, DrawsAnArcWhileStartedAndNothingWhenStopped) {
  EXPECT_EQ(coveredPixels(), 0);
  spinner_->start();
  const int turning = coveredPixels();
  // A ring of line width 4 at radius 14 covers about 2π·14·4 ≈ 350 pixels.
  EXPECT_GT(turning, 200);
  EXPECT_LT(turning, 32 * 32 / 2) << "a ring, not a disc";
  auto before = testing_support::drawAtScale(*spinner_, 1);
  pumpFor(200ms);
  auto after = testing_support::drawAtScale(*spinner_, 1);
  EXPECT_NE(std::memcmp(before->get_data(), after->get_data(), before->get_stride() * before->get_height()), 0)
      << "it turns";
  spinner_->stop();
  EXPECT_EQ(coveredPixels(), 0);
}

// Its own timer paces it, not the display's refresh (60 a second here).
TEST_F(SpinnerTest, PaintsAtItsOwnRateOnScreen) {
  int frames = 0;
  auto counter = spinner_->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        ++frames;
        return false;
      },
      false);
  spinner_->start();
  ASSERT_TRUE(runUntil([&] { return frames > 0; }));
  frames = 0;
  pumpFor(1000ms);
  EXPECT_GE(frames, 5) << "it keeps turning";
  EXPECT_LE(frames, Spinner::kFramesPerSecond + 2);
  spinner_->stop();
  pumpFor(100ms);
  frames = 0;
  pumpFor(300ms);
  EXPECT_EQ(frames, 0) << "no frames once stopped";
  counter.disconnect();
}

// The tests' X server runs no window manager, so nobody takes part in frame sync there.
TEST_F(SpinnerTest, HoldsFrameSyncOffOnlyOnARealizedX11Window) {
  if (std::strcmp(G_OBJECT_TYPE_NAME(gdk_display_get_default()), "GdkX11Display") != 0)
    GTEST_SKIP() << "frame sync is held only on X11";
  ornifel_controls::FrameSyncHold first(*spinner_);
  EXPECT_TRUE(first.holds());
  {
    ornifel_controls::FrameSyncHold second(*spinner_);
    EXPECT_TRUE(second.holds()) << "holds on one window add up";
  }
  Gtk::DrawingArea unrealized;
  EXPECT_FALSE(ornifel_controls::FrameSyncHold(unrealized).holds());
}

TEST_F(SpinnerTest, IsAnAnimationToScreenReaders) {
  EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(GTK_WIDGET(spinner_->gobj()))), ATK_ROLE_ANIMATION);
}

}  // namespace
