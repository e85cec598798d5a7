// Figures for the installation journal on the first page: lines of 100 characters written into
// a pipe by another thread as fast as the pipe takes them, read by the journal service as it
// reads standard input, and shown in the page's journal view. Prints the lines per second from
// the first write to the last line in the view, the longest gap between two frames of the window
// while the lines come and in the second after them (the view still lays lines out then), the
// longest lateness of a 10 ms timer while they come, and the memory at the end. With the journal
// hidden, it is then opened: the longest frame gap in the second after, and whether the view
// stands at its end then (the user opens it to see the newest lines).
//
//   journal_bench [--lines=N] [--rounds=N] [--shown | --hidden] [--scroll-up-at=N]
//                                           (under a display, e.g. xvfb-run -a journal_bench)
//
// Each round is a process of its own, with the journal shown (opened first) or hidden (as it is
// until the user asks), the two in turns; each figure is printed as the median and the spread
// (min - max) over the rounds (5 by default), then every round's value. --shown or --hidden
// runs only that one. --scroll-up-at=N turns the mouse wheel up ten times over the shown journal
// once it holds N lines, as a user who reads back while the lines come; the view then no longer
// follows.

#include <gio/gunixinputstream.h>
#include <gtkmm.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_model_scope.h"
#include "app/pages/installation_slides/installation_slides_page.h"
#include "app/services/failure_service.h"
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

// The figures of one round, as the round's process prints them on its last line.
struct Round {
  double linesPerSecond = 0;
  double frameGapMs = 0;
  double settleGapMs = 0;
  double latenessMs = 0;
  double keptLines = 0;
  double rssBeforeMiB = 0;
  double rssEndMiB = 0;
  double peakMiB = 0;
  double openGapMs = 0;
  double openAtEnd = 0;
};
constexpr const char* kRoundMark = "round:";

int runRound(int argc, char** argv, long lines, bool shown, long scrollUpAt);

// Runs one round in a process of its own, so that no round inherits another's memory or text.
bool runChild(const char* self, long lines, bool shown, long scrollUpAt, Round& round) {
  const std::string linesArg = "--lines=" + std::to_string(lines);
  const std::string mode = shown ? "--round=shown" : "--round=hidden";
  const std::string scrollArg = "--scroll-up-at=" + std::to_string(scrollUpAt);
  std::array<const char*, 5> args = {self, mode.c_str(), linesArg.c_str(), scrollArg.c_str(), nullptr};
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(args.data()), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                    nullptr, &status, &error)) {
    std::fprintf(stderr, "journal_bench: %s\n", error->message);
    g_error_free(error);
    return false;
  }
  const std::string text = out ? out : "";
  g_free(out);
  const auto at = text.rfind(kRoundMark);
  if (!g_spawn_check_wait_status(status, nullptr) || at == std::string::npos) {
    std::fprintf(stderr, "journal_bench: a round failed:\n%s", text.c_str());
    return false;
  }
  return std::sscanf(text.c_str() + at + std::strlen(kRoundMark), "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf",
                     &round.linesPerSecond, &round.frameGapMs, &round.settleGapMs, &round.latenessMs, &round.keptLines,
                     &round.rssBeforeMiB, &round.rssEndMiB, &round.peakMiB, &round.openGapMs, &round.openAtEnd) == 10;
}

struct Spread {
  double median, min, max;
};

Spread spreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

void printRow(const char* what, const std::vector<Round>& rounds, double Round::*field, int digits) {
  std::vector<double> values;
  for (const Round& r : rounds) values.push_back(r.*field);
  const Spread s = spreadOf(values);
  std::printf("  %-42s %10.*f  (%.*f - %.*f)   rounds:", what, digits, s.median, digits, s.min, digits, s.max);
  for (double v : values) std::printf(" %.*f", digits, v);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  long lines = 200000;
  int rounds = 5;
  bool runShown = true, runHidden = true;
  const char* round = nullptr;
  long scrollUpAt = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--lines=", 0) == 0) {
      lines = std::max(1L, std::atol(arg.c_str() + 8));
    } else if (arg.rfind("--rounds=", 0) == 0) {
      rounds = std::max(1, std::atoi(arg.c_str() + 9));
    } else if (arg == "--shown") {
      runHidden = false;
    } else if (arg == "--hidden") {
      runShown = false;
    } else if (arg.rfind("--scroll-up-at=", 0) == 0) {
      scrollUpAt = std::max(0L, std::atol(arg.c_str() + 15));
    } else if (arg == "--round=shown" || arg == "--round=hidden") {
      round = argv[i] + 8;
    } else {
      std::fprintf(stderr, "usage: journal_bench [--lines=N] [--rounds=N] [--shown | --hidden] [--scroll-up-at=N]\n");
      return 2;
    }
  }
  if (round) return runRound(argc, argv, lines, std::strcmp(round, "shown") == 0, scrollUpAt);
  if (!runShown && !runHidden) runShown = runHidden = true;

  std::vector<Round> shownRounds, hiddenRounds;
  for (int r = 0; r < rounds; ++r) {
    for (bool shown : {true, false}) {
      if (shown ? !runShown : !runHidden) continue;
      Round figures;
      if (!runChild("/proc/self/exe", lines, shown, scrollUpAt, figures)) return 1;
      (shown ? shownRounds : hiddenRounds).push_back(figures);
    }
  }
  std::printf("journal, %ld lines of 100 characters; median (min - max) over %d rounds\n", lines, rounds);
  if (scrollUpAt) std::printf("the shown journal scrolled up by the wheel at %ld lines\n", scrollUpAt);
  for (bool shown : {true, false}) {
    const auto& all = shown ? shownRounds : hiddenRounds;
    if (all.empty()) continue;
    std::printf("journal %s\n", shown ? "shown" : "hidden");
    printRow("lines per second, first write to last line", all, &Round::linesPerSecond, 0);
    printRow("longest gap between two frames (ms)", all, &Round::frameGapMs, 1);
    printRow("the same in the second after the last line", all, &Round::settleGapMs, 1);
    printRow("longest lateness of a 10 ms timer (ms)", all, &Round::latenessMs, 1);
    printRow("lines kept in the view", all, &Round::keptLines, 0);
    printRow("resident memory before the lines (MiB)", all, &Round::rssBeforeMiB, 1);
    printRow("resident memory at the end (MiB)", all, &Round::rssEndMiB, 1);
    printRow("peak resident memory (MiB)", all, &Round::peakMiB, 1);
    if (!shown) {
      printRow("opened then: longest frame gap in 1 s (ms)", all, &Round::openGapMs, 1);
      printRow("opened then: at its end after 1 s (1 = yes)", all, &Round::openAtEnd, 0);
    }
  }
  return 0;
}

namespace {

// A turn of the mouse wheel over the text, as X delivers it.
void wheelUp(Gtk::TextView& view) {
  GdkEvent* event = gdk_event_new(GDK_SCROLL);
  event->scroll.window = GDK_WINDOW(g_object_ref(view.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
  event->scroll.direction = GDK_SCROLL_UP;
  event->scroll.time = GDK_CURRENT_TIME;
  event->scroll.x = event->scroll.y = 10;
  gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

int runRound(int argc, char** argv, long lines, bool shown, long scrollUpAt) {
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
  ornifel_service::registerServiceInstance(std::make_shared<setup_app::FailureService>(false, "Ornifel-Preview"));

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
  int turns = shown && scrollUpAt > 0 ? 10 : 0;
  gint64 lastTurn = 0;
  while (!arrived()) {
    g_main_context_iteration(nullptr, TRUE);
    if (turns > 0 && buffer->get_line_count() >= scrollUpAt && g_get_monotonic_time() - lastTurn > 20000) {
      wheelUp(page->journalView().textView());
      lastTurn = g_get_monotonic_time();
      --turns;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  writer.join();
  close(fds[1]);
  const gint64 frameGap = probe.longestFrameGap, lateness = probe.longestLateness;
  // Let the view finish its layout before the memory is read; the window must keep drawing
  // while it does.
  probe.longestFrameGap = 0;
  for (auto end = g_get_monotonic_time() + 1000000; g_get_monotonic_time() < end;) g_main_context_iteration(nullptr, FALSE);

  const gint64 settleGap = probe.longestFrameGap;
  const double rssEnd = memoryKiB("VmRSS:") / 1024.0;
  double openGap = 0;
  bool openAtEnd = false;
  if (!shown) {
    page->model().toggleLogVisibility();
    probe.longestFrameGap = 0;
    for (auto end = g_get_monotonic_time() + 1000000; g_get_monotonic_time() < end;) g_main_context_iteration(nullptr, FALSE);
    openGap = probe.longestFrameGap / 1000.0;
    // The last line is drawn at the bottom edge.
    auto& view = page->journalView();
    Gdk::Rectangle visible;
    view.textView().get_visible_rect(visible);
    int y = 0, height = 0;
    view.textView().get_line_yrange(buffer->get_iter_at_line(buffer->get_line_count() - 1), y, height);
    openAtEnd = view.isAtEnd() && y >= visible.get_y() && y + height <= visible.get_y() + visible.get_height();
  }

  std::printf("%s %.0f %.1f %.1f %.1f %d %.1f %.1f %.1f %.1f %d\n", kRoundMark, lines / seconds, frameGap / 1000.0,
              settleGap / 1000.0, lateness / 1000.0, page->journalView().lineCount(), rssBefore / 1024.0, rssEnd,
              memoryKiB("VmHWM:") / 1024.0, openGap, openAtEnd ? 1 : 0);
  built.model->dispose();
  return 0;
}

}  // namespace
