#pragma once
// The application entry: reads the command line, prepares the installer server and the
// client objects, and hands them to the wizard runner.

#include <string>
#include <vector>

#include "engine/future.h"

namespace setup_app {

// Completes once the server's variant has reached the application model; the UI runs on.
engine::Future<void> main(std::vector<std::string> arguments);

}  // namespace setup_app
