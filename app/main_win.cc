/*
 * Reserves a local TCP port, builds the server process around it, registers the services the pages
 * look up, and lets the wizard runner start the server and show the UI. One monitor and one
 * failure service are shared by the watch, the runner and the application model's page tree, so a
 * failure found anywhere is reported in the same place. The watch and the port-owner checks are in
 * place before the runner is called. Once the runner reports an answer, the client asks for the
 * variant, which decides what goes into the model.
 */
#include "app/main_win.h"

#include <gtkmm.h>
#include <unistd.h>

#include <iostream>

#include "app/app.h"
#include "app/app_model.h"
#include "app/services/failure_service.h"
#include "app/services/journal.h"
#include "app/services/language_fallback.h"
#include "app/services/named_event.h"
#include "app/services/server_startup.h"
#include "app/services/server_watch.h"
#include "app/services/tcp_socket.h"
#include "client/client.h"
#include "client/port_owner.h"
#include "client/server.h"
#include "client/server/process.h"
#include "client/status_monitor.h"
#include "engine/binding.h"
#include "logger/logger.h"
#include "service/service_registry.h"
#include "wizard/app.h"
#include "wizard/utils/locale.h"
#include "wizard/utils/url_launcher.h"
#include "wizard/utils/window.h"

namespace setup_app {

using pendrel_client::ApplicationStatus;
using pendrel_client::PendrelClient;
using pendrel_client::PendrelProcess;
using pendrel_client::PendrelServer;
using pendrel_client::PendrelStatusMonitor;
using pendrel_client::ServerMode;
using pendrel_client::Variant;

namespace {

// Without a port the server cannot be started: say so where the user looks, then end.
[[noreturn]] void noPortReserved(const LaunchSettings& settings) {
  // main itself makes no logging setup call, so this must come before the first message to the
  // logger.
  ornifel_wizard::setupLogging(settings);
  const char* message = "No TCP port could be reserved for the installer server";
  ornifel_logger::Logger(_appName()).error(message);
  std::cerr << _appName() << ": " << message << "\n";
  std::exit(1);
}

// Keeps the window unclosable exactly while the server is busy.
void followClosability(const std::shared_ptr<PendrelStatusMonitor>& monitor) {
  monitor->onStatusChanged()
      .listen([](const PendrelStatusMonitor::StatusEvent& status) {
        // A busy status gives false, anything else true. The result is not waited for, so the
        // handler returns at once.
        engine::unawaited(ornifel_wizard::setWindowClosable(!pendrel_client::isBusy(status)));
      })
      .detach();
}

engine::Future<void> askLanguageAlreadySet(std::shared_ptr<PendrelClient> client,
                                           std::shared_ptr<AppModelHolder> model) {
  engine::Future<bool> asked = ornifel_wizard::isLocaleSet(client);
  const bool languageAlreadySet = co_await asked;
  // The model is read after the answer has come, so changes made to it during the wait are kept.
  // Variant and language flag go in with one setValue, so listeners do not see WSL_SETUP with the
  // flag still unanswered.
  model->setValue(model->value().copyWith(Variant::WSL_SETUP, languageAlreadySet));
}

void handleVariant(Variant variant, const std::shared_ptr<PendrelClient>& client,
                   const std::shared_ptr<PendrelStatusMonitor>& monitor, const std::shared_ptr<AppModelHolder>& model) {
  if (variant == Variant::WSL_SETUP) {
    // Not awaited: handleVariant returns before the language answer is in, and the model gets this
    // variant later. The coroutine takes its pointers by value, so they outlive this call.
    engine::unawaited(askLanguageAlreadySet(client, model));
    followClosability(monitor);
  } else {
    // No language question and no closability handling for the other variants; the variant goes
    // into the model at once.
    model->setValue(model->value().copyWith(variant));
  }
}

}  // namespace

engine::Future<void> main(LaunchSettings settings) {
  engine::Binding::ensureInitialized();
  const ServerMode mode = settings.live ? ServerMode::LIVE : ServerMode::DRY_RUN;

  const TcpSocketService ports;
  engine::Future<std::shared_ptr<ReservedSocket>> reserved = ports.getRandomPortSocket();
  const std::shared_ptr<ReservedSocket> socket = co_await reserved;

  // The events live as long as the process; the close event closes the window when set.
  static std::optional<WslSetupEvents> events;
  // Reconfiguring uses no events: `events` stays empty, and the process below gets nullopt instead
  // of a future to wait on.
  if (!settings.reconfigure) {
    NamedEvent registered(registeredEventName(settings.distroName));
    NamedEvent closeOobe(closeOobeEventName(settings.distroName));
    events.emplace(closeOobe, registered);
  }

  // noPortReserved does not return, so from here on `socket` is not null and its port can be read.
  if (!socket) noPortReserved(settings);
  const auto endpoint = pendrel_client::Endpoint::localhost(socket->port());

  const std::vector<std::string> command = serverCommand(socket->port());
  // The command already names the reserved port, while the socket still holds it. The callback
  // lets the process give the port up for the server; its copy of `socket` keeps the reservation
  // alive until then.
  auto process = PendrelProcess::wsl(
      settings.distroName, command,
      events ? std::optional<engine::Future<void>>(events->registered().future()) : std::nullopt,
      [socket] { return socket->close(); }, mode);

  auto client = std::make_shared<PendrelClient>();
  auto monitor = std::make_shared<PendrelStatusMonitor>();

  ornifel_service::registerService<ornifel_wizard::UrlLauncher>(
      [] { return std::make_shared<ornifel_wizard::UrlLauncher>(); });
  ornifel_service::registerService<LanguageFallbackService>(
      [] { return std::make_shared<LanguageFallbackService>(LanguageFallbackService::win()); });
  if (!settings.reconfigure)
    ornifel_service::registerService<JournalService>([] { return std::make_shared<JournalService>(); });
  auto startup = std::make_shared<ServerStartup>(settings.distroName);
  ornifel_service::registerServiceInstance(startup);
  auto failures = std::make_shared<FailureService>(settings.reconfigure, settings.distroName);
  ornifel_service::registerServiceInstance(failures);
  auto watch = std::make_shared<ServerWatch>(failures);
  ornifel_service::registerServiceInstance(watch);
  // Watching begins before runWizardApp is handed the server, so an early end of the process falls
  // within the watch.
  watch->watch(process, monitor);

  // Starts without a variant; handleVariant fills it in after the server has answered.
  auto model = std::make_shared<AppModelHolder>(AppModel{
      .variant = std::nullopt,
      .languageAlreadySet = false,
      .reconfigure = settings.reconfigure,
      .routeOverride = settings.routeOverride,
  });
  auto server = std::make_shared<PendrelServer>(process, endpoint);
  // Who listens on the port, before the first answer is trusted and before anything the user
  // typed or chose goes out.
  auto owner = std::make_shared<pendrel_client::PortOwnerCheck>(
      pendrel_client::PortOwnerCheck::Settings{.port = socket->port(), .ownUid = ::geteuid()});
  owner->onForeign([failures](const pendrel_client::ForeignPortOwner&) {
    failures->report(Failure{.kind = FailureKind::portTaken});
  });
  // Server and client ask the same PortOwnerCheck, so a foreign owner found by either goes through
  // the one onForeign handler above.
  server->setOwnerCheck([owner] { return owner->verify(); });
  client->setUserDataGuard([owner] { return owner->verify(); });

  // Named futures: GCC 12 mishandles objects made for a call inside a co_await expression.
  engine::Future<std::optional<bool>> serverReady =
      ornifel_wizard::runWizardApp([model, failures] { return Gtk::make_managed<OrnifelWslSetupApp>(model, failures); },
                                   settings, client, monitor, server);
  std::optional<bool> ready;
  try {
    ready = co_await serverReady;
  } catch (...) {
    // The failure shows where the user waits; the error still reaches the log as uncaught.
    failures->report(Failure{.kind = FailureKind::serverDidNotStart});
    throw;
  }
  // Tests whether there is an answer, not what it is: an optional holding false goes on to the
  // variant request as well.
  if (!ready) co_return;  // closed before the server was started
  watch->serverIsUp();

  engine::Future<Variant> variantAnswered = client->variant();
  const Variant variant = co_await variantAnswered;
  handleVariant(variant, client, monitor, model);
}

}  // namespace setup_app
