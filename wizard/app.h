// The runner: starts the wizard's process (the shell of the same module name is app/app.h).
#pragma once
// The wizard runner: sets up logging, starts the installer server, wires the one orderly close
// path of the window and shows the UI inside a zone that logs every uncaught error.

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/client.h"
#include "client/server.h"
#include "client/status_monitor.h"
#include "engine/future.h"
#include "wizard/launch_settings.h"

namespace ornifel_wizard {

inline const std::string kLogDirectory = "/var/log/installer/";

// Base name of the running executable (its resolved absolute path), extension included.
std::string _appName();

// The given path, else /var/log/installer/<appName>.log.
std::string _resolveLogPath(const std::optional<std::string>& path, const std::string& appName = _appName());

// The log's level and file from the launch settings. Only the first call of a process sets the
// logger up: the runner's, or the entry's when it ends before the runner.
void setupLogging(const LaunchSettings& settings);

// Completes with the status monitor's first answer once the server is up, the client is open
// and the monitor has started; with none when the window closed before the monitor had its
// first answer; fails when the server never comes up.
// `makeRoot` builds the root of the UI (a managed widget that lives as long as the window) once
// the services are registered and the system locale is known.
// The server gets the settings' extra arguments and environment.
engine::Future<std::optional<bool>> runWizardApp(std::function<Gtk::Widget*()> makeRoot, LaunchSettings settings,
                                                 std::shared_ptr<pendrel_client::PendrelClient> client,
                                                 std::shared_ptr<pendrel_client::PendrelStatusMonitor> monitor,
                                                 std::shared_ptr<pendrel_client::PendrelServer> server);

}  // namespace ornifel_wizard
