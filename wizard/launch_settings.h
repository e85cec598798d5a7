// LaunchSettings: what one run of the wizard was started with, read once from its command line
// and environment before any display or bus is opened, then handed to the entry and the runner.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ornifel_wizard {

struct LaunchSettings {
  // The log-level value as given (it need not name a level: the logger judges it), and the log
  // file's path with its default already applied.
  std::optional<std::string> logLevel;
  std::string logPath;
  bool live = false;  // the server runs for real rather than in dry-run mode
  bool reconfigure = false;
  std::string distroName;
  std::vector<std::string> extraServerArgs;
  std::map<std::string, std::string> serverEnvironment;
  std::optional<std::string> routeOverride;

  bool operator==(const LaunchSettings&) const = default;
};

}  // namespace ornifel_wizard
