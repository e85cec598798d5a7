#pragma once
// Named loggers with four levels. Records go to the process-wide root, whose outputs (the
// console and a rotating log file) are attached once by Logger::setup.

#include <concepts>
#include <exception>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace ornifel_logger {

enum class LogLevel { debug, info, warning, error };

// The level whose name matches regardless of case; none for none or an unknown name.
std::optional<LogLevel> logLevelFromString(std::optional<std::string_view> name);
// "DEBUG", "INFO", "WARNING" or "ERROR".
std::string_view logLevelName(LogLevel level);

template <class T>
concept Streamable = requires(std::ostream& out, const T& value) {
  out << value;
};

// A message value as text: strings as they are, booleans as true/false, anything else that can
// be streamed through operator<<.
template <class T>
std::string toLogText(const T& value) {
  if constexpr (std::convertible_to<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else if constexpr (std::same_as<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T> && !std::same_as<T, char>) {
    return std::to_string(value);
  } else {
    static_assert(Streamable<T>, "the message cannot be turned into text");
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
  }
}

template <class T>
concept NonTextMessage = !std::convertible_to<const T&, std::string_view>;

// A cheap handle: every Logger made with the same name shares one underlying logger.
class Logger {
 public:
  explicit Logger(std::string_view name);

  const std::string& name() const { return *name_; }

  void debug(std::string_view message) const { log(LogLevel::debug, message); }
  void info(std::string_view message) const { log(LogLevel::info, message); }
  void warning(std::string_view message) const { log(LogLevel::warning, message); }
  void error(std::string_view message, std::exception_ptr error = nullptr,
             std::string_view stackTrace = {}) const {
    log(LogLevel::error, message, std::move(error), stackTrace);
  }

  // Messages of other types are turned into text only when the record will pass.
  template <NonTextMessage T>
  void debug(const T& message) const {
    if (isEnabled(LogLevel::debug)) debug(toLogText(message));
  }
  template <NonTextMessage T>
  void info(const T& message) const {
    if (isEnabled(LogLevel::info)) info(toLogText(message));
  }
  template <NonTextMessage T>
  void warning(const T& message) const {
    if (isEnabled(LogLevel::warning)) warning(toLogText(message));
  }
  template <NonTextMessage T>
  void error(const T& message, std::exception_ptr error = nullptr, std::string_view stackTrace = {}) const {
    if (isEnabled(LogLevel::error)) this->error(toLogText(message), std::move(error), stackTrace);
  }

  void log(LogLevel level, std::string_view message, std::exception_ptr error = nullptr,
           std::string_view stackTrace = {}) const;

  // Whether a record of this level passes the threshold, so callers can skip building
  // expensive texts.
  bool isEnabled(LogLevel level) const;

  // Sets the threshold when a level is given and attaches the outputs (console, and the file
  // path + "." + pid with the path as a symbolic link to it) on the first call. A file-system
  // failure is reported on the console and logging goes on without the file.
  static void setup(std::optional<LogLevel> level, const std::string& path);
  // The path given to setup() while a log file is being written; none without one.
  static std::optional<std::string> filePath();

 private:
  const std::string* name_;
};

}  // namespace ornifel_logger
