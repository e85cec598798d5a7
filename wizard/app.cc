// The runner: starts the wizard's process (the shell of the same module name is app/app.cc).
#include "wizard/app.h"

#include <errno.h>
#include <glib-unix.h>
#include <signal.h>

#include <filesystem>

#include "client/server/core_dumps.h"
#include "engine/binding.h"
#include "engine/microtask.h"
#include "localizations/system_locale.h"
#include "logger/logger.h"
#include "service/service_registry.h"
#include "wizard/utils/window.h"

namespace ornifel_wizard {

using pendrel_client::Endpoint;
using pendrel_client::PendrelClient;
using pendrel_client::PendrelServer;
using pendrel_client::PendrelStatusMonitor;

std::string _appName() {
  static const std::string name = [] {
    std::error_code error;
    auto path = std::filesystem::canonical("/proc/self/exe", error);
    if (!error) return path.filename().string();
    // No /proc (or the binary was replaced): the name it was started under.
    return std::filesystem::path(program_invocation_name).filename().string();
  }();
  return name;
}

std::string _resolveLogPath(const std::optional<std::string>& path, const std::string& appName) {
  return path ? *path : kLogDirectory + appName + ".log";
}

namespace {

const ornifel_logger::Logger& runnerLog() {
  static const ornifel_logger::Logger logger(_appName());
  return logger;
}

void logUnhandled(std::exception_ptr error) {
  runnerLog().error("Unhandled exception", error, engine::describe(error).stackTrace);
}

engine::Future<std::optional<bool>> startServer(std::shared_ptr<PendrelServer> server, std::vector<std::string> args,
                                                std::map<std::string, std::string> environment,
                                                std::shared_ptr<PendrelClient> client,
                                                std::shared_ptr<PendrelStatusMonitor> monitor,
                                                std::shared_ptr<const bool> closing) {
  try {
    engine::Future<Endpoint> started = server->start(std::move(args), std::move(environment));
    const Endpoint endpoint = co_await started;
    client->open(endpoint);
    engine::Future<bool> monitoring = monitor->start(endpoint);
    const bool gotStatus = co_await monitoring;
    // The close stopped the monitor before its first answer: start-up ends as if the server
    // had never been started, so nothing asks the closed client for more.
    if (*closing) co_return std::nullopt;
    co_return gotStatus;
  } catch (const pendrel_client::ServerStartCancelled&) {
    // The window closed before the server was started: an ordinary end, nothing to report.
    co_return std::nullopt;
  } catch (...) {
    // Says in the log file why the wizard waits; the error itself goes on to the caller.
    runnerLog().error("The installer server did not come up", std::current_exception());
    throw;
  }
}

// Runs one step of the close path; a failure, also one thrown at once, is logged and the path
// goes on.
engine::Future<void> closeStep(const char* what, std::function<engine::Future<void>()> run) {
  try {
    engine::Future<void> done = run();
    co_await done;
  } catch (...) {
    runnerLog().error(std::string("Closing: ") + what + " failed", std::current_exception());
  }
}

// Every step runs even when one before it failed: the window must go in the end. (Each step is
// a named future: GCC 12 mishandles temporaries inside a co_await expression.)
engine::Future<void> closeInOrder(std::shared_ptr<PendrelClient> client, std::shared_ptr<PendrelStatusMonitor> monitor,
                                  std::shared_ptr<PendrelServer> server) {
  engine::Future<void> monitorStopped = closeStep("stopping the status monitor", [monitor] { return monitor->stop(); });
  co_await monitorStopped;
  engine::Future<void> clientClosed = closeStep("closing the client", [client] { return client->close(); });
  co_await clientClosed;
  engine::Future<void> serverStopped = closeStep("stopping the server", [server] { return server->stop(); });
  co_await serverStopped;
  engine::Future<void> destroyed = destroyWindow();
  co_await destroyed;
}

// Ending the wizard from outside (Ctrl+C, a session that ends) takes the same orderly path as
// the close button, so the server is not left behind. Above every other source, so that no busy
// reader or redraw keeps the request waiting.
void closeOnTermination() {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add_full(
        G_PRIORITY_HIGH, signal,
        [](gpointer) -> gboolean {
          engine::unawaited(closeWindow());
          return G_SOURCE_CONTINUE;
        },
        nullptr, nullptr);
  }
}

}  // namespace

void setupLogging(const LaunchSettings& settings) {
  static bool done = false;
  if (done) return;
  done = true;
  ornifel_logger::Logger::setup(ornifel_logger::logLevelFromString(settings.logLevel), settings.logPath);
}

engine::Future<std::optional<bool>> runWizardApp(std::function<Gtk::Widget*()> makeRoot, LaunchSettings settings,
                                                 std::shared_ptr<PendrelClient> client,
                                                 std::shared_ptr<PendrelStatusMonitor> monitor,
                                                 std::shared_ptr<PendrelServer> server) {
  // Before anything the user types is in memory; the server's launcher gets the limit back.
  pendrel_client::CoreDumps::disableForThisProcess();
  setupLogging(settings);

  auto closing = std::make_shared<bool>(false);
  auto serverReady = startServer(server, settings.extraServerArgs, settings.serverEnvironment, client, monitor, closing);

  ornifel_service::registerServiceInstance(client);
  ornifel_service::registerServiceInstance(monitor);

  engine::unawaited(ensureInitialized());

  auto localized = ornifel_localizations::setupAppLocalizations();
  co_await localized;

  onWindowClosed().onComplete([client, monitor, server, closing](const engine::Future<void>& closed) {
    if (closed.hasError()) return;
    *closing = true;
    engine::unawaited(closeInOrder(client, monitor, server));
  });
  closeOnTermination();

  engine::Binding::instance().setWidgetErrorHandler(logUnhandled);
  engine::setUncaughtErrorHandler(logUnhandled);
  // Built only now: its pages fetch the services above and show the system locale.
  Gtk::Widget* root = makeRoot();
  engine::Binding::instance().runApp(*root);

  co_return co_await serverReady;
}

}  // namespace ornifel_wizard
