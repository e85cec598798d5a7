#include "logger/rotating_file_output.h"

#include <gtest/gtest.h>

#include <filesystem>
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

class RotatingFileOutputTest : public ::testing::Test {
 protected:
  RotatingFileOutput::FailureReporter reporter() {
    return [this](const LogRecord& record) { reports.push_back(formatRecord(record)); };
  }

  static LogRecord record(std::string_view message) { return LogRecord(LogLevel::info, "test", message); }

  // The messages of the file's records, without their time stamps.
  static std::vector<std::string> messages(const std::string& path) {
    std::vector<std::string> result;
    std::istringstream lines(readFile(path));
    for (std::string line; std::getline(lines, line);) {
      auto level = line.find(' ', line.find(' ') + 1);
      result.push_back(line.substr(level + 1));
    }
    return result;
  }

  TempDir dir;
  std::string path = dir / "app.log.42";
  std::vector<std::string> reports;
};

TEST_F(RotatingFileOutputTest, WritesTimeStampedLinesFlushedByTimerAndOnDestruction) {
  auto output = std::make_unique<RotatingFileOutput>(path, reporter(), FileOutputTimings{.flushDelay = 20ms});
  ASSERT_TRUE(fs::exists(path));
  auto first = record("first");
  output->write(first);
  ASSERT_TRUE(testing_support::runUntil([&] { return !readFile(path).empty(); }, 2s));
  EXPECT_EQ(readFile(path), formatFileRecord(first) + "\n");

  output->write(record("second"));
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
  fs::resize_file(path, RotatingFileOutput::kRotationSize);
  writeFile(path + ".1", "one\n");
  writeFile(path + ".2", "two\n");
  writeFile(path + ".3", "three\n");
  RotatingFileOutput output(path, reporter());
  output.flush();
  EXPECT_EQ(fs::file_size(path + ".1"), RotatingFileOutput::kRotationSize);
  EXPECT_EQ(readFile(path + ".1").substr(0, 12), "old current\n");
  EXPECT_EQ(readFile(path + ".2"), "one\n");
  EXPECT_EQ(readFile(path + ".3"), "two\n");
  EXPECT_FALSE(fs::exists(path + ".4"));
  EXPECT_EQ(messages(path), (std::vector<std::string>{"INFO _: Rotated log."}));
  EXPECT_TRUE(reports.empty());
}

TEST_F(RotatingFileOutputTest, ChecksTheSizeAtMostOncePerInterval) {
  RotatingFileOutput output(path, reporter(), {.rotationCheckInterval = 300ms});
  const std::string big(RotatingFileOutput::kRotationSize, 'x');
  output.write(record(big));
  output.write(record("small"));
  EXPECT_FALSE(fs::exists(path + ".1"));

  testing_support::pumpFor(350ms);
  output.write(record("after the interval"));
  output.flush();
  // Only the files that existed moved: no ".2" or ".3" appear.
  ASSERT_TRUE(fs::exists(path + ".1"));
  EXPECT_FALSE(fs::exists(path + ".2"));
  EXPECT_FALSE(fs::exists(path + ".3"));
  const auto rotated = messages(path + ".1");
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

TEST_F(RotatingFileOutputTest, FailedWriteIsRetriedOnceInANewlyOpenedFile) {
  fs::create_symlink("/dev/full", path);
  RotatingFileOutput output(path, reporter());
  output.write(record("kept"));
  // The next open finds a regular file instead of the full device.
  fs::remove(path);
  output.flush();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "ERROR _: Writing to " + path + " failed (No space left on device)");
  EXPECT_EQ(messages(path), (std::vector<std::string>{"INFO test: kept"}));
}

TEST_F(RotatingFileOutputTest, WriteThatFailsAgainIsDroppedWithoutLooping) {
  fs::create_symlink("/dev/full", path);
  RotatingFileOutput output(path, reporter(), {.flushDelay = 10ms});
  output.write(record("lost"));
  testing_support::pumpFor(100ms);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], "ERROR _: Writing to " + path + " failed again (No space left on device)");
  testing_support::pumpFor(100ms);
  EXPECT_EQ(reports.size(), 2u);
  // Later records are still attempted.
  output.write(record("later"));
  output.flush();
  EXPECT_EQ(reports.size(), 4u);
}

TEST_F(RotatingFileOutputTest, FileThatCannotBeOpened) {
  writeFile(dir / "plain", "");
  EXPECT_THROW(RotatingFileOutput(dir / "plain/app.log.42", reporter()), FileSystemError);

  // Opening again after an idle close fails too: reported, nothing thrown.
  const std::string sub = dir / "sub";
  fs::create_directory(sub);
  RotatingFileOutput output(sub + "/app.log.42", reporter(), {.idleClose = 10ms});
  testing_support::pumpFor(100ms);
  fs::remove_all(sub);
  output.write(record("nowhere"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "ERROR _: Writing to " + sub + "/app.log.42 failed (cannot open " + sub +
                            "/app.log.42: No such file or directory)");
}

}  // namespace
}  // namespace ornifel_logger
