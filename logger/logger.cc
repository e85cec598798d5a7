#include "logger/logger.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <vector>

#include "logger/console_output.h"
#include "logger/record.h"
#include "logger/rotating_file_output.h"

namespace ornifel_logger {
namespace {

// The logging facility's own default "INFO": above every level, so nothing passes until the
// set-up chooses a threshold.
constexpr int kUnsetThreshold = 800;

struct Root {
  int threshold = kUnsetThreshold;
  std::unique_ptr<ConsoleOutput> console;
  std::unique_ptr<RotatingFileOutput> file;
  std::vector<LogOutput*> outputs;
  std::map<std::string, std::unique_ptr<const std::string>, std::less<>> names;
};

// Never destroyed: loggers may still write from other objects' static destructors.
Root& root() {
  static Root* instance = new Root;
  return *instance;
}

constexpr std::array<std::string_view, 4> kNames = {"DEBUG", "INFO", "WARNING", "ERROR"};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

void createDirectoryOf(const std::filesystem::path& path) {
  const auto directory = path.parent_path();
  if (directory.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) throw FileSystemError("cannot create directory " + directory.string() + ": " + error.message());
}

// An absolute path links to the file's full path. A relative one links to the file's own name:
// the link sits beside its file, and a target relative to the working directory would dangle
// as soon as the path has a folder in it.
void linkTo(const std::string& link, const std::string& file) {
  const std::filesystem::path filePath(file);
  const std::string target = filePath.is_absolute() ? file : filePath.filename().string();
  std::error_code error;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(link, error))) {
    std::filesystem::remove(link, error);
    if (error) throw FileSystemError("cannot remove " + link + ": " + error.message());
  }
  std::filesystem::create_symlink(target, link, error);
  if (error) throw FileSystemError("cannot create symbolic link " + link + ": " + error.message());
}

void attachFileOutput(const std::string& filePath) {
  Root& r = root();
  r.file = std::make_unique<RotatingFileOutput>(filePath, [](const LogRecord& record) {
    if (root().console) root().console->write(record);
  });
  r.outputs.push_back(r.file.get());
  std::atexit([] {
    if (root().file) root().file->flush();
  });
}

}  // namespace

std::optional<LogLevel> logLevelFromString(std::optional<std::string_view> name) {
  if (!name) return std::nullopt;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (equalsIgnoringCase(*name, kNames[i])) return static_cast<LogLevel>(i);
  }
  return std::nullopt;
}

std::string_view logLevelName(LogLevel level) {
  const auto index = static_cast<std::size_t>(level);
  return index < kNames.size() ? kNames[index] : std::string_view("UNKNOWN");
}

Logger::Logger(std::string_view name) {
  auto& names = root().names;
  auto found = names.find(name);
  if (found == names.end()) {
    found = names.emplace(std::string(name), std::make_unique<const std::string>(name)).first;
  }
  name_ = found->second.get();
}

bool Logger::isEnabled(LogLevel level) const { return static_cast<int>(level) >= root().threshold; }

void Logger::log(LogLevel level, std::string_view message, std::exception_ptr error,
                 std::string_view stackTrace) const {
  if (!isEnabled(level)) return;
  const LogRecord record(level, *name_, message, std::move(error), stackTrace);
  for (LogOutput* output : root().outputs) output->write(record);
}

void Logger::setup(std::optional<LogLevel> level, const std::string& path) {
  Root& r = root();
  if (level) r.threshold = static_cast<int>(*level);
  if (!r.console) {
    r.console = std::make_unique<ConsoleOutput>();
    r.outputs.push_back(r.console.get());
  }
  const std::filesystem::path filePath(path);
  const std::string name = filePath.stem().string();
  try {
    if (!filePath.has_filename()) throw FileSystemError("no file name in the path");
    createDirectoryOf(filePath);
    if (!r.file) {
      const std::string target = path + "." + std::to_string(::getpid());
      attachFileOutput(target);
      linkTo(path, target);
    }
    const std::string message = "Logging to " + path;
    r.console->write(LogRecord(LogLevel::info, name, message));
  } catch (const FileSystemError& error) {
    const std::string message = "Logging to " + path + " failed (" + error.what() + ")";
    r.console->write(LogRecord(LogLevel::error, name, message));
  }
}

}  // namespace ornifel_logger
