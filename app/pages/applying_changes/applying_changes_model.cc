#include "app/pages/applying_changes/applying_changes_model.h"

namespace setup_app {

using pendrel_client::PendrelStatusMonitor;

ApplyingChangesModel::ApplyingChangesModel(std::shared_ptr<PendrelStatusMonitor> monitor,
                                           std::shared_ptr<pendrel_client::PendrelClient> client,
                                           std::shared_ptr<FailureService> failures, std::shared_ptr<ServerWatch> watch)
    : SystemShutdown(std::move(client)),
      monitor_(std::move(monitor)),
      failures_(std::move(failures)),
      watch_(std::move(watch)) {}

void ApplyingChangesModel::init() {
  const auto& status = monitor_->status();
  // A monitor that stopped itself on DONE or EXITED reads none, like one still waiting for its
  // first answer, but no event will come: the setup is over.
  if (status && !pendrel_client::isBusy(status)) {
    finish(*status);
    return;
  }
  if (!status && monitor_->hasFinished()) {
    requestReboot();
    return;
  }
  std::weak_ptr<ApplyingChangesModel> weak = std::static_pointer_cast<ApplyingChangesModel>(shared_from_this());
  subscription_ = monitor_->onStatusChanged().listen([weak](const PendrelStatusMonitor::StatusEvent& status) {
    if (auto self = weak.lock()) self->onStatusChanged(status);
  });
}

void ApplyingChangesModel::onStatusChanged(const PendrelStatusMonitor::StatusEvent& status) {
  if (status && !pendrel_client::isBusy(status) && pendingReboot_) {
    finish(*status);
    return;
  }
  notifyListeners();
}

void ApplyingChangesModel::finish(const pendrel_client::ApplicationStatus& status) {
  if (status.state() == pendrel_client::ApplicationState::ERROR) {
    pendingReboot_ = false;  // a failed setup must not read as done
    if (failures_) failures_->report(Failure::installationFailed(status));
    notifyListeners();
    return;
  }
  requestReboot();
}

void ApplyingChangesModel::requestReboot() {
  pendingReboot_ = false;
  // From the request on, the server's end is the wizard's own doing.
  if (watch_) watch_->expectEnd();
  // A failed request leaves the window open and reaches the uncaught-error hook.
  engine::unawaited(reboot());
}

void ApplyingChangesModel::dispose() {
  subscription_.cancel();
  PageModel::dispose();
}

}  // namespace setup_app
