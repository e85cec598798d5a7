#pragma once
// The application entry: reads the command line, prepares the installer server and the
// client objects, and hands them to the wizard runner.

#include <string>
#include <vector>

#include "engine/arg_parser.h"
#include "engine/future.h"

namespace setup_app {

// The entry's command line: the runner's options, the common ones and distro-name. Prints the
// usage and ends the process for help and for a bad command line; needs no display.
engine::ArgResults parseEntryArguments(const std::vector<std::string>& arguments);

// Completes once the server's variant has reached the application model; the UI runs on.
engine::Future<void> main(std::vector<std::string> arguments);

}  // namespace setup_app
