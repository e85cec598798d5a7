// Main of every test program: GTK is initialised when a display is present, so UI tests
// and plain tests share one runner.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <clocale>

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  ::testing::InitGoogleTest(&argc, argv);
  if (g_getenv("DISPLAY") || g_getenv("WAYLAND_DISPLAY")) gtk_init_check(&argc, &argv);
  Gtk::Main::init_gtkmm_internals();
  return RUN_ALL_TESTS();
}
