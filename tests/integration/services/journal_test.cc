#include "app/services/journal.h"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/main_loop.h"

using setup_app::JournalDecoder;
using setup_app::JournalService;
using setup_app::JournalDecoder;
using testing_support::pumpFor;
using testing_support::runUntil;

namespace {

// The journal over a real pipe, written to in pieces as a feeding process would.
class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    GInputStream* input = g_unix_input_stream_new(fds_[0], TRUE);
    journal_ = std::make_unique<JournalService>(input);
    g_object_unref(input);
  }
  void TearDown() override {
    closeInput();
    journal_.reset();
  }
  void write(const std::string& bytes) {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pumpFor(std::chrono::milliseconds(20));  // let the reader take it as its own chunk
  }
  // More than the pipe holds: written as the reader makes room.
  void writeAll(const std::string& bytes) {
    ::fcntl(fds_[1], F_SETFL, ::fcntl(fds_[1], F_GETFL) | O_NONBLOCK);
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fds_[1], bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else {
        ASSERT_EQ(errno, EAGAIN);
        pumpFor(std::chrono::milliseconds(1));
      }
    }
  }
  void closeInput() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }
  engine::Subscription collect(std::vector<std::string>& lines, int* errors = nullptr) {
    return journal_->stream().listen([&lines](const std::string& l) { lines.push_back(l); },
                                     [errors](std::exception_ptr) {
                                       if (errors) ++*errors;
                                     });
  }

  int fds_[2] = {-1, -1};
  std::unique_ptr<JournalService> journal_;
};

}  // namespace

TEST_F(JournalTest, SplitsAtEveryKindOfLineEndAcrossChunks) {
  std::vector<std::string> lines;
  auto sub = collect(lines);
  write("a\nb\r");
  write("\nc\rd");  // the CRLF is split between chunks; the lone CR ends "c"
  write("\r\r\n");  // an empty line between a CR and a CRLF
  write("last");
  closeInput();
  ASSERT_TRUE(runUntil([&] { return lines.size() == 6; }));
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "last"}));
}

TEST_F(JournalTest, KeepsCharactersSplitBetweenChunksAndMarksMalformedBytes) {
  std::vector<std::string> lines;
  int errors = 0;
  auto sub = collect(lines, &errors);
  write("caf\xC3");
  write("\xA9 \xE2\x82");
  write("\xAC\n");
  write("bad \xFF byte\n");
  write("after\n");
  ASSERT_TRUE(runUntil([&] { return lines.size() == 3; }));
  EXPECT_EQ(lines[0], "café €");
  EXPECT_EQ(lines[1], "bad \xEF\xBF\xBD byte");
  EXPECT_EQ(lines[2], "after");  // nothing after the bad bytes is lost
  EXPECT_EQ(errors, 1);
}

TEST_F(JournalTest, ListenersSeeOnlyLinesThatArriveWhileTheyListen) {
  write("nobody hears this\n");
  std::vector<std::string> first, second;
  auto a = collect(first);
  write("one\n");
  auto b = collect(second);
  write("two\n");
  ASSERT_TRUE(runUntil([&] { return first.size() == 2 && second.size() == 1; }));
  EXPECT_EQ(first, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(second, (std::vector<std::string>{"two"}));
}

TEST_F(JournalTest, CutsAnOverlongLineAndGoesOnAfterItsEnd) {
  constexpr std::size_t max = JournalDecoder::kMaxLineLength;
  const std::string cut(JournalDecoder::kCutMark);
  std::vector<std::string> lines;
  auto sub = collect(lines);
  writeAll(std::string(max, 'a') + "\n");                // just fits
  writeAll(std::string(max + 1, 'b') + "\r\n");          // one byte too many
  writeAll(std::string(max - 1, 'c') + "é and more\r");  // the cut would split "é"
  writeAll("next\n" + std::string(3 * max, 'd'));        // a last line without an end
  closeInput();
  ASSERT_TRUE(runUntil([&] { return lines.size() == 5; }));
  pumpFor(std::chrono::milliseconds(50));
  ASSERT_EQ(lines.size(), 5u) << "the rest of a cut line gives no further lines";
  EXPECT_EQ(lines[0], std::string(max, 'a'));
  EXPECT_EQ(lines[1], std::string(max, 'b') + cut);
  EXPECT_EQ(lines[2], std::string(max - 1, 'c') + cut);
  EXPECT_EQ(lines[3], "next");
  EXPECT_EQ(lines[4], std::string(max, 'd') + cut);
}

// A feeding process that writes a gigabyte without a line end, then binary bytes: each is cut,
// the binary stretch is reported once, and the lines after them arrive.
TEST_F(JournalTest, AGigabyteLineAndBinaryBytesFromAProcess) {
  GError* error = nullptr;
  GSubprocess* feeder =
      g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, "/bin/sh", "-c",
                       "printf 'before\\n'; head -c 1G /dev/zero | tr '\\0' x; printf '\\n';"
                       "head -c 16M /dev/zero | tr '\\0' '\\377'; printf '\\nafter\\n'",
                       nullptr);
  ASSERT_NE(feeder, nullptr) << error->message;
  JournalService journal(g_subprocess_get_stdout_pipe(feeder));
  std::vector<std::string> lines;
  int errors = 0;
  auto sub = journal.stream().listen([&](const std::string& l) { lines.push_back(l); },
                                     [&](std::exception_ptr) { ++errors; });
  const bool done = runUntil([&] { return lines.size() >= 4; }, std::chrono::seconds(100));
  g_subprocess_force_exit(feeder);
  g_subprocess_wait(feeder, nullptr, nullptr);
  g_object_unref(feeder);
  ASSERT_TRUE(done) << lines.size() << " lines";

  constexpr std::size_t max = JournalDecoder::kMaxLineLength;
  const std::string cut(JournalDecoder::kCutMark);
  std::string replacements;
  while (replacements.size() + 3 <= max) replacements += "\xEF\xBF\xBD";
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "before");
  EXPECT_EQ(lines[1], std::string(max, 'x') + cut);
  EXPECT_EQ(lines[2], replacements + cut);
  EXPECT_EQ(lines[3], "after");
  EXPECT_EQ(errors, 1);
}

// Input that is always ready to read must not starve the window: a source at GTK's redraw
// priority runs while the journal is still being read.
TEST(JournalPriorityTest, TheWindowIsServedWhileInputKeepsComing) {
  GInputStream* input = g_memory_input_stream_new();
  const std::string mebibyte(1 << 20, 'x');
  GBytes* block = g_bytes_new(mebibyte.data(), mebibyte.size());
  for (int i = 0; i < 64; ++i) g_memory_input_stream_add_bytes(G_MEMORY_INPUT_STREAM(input), block);
  g_bytes_unref(block);
  g_memory_input_stream_add_data(G_MEMORY_INPUT_STREAM(input), "\nafter\n", -1, nullptr);
  JournalService journal(input);
  g_object_unref(input);

  bool redrawn = false;
  bool redrawnBeforeTheEnd = false;
  std::vector<std::string> lines;
  auto sub = journal.stream().listen([&](const std::string& line) {
    lines.push_back(line);
    if (lines.size() == 1) {
      g_idle_add_full(
          G_PRIORITY_HIGH_IDLE + 20,
          [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
          },
          &redrawn, nullptr);
    }
    if (line == "after") redrawnBeforeTheEnd = redrawn;
  });
  ASSERT_TRUE(runUntil([&] { return lines.size() == 2; }, std::chrono::seconds(60)));
  EXPECT_TRUE(redrawnBeforeTheEnd);
}

namespace {

std::vector<std::string> decodeAll(std::string_view bytes, bool byteByByte, bool& malformed) {
  JournalDecoder decoder;
  std::vector<std::string> lines;
  if (byteByByte) {
    for (char c : bytes) decoder.feed(std::string_view(&c, 1), lines);
  } else {
    decoder.feed(bytes, lines);
  }
  decoder.finish(lines);
  malformed = decoder.takeMalformed();
  return lines;
}

}  // namespace

// Each case decoded whole and one byte at a time: the chunks never change the lines.
TEST(JournalDecoderTest, EveryByteSequenceGivesTheSameLinesInAnyChunks) {
  const std::string nul(1, '\0');
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    bool malformed;
  } cases[] = {
      {"a lead byte, then NUL", "\xC3" + nul + "after\nnext\n", {"\uFFFD" + nul + "after", "next"}, true},
      {"a cut sequence is one U+FFFD", "\xE2\x82" "A\n", {"\uFFFDA"}, true},
      {"a lone continuation byte", "a\x80" "b\n", {"a\uFFFDb"}, true},
      {"a surrogate", "\xED\xA0\x80\n", {"\uFFFD\uFFFD\uFFFD"}, true},
      {"a character the line end cuts off", "\xE2\x82\nok\n", {"\uFFFD", "ok"}, true},
      {"valid text with NUL", "caf\xC3\xA9 \xF0\x9F\x98\x80" + nul + "\n", {"café 😀" + nul}, false},
      {"colours", "\x1B[1;31mError:\x1B[0m disk full\n", {"Error: disk full"}, false},
      {"cursor moves and erasing", "\x1B[2K\x1B[1Gprogress 50%\x1B[?25l\n", {"progress 50%"}, false},
      {"a title by OSC, ended by BEL and by ST", "\x1B]0;title\x07" "a\x1B]2;t\x1B\\b\n", {"ab"}, false},
      {"a hyperlink", "\x1B]8;;http://x\x1B\\link\x1B]8;;\x1B\\\n", {"link"}, false},
      {"two-byte and charset escapes", "\x1B(Ba\x1B" "7b\x1B=c\n", {"abc"}, false},
      {"C1 forms", "\xC2\x9B" "31mred\xC2\x9D" "0;t\xC2\x9Cz\xC2\xA0!\n", {"redz\u00A0!"}, false},
      {"a broken escape leaves the text after it", "\x1B[31\xC3\xA9x\n\x1B\n", {"éx", ""}, false},
      {"no sequence spans a line end", "\x1B]0;never ended\nshown\n", {"", "shown"}, false},
  };
  for (const auto& c : cases) {
    for (bool byteByByte : {false, true}) {
      bool malformed = false;
      EXPECT_EQ(decodeAll(c.bytes, byteByByte, malformed), c.lines) << c.what << (byteByByte ? ", byte by byte" : "");
      EXPECT_EQ(malformed, c.malformed) << c.what;
    }
  }
}

// A lead byte and then NUL used to hold everything after it back, and more with every chunk.
TEST_F(JournalTest, ALeadByteBeforeNulHoldsNothingBack) {
  std::vector<std::string> lines;
  int errors = 0;
  auto sub = collect(lines, &errors);
  write(std::string("before\n\xC3\0", 9));
  write("x\n");
  writeAll(std::string(200000, 'y') + "\nafter\n");
  ASSERT_TRUE(runUntil([&] { return lines.size() == 4; })) << lines.size() << " lines";
  EXPECT_EQ(lines[0], "before");
  EXPECT_EQ(lines[1], std::string("\uFFFD\0x", 5));
  EXPECT_EQ(lines[3], "after");
  EXPECT_EQ(errors, 1);
}

// The text view lays lines out at priority 125 for as long as it has any; a reader below it
// would wait all that time, and the error watch with it.
TEST(JournalPriorityTest, ReadsOnWhileTheWindowLaysOutWithoutEnd) {
  GError* error = nullptr;
  GSubprocess* feeder = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, "/bin/sh", "-c",
                                         "seq 1 300000; echo Error: last", nullptr);
  ASSERT_NE(feeder, nullptr) << error->message;
  JournalService journal(g_subprocess_get_stdout_pipe(feeder));
  struct Busy {
    int frames = 0;
    int layouts = 0;
  } busy;
  // Always something to lay out, as a text view with a long journal has.
  const guint layout = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE + 25,
      [](gpointer data) -> gboolean {
        ++static_cast<Busy*>(data)->layouts;
        g_usleep(1000);
        return G_SOURCE_CONTINUE;
      },
      &busy, nullptr);
  const guint frame = g_timeout_add(16, [](gpointer data) -> gboolean {
    ++static_cast<Busy*>(data)->frames;
    return G_SOURCE_CONTINUE;
  }, &busy);
  bool sawError = false;
  int count = 0;
  auto sub = journal.stream().listen([&](const std::string& line) {
    ++count;
    if (line.rfind("Error:", 0) == 0) sawError = true;
  });
  const bool done = runUntil([&] { return sawError; }, std::chrono::seconds(60));
  g_source_remove(layout);
  g_source_remove(frame);
  g_subprocess_wait(feeder, nullptr, nullptr);
  g_object_unref(feeder);
  ASSERT_TRUE(done) << count << " lines read";
  EXPECT_EQ(count, 300001);
  EXPECT_GT(busy.layouts, 10) << "the layout ran while the lines came";
}
