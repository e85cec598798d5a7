// The journal read from a real pipe and shown in a log view in a real window, as fast as a
// process can write it.
#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "app/services/journal.h"
#include "controls/log_view.h"
#include "support/main_loop.h"
#include "support/ui_input.h"

using namespace std::chrono_literals;
using ornifel_controls::LogView;
using testing_support::pumpFor;
using testing_support::runUntil;

namespace {

// Whether the last line lies wholly inside the part of the view that is shown.
bool showsLastLine(LogView& view) {
  Gdk::Rectangle visible;
  view.textView().get_visible_rect(visible);
  int y = 0, height = 0;
  view.textView().get_line_yrange(view.buffer()->end(), y, height);
  return height > 0 && y >= visible.get_y() && y + height <= visible.get_y() + visible.get_height();
}

struct Feeder {
  explicit Feeder(const char* script) {
    GError* error = nullptr;
    process = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, "/bin/sh", "-c", script, nullptr);
    if (process) return;
    ADD_FAILURE() << error->message;
    g_error_free(error);
    // Nothing to read rather than the test's own standard input.
    empty = g_memory_input_stream_new();
  }
  ~Feeder() {
    if (empty) g_object_unref(empty);
    if (!process) return;
    g_subprocess_force_exit(process);
    g_subprocess_wait(process, nullptr, nullptr);
    g_object_unref(process);
  }
  GInputStream* output() const { return process ? g_subprocess_get_stdout_pipe(process) : empty; }
  GSubprocess* process = nullptr;
  GInputStream* empty = nullptr;
};

// A log view in a shown window, fed the journal that `script` writes.
struct JournalWindow {
  explicit JournalWindow(const std::string& script) : feeder(script.c_str()), journal(feeder.output()) {
    view = Gtk::make_managed<LogView>(journal.stream());
    window.set_default_size(800, 400);
    window.add(*view);
    window.show_all();
  }
  Feeder feeder;
  setup_app::JournalService journal;
  Gtk::Window window;
  LogView* view = nullptr;
};

std::string lastLineOf(LogView& view) {
  auto buffer = view.buffer();
  return std::string(buffer->get_text(buffer->get_iter_at_line(buffer->get_line_count() - 1), buffer->end()));
}

}  // namespace

TEST(LogViewJournalTest, TwoHundredThousandNumberedLinesEndWithExactlyTheNewestInOrder) {
  if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
  JournalWindow fed("seq 0 199999 | sed 's/^/numbered line /'");
  ASSERT_NE(fed.feeder.process, nullptr);
  LogView* view = fed.view;

  const auto lastLine = [&] { return lastLineOf(*view); };
  ASSERT_TRUE(runUntil([&] { return view->pendingLines() == 0 && lastLine() == "numbered line 199999"; }, 120s))
      << "last line: " << lastLine();
  std::string expected;
  expected.reserve(22u * LogView::kMaxLines);
  for (int i = 200000 - LogView::kMaxLines; i < 200000; ++i) {
    if (!expected.empty()) expected += '\n';
    expected += "numbered line " + std::to_string(i);
  }
  const std::string shown = view->text();
  EXPECT_EQ(view->lineCount(), LogView::kMaxLines);
  EXPECT_TRUE(shown == expected) << "the view starts with \"" << shown.substr(0, 40) << "\"";

  // The flood over, the view that followed it stands at its end: on the newest line, not on
  // the lines GTK has not laid out yet behind it.
  pumpFor(500ms);
  EXPECT_TRUE(view->isAtEnd());
  EXPECT_TRUE(showsLastLine(*view));
  // Hidden, the text view lets the lines go; opened again, it lays them out anew from the top
  // and must open at the end all the same.
  view->hide();
  pumpFor(50ms);
  view->show();
  ASSERT_TRUE(runUntil([&] { return view->get_mapped(); }));
  pumpFor(500ms);
  EXPECT_TRUE(view->isAtEnd()) << "opened again";
  EXPECT_TRUE(showsLastLine(*view)) << "opened again";
}

// A user reading back while a flood comes in: the view then takes the lines only as fast as GTK
// lays them out, and must still end with exactly the newest ones, the user not pulled down.
TEST(LogViewJournalTest, ScrolledUpDuringAFloodTheUserStaysAndTheNewestLinesAllArrive) {
  if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
  // Lines as long as a package manager's, so that laying them out takes what it takes there.
  const std::string tail(80, 'x');
  JournalWindow fed("seq 0 199999 | sed 's/^/numbered line /; s/$/ " + tail + "/'");
  ASSERT_NE(fed.feeder.process, nullptr);
  LogView* view = fed.view;
  ASSERT_TRUE(runUntil([&] { return view->get_mapped() && view->lineCount() >= 50000; }, 60s));
  for (int turn = 0; turn < 10; ++turn) {
    testing_support::turnWheel(view->textView().get_window(Gtk::TEXT_WINDOW_TEXT)->gobj(), GDK_SCROLL_UP);
    pumpFor(10ms);
  }
  ASSERT_FALSE(view->isAtEnd());

  const auto lastLine = [&] { return lastLineOf(*view); };
  const bool done = runUntil([&] { return view->pendingLines() == 0 && lastLine() == "numbered line 199999 " + tail; }, 240s);
  ASSERT_TRUE(done) << "last line: " << lastLine();
  EXPECT_FALSE(view->isAtEnd()) << "the user was pulled down";
  EXPECT_EQ(view->lineCount(), LogView::kMaxLines);
  EXPECT_EQ(std::string(view->buffer()->get_text(view->buffer()->begin(), view->buffer()->get_iter_at_line(1))),
            "numbered line " + std::to_string(200000 - LogView::kMaxLines) + " " + tail + "\n");
}

// 40,000 lines of 64 KiB, while the journal is hidden as it is until the user asks for it: each
// reaches the view cut to a few KiB, the view stays within its characters, and the window goes
// on drawing frames while the lines come.
TEST(LogViewJournalTest, LongLinesAreCutAndTheWindowKeepsDrawing) {
  if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
  JournalWindow fed("yes \"$(head -c 65535 /dev/zero | tr '\\0' x)\" | head -n 40000; echo 'the end'");
  ASSERT_NE(fed.feeder.process, nullptr);
  LogView* view = fed.view;
  Gtk::Window& window = fed.window;
  view->hide();
  ASSERT_TRUE(runUntil([&] { return window.get_mapped(); }));

  int frames = 0;
  const guint tick = gtk_widget_add_tick_callback(
      GTK_WIDGET(window.gobj()),
      [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
        ++*static_cast<int*>(data);
        return G_SOURCE_CONTINUE;
      },
      &frames, nullptr);
  // Something that asks for frames all the time, as the slide show's animations do.
  const guint animation = gtk_widget_add_tick_callback(
      GTK_WIDGET(window.gobj()), [](GtkWidget*, GdkFrameClock*, gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
      nullptr, nullptr);
  int lines = 0;
  auto count = fed.journal.stream().listen([&](const std::string& line) {
    ++lines;
    EXPECT_LE(line.size(), setup_app::JournalDecoder::kMaxLineLength + setup_app::JournalDecoder::kCutMark.size());
  });
  const auto lastLine = [&] { return lastLineOf(*view); };
  ASSERT_TRUE(runUntil([&] { return view->pendingLines() == 0 && lastLine() == "the end"; }, 300s))
      << lines << " lines taken in";
  gtk_widget_remove_tick_callback(GTK_WIDGET(window.gobj()), tick);
  gtk_widget_remove_tick_callback(GTK_WIDGET(window.gobj()), animation);
  EXPECT_EQ(lines, 40001);
  EXPECT_GT(frames, 10);
  EXPECT_LE(static_cast<std::size_t>(view->buffer()->get_char_count()), LogView::kMaxChars);
}
