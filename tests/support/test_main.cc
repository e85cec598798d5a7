// Main of every test program: GTK is initialised when a display is present, so UI tests
// and plain tests share one runner.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

// A headless Wayland compositor (tests/support/with_own_wayland) has no seat: GTK asks for the
// seat's keyboard anyway and logs a critical that is the compositor's, not ours. Every other
// critical stays fatal.
gboolean fatalUnlessSeatless(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
  return !(domain && std::strcmp(domain, "Gdk") == 0 && message &&
           std::strstr(message, "GDK_IS_SEAT (seat)"));
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  ::testing::InitGoogleTest(&argc, argv);
  if (g_getenv("WAYLAND_DISPLAY") && !g_getenv("DISPLAY"))
    g_test_log_set_fatal_handler(fatalUnlessSeatless, nullptr);
  if ((g_getenv("DISPLAY") || g_getenv("WAYLAND_DISPLAY")) && !gtk_init_check(&argc, &argv) &&
      g_strcmp0(g_getenv("GDK_BACKEND"), "wayland") == 0) {
    // Asked for Wayland (tests/support/with_own_wayland): UI tests must not skip for want of it.
    std::fprintf(stderr, "cannot open the Wayland display %s\n", g_getenv("WAYLAND_DISPLAY"));
    return 1;
  }
  Gtk::Main::init_gtkmm_internals();
  return RUN_ALL_TESTS();
}
