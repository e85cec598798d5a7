/*
 * Checks how the logger turns levels, values, times and records into text. formatRecord() makes
 * the console text, and formatFileRecord() gives the same text with the time stamp of
 * formatTimestamp() in front. The tests build their records directly and never call
 * Logger::setup(), which the check that no level is enabled relies on.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>

#include "engine/error.h"
#include "logger/logger.h"
#include "logger/record.h"

namespace ornifel_logger {
namespace {

using std::chrono::microseconds;
using std::chrono::system_clock;

// 2024-03-05 07:08:09 local time plus the given microseconds.
system_clock::time_point localTime(long micros) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so 2 is March.
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 7;
  tm.tm_min = 8;
  tm.tm_sec = 9;
  // A negative value lets mktime() find out whether daylight saving time applies on that day; a
  // fixed one could shift the hour.
  tm.tm_isdst = -1;
  // std::tm has no fraction of a second, so the microseconds are added afterwards.
  return system_clock::from_time_t(std::mktime(&tm)) + microseconds(micros);
}

// The argument's static type is the type thrown, so the error keeps its own class name in the
// formatted text.
std::exception_ptr thrown(auto error) {
  try {
    throw error;
  } catch (...) {
    return std::current_exception();
  }
}

TEST(LogLevelTest, NamesMatchWithoutRegardToCase) {
  // An unknown name, an empty one and no name at all give no level; "warn" is not taken as short
  // for "warning".
  const struct {
    std::optional<std::string_view> name;
    std::optional<LogLevel> level;
  } cases[] = {
      {"debug", LogLevel::debug},     {"DEBUG", LogLevel::debug}, {"Info", LogLevel::info},
      {"warning", LogLevel::warning}, {"ERROR", LogLevel::error}, {"error", LogLevel::error},
      {"verbose", std::nullopt},      {"warn", std::nullopt},     {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // An empty optional must not be dereferenced, so the failure text uses "(none)" for it.
    EXPECT_EQ(logLevelFromString(c.name), c.level) << (c.name ? *c.name : "(none)");
  }
  EXPECT_EQ(logLevelName(LogLevel::debug), "DEBUG");
  EXPECT_EQ(logLevelName(LogLevel::info), "INFO");
  EXPECT_EQ(logLevelName(LogLevel::warning), "WARNING");
  EXPECT_EQ(logLevelName(LogLevel::error), "ERROR");
}

TEST(LoggerTest, SameNameSharesOneLoggerAndNothingPassesBeforeSetup) {
  Logger a("window");
  // Put together at run time, so that its characters lie elsewhere than the literal's and only a
  // comparison of the text can find the shared logger.
  Logger b(std::string("win") + "dow");
  // Addresses are compared, since equal text alone would not show that the name is shared.
  EXPECT_EQ(&a.name(), &b.name());
  EXPECT_EQ(a.name(), "window");
  EXPECT_NE(&a.name(), &Logger("pendrel_client").name());
  // This process never runs the set-up.
  for (auto level : {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error}) {
    EXPECT_FALSE(a.isEnabled(level));
  }
}

// Stands for a caller's own type, which toLogText() can print because of the stream operator
// below.
struct Point {
  int x, y;
};
std::ostream& operator<<(std::ostream& out, const Point& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}

TEST(LoggerTest, MessageValuesBecomeText) {
  EXPECT_EQ(toLogText(42), "42");
  EXPECT_EQ(toLogText(-7L), "-7");
  EXPECT_EQ(toLogText(true), "true");
  EXPECT_EQ(toLogText(1.5), "1.5");
  EXPECT_EQ(toLogText('c'), "c");
  EXPECT_EQ(toLogText(Point{1, 2}), "(1, 2)");
  EXPECT_EQ(toLogText(std::string("text")), "text");
}

TEST(FormatTest, TimeStampShowsMicrosecondsOnlyWhenNotZero) {
  // The fraction has three digits, or six when the microseconds are not a whole number of
  // milliseconds: 12000 gives .012, while 12345 gives .012345.
  EXPECT_EQ(formatTimestamp(localTime(0)), "2024-03-05 07:08:09.000");
  EXPECT_EQ(formatTimestamp(localTime(12000)), "2024-03-05 07:08:09.012");
  EXPECT_EQ(formatTimestamp(localTime(12345)), "2024-03-05 07:08:09.012345");
  EXPECT_EQ(formatTimestamp(localTime(999001)), "2024-03-05 07:08:09.999001");
}

TEST(FormatTest, ConsoleAndFileLines) {
  LogRecord record(LogLevel::info, "window", "request window close", nullptr, {}, localTime(250000));
  EXPECT_EQ(formatRecord(record), "INFO window: request window close");
  EXPECT_EQ(formatFileRecord(record), "2024-03-05 07:08:09.250 INFO window: request window close");
  record.level = LogLevel::warning;
  record.time = localTime(250004);
  // 250004 microseconds are 250 milliseconds and 4 microseconds, so all six digits appear.
  EXPECT_EQ(formatFileRecord(record), "2024-03-05 07:08:09.250004 WARNING window: request window close");
}

TEST(FormatTest, ErrorAndStackTraceParts) {
  const auto withTrace = thrown(engine::ArgumentError("bad name"));
  std::string ownTrace;
  try {
    std::rethrow_exception(withTrace);
  } catch (const engine::Error& e) {
    // The trace depends on where the error was thrown, so the expected text takes it from the
    // error itself.
    ownTrace = e.stackTrace();
  }
  // With an empty trace the case that relies on it would prove nothing.
  ASSERT_FALSE(ownTrace.empty());

  // A stack trace that is passed in wins over the one an engine error carries, which is used when
  // none is given. A std::runtime_error carries none, so its text then ends after the message,
  // without a line break.
  const struct {
    std::exception_ptr error;
    std::string_view stackTrace;
    std::string expected;
  } cases[] = {
      {nullptr, "#0 here", "ERROR app: Unhandled exception\n#0 here"},
      {thrown(std::runtime_error("boom")), "#0 here\n#1 there",
       "ERROR app: Unhandled exception\n\tstd::runtime_error: boom\n#0 here\n#1 there"},
      {thrown(std::runtime_error("boom")), "", "ERROR app: Unhandled exception\n\tstd::runtime_error: boom"},
      {withTrace, "", "ERROR app: Unhandled exception\n\tengine::ArgumentError: bad name\n" + ownTrace},
      {withTrace, "#0 given", "ERROR app: Unhandled exception\n\tengine::ArgumentError: bad name\n#0 given"},
  };
  for (const auto& c : cases) {
    const LogRecord record(LogLevel::error, "app", "Unhandled exception", c.error, c.stackTrace,
                           localTime(1000));
    EXPECT_EQ(formatRecord(record), c.expected);
    // The stamp stands once, before the first line, even when the text has several; 1000
    // microseconds give .001.
    EXPECT_EQ(formatFileRecord(record), "2024-03-05 07:08:09.001 " + c.expected);
  }
}

}  // namespace
}  // namespace ornifel_logger
