#include "support/main_loop.h"

#include <glib.h>

namespace testing_support {

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const gint64 deadline = g_get_monotonic_time() + timeout.count() * 1000;
  while (!done()) {
    if (g_get_monotonic_time() >= deadline) return false;
    // Wake at least every 10 ms so the deadline is honoured while nothing is pending.
    GSource* wake = g_timeout_source_new(10);
    g_source_set_callback(wake, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(wake, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    g_source_destroy(wake);
    g_source_unref(wake);
  }
  return true;
}

void pumpFor(std::chrono::milliseconds time) {
  runUntil([] { return false; }, time);
}

}  // namespace testing_support
