// Figures for the installation journal on the first page: lines of 100 characters written into
// a pipe by another thread as fast as the pipe takes them, read by the journal service as it
// reads standard input, and shown in the page's journal view. Prints the lines per second from
// the first write to the last line in the view, the longest gap between two frames of the window
// and the longest lateness of a 10 ms timer while the lines come, and the memory at the end.
//
//   journal_bench [--lines=N] [--shown]     (under a display, e.g. xvfb-run -a journal_bench)
//
// --shown opens the journal first; by default it stays hidden, as it is until the user asks.

#include <gio/gunixinputstream.h>
#include <gtkmm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "app/app_model_scope.h"
#include "app/pages/installation_slides/installation_slides_page.h"
#include "app/services/journal.h"
#include "app/services/server_startup.h"
#include "client/status_monitor.h"
#include "engine/binding.h"
#include "service/service_registry.h"
#include "wizard/locale_scope.h"
#include "wizard/utils/url_launcher.h"

namespace {

long memoryKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

// Line i: a number, then filler up to 100 characters.
std::string journalLine(long i) {
  std::string line = "Dec 31 09:40:08 ornifel wsl-setup[412]: line " + std::to_string(i) + " ";
  line.resize(100, 'x');
  return line;
}

struct Probe {
  gint64 lastFrame = 0;
  gint64 longestFrameGap = 0;
  gint64 timerDue = 0;
  gint64 longestLateness = 0;
};

}  // namespace

int main(int argc, char** argv) {
  long lines = 200000;
  bool shown = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--lines=", 0) == 0)
      lines = std::max(1L, std::atol(arg.c_str() + 8));
    else if (arg == "--shown")
      shown = true;
    else {
      std::fprintf(stderr, "usage: journal_bench [--lines=N] [--shown]\n");
      return 2;
    }
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "journal_bench: needs a display (try xvfb-run -a)\n");
    return 1;
  }
  Gtk::Main::init_gtkmm_internals();
  engine::Binding::instance().attach(nullptr, {}, ORNIFEL_ASSETS_ROOT);

  int fds[2];
  if (pipe(fds) != 0) return 1;
  GInputStream* input = g_unix_input_stream_new(fds[0], TRUE);
  auto journal = std::make_shared<setup_app::JournalService>(input);
  g_object_unref(input);
  ornifel_service::registerServiceInstance(journal);
  ornifel_service::registerServiceInstance(std::make_shared<pendrel_client::PendrelStatusMonitor>());
  ornifel_service::registerServiceInstance(std::make_shared<setup_app::ServerStartup>("Ornifel-Preview"));
  ornifel_service::registerServiceInstance(std::make_shared<ornifel_wizard::UrlLauncher>());

  Gtk::Window window;
  Gtk::Box root;
  ornifel_wizard::provideLocale(
      root, std::make_shared<ornifel_wizard::LocaleHolder>(ornifel_wizard::Locale("en", std::nullopt, "US")));
  setup_app::provideAppModel(root, std::make_shared<setup_app::AppModelHolder>(setup_app::AppModel{}));
  auto built = setup_app::InstallationSlidesPage::create({});
  auto* page = static_cast<setup_app::InstallationSlidesPage*>(built.page);
  root.pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
  window.set_default_size(960, 634);
  window.add(root);
  window.show_all();
  while (!page->get_mapped() || page->get_allocated_height() < 100) g_main_context_iteration(nullptr, TRUE);
  if (shown) page->model().toggleLogVisibility();
  for (auto end = g_get_monotonic_time() + 500000; g_get_monotonic_time() < end;) g_main_context_iteration(nullptr, FALSE);
  const long rssBefore = memoryKiB("VmRSS:");

  Probe probe;
  // Every frame asks for the next, so any stall of the loop shows as a gap between two frames.
  gtk_widget_add_tick_callback(
      GTK_WIDGET(window.gobj()),
      [](GtkWidget*, GdkFrameClock* clock, gpointer data) -> gboolean {
        auto* p = static_cast<Probe*>(data);
        const gint64 now = gdk_frame_clock_get_frame_time(clock);
        if (p->lastFrame) p->longestFrameGap = std::max(p->longestFrameGap, now - p->lastFrame);
        p->lastFrame = now;
        return G_SOURCE_CONTINUE;
      },
      &probe, nullptr);
  probe.timerDue = g_get_monotonic_time() + 10000;
  g_timeout_add(10, [](gpointer data) -> gboolean {
    auto* p = static_cast<Probe*>(data);
    const gint64 now = g_get_monotonic_time();
    p->longestLateness = std::max(p->longestLateness, now - p->timerDue);
    p->timerDue = now + 10000;
    return G_SOURCE_CONTINUE;
  }, &probe);

  const std::string last = journalLine(lines - 1);
  std::atomic<bool> written{false};
  const auto start = std::chrono::steady_clock::now();
  std::thread writer([&] {
    std::string chunk;
    for (long i = 0; i < lines; ++i) {
      chunk += journalLine(i);
      chunk += '\n';
      if (chunk.size() >= 65536 || i == lines - 1) {
        for (std::size_t off = 0; off < chunk.size();) {
          const ssize_t n = write(fds[1], chunk.data() + off, chunk.size() - off);
          if (n <= 0) return;
          off += static_cast<std::size_t>(n);
        }
        chunk.clear();
      }
    }
    written = true;
  });

  auto buffer = page->journalView().buffer();
  const auto arrived = [&] {
    const int count = buffer->get_line_count();
    return buffer->get_text(buffer->get_iter_at_line(count - 1), buffer->end()) == last;
  };
  probe.lastFrame = 0;
  probe.longestFrameGap = 0;
  probe.longestLateness = 0;
  while (!arrived()) g_main_context_iteration(nullptr, TRUE);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  writer.join();
  close(fds[1]);
  const gint64 frameGap = probe.longestFrameGap, lateness = probe.longestLateness;
  // Let the view finish its layout before the memory is read.
  for (auto end = g_get_monotonic_time() + 1000000; g_get_monotonic_time() < end;) g_main_context_iteration(nullptr, FALSE);

  std::printf("journal %s, %ld lines of 100 characters\n", shown ? "shown" : "hidden", lines);
  std::printf("  lines per second, first write to last line in the view: %.0f (%.2f s)\n", lines / seconds, seconds);
  std::printf("  longest gap between two frames while the lines came: %.1f ms\n", frameGap / 1000.0);
  std::printf("  longest lateness of a 10 ms timer: %.1f ms\n", lateness / 1000.0);
  std::printf("  lines kept in the view: %d (cap %d)\n", page->journalView().lineCount(),
              ornifel_controls::LogView::kMaxLines);
  std::printf("  resident memory: %.1f MiB before, %.1f MiB at the end, peak %.1f MiB\n", rssBefore / 1024.0,
              memoryKiB("VmRSS:") / 1024.0, memoryKiB("VmHWM:") / 1024.0);
  built.model->dispose();
  return 0;
}
