/*
 * Feeds the FailureService from three signals: the launcher process ending, the monitor losing the
 * server and a status of ERROR. One flag tells a failed start from a lost server, the other
 * silences ends the wizard expects. Since the service keeps the first failure until cleared,
 * several signals of one breakdown count once.
 */
#include "app/services/server_watch.h"

#include "logger/logger.h"

namespace setup_app {

namespace {
const ornifel_logger::Logger& log() {
  static const ornifel_logger::Logger logger("server_watch");
  return logger;
}
}  // namespace

void ServerWatch::watch(const std::shared_ptr<pendrel_client::PendrelProcess>& process,
                        const std::shared_ptr<pendrel_client::PendrelStatusMonitor>& monitor) {
  // Weak references keep the callbacks from owning the watch or the process. The watch itself must
  // be held by a shared_ptr, or `weak` is empty and the callbacks do nothing.
  std::weak_ptr<ServerWatch> weak = weak_from_this();
  std::weak_ptr<pendrel_client::PendrelProcess> weakProcess = process;
  process->onEnded([weak, weakProcess] {
    auto self = weak.lock();
    auto ended = weakProcess.lock();
    if (!self) return;
    if (ended && ended->ended()) log().info("The server's launcher " + *ended->ended());
    self->processEnded(ended && ended->stopRequested());
  });
  monitor->onLost([weak] {
    if (auto self = weak.lock()) self->serverLost();
  });
  monitor->onStatusChanged()
      .listen([weak](const pendrel_client::PendrelStatusMonitor::StatusEvent& status) {
        if (auto self = weak.lock()) self->statusChanged(status);
      })
      .detach();
}

void ServerWatch::processEnded(bool stopRequested) {
  if (stopRequested || endExpected_) return;
  failures_->report(Failure{.kind = up_ ? FailureKind::serverLost : FailureKind::serverDidNotStart});
}

void ServerWatch::serverLost() {
  if (endExpected_) return;
  failures_->report(Failure{.kind = FailureKind::serverLost});
}

void ServerWatch::statusChanged(const pendrel_client::PendrelStatusMonitor::StatusEvent& status) {
  // endExpected_ is not consulted here: an ERROR status is reported even after expectEnd().
  if (status && status->state() == pendrel_client::ApplicationState::ERROR)
    failures_->report(Failure::installationFailed(*status));
}

}  // namespace setup_app
