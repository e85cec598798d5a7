/*
 * Checks the log file output on real files in a temporary folder: buffering and flushing, closing
 * when idle, rotation to the names .1 to .3, failed writes and names held by something else. The
 * output's timers run in the main loop, so the tests let time pass with runUntil() or pumpFor()
 * and otherwise call flush() or destroy the output before they read a file. Trouble is passed to
 * the reporter, which collects it in `reports`; an empty list means that the output had nothing to
 * complain about.
 */
#include "logger/rotating_file_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "support/main_loop.h"
#include "temp_dir.h"

namespace ornifel_logger {
namespace {

namespace fs = std::filesystem;
using logger_test::readFile;
using logger_test::TempDir;
using logger_test::writeFile;
using namespace std::chrono_literals;

// Makes writes to files fail with "File too large" beyond `bytes`, for this process, while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // A write beyond the limit raises SIGXFSZ, which ends the process by default; when it is
    // ignored, the write fails with an error code instead.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. A process without privileges could not raise the hard limit
    // again in the destructor.
    const rlimit limit{bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // Restored after the limit, so that no write can meet the default action while the lowered
    // limit still holds.
    std::signal(SIGXFSZ, previousHandler_);
  }
  // A copy would restore the saved values a second time, when its own life ends.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

mode_t modeOf(const std::string& path) {
  struct stat info {};
  // lstat() looks at a symbolic link itself and not at its target. The mask leaves the permission
  // bits, and a missing file gives 0.
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class RotatingFileOutputTest : public ::testing::Test {
 protected:
  RotatingFileOutput::FailureReporter reporter() {
    // Keeps a pointer to the fixture, which outlives the test body, so an output made there can
    // still report from its destructor.
    return [this](const LogRecord& record) { reports.push_back(formatRecord(record)); };
  }

  static LogRecord record(std::string_view message) { return LogRecord(LogLevel::info, "test", message); }

  // The messages of the file's records, without their time stamps.
  static std::vector<std::string> messages(const std::string& path) {
    std::vector<std::string> result;
    std::istringstream lines(readFile(path));
    for (std::string line; std::getline(lines, line);) {
      // The inner find() stops at the blank after the date and the outer one at the blank after
      // the time, so "2024-03-05 07:08:09.250 INFO test: a" leaves "INFO test: a". A line without
      // blanks comes back whole, because npos + 1 wraps around to 0.
      auto level = line.find(' ', line.find(' ') + 1);
      result.push_back(line.substr(level + 1));
    }
    return result;
  }

  // Declared before `path`, which is built from it.
  TempDir dir;
  std::string path = dir / "app.log.42";
  std::vector<std::string> reports;
};

TEST_F(RotatingFileOutputTest, WritesTimeStampedLinesFlushedByTimerAndOnDestruction) {
  auto output = std::make_unique<RotatingFileOutput>(path, reporter(), FileOutputTimings{.flushDelay = 20ms});
  // The constructor already makes the file, before there is a record.
  ASSERT_TRUE(fs::exists(path));
  auto first = record("first");
  output->write(first);
  // Nothing here calls flush(): the 20 ms timer has up to two seconds to bring the line into the
  // file.
  ASSERT_TRUE(testing_support::runUntil([&] { return !readFile(path).empty(); }, 2s));
  EXPECT_EQ(readFile(path), formatFileRecord(first) + "\n");

  output->write(record("second"));
  // The main loop does not run after the second write, so the destructor has to write what is
  // still buffered.
  output.reset();
  EXPECT_EQ(messages(path), (std::vector<std::string>{"INFO test: first", "INFO test: second"}));
  EXPECT_TRUE(reports.empty());
}

TEST_F(RotatingFileOutputTest, ClosesWhenIdleAndOpensAgainOnTheNextRecord) {
  RotatingFileOutput output(path, reporter(), {.idleClose = 1000ms, .flushDelay = 10ms});
  const std::string moved = path + ".moved";
  output.write(record("a"));
  testing_support::pumpFor(600ms);
  output.write(record("b"));
  // Now 1200 ms have passed since "a" but only 600 ms since "b". The file is still open because
  // each record starts the idle period of 1000 ms anew.
  testing_support::pumpFor(600ms);
  // Within the idle period of "b" the file is still open: a record follows it to its new name.
  fs::rename(path, moved);
  output.write(record("c"));
  testing_support::pumpFor(1300ms);
  // Idle long enough: closed, so the next record opens the path anew.
  output.write(record("d"));
  output.flush();
  EXPECT_EQ(messages(moved), (std::vector<std::string>{"INFO test: a", "INFO test: b", "INFO test: c"}));
  EXPECT_EQ(messages(path), (std::vector<std::string>{"INFO test: d"}));
  EXPECT_TRUE(reports.empty());
}

TEST_F(RotatingFileOutputTest, RotatesAnOversizedFileWhenCreated) {
  writeFile(path, "old current\n");
  // Keeps the first line and fills up with zero bytes. A file of exactly this size already counts
  // as too large.
  fs::resize_file(path, RotatingFileOutput::kRotationSize);
  writeFile(path + ".1", "one\n");
  writeFile(path + ".2", "two\n");
  writeFile(path + ".3", "three\n");
  // The constructor checks the size itself, so the rotation needs no record.
  RotatingFileOutput output(path, reporter());
  output.flush();
  EXPECT_EQ(fs::file_size(path + ".1"), RotatingFileOutput::kRotationSize);
  EXPECT_EQ(readFile(path + ".1").substr(0, 12), "old current\n");
  EXPECT_EQ(readFile(path + ".2"), "one\n");
  // Each file has moved up by one. "three" was in the last place and is gone, since no more than
  // three old files are kept.
  EXPECT_EQ(readFile(path + ".3"), "two\n");
  EXPECT_FALSE(fs::exists(path + ".4"));
  EXPECT_EQ(messages(path), (std::vector<std::string>{"INFO _: Rotated log."}));
  EXPECT_TRUE(reports.empty());
}

TEST_F(RotatingFileOutputTest, ChecksTheSizeAtMostOncePerInterval) {
  RotatingFileOutput output(path, reporter(), {.rotationCheckInterval = 300ms});
  // With the time stamp and the level in front, the line of this one record takes the file over
  // the limit.
  const std::string big(RotatingFileOutput::kRotationSize, 'x');
  output.write(record(big));
  output.write(record("small"));
  // The file is too large by now, but the last check was made when the output was created, less
  // than 300 ms ago.
  EXPECT_FALSE(fs::exists(path + ".1"));

  testing_support::pumpFor(350ms);
  output.write(record("after the interval"));
  output.flush();
  // Only the files that existed moved: no ".2" or ".3" appear.
  ASSERT_TRUE(fs::exists(path + ".1"));
  EXPECT_FALSE(fs::exists(path + ".2"));
  EXPECT_FALSE(fs::exists(path + ".3"));
  const auto rotated = messages(path + ".1");
  // The record that set off the check is in the old file too: it is written first and the rotation
  // follows.
  ASSERT_EQ(rotated.size(), 3u);
  EXPECT_EQ(rotated[1], "INFO test: small");
  EXPECT_EQ(rotated[2], "INFO test: after the interval");
  EXPECT_EQ(messages(path), (std::vector<std::string>{"INFO _: Rotated log."}));

  // The new file is small and the next check is an interval away.
  output.write(record("next"));
  output.flush();
  EXPECT_EQ(messages(path), (std::vector<std::string>{"INFO _: Rotated log.", "INFO test: next"}));
  EXPECT_TRUE(reports.empty());
}

TEST_F(RotatingFileOutputTest, FailedWriteIsRetriedOnceInTheReopenedFile) {
  // An optional, so that the reporter can end the limit in the middle of a failing write.
  std::optional<FileSizeLimit> full;
  RotatingFileOutput output(path, [&](const LogRecord& failure) {
    reports.push_back(formatRecord(failure));
    full.reset();  // room again for the retry
  });
  // Set after the output has opened its file. With 0 bytes allowed, even the first byte of a write
  // fails.
  full.emplace(0);
  output.write(record("kept"));
  output.flush();
  // One report for the first attempt. By the time of the retry the reporter has lifted the limit,
  // so the record is in the file once, neither lost nor doubled.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "ERROR _: Writing to " + path + " failed (File too large)");
  EXPECT_EQ(messages(path), (std::vector<std::string>{"INFO test: kept"}));
}

TEST_F(RotatingFileOutputTest, WriteThatFailsAgainIsDroppedWithoutLooping) {
  RotatingFileOutput output(path, reporter(), {.flushDelay = 10ms});
  {
    const FileSizeLimit full(0);
    output.write(record("lost"));
    // No flush() here: the failure happens in the timer, from which nothing could be thrown to the
    // caller of write().
    testing_support::pumpFor(100ms);
    // One report for the attempt and one for its retry.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], "ERROR _: Writing to " + path + " failed again (File too large)");
    testing_support::pumpFor(100ms);
    // Another 100 ms is ten flush delays, so a record kept for further attempts would have been
    // reported again.
    EXPECT_EQ(reports.size(), 2u);
    // Later records are still attempted.
    output.write(record("later"));
    output.flush();
    // Two more, for the attempt and the retry of "later".
    EXPECT_EQ(reports.size(), 4u);
  }
  output.write(record("after"));
  output.flush();
  // The dropped records must not linger in a buffer and turn up once writing works again.
  EXPECT_EQ(messages(path), (std::vector<std::string>{"INFO test: after"}));
}

TEST_F(RotatingFileOutputTest, FileThatCannotBeOpened) {
  writeFile(dir / "plain", "");
  // "plain" is a file, so no path below it can be opened. While the output is being made such an
  // error is thrown; later on it is only reported.
  EXPECT_THROW(RotatingFileOutput(dir / "plain/app.log.42", reporter()), FileSystemError);

  // Opening again after an idle close fails too: reported, nothing thrown.
  const std::string sub = dir / "sub";
  fs::create_directory(sub);
  RotatingFileOutput output(sub + "/app.log.42", reporter(), {.idleClose = 10ms});
  // Far longer than the idle time of 10 ms, so the file is closed before its folder is removed.
  testing_support::pumpFor(100ms);
  fs::remove_all(sub);
  output.write(record("nowhere"));
  // No flush() is needed for the report: write() itself tries to open the file again.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "ERROR _: Writing to " + sub + "/app.log.42 failed (cannot open " + sub +
                            "/app.log.42: No such file or directory)");
}

// Planted by another user at the file's name before the output starts: refused with a warning
// (for standard error), and nothing is written where it leads.
TEST_F(RotatingFileOutputTest, ANameTakenBySomethingElseIsNeverWrittenThrough) {
  const std::string victim = dir / "victim";
  const struct {
    std::string what;
    // Answers false when the thing cannot be made, as chown() does without root; the case is then
    // skipped and not failed.
    std::function<bool()> plant;
    std::string reason;
  } cases[] = {
      {"a symbolic link to another file", [&] { return ::symlink(victim.c_str(), path.c_str()) == 0; },
       "it is a symbolic link"},
      {"a symbolic link to nothing", [&] { return ::symlink((dir / "nowhere").c_str(), path.c_str()) == 0; },
       "it is a symbolic link"},
      {"a hard link to another file", [&] { return ::link(victim.c_str(), path.c_str()) == 0; },
       "it has 2 links"},
      {"a file of another user",
       [&] {
         writeFile(path, "theirs\n");
         return ::chown(path.c_str(), 65534, 65534) == 0;  // nobody; needs root
       },
       "it belongs to another user (uid 65534)"},
      {"a named pipe", [&] { return ::mkfifo(path.c_str(), 0666) == 0; }, "it is not a regular file"},
      {"a folder", [&] { return ::mkdir(path.c_str(), 0777) == 0; }, "it is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away a link itself and not its target, so the victim of the case before stays in
    // place.
    fs::remove_all(path);
    fs::remove_all(dir / "nowhere");
    writeFile(victim, "precious\n");
    reports.clear();
    if (!c.plant()) {
      std::cout << "[ SKIPPED  ] " << c.what << ": cannot be made here\n";
      continue;
    }
    // Off this thread, so that an open that waits for a FIFO's reader fails the case instead of
    // hanging the test.
    auto made = std::async(std::launch::async, [&]() -> std::string {
      // The outcome comes back as text, so an output that starts after all shows up as "opened" in
      // the comparison below.
      try {
        RotatingFileOutput output(path, reporter());
        output.write(record("secret"));
        return "opened";
      } catch (const FileSystemError& error) {
        return error.what();
      }
    });
    int reader = -1;
    if (made.wait_for(5s) == std::future_status::timeout) {
      ADD_FAILURE() << "the start waits on " << path;
      // An open for writing that waits on a FIFO goes on once there is a reader, and O_NONBLOCK
      // keeps this call from waiting in turn. Without it get() would never return.
      reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);  // lets it go on
    }
    // Also waits for the other thread to end, so `reports`, which the reporter fills there, can be
    // read afterwards.
    EXPECT_EQ(made.get(), path + " is not this program's log file: " + c.reason);
    // Closed only after get(), so that the waiting side has its reader until it is done.
    if (reader >= 0) ::close(reader);
    EXPECT_EQ(reports, (std::vector<std::string>{"WARNING _: Not writing to " + path + ": " + c.reason}));
    EXPECT_EQ(readFile(victim), "precious\n");
    // Creating the file through the link to nothing would have made this one.
    EXPECT_EQ(fs::exists(dir / "nowhere"), false);
  }
}

// A file that an earlier process with the same pid left is this user's own: it is continued,
// and no longer readable by others.
TEST_F(RotatingFileOutputTest, ContinuesItsOwnFileThatAnEarlierProcessLeft) {
  writeFile(path, "earlier\n");
  ::chmod(path.c_str(), 0644);
  {
    // The inner block destroys the output, which brings its record into the file before it is
    // read.
    RotatingFileOutput output(path, reporter());
    output.write(record("now"));
  }
  const std::string text = readFile(path);
  // The new record is appended; the earlier content is not cut off.
  EXPECT_EQ(text.substr(0, 8), "earlier\n");
  EXPECT_EQ(messages(path).back(), "INFO test: now");
  // The file was 0644 before, so the mode is narrowed on an existing file as well.
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_TRUE(reports.empty());
}

TEST_F(RotatingFileOutputTest, EveryFileItMakesIsForItsOwnerOnly) {
  // With an empty mask a file gets exactly the mode asked for, so 0600 must come from the output
  // and not from the environment.
  const mode_t savedMask = ::umask(0);
  {
    // An interval of 0 ms makes the size due for a check with each record, so the one large record
    // below sets off a rotation.
    RotatingFileOutput output(path, reporter(), {.rotationCheckInterval = 0ms});
    // Not an ASSERT, which would leave the test at once and keep the empty mask for the tests
    // after it.
    EXPECT_EQ(modeOf(path), 0600u);
    output.write(record(std::string(RotatingFileOutput::kRotationSize, 'x')));
    output.flush();
  }
  ::umask(savedMask);
  EXPECT_EQ(messages(path), (std::vector<std::string>{"INFO _: Rotated log."}));
  EXPECT_EQ(modeOf(path), 0600u) << "the file after the rotation";
  EXPECT_EQ(modeOf(path + ".1"), 0600u);
  EXPECT_TRUE(reports.empty());
}

// After the idle close, the name is opened again only while it holds the same file; something
// else there ends the file output, with one warning, and is left as it is.
TEST_F(RotatingFileOutputTest, OpensAgainOnlyTheFileItHad) {
  const std::string victim = dir / "victim";
  const struct {
    std::string what;
    std::function<void()> replace;
    std::string reason;
  } cases[] = {
      {"another file of ours moved over it",
       [&] {
         writeFile(dir / "other", "precious\n");
         // Replaces the file in one step. The new one is also a regular file of this user with a
         // single link, so only a comparison with the file written before tells them apart.
         fs::rename(dir / "other", path);
       },
       "it is no longer the file this program wrote"},
      {"a symbolic link in its place",
       [&] {
         // The written file lives on under another name, and the link now leads to the victim.
         fs::rename(path, path + ".old");
         fs::create_symlink(victim, path);
       },
       "it is a symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path);
    fs::remove_all(path + ".old");
    writeFile(victim, "precious\n");
    reports.clear();
    RotatingFileOutput output(path, reporter(), {.idleClose = 10ms, .flushDelay = 5ms});
    output.write(record("first"));
    testing_support::pumpFor(100ms);  // written and closed
    c.replace();
    output.write(record("second"));
    output.write(record("third"));
    output.flush();
    // Two reports for two records: "second" finds the name taken and brings both, and "third" adds
    // none because the file output has ended by then.
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "WARNING _: Not writing to " + path + ": " + c.reason,
                           "ERROR _: Writing to " + path + " failed (" + path +
                               " is not this program's log file: " + c.reason + ")",
                       }));
    EXPECT_EQ(readFile(victim), "precious\n");
    // Holds for both cases: the path is either the other file itself or the link to the victim,
    // and both have this content.
    EXPECT_EQ(readFile(path), "precious\n");
  }
}

}  // namespace
}  // namespace ornifel_logger
