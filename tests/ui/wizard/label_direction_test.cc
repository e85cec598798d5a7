// Labels in a real window read in the direction of the UI language, also after GTK has made
// their layout anew; code stays left to right and a language's own name keeps its own direction.
#include "wizard/controls/label_direction.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/main_loop.h"

using namespace std::chrono_literals;
using ornifel_wizard::LabelDirection;
using testing_support::pumpFor;
using testing_support::runUntil;

namespace {

// The direction of the label's first line as GTK drew it last.
PangoDirection drawnDirection(Gtk::Label& label) {
  return pango_layout_line_get_resolved_direction(pango_layout_get_line_readonly(gtk_label_get_layout(label.gobj()), 0));
}

// Where the first line's text ends, from the right edge of the label (in pixels).
int gapAtTheRight(Gtk::Label& label) {
  int x = 0, y = 0;
  label.get_layout_offsets(x, y);
  Pango::Rectangle ink, logical;
  label.get_layout()->get_pixel_extents(ink, logical);
  int labelX = 0, labelY = 0;
  label.translate_coordinates(*label.get_toplevel(), 0, 0, labelX, labelY);
  return labelX + label.get_allocated_width() - (x + logical.get_x() + logical.get_width());
}

}  // namespace

TEST(LabelDirectionTest, RunningTextTakesTheUiDirectionAndCodeAndOwnNamesDoNot) {
  if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
  LabelDirection::followWidgetDirectionEverywhere();
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_RTL);
  Gtk::Window window;
  Gtk::Box column{Gtk::ORIENTATION_VERTICAL};
  // A Hebrew title that begins with a Latin word, wrapping as the slides' texts do.
  Gtk::Label running{"Ornifel ב־WSL"}, code{"$ wsl --shutdown"}, ownName{"English (US)"};
  running.set_line_wrap(true);
  running.set_xalign(0);
  LabelDirection::keepLeftToRight(code);
  LabelDirection::followOwnText(ownName);
  for (Gtk::Label* label : {&running, &code, &ownName}) column.pack_start(*label, Gtk::PACK_SHRINK);
  window.set_default_size(400, 200);
  window.add(column);
  window.show_all();
  ASSERT_TRUE(runUntil([&] { return running.get_mapped() && running.get_allocated_width() > 100; }));
  pumpFor(50ms);

  EXPECT_EQ(drawnDirection(running), PANGO_DIRECTION_RTL);
  EXPECT_LT(gapAtTheRight(running), 4) << "the title stands at the right edge";
  EXPECT_EQ(drawnDirection(code), PANGO_DIRECTION_LTR);
  EXPECT_EQ(code.get_direction(), Gtk::TEXT_DIR_LTR);
  EXPECT_EQ(drawnDirection(ownName), PANGO_DIRECTION_LTR);

  // A new text, a new font: GTK makes the layout anew, and the next draw sets it again.
  running.set_text("WSL מוכן");
  running.override_font(Pango::FontDescription("Sans 14"));
  pumpFor(50ms);
  EXPECT_EQ(drawnDirection(running), PANGO_DIRECTION_RTL);
  EXPECT_EQ(LabelDirection::laidOutDirection(running), Pango::DIRECTION_RTL);

  // Back in a left-to-right language the same label reads left to right again.
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR);
  pumpFor(50ms);
  EXPECT_EQ(drawnDirection(running), PANGO_DIRECTION_LTR);
  window.remove();
}
