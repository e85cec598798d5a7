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
#include "engine/arg_parser.h"
#include "engine/future.h"

namespace ornifel_wizard {

inline const std::string kLogDirectory = "/var/log/installer/";

// Base name of the running executable (its resolved absolute path), extension included.
std::string _appName();

// The given path, else /var/log/installer/<appName>.log.
std::string _resolveLogPath(const std::optional<std::string>& path, const std::string& appName = _appName());

// Completes with the status monitor's first answer once the server is up, the client is open
// and the monitor has started; with none when the window closed before the monitor had its
// first answer; fails when the server never comes up.
// `makeRoot` builds the root of the UI (a managed widget that lives as long as the window) once
// the services are registered and the system locale is known.
engine::Future<std::optional<bool>> runWizardApp(std::function<Gtk::Widget*()> makeRoot,
                                                 const engine::ArgResults& options,
                                                 std::vector<std::string> serverArgs,
                                                 std::map<std::string, std::string> serverEnvironment,
                                                 std::shared_ptr<pendrel_client::PendrelClient> client,
                                                 std::shared_ptr<pendrel_client::PendrelStatusMonitor> monitor,
                                                 std::shared_ptr<pendrel_client::PendrelServer> server);

}  // namespace ornifel_wizard
