#pragma once
// The application entry: takes the run's launch settings, prepares the installer server and the
// client objects, and hands them to the wizard runner.

#include "app/launch_settings.h"
#include "engine/future.h"

namespace setup_app {

// Completes once the server's variant has reached the application model; the UI runs on.
// `settings` come from readLaunchSettings, which ran before there was a display.
engine::Future<void> main(LaunchSettings settings);

}  // namespace setup_app
