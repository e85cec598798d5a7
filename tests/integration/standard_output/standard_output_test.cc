// The writers of standard output: a full pipe never blocks the loop, dropped lines are counted
// and reported, lines stay whole and in order, and what is queued at exit still goes out.
#include "logger/standard_output.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/main_loop.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using ornifel_logger::LineSplitter;
using ornifel_logger::OutputWriter;
using testing_support::runUntil;

// A pipe whose write end holds one page, so that a few kilobytes fill it.
class SmallPipe {
 public:
  SmallPipe() {
    EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0);
    ::fcntl(fds_[1], F_SETPIPE_SZ, 4096);
  }
  ~SmallPipe() {
    closeRead();
    closeWrite();
  }
  int readEnd() const { return fds_[0]; }
  int writeEnd() const { return fds_[1]; }
  void closeRead() { closeFd(fds_[0]); }
  void closeWrite() { closeFd(fds_[1]); }

  // What the pipe holds now, without waiting.
  std::string drain() {
    std::string text;
    const int flags = ::fcntl(fds_[0], F_GETFL);
    ::fcntl(fds_[0], F_SETFL, flags | O_NONBLOCK);
    char buffer[65536];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::fcntl(fds_[0], F_SETFL, flags);
    return text;
  }
  // Everything until every write end is closed.
  std::string readToEnd() {
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }

 private:
  static void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string numbered(const std::string& prefix, int i) { return prefix + std::to_string(i); }

// The lines `prefix` 0, 1, 2 ... at the start of `lines` from `from` on; how many there are.
std::size_t countRun(const std::vector<std::string>& lines, std::size_t from, const std::string& prefix) {
  std::size_t n = 0;
  while (from + n < lines.size() && lines[from + n] == numbered(prefix, static_cast<int>(n))) ++n;
  return n;
}

// The number in "N lines of output were dropped", or -1.
long droppedCount(const std::string& line) {
  static const std::regex notice(R"((\d+) lines? of output (were|was) dropped)");
  std::smatch match;
  return std::regex_match(line, match, notice) ? std::stol(match[1]) : -1;
}

TEST(OutputWriterTest, AFullPipeQueuesThenDropsAndReportsTheDropOnceItDrains) {
  SmallPipe pipe;
  OutputWriter writer(pipe.writeEnd(), 1000);
  constexpr int kLines = 1000;
  for (int i = 0; i < kLines; ++i) writer.write(numbered("line ", i) + "\n");
  EXPECT_GT(writer.queuedBytes(), 0u) << "the pipe took it all: the test shows nothing";

  std::string out;
  ASSERT_TRUE(runUntil([&] {
    out += pipe.drain();
    return writer.queuedBytes() == 0 && out.find("dropped") != std::string::npos;
  })) << out;
  writer.write("after\n");
  ASSERT_TRUE(runUntil([&] {
    out += pipe.drain();
    return out.find("after\n") != std::string::npos;
  }));

  const auto lines = linesOf(out);
  const std::size_t kept = countRun(lines, 0, "line ");
  ASSERT_GT(kept, 0u);
  ASSERT_EQ(lines.size(), kept + 2) << out;
  EXPECT_EQ(droppedCount(lines[kept]), static_cast<long>(kLines - kept)) << lines[kept];
  EXPECT_EQ(lines.back(), "after");
}

TEST(OutputWriterTest, ADropInsideALineEndsThatLineBeforeTheNotice) {
  SmallPipe pipe;
  OutputWriter writer(pipe.writeEnd(), 100);
  writer.write(std::string(4096, 'x'));  // fills the pipe
  writer.write("begun but ");            // queued, no line end
  writer.write(std::string(200, 'y') + "\nnext\n");
  std::string out;
  ASSERT_TRUE(runUntil([&] {
    out += pipe.drain();
    return writer.queuedBytes() == 0 && out.find("dropped") != std::string::npos;
  }));
  EXPECT_EQ(out, std::string(4096, 'x') + "begun but \n2 lines of output were dropped\n");
}

TEST(OutputWriterTest, AReaderThatHasGoneIsNoCrash) {
  SmallPipe pipe;
  OutputWriter writer(pipe.writeEnd());
  pipe.closeRead();
  writer.write("nobody reads this\n");
  writer.write("nor this\n");
  EXPECT_EQ(writer.queuedBytes(), 0u);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "the signal of the failed write was left pending";
}

TEST(LineSplitterTest, HoldsAnUnfinishedLineUntilItsEnd) {
  struct Case {
    std::vector<std::string> chunks;
    std::vector<std::string> written;  // after each chunk
    std::string released;
  };
  const std::string longLine(LineSplitter::kMaxHeld + 1, 'z');
  const std::vector<Case> cases = {
      {{"a\nb\n"}, {"a\nb\n"}, ""},
      {{"hal", "f a ", "line\nne", "xt\n"}, {"", "", "half a line\n", "next\n"}, ""},
      {{"one\ntw", "o"}, {"one\n", ""}, "two"},
      {{"\n\n"}, {"\n\n"}, ""},
      {{longLine}, {longLine}, ""},
      {{"held\n" + longLine}, {"held\n" + longLine}, ""},
  };
  for (const auto& c : cases) {
    LineSplitter splitter;
    for (std::size_t i = 0; i < c.chunks.size(); ++i) EXPECT_EQ(splitter.feed(c.chunks[i]), c.written[i]);
    EXPECT_EQ(splitter.release(), c.released);
    EXPECT_FALSE(splitter.holding());
  }
}

// A child's line that comes in two writes, with one of our own lines written in between; then
// a prompt that waits for input, which shows once the relay has stopped waiting for its end.
TEST(RelayTest, AChildsLineStaysWholeBesideOurOwnLines) {
  SmallPipe pipe;
  OutputWriter writer(pipe.writeEnd());
  GError* error = nullptr;
  GSubprocess* child = g_subprocess_new(
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE), &error,
      "/bin/sh", "-c", "printf 'half a '; read x; printf 'line\\nprompt> '; read y; printf 'answer\\n'",
      nullptr);
  ASSERT_TRUE(child) << error->message;
  const std::shared_ptr<GSubprocess> owned(child, g_object_unref);
  auto stream = std::shared_ptr<GInputStream>(
      G_INPUT_STREAM(g_object_ref(g_subprocess_get_stdout_pipe(child))), g_object_unref);
  const auto answer = [child] {
    ASSERT_TRUE(
        g_output_stream_write_all(g_subprocess_get_stdin_pipe(child), "\n", 1, nullptr, nullptr, nullptr));
  };
  auto relayed = ornifel_logger::relayLines(stream, writer, 1s);

  testing_support::pumpFor(50ms);
  writer.write("own line\n");
  answer();
  std::string out;
  ASSERT_TRUE(runUntil([&] {
    out += pipe.drain();
    return out.find("prompt> ") != std::string::npos;
  })) << out;
  EXPECT_EQ(out, "own line\nhalf a line\nprompt> ");
  answer();
  ASSERT_TRUE(runUntil([&] {
    out += pipe.drain();
    return relayed.isCompleted();
  }));
  out += pipe.drain();
  EXPECT_EQ(out, "own line\nhalf a line\nprompt> answer\n");
}

// The probe's standard output is a one-page pipe that this test does not read until the probe
// has relayed and logged far more than fits; its standard error is a file.
class ProbeTest : public ::testing::Test {
 protected:
  std::shared_ptr<GSubprocess> start(const std::string& step) {
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    g_subprocess_launcher_take_stdout_fd(launcher, ::dup(pipe_.writeEnd()));
    g_subprocess_launcher_set_stderr_file_path(launcher, (dir_ / "stderr").c_str());
    GError* error = nullptr;
    GSubprocess* probe = g_subprocess_launcher_spawn(launcher, &error, OUTPUT_PROBE,
                                                     (dir_ / "probe.log").c_str(), step.c_str(), nullptr);
    g_object_unref(launcher);
    pipe_.closeWrite();
    EXPECT_TRUE(probe) << (error ? error->message : "");
    return std::shared_ptr<GSubprocess>(probe, [](GSubprocess* p) {
      if (p) {
        g_subprocess_force_exit(p);
        g_object_unref(p);
      }
    });
  }
  std::string reported() const { return testing_support::readFile(dir_ / "stderr"); }
  int ticks() const {
    const auto text = reported();
    const auto at = text.rfind("tick ");
    return at == std::string::npos ? 0 : std::stoi(text.substr(at + 5));
  }
  // The probe's exit status; -1 when it did not end.
  static int exitStatus(GSubprocess* probe) {
    if (!g_subprocess_wait(probe, nullptr, nullptr) || !g_subprocess_get_if_exited(probe)) return -1;
    return g_subprocess_get_exit_status(probe);
  }
  // Waits without the loop: the probe runs in its own process.
  template <class Predicate>
  static bool waitFor(Predicate done, std::chrono::seconds timeout = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  testing_support::TempDir dir_;
  SmallPipe pipe_;
};

TEST_F(ProbeTest, AFullStandardOutputKeepsTheLoopRunningAndLosesOnlyCountedLines) {
  auto probe = start("flood");
  ASSERT_TRUE(waitFor([&] { return reported().find("relayed") != std::string::npos; })) << reported();
  const int before = ticks();
  ASSERT_TRUE(waitFor([&] { return ticks() >= before + 20; })) << "the probe's loop stopped";

  const auto lines = linesOf(pipe_.readToEnd());
  EXPECT_EQ(exitStatus(probe.get()), 0) << reported();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("INFO probe: Logging to ", 0), 0u) << lines[0];
  const std::size_t relayed = countRun(lines, 1, "relay ");
  ASSERT_GT(relayed, 1000u) << "less output than the queue holds: " << lines[1];
  ASSERT_EQ(lines.size(), 1 + relayed + 2) << "the lines after the relayed ones: " << lines[1 + relayed];
  EXPECT_EQ(droppedCount(lines[1 + relayed]), static_cast<long>(200000 - relayed + 1000))
      << lines[1 + relayed];
  EXPECT_EQ(lines.back(), "INFO probe: after the drop");
}

TEST_F(ProbeTest, WhatIsQueuedAtExitGoesOutWhenThePipeTakesIt) {
  auto probe = start("exit");
  ASSERT_TRUE(waitFor([&] { return reported().find("exiting") != std::string::npos; })) << reported();
  std::this_thread::sleep_for(100ms);  // the probe is exiting, with most of its lines queued
  const auto lines = linesOf(pipe_.readToEnd());
  EXPECT_EQ(exitStatus(probe.get()), 0) << reported();
  ASSERT_EQ(lines.size(), 3001u);
  EXPECT_EQ(countRun(lines, 1, "INFO probe: line "), 3000u);
}

TEST_F(ProbeTest, AnExitWithAPipeThatNobodyReadsDoesNotHang) {
  auto probe = start("exit");
  // Owned by the callback, which may come after this test has given up.
  auto ended = std::make_shared<bool>(false);
  g_subprocess_wait_async(
      probe.get(), nullptr,
      [](GObject*, GAsyncResult*, gpointer flag) {
        std::unique_ptr<std::shared_ptr<bool>> owned(static_cast<std::shared_ptr<bool>*>(flag));
        **owned = true;
      },
      new std::shared_ptr<bool>(ended));
  ASSERT_TRUE(runUntil([&] { return *ended; }, 20s)) << "the probe still waits for its output to be read";
  EXPECT_TRUE(g_subprocess_get_if_exited(probe.get()));
  EXPECT_EQ(g_subprocess_get_exit_status(probe.get()), 0);
  EXPECT_EQ(linesOf(pipe_.readToEnd()).at(1), "INFO probe: line 0") << "what the pipe took, in order";
}

}  // namespace
