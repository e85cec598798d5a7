#pragma once
// Turns what can go wrong with the installer server after start-up into failures the user sees:
// its launcher ended, it stopped answering, or its status turned ERROR. Ends that the wizard
// causes itself (from the reboot request on, and in the close path) are none.

#include <memory>

#include "app/services/failure_service.h"
#include "client/server/process.h"
#include "client/status_monitor.h"

namespace setup_app {

class ServerWatch : public std::enable_shared_from_this<ServerWatch> {
 public:
  explicit ServerWatch(std::shared_ptr<FailureService> failures) : failures_(std::move(failures)) {}

  // Follows the launcher's end, the monitor's statuses and its giving up on the server.
  void watch(const std::shared_ptr<pendrel_client::PendrelProcess>& process,
             const std::shared_ptr<pendrel_client::PendrelStatusMonitor>& monitor);

  // The readiness wait succeeded: an end from now on means the server was lost.
  void serverIsUp() { up_ = true; }
  // The wizard ends the server itself from now on (the reboot request).
  void expectEnd() { endExpected_ = true; }
  bool endExpected() const { return endExpected_; }

  void processEnded(bool stopRequested);
  void serverLost();
  void statusChanged(const pendrel_client::PendrelStatusMonitor::StatusEvent& status);

 private:
  std::shared_ptr<FailureService> failures_;
  bool up_ = false;
  bool endExpected_ = false;
};

}  // namespace setup_app
