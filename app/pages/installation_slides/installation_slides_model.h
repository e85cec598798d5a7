#pragma once
// The first page's model: follows the server's status and the installation journal until the
// server is up and its variant known, then has the page replaced; an error in either shows the
// error screen.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_model.h"
#include "app/services/failure_service.h"
#include "client/status_monitor.h"
#include "engine/stream.h"
#include "wizard/page_model.h"

namespace setup_app {

enum class InstallationState { registering, serverUp, proceedToSetup, preSetupError, serverStartupError };

// "InstallationState.registering" and so on.
std::string toString(InstallationState state);
bool isErrorState(InstallationState state);

class InstallationSlidesModel : public ornifel_wizard::PageModel {
 public:
  // `failures` may be null: the page then shows only the errors it sees itself, and tells no one.
  InstallationSlidesModel(engine::Stream<std::string> journal,
                          std::shared_ptr<pendrel_client::PendrelStatusMonitor> monitor,
                          std::shared_ptr<FailureService> failures = nullptr);
  ~InstallationSlidesModel() override;

  InstallationState state() const { return state_; }
  bool isLogVisible() const { return isLogVisible_; }
  const std::optional<AppModel>& appModel() const { return appModel_; }
  const engine::Stream<std::string>& journal() const { return journal_; }
  // The failure the overlay shows (none while there is none, or without a failure service).
  std::optional<Failure> failure() const;

  // Takes the application model as start-up provides it anew, then looks whether the page can go.
  void setAppModel(AppModel model);
  // Starts following the server and the journal; `replace` replaces the page. Once.
  void init(std::function<void()> replace);
  void toggleLogVisibility();
  // The argument the route table turns into the next page: whether the server has a language.
  bool replaceArgument() const { return appModel_ && appModel_->languageAlreadySet; }

  void dispose() override;

 private:
  bool _checkServerUp(const pendrel_client::PendrelStatusMonitor::StatusEvent& status);
  void _setState(InstallationState state);
  void onStatus(const pendrel_client::PendrelStatusMonitor::StatusEvent& status);
  void onJournalLine(const std::string& line);
  void onFailure(const Failure& failure);
  void report(Failure failure);

  InstallationState state_ = InstallationState::registering;
  engine::Stream<std::string> journal_;
  std::shared_ptr<pendrel_client::PendrelStatusMonitor> monitor_;
  std::shared_ptr<FailureService> failures_;
  std::optional<engine::Subscription> statusSubscription_;
  std::optional<engine::Subscription> journalSubscription_;
  sigc::connection failureReported_;
  // While the page shows, failures are its overlay's to show.
  std::unique_ptr<FailureService::Claim> claim_;
  // What the page saw itself when there is no service to keep it.
  std::optional<Failure> ownFailure_;
  std::function<void()> replace_;
  bool isLogVisible_ = false;
  std::optional<AppModel> appModel_;
};

}  // namespace setup_app
