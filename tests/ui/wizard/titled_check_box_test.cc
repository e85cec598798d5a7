// The titled check box in a real window: toggled by pointer and keyboard, named for screen readers.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include <cstring>
#include <fstream>
#include <string>

#include "support/device_pixels.h"
#include "support/main_loop.h"
#include "support/ui_input.h"
#include "wizard/controls/titled_check_box.h"

using ornifel_wizard::TitledCheckBox;
using testing_support::click;
using testing_support::pressKey;
using testing_support::pumpFor;

namespace {

class TitledCheckBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    box_.setTitle("Enable Host Generation");
    box_.setSubtitle("Selecting enables /etc/hosts re-generation at every start.");
    box_.signalChangedByUser().connect([this](bool checked) { reported_.push_back(checked); });
    window_.add(box_);
    window_.show_all();
    pumpFor(std::chrono::milliseconds(30));
  }

  Gtk::Window window_;
  TitledCheckBox box_;
  std::vector<bool> reported_;
};

}  // namespace

TEST_F(TitledCheckBoxTest, TitleAndSubtitleAreItsAccessibleNameAndDescription) {
  auto accessible = box_.get_accessible();
  EXPECT_EQ(accessible->get_name(), "Enable Host Generation");
  EXPECT_EQ(accessible->get_description(), "Selecting enables /etc/hosts re-generation at every start.");
  EXPECT_EQ(accessible->get_role(), Atk::ROLE_CHECK_BOX);
  box_.setTitle("Hosts");  // a new language
  EXPECT_EQ(accessible->get_name(), "Hosts");
}

TEST_F(TitledCheckBoxTest, ClickAnywhereAndSpaceToggleButTheModelsStateIsNotReported) {
  box_.setChecked(true);
  EXPECT_TRUE(box_.isChecked());
  EXPECT_TRUE(reported_.empty());

  // A click on the subtitle's far end, away from the box itself.
  const auto subtitle = box_.subtitleLabel().get_allocation();
  const auto self = box_.get_allocation();
  click(box_, subtitle.get_x() - self.get_x() + subtitle.get_width() - 5,
        subtitle.get_y() - self.get_y() + subtitle.get_height() / 2.0);
  EXPECT_FALSE(box_.isChecked());
  EXPECT_EQ(reported_, (std::vector<bool>{false}));

  box_.grab_focus();
  pressKey(box_, GDK_KEY_space);
  EXPECT_TRUE(box_.isChecked());
  EXPECT_EQ(reported_, (std::vector<bool>{false, true}));
}

// Run on its own by CTest, at scale 1 and 2, in a process that has drawn nothing else: a ticked
// box and one half ticked draw their marks, in the look's colours, without the SVG stack.
TEST_F(TitledCheckBoxTest, DrawsItsMarksWithoutTheSvgStack) {
  if (!g_getenv("ORNIFEL_FRESH_PROCESS")) GTEST_SKIP() << "needs a process that has drawn nothing else";
  const int scale = box_.get_scale_factor();
  const auto marked = [&](bool active, bool inconsistent) {
    box_.setChecked(active);
    box_.set_inconsistent(inconsistent);
    pumpFor(std::chrono::milliseconds(30));
    return testing_support::drawAtScale(box_, scale);
  };
  const auto differing = [](const Cairo::RefPtr<Cairo::ImageSurface>& a, const Cairo::RefPtr<Cairo::ImageSurface>& b) {
    int count = 0;
    for (int y = 0; y < a->get_height(); ++y)
      for (int x = 0; x < a->get_width(); ++x)
        if (std::memcmp(a->get_data() + y * a->get_stride() + x * 4, b->get_data() + y * b->get_stride() + x * 4, 4))
          ++count;
    return count;
  };
  const auto empty = marked(false, false);
  const auto ticked = marked(true, false);
  const auto half = marked(false, true);
  EXPECT_GT(differing(empty, ticked), 10 * scale * scale) << "a tick is drawn";
  EXPECT_GT(differing(ticked, half), 10 * scale * scale) << "a dash is drawn";
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) EXPECT_EQ(line.find("/librsvg"), std::string::npos) << line;
}
