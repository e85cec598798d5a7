#pragma once
// The last page of both flows: waits until the installer server is no longer busy, then ends the
// setup with exactly one reboot request.

#include <memory>

#include "app/services/failure_service.h"
#include "app/services/server_watch.h"
#include "client/client.h"
#include "client/status_monitor.h"
#include "engine/stream.h"
#include "wizard/page_model.h"
#include "wizard/utils/system_shutdown.h"

namespace setup_app {

class ApplyingChangesModel : public ornifel_wizard::PageModel, public ornifel_wizard::SystemShutdown {
 public:
  // `failures` and `watch` may be null (then a failed installation is only not rebooted).
  ApplyingChangesModel(std::shared_ptr<pendrel_client::PendrelStatusMonitor> monitor,
                       std::shared_ptr<pendrel_client::PendrelClient> client,
                       std::shared_ptr<FailureService> failures = nullptr, std::shared_ptr<ServerWatch> watch = nullptr);

  // Once, when the page starts: reboots at once when the server is already past its work,
  // otherwise follows the monitor until it is. A failed installation is not rebooted: it is a
  // failure to show.
  void init();
  void dispose() override;

  // True until the reboot has been requested.
  bool pendingReboot() const { return pendingReboot_; }

 private:
  void onStatusChanged(const pendrel_client::PendrelStatusMonitor::StatusEvent& status);
  void requestReboot();
  // Rebooted, or shown as the failure it is.
  void finish(const pendrel_client::ApplicationStatus& status);

  std::shared_ptr<pendrel_client::PendrelStatusMonitor> monitor_;
  std::shared_ptr<FailureService> failures_;
  std::shared_ptr<ServerWatch> watch_;
  engine::Subscription subscription_;
  bool pendingReboot_ = true;
};

}  // namespace setup_app
