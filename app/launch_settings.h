// The entry's command line read into the run's LaunchSettings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/args_common.h"
#include "engine/arg_parser.h"
#include "wizard/launch_settings.h"

namespace setup_app {

using ornifel_wizard::LaunchSettings;

// The entry's command line: the runner's options, the common ones and distro-name. Prints the
// usage and ends the process for help and for a bad command line; needs no display.
engine::ArgResults parseEntryArguments(const std::vector<std::string>& arguments, const CommandLineIo& io = {});

// What the run derives from the parsed options (those of parseEntryArguments).
LaunchSettings launchSettingsFrom(const ArgResults& results, const std::string& appName = _appName());

// parseEntryArguments, then launchSettingsFrom.
LaunchSettings readLaunchSettings(const std::vector<std::string>& arguments, const CommandLineIo& io = {});

// The installer server's own command line inside the distribution.
std::vector<std::string> serverCommand(std::uint16_t port);

}  // namespace setup_app
