// The application's command line: its options, the usage output and the values read from it.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/arg_parser.h"
#include "wizard/app.h"

namespace setup_app {

using engine::ArgParser;
using engine::ArgResults;
using engine::FormatException;

using ornifel_wizard::_appName;
using ornifel_wizard::_resolveLogPath;

using ExitFunction = std::function<void(int status)>;

// Where the usage output goes and how the process ends; tests replace each of them.
struct CommandLineIo {
  std::string appName = _appName();
  std::ostream* out = nullptr;  // standard output when null
  std::ostream* err = nullptr;  // standard error when null
  ExitFunction exit;            // std::exit when empty
};

// Thrown when an injected exit function returns, so that no caller mistakes a failed parse
// for parsed values.
class CommandLineExit : public std::runtime_error {
 public:
  explicit CommandLineExit(int status);
  int status() const { return status_; }

 private:
  int status_;
};

// Declares help, dry-run, initial-route, log-file and log-level, lets `addOptions` declare
// more, then parses. Prints the usage and exits (status 0 for help, 1 for a parse error or
// positional arguments) instead of returning on anything but a good command line.
ArgResults parseCommandLine(const std::vector<std::string>& args,
                            const std::function<void(ArgParser&)>& addOptions = {},
                            const CommandLineIo& io = {});

// Writes the usage output, on standard error after "Error: ..." when `error` is not empty,
// and calls io.exit with 1 for an error, else 0.
[[noreturn]] void _printUsage(const std::string& usage, const CommandLineIo& io,
                              const std::optional<std::string>& error = std::nullopt);

// reconfigure and prefill.
void addCommonCliOptions(ArgParser& parser);

// The name the distribution is registered under; the entry declares it after the common options.
void addDistroNameOption(ArgParser& parser);

bool isLiveRun(const ArgResults& results);

// "--prefill" and its path when given, then "--autoinstall=".
std::vector<std::string> serverArgsFromOptions(const ArgResults& results);

std::optional<std::string> _defaultLogFile();
std::string _defaultLogLevel();


}  // namespace setup_app
