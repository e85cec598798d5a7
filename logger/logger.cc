#include "logger/logger.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <vector>

#include "logger/console_output.h"
#include "logger/record.h"
#include "logger/rotating_file_output.h"
#include "logger/standard_output.h"

namespace ornifel_logger {
namespace {

// The logging facility's own default "INFO": above every level, so nothing passes until the
// set-up chooses a threshold.
constexpr int kUnsetThreshold = 800;

struct Root {
  int threshold = kUnsetThreshold;
  std::unique_ptr<ConsoleOutput> console;
  std::unique_ptr<RotatingFileOutput> file;
  std::string filePath;  // as given to setup()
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

// Names for the link's temporary name beside it; a few tries outlast a name someone took.
constexpr int kLinkNameTries = 8;

std::string systemMessage(int error) { return std::generic_category().message(error); }

// An absolute path links to the file's full path. A relative one links to the file's own name:
// the link sits beside its file, and a target relative to the working directory would dangle
// as soon as the path has a folder in it.
//
// A link already at the path (the previous run's, or one planted) is replaced in one step: the
// new link is made under a temporary name and renamed over it, so the path never points
// anywhere else in between and nothing is written through it. Anything else there is left alone.
void linkTo(const std::string& link, const std::string& file) {
  const std::filesystem::path filePath(file);
  const std::string target = filePath.is_absolute() ? file : filePath.filename().string();
  auto failed = [&](int error) {
    return FileSystemError("cannot create symbolic link " + link + ": " + systemMessage(error));
  };
  struct stat info {};
  if (::lstat(link.c_str(), &info) != 0) {
    if (errno != ENOENT) throw failed(errno);
    if (::symlink(target.c_str(), link.c_str()) != 0) throw failed(errno);
    return;
  }
  if (!S_ISLNK(info.st_mode)) throw failed(EEXIST);
  for (int attempt = 0; attempt < kLinkNameTries; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", g_random_int());
    const std::string temporary = link + suffix;
    if (::symlink(target.c_str(), temporary.c_str()) != 0) {
      if (errno == EEXIST) continue;
      throw failed(errno);
    }
    if (::rename(temporary.c_str(), link.c_str()) != 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      throw failed(error);
    }
    return;
  }
  throw failed(EEXIST);
}

// The output's own records: a refused file is a warning on standard error, where it is seen
// even when standard output is read by another program; the rest goes to the console.
void reportFileOutputRecord(const LogRecord& record) {
  Root& r = root();
  if (record.level == LogLevel::warning) {
    // Never destroyed, like the root.
    static ConsoleOutput* const standardError = new ConsoleOutput(OutputWriter::standardError());
    standardError->write(record);
  } else if (r.console) {
    r.console->write(record);
  }
}

void attachFileOutput(const std::string& filePath) {
  Root& r = root();
  r.file = std::make_unique<RotatingFileOutput>(filePath, reportFileOutputRecord);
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
      r.filePath = target;  // without the link, the file itself
      linkTo(path, target);
      r.filePath = path;
    }
    const std::string message = "Logging to " + path;
    r.console->write(LogRecord(LogLevel::info, name, message));
  } catch (const FileSystemError& error) {
    const std::string message = "Logging to " + path + " failed (" + error.what() + ")";
    r.console->write(LogRecord(LogLevel::error, name, message));
  }
}

std::optional<std::string> Logger::filePath() {
  const Root& r = root();
  if (!r.file) return std::nullopt;
  return r.filePath;
}

}  // namespace ornifel_logger
