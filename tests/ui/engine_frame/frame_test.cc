// afterNextFrame on a real window: it waits for a drawn frame, and never leaves its waiter hanging.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "engine/frame.h"
#include "support/main_loop.h"

using testing_support::runUntil;

namespace {

// A toplevel window holding one drawing area, whose draw handler counts paints in draws_, gives
// the tests a way to tell whether a frame really came. Each test shows the window itself, so the
// area starts out unmapped. The tests then run the main loop until the future from afterNextFrame
// completes.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    area_ = gtk_drawing_area_new();
    gtk_widget_set_size_request(area_, 50, 50);
    g_signal_connect(area_, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
                       ++*static_cast<int*>(data);
                       return FALSE;
                     }),
                     &draws_);
    gtk_container_add(GTK_CONTAINER(window_), area_);
  }
  void TearDown() override {
    // Still null when SetUp skipped, since TearDown runs even then.
    if (window_) gtk_widget_destroy(window_);
  }

  GtkWidget* window_ = nullptr;
  GtkWidget* area_ = nullptr;
  int draws_ = 0;
};

}  // namespace

TEST_F(FrameTest, AMappedWidgetCompletesOnlyOnceAFrameHasBeenDrawn) {
  gtk_widget_show_all(window_);
  ASSERT_TRUE(runUntil([&] { return draws_ > 0; }));
  // Counted after the first paint, so the showing of the window can't pass for the awaited frame.
  const int drawnBefore = draws_;
  gtk_widget_queue_draw(area_);
  auto frame = engine::afterNextFrame(area_);
  EXPECT_FALSE(frame.isCompleted());
  ASSERT_TRUE(runUntil([&] { return frame.isCompleted(); }));
  EXPECT_GT(draws_, drawnBefore);
  EXPECT_FALSE(frame.hasError());
}

TEST_F(FrameTest, AnUnmappedOrDestroyedWidgetStillLetsTheWaiterGoOn) {
  auto unmapped = engine::afterNextFrame(area_);
  auto none = engine::afterNextFrame(nullptr);
  EXPECT_TRUE(runUntil([&] { return unmapped.isCompleted() && none.isCompleted(); }));

  gtk_widget_show_all(window_);
  ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(area_); }));
  auto destroyed = engine::afterNextFrame(area_);
  gtk_widget_destroy(window_);
  // Destroying the window took area_ with it; null keeps TearDown from destroying it twice.
  window_ = nullptr;
  EXPECT_TRUE(runUntil([&] { return destroyed.isCompleted(); }));
  EXPECT_FALSE(destroyed.hasError());
}
