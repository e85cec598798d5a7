#pragma once
// A log record, its line format, and the interface of the outputs that take records.

#include <chrono>
#include <exception>
#include <string>
#include <string_view>

#include "logger/logger.h"

namespace ornifel_logger {

// Handed to the outputs synchronously, so the texts only need to outlive that call.
struct LogRecord {
  LogRecord(LogLevel level, std::string_view loggerName, std::string_view message,
            std::exception_ptr error = nullptr, std::string_view stackTrace = {},
            std::chrono::system_clock::time_point time = std::chrono::system_clock::now())
      : level(level),
        loggerName(loggerName),
        message(message),
        error(std::move(error)),
        stackTrace(stackTrace),
        time(time) {}

  LogLevel level;
  std::string_view loggerName;
  std::string_view message;
  std::exception_ptr error;
  std::string_view stackTrace;  // empty: the error's own trace, if it has one
  std::chrono::system_clock::time_point time;
};

// Local time as "YYYY-MM-DD HH:MM:SS.mmm", plus three digits of microseconds when not zero.
std::string formatTimestamp(std::chrono::system_clock::time_point time);
// "LEVEL name: message", then "\n\t" type ": " text for an error, then "\n" trace.
std::string formatRecord(const LogRecord& record);
// The time stamp, a blank and the console form.
std::string formatFileRecord(const LogRecord& record);

class LogOutput {
 public:
  virtual ~LogOutput() = default;
  virtual void write(const LogRecord& record) = 0;
};

}  // namespace ornifel_logger
