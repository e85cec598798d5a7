// What the entry derives from the parsed command line before the runner starts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/arg_parser.h"

namespace setup_app {

using engine::ArgResults;



struct LaunchValues {
  bool live = false;  // the server runs for real rather than in dry-run mode
  bool reconfigure = false;
  std::string distroName;
  std::vector<std::string> extraServerArgs;
  std::map<std::string, std::string> serverEnvironment;
  std::optional<std::string> routeOverride;

  // Needs the options of parseCommandLine, addCommonCliOptions and addDistroNameOption.
  static LaunchValues fromOptions(const ArgResults& results);
};

// The installer server's own command line inside the distribution.
std::vector<std::string> serverCommand(std::uint16_t port);

}  // namespace setup_app
