// The marks we draw ourselves, on a screen of scale 2: they are drawn with the screen's own
// pixels, not drawn for 1x and blown up.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>

#include "controls/slide_show.h"
#include "support/device_pixels.h"
#include "support/main_loop.h"
#include "wizard/controls/icons.h"

using namespace std::chrono_literals;
using testing_support::blownUp;
using testing_support::drawAtScale;
using testing_support::oneDevicePixelEdges;
using testing_support::pumpFor;
using testing_support::runUntil;

namespace {

// Sharp, the smallest of these marks has over a hundred; blown up from 1x, none.
constexpr int kSharp = 20;

class HighResolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    std::vector<Gtk::Widget*> slides;
    for (int i = 0; i < 3; ++i) {
      auto* slide = Gtk::make_managed<Gtk::Label>("Slide");
      slide->set_size_request(300, 200);
      slides.push_back(slide);
    }
    show_ = Gtk::make_managed<ornifel_controls::SlideShow>(
        slides, ornifel_controls::SlideShowOptions{.transitionDuration = 10ms, .interval = 1h});
    box_.pack_start(icon_, false, false);
    box_.pack_start(*show_, false, false);
    window_.add(box_);
    window_.show_all();
    ASSERT_TRUE(runUntil([&] { return show_->get_mapped() && icon_.get_allocated_width() > 1; }));
    // On the middle slide both buttons show.
    show_->animateToSlide(1);
    ASSERT_TRUE(runUntil([&] { return show_->currentPosition() == 1.0; }));
    pumpFor(30ms);
    ASSERT_EQ(window_.get_scale_factor(), 2) << "runs on a screen of scale 2 (GDK_SCALE=2)";
  }

  Gtk::Window window_;
  Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 0};
  ornifel_wizard::SuccessIcon icon_;
  ornifel_controls::SlideShow* show_ = nullptr;
};

}  // namespace

TEST_F(HighResolutionTest, TheSuccessMarkAndTheSlideButtonsHaveEdgesOneDevicePixelWide) {
  const struct {
    const char* name;
    Gtk::Widget& widget;
  } marks[] = {
      {"success mark", icon_},
      {"previous slide", show_->previousButton()},
      {"next slide", show_->nextButton()},
  };
  for (const auto& mark : marks) {
    SCOPED_TRACE(mark.name);
    EXPECT_GE(oneDevicePixelEdges(drawAtScale(mark.widget, 2)), kSharp);
  }
}

// What the check above tells apart: the same mark drawn for 1x and shown on this screen.
TEST_F(HighResolutionTest, AMarkDrawnFor1xAndBlownUpHasNoSuchEdges) {
  const auto single = drawAtScale(icon_, 1);
  for (const auto filter : {Cairo::FILTER_NEAREST, Cairo::FILTER_BILINEAR, Cairo::FILTER_GOOD}) {
    SCOPED_TRACE(static_cast<int>(filter));
    EXPECT_LT(oneDevicePixelEdges(blownUp(single, 2, filter)), kSharp / 4);
  }
}
