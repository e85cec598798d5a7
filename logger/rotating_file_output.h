#pragma once
// The log file: buffered appends flushed by timers on the default main context, closed when
// idle, and rotated to ".1" .. ".3" once it has grown past the rotation size.
//
// Its folder may be one that other users write to, so a name is never followed or waited on:
// each new file is made with O_EXCL and mode 0600, a name already taken is used only when it
// holds this user's own regular file with one link, and a file is opened again only when it is
// still the one the output had. Anything else at the name means no log file from then on.

#include <glib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "logger/record.h"

namespace ornifel_logger {

// A failure of the file system, with the operation, the path and the system's reason.
class FileSystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The program keeps the defaults; tests shorten them.
struct FileOutputTimings {
  std::chrono::milliseconds rotationCheckInterval = std::chrono::seconds(300);
  std::chrono::milliseconds idleClose = std::chrono::seconds(120);
  std::chrono::milliseconds flushDelay = std::chrono::milliseconds(500);
};

class RotatingFileOutput : public LogOutput {
 public:
  static constexpr std::uintmax_t kRotationSize = 10485760;
  static constexpr int kKeptFiles = 3;
  using Timings = FileOutputTimings;

  // Receives the output's own records: errors (a write that failed) are meant for the console;
  // warnings (a name taken by something that is not our file, never written through) for
  // standard error.
  using FailureReporter = std::function<void(const LogRecord&)>;

  // Opens the file for appending and checks its size; throws FileSystemError when it cannot
  // be opened or its name is taken by something else (after a warning record).
  RotatingFileOutput(std::string path, FailureReporter reportFailure, Timings timings = {});
  ~RotatingFileOutput() override;
  RotatingFileOutput(const RotatingFileOutput&) = delete;
  RotatingFileOutput& operator=(const RotatingFileOutput&) = delete;

  void write(const LogRecord& record) override;
  // Writes out what is buffered (also done by the flush timer and when idle).
  void flush();

  const std::string& path() const { return path_; }

 private:
  void append(const LogRecord& record);
  bool openFile(std::string& error);
  int createFile(std::string& error);
  int reopenFile(std::string& error, bool& gone);
  void refuse(const std::string& reason, std::string& error);
  void closeFile();
  bool writeBuffer(std::string& error);
  void checkRotation();
  void rotate();
  void report(const std::string& message);
  void armFlushTimer();
  void armIdleTimer(gint64 delayMicros);
  static gboolean onFlushTimer(gpointer self);
  static gboolean onIdleTimer(gpointer self);

  std::string path_;
  FailureReporter reportFailure_;
  Timings timings_;
  int fd_ = -1;
  // Of the file the output made or took, which is the only one it opens again.
  std::optional<std::pair<dev_t, ino_t>> identity_;
  // Something else took the file's name: nothing is written any more.
  bool refused_ = false;
  std::string buffer_;
  gint64 lastRecordAt_ = 0;  // monotonic, microseconds
  gint64 nextCheckAt_ = 0;
  guint flushTimer_ = 0;
  guint idleTimer_ = 0;
};

}  // namespace ornifel_logger
