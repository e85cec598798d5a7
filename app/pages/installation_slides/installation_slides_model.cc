/*
 * Decides when the first page is done and which error state it shows until then. Status events,
 * journal lines and the service's failures, followed from init() on, lead to _setState(), which
 * notifies the listeners. setAppModel() and status events both run _checkServerUp(), since either
 * half of its condition may arrive last. An error state can still give way to proceedToSetup, but
 * proceedToSetup is final.
 */
#include "app/pages/installation_slides/installation_slides_model.h"

namespace setup_app {

using pendrel_client::ApplicationState;
using StatusEvent = pendrel_client::PendrelStatusMonitor::StatusEvent;

std::string toString(InstallationState state) {
  switch (state) {
    case InstallationState::registering:
      return "InstallationState.registering";
    case InstallationState::serverUp:
      return "InstallationState.serverUp";
    case InstallationState::proceedToSetup:
      return "InstallationState.proceedToSetup";
    case InstallationState::preSetupError:
      return "InstallationState.preSetupError";
    case InstallationState::serverStartupError:
      return "InstallationState.serverStartupError";
  }
  return "InstallationState.unknown";
}

bool isErrorState(InstallationState state) {
  return state == InstallationState::preSetupError || state == InstallationState::serverStartupError;
}

InstallationSlidesModel::InstallationSlidesModel(engine::Stream<std::string> journal,
                                                 std::shared_ptr<pendrel_client::PendrelStatusMonitor> monitor,
                                                 std::shared_ptr<FailureService> failures)
    : journal_(std::move(journal)), monitor_(std::move(monitor)), failures_(std::move(failures)) {}

InstallationSlidesModel::~InstallationSlidesModel() { failureReported_.disconnect(); }

std::optional<Failure> InstallationSlidesModel::failure() const {
  if (failures_) return failures_->failure();
  return ownFailure_;
}

void InstallationSlidesModel::setAppModel(AppModel model) {
  appModel_ = std::move(model);
  _checkServerUp(monitor_->status());
}

// The callback is stored first because _checkServerUp() may call it before init() returns. When
// the page can go at once, nothing is subscribed to and no claim is taken.
void InstallationSlidesModel::init(std::function<void()> replace) {
  replace_ = std::move(replace);
  // Up before the page started (the model was given a complete application model first): the
  // replacement that could not be asked for then is asked for now.
  if (state_ == InstallationState::proceedToSetup) {
    if (replace_) replace_();
    return;
  }
  if (_checkServerUp(monitor_->status())) return;
  statusSubscription_ = monitor_->onStatusChanged().listen([this](const StatusEvent& status) { onStatus(status); });
  journalSubscription_ = journal_.listen([this](const std::string& line) { onJournalLine(line); });
  if (failures_) {
    claim_ = failures_->claim();
    failureReported_ = failures_->onFailure([this](const Failure& failure) { onFailure(failure); });
    // A failure recorded before init() ran is taken up here rather than waiting for a new report.
    if (failures_->failure()) onFailure(*failures_->failure());
  }
}

void InstallationSlidesModel::toggleLogVisibility() {
  isLogVisible_ = !isLogVisible_;
  notifyListeners();
}

void InstallationSlidesModel::dispose() {
  statusSubscription_.reset();
  journalSubscription_.reset();
  failureReported_.disconnect();
  claim_.reset();
  replace_ = nullptr;
  PageModel::dispose();
}

// Needs a status that is present and not ERROR, and an application model with its variant. True
// means the page is on its way out, even when an earlier call decided that.
bool InstallationSlidesModel::_checkServerUp(const StatusEvent& status) {
  if (!status || status->state() == ApplicationState::ERROR) return false;
  if (appModel_ && appModel_->variant) {
    _setState(InstallationState::serverUp);
    return true;
  }
  return false;
}

void InstallationSlidesModel::_setState(InstallationState state) {
  // A repeated state is dropped without a notification, and so is any state after proceedToSetup,
  // so replace_ is not called a second time from here.
  if (state_ == InstallationState::proceedToSetup || state == state_) return;
  state_ = state;
  if (state_ == InstallationState::serverUp) {
    // The model never rests in serverUp.
    state_ = InstallationState::proceedToSetup;
    journalSubscription_.reset();
    failureReported_.disconnect();
    // The server came up after all: what the overlay showed is over, and the pages after this
    // one are the failure view's.
    if (failures_ && claim_) failures_->clear();
    ownFailure_.reset();
    // Released only after the test above, which clears the service's record just when this page
    // holds the claim.
    claim_.reset();
    if (replace_) replace_();
  }
  notifyListeners();
}

// Records the failure before changing the state, because the listeners that _setState() notifies
// read failure() at once. The subscription outlives proceedToSetup, so a later ERROR is still
// reported while the state stays put.
void InstallationSlidesModel::onStatus(const StatusEvent& status) {
  if (status && status->state() == ApplicationState::ERROR) {
    report(Failure::installationFailed(*status));
    _setState(InstallationState::serverStartupError);
  }
  _checkServerUp(status);
}

void InstallationSlidesModel::onJournalLine(const std::string& line) {
  if (line.starts_with("Error:") || line.starts_with("ERROR:")) {
    report(Failure::installerError(line));
    _setState(InstallationState::preSetupError);
  }
}

// The first failure stays the one the overlay shows.
void InstallationSlidesModel::report(Failure failure) {
  if (failures_)
    failures_->report(std::move(failure));
  else if (!ownFailure_)
    ownFailure_ = std::move(failure);
}

// A failure from elsewhere (the server did not start, was lost, another program holds its port).
void InstallationSlidesModel::onFailure(const Failure& failure) {
  // An installerError takes over from serverStartupError, but not the other way round.
  if (state_ == InstallationState::proceedToSetup) return;
  if (failure.kind == FailureKind::installerError)
    _setState(InstallationState::preSetupError);
  else if (!isErrorState(state_))
    _setState(InstallationState::serverStartupError);
  // _setState() is silent when the state stays the same, so this call lets the page read a changed
  // failure too.
  notifyListeners();
}

}  // namespace setup_app
