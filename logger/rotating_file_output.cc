#include "logger/rotating_file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace ornifel_logger {
namespace {

// Beyond this much buffered text the file is written at once rather than by the timer.
constexpr std::size_t kBufferLimit = 64 * 1024;

std::string systemMessage(int error) { return std::generic_category().message(error); }

// A name already taken is opened without following a link or waiting for a FIFO's reader.
constexpr int kOpenExisting = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Why a taken name that could not be opened is not used.
std::string takenBecause(int error) {
  switch (error) {
    case ELOOP:
      return "it is a symbolic link";
    case ENXIO:  // a FIFO without a reader, a socket
    case EISDIR:
      return "it is not a regular file";
    default:
      return "it cannot be opened (" + systemMessage(error) + ")";
  }
}

gint64 toMicros(std::chrono::milliseconds time) { return static_cast<gint64>(time.count()) * 1000; }

guint toTimerMillis(gint64 micros) { return static_cast<guint>(std::max<gint64>(0, (micros + 999) / 1000)); }

}  // namespace

RotatingFileOutput::RotatingFileOutput(std::string path, FailureReporter reportFailure, Timings timings)
    : path_(std::move(path)), reportFailure_(std::move(reportFailure)), timings_(timings) {
  std::string error;
  if (!openFile(error)) throw FileSystemError(error);
  checkRotation();
}

RotatingFileOutput::~RotatingFileOutput() {
  flush();
  closeFile();
}

void RotatingFileOutput::write(const LogRecord& record) {
  append(record);
  if (g_get_monotonic_time() >= nextCheckAt_) checkRotation();
}

void RotatingFileOutput::append(const LogRecord& record) {
  if (refused_) return;  // said once, when it happened
  if (fd_ < 0) {
    std::string error;
    if (!openFile(error)) {
      report("Writing to " + path_ + " failed (" + error + ")");
      return;
    }
  }
  buffer_ += formatFileRecord(record);
  buffer_ += '\n';
  lastRecordAt_ = g_get_monotonic_time();
  if (buffer_.size() >= kBufferLimit) {
    flush();
  } else {
    armFlushTimer();
  }
}

void RotatingFileOutput::flush() {
  if (flushTimer_) {
    g_source_remove(flushTimer_);
    flushTimer_ = 0;
  }
  if (buffer_.empty()) return;
  std::string error;
  if (!writeBuffer(error)) {
    report("Writing to " + path_ + " failed (" + error + ")");
    // One more attempt in a freshly opened file; a second failure drops the text rather
    // than retrying for ever.
    closeFile();
    if (!writeBuffer(error)) report("Writing to " + path_ + " failed again (" + error + ")");
  }
  buffer_.clear();
}

bool RotatingFileOutput::openFile(std::string& error) {
  if (fd_ >= 0) return true;
  if (refused_) {
    error = path_ + " is not this program's log file";
    return false;
  }
  bool gone = !identity_;
  int fd = identity_ ? reopenFile(error, gone) : -1;
  // A file that is no longer there is made anew: O_EXCL makes it ours whatever the folder holds.
  if (fd < 0 && gone) fd = createFile(error);
  if (fd < 0) return false;
  fd_ = fd;
  lastRecordAt_ = g_get_monotonic_time();
  if (!idleTimer_) armIdleTimer(toMicros(timings_.idleClose));
  return true;
}

int RotatingFileOutput::createFile(std::string& error) {
  int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0 && errno != EEXIST) {
    error = "cannot open " + path_ + ": " + systemMessage(errno);
    return -1;
  }
  if (fd < 0) {
    // Taken: by a file that an earlier process with our pid left, or by something planted.
    // Non-blocking, so that a FIFO does not wait for a reader.
    fd = ::open(path_.c_str(), kOpenExisting);
    if (fd < 0) {
      refuse(takenBecause(errno), error);
      return -1;
    }
    struct stat info {};
    std::string reason;
    if (::fstat(fd, &info) != 0) {
      reason = "it cannot be examined (" + systemMessage(errno) + ")";
    } else if (!S_ISREG(info.st_mode)) {
      reason = "it is not a regular file";
    } else if (info.st_uid != ::geteuid()) {
      reason = "it belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    } else if (info.st_nlink != 1) {
      reason = "it has " + std::to_string(info.st_nlink) + " links";
    }
    if (!reason.empty()) {
      ::close(fd);
      refuse(reason, error);
      return -1;
    }
    // What an earlier process left may have been readable by all.
    ::fchmod(fd, 0600);
    ::fcntl(fd, F_SETFL, O_APPEND);  // O_NONBLOCK off
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = "cannot examine " + path_ + ": " + systemMessage(errno);
    ::close(fd);
    return -1;
  }
  identity_.emplace(info.st_dev, info.st_ino);
  return fd;
}

int RotatingFileOutput::reopenFile(std::string& error, bool& gone) {
  gone = false;
  const int fd = ::open(path_.c_str(), kOpenExisting);
  if (fd < 0) {
    if (errno == ENOENT) {
      gone = true;
    } else if (errno == ELOOP || errno == ENXIO) {
      refuse(takenBecause(errno), error);
    } else {
      error = "cannot open " + path_ + ": " + systemMessage(errno);
    }
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_dev != identity_->first || info.st_ino != identity_->second) {
    ::close(fd);
    refuse("it is no longer the file this program wrote", error);
    return -1;
  }
  ::fcntl(fd, F_SETFL, O_APPEND);  // O_NONBLOCK off
  return fd;
}

void RotatingFileOutput::refuse(const std::string& reason, std::string& error) {
  refused_ = true;
  error = path_ + " is not this program's log file: " + reason;
  if (reportFailure_) {
    const std::string message = "Not writing to " + path_ + ": " + reason;
    reportFailure_(LogRecord(LogLevel::warning, "_", message));
  }
}

void RotatingFileOutput::closeFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (idleTimer_) {
    g_source_remove(idleTimer_);
    idleTimer_ = 0;
  }
}

bool RotatingFileOutput::writeBuffer(std::string& error) {
  if (!openFile(error)) return false;
  std::size_t written = 0;
  while (written < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = systemMessage(n < 0 ? errno : EIO);
      // Keep the whole of the line that broke off, so it is written again complete.
      auto lineEnd = buffer_.rfind('\n', written == 0 ? 0 : written - 1);
      if (written > 0 && lineEnd != std::string::npos) buffer_.erase(0, lineEnd + 1);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return true;
}

void RotatingFileOutput::checkRotation() {
  nextCheckAt_ = g_get_monotonic_time() + toMicros(timings_.rotationCheckInterval);
  flush();
  struct stat info {};
  // A failed look at the size just waits for the next check.
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return;
  if (static_cast<std::uintmax_t>(info.st_size) >= kRotationSize) rotate();
}

void RotatingFileOutput::rotate() {
  auto shift = [this](const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
      report("Rotating " + from + " failed (" + systemMessage(errno) + ")");
    }
  };
  for (int i = kKeptFiles - 1; i >= 1; --i) {
    shift(path_ + "." + std::to_string(i), path_ + "." + std::to_string(i + 1));
  }
  shift(path_, path_ + ".1");
  closeFile();
  identity_.reset();  // the next file is a new one
  append(LogRecord(LogLevel::info, "_", "Rotated log."));
}

void RotatingFileOutput::report(const std::string& message) {
  if (reportFailure_) reportFailure_(LogRecord(LogLevel::error, "_", message));
}

void RotatingFileOutput::armFlushTimer() {
  if (flushTimer_) return;
  flushTimer_ = g_timeout_add_full(G_PRIORITY_DEFAULT, toTimerMillis(toMicros(timings_.flushDelay)),
                                   &RotatingFileOutput::onFlushTimer, this, nullptr);
}

void RotatingFileOutput::armIdleTimer(gint64 delayMicros) {
  idleTimer_ = g_timeout_add_full(G_PRIORITY_DEFAULT, toTimerMillis(delayMicros),
                                  &RotatingFileOutput::onIdleTimer, this, nullptr);
}

gboolean RotatingFileOutput::onFlushTimer(gpointer self) {
  auto* output = static_cast<RotatingFileOutput*>(self);
  output->flushTimer_ = 0;
  output->flush();
  return G_SOURCE_REMOVE;
}

// One timer for the idle period rather than one per record: when it fires early because
// records came in meanwhile, it waits for the rest of the period.
gboolean RotatingFileOutput::onIdleTimer(gpointer self) {
  auto* output = static_cast<RotatingFileOutput*>(self);
  output->idleTimer_ = 0;
  const gint64 remaining =
      output->lastRecordAt_ + toMicros(output->timings_.idleClose) - g_get_monotonic_time();
  if (remaining > 0) {
    output->armIdleTimer(remaining);
  } else {
    output->flush();
    output->closeFile();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace ornifel_logger
