/*
 * Turns log records into text. formatRecord builds the part shared by both forms, with error
 * details and a stack trace on following lines, and formatFileRecord puts the local time in front.
 * Neither adds a final newline.
 */
#include "logger/record.h"

#include <cstdio>
#include <ctime>

#include "engine/error.h"

namespace ornifel_logger {

std::string formatTimestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<microseconds>(time.time_since_epoch());
  // floor, unlike duration_cast, keeps the remainder within 0 to 999999 for times before 1970 too:
  // -1 µs splits into second -1 and 999999 µs.
  const auto seconds = floor<std::chrono::seconds>(sinceEpoch);
  const auto micros = static_cast<int>((sinceEpoch - seconds).count());
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  localtime_r(&whole, &local);
  char text[48];
  int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                             micros / 1000);
  // With micros 123456 the text ends in .123456; with 123000 it stays .123.
  if (micros % 1000 != 0) {
    length += std::snprintf(text + length, sizeof text - length, "%03d", micros % 1000);
  }
  return std::string(text, length);
}

std::string formatRecord(const LogRecord& record) {
  std::string text;
  text.reserve(record.loggerName.size() + record.message.size() + 16);
  text += logLevelName(record.level);
  text += ' ';
  text += record.loggerName;
  text += ": ";
  text += record.message;
  // Declared outside the block because trace may view it below; a trace passed with the record
  // takes precedence.
  std::string ownTrace;
  if (record.error) {
    auto described = engine::describe(record.error);
    text += "\n\t";
    text += described.typeName;
    text += ": ";
    text += described.message;
    ownTrace = std::move(described.stackTrace);
  }
  const std::string_view trace = record.stackTrace.empty() ? std::string_view(ownTrace) : record.stackTrace;
  if (!trace.empty()) {
    text += '\n';
    text += trace;
  }
  return text;
}

std::string formatFileRecord(const LogRecord& record) {
  return formatTimestamp(record.time) + ' ' + formatRecord(record);
}

}  // namespace ornifel_logger
