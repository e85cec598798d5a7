#include "app/pages/advanced_setup/advanced_setup_model.h"

namespace setup_app {

using pendrel_client::WSLConfigurationBase;

AdvancedSetupModel::AdvancedSetupModel(std::shared_ptr<pendrel_client::PendrelClient> client)
    : client_(std::move(client)) {}

void AdvancedSetupModel::setConfiguration(WSLConfigurationBase configuration) {
  if (configuration == configuration_) return;
  configuration_ = std::move(configuration);
  notifyListeners();
}

void AdvancedSetupModel::edit(const WSLConfigurationBase::Changes& change) {
  if (change.automountRoot) userChanges_.automountRoot = change.automountRoot;
  if (change.automountOptions) userChanges_.automountOptions = change.automountOptions;
  if (change.networkGeneratehosts) userChanges_.networkGeneratehosts = change.networkGeneratehosts;
  if (change.networkGenerateresolvconf) userChanges_.networkGenerateresolvconf = change.networkGenerateresolvconf;
  setConfiguration(configuration_.copyWith(change));
}

void AdvancedSetupModel::setMountLocation(std::string location) { edit({.automountRoot = std::move(location)}); }

void AdvancedSetupModel::setMountOption(std::string option) { edit({.automountOptions = std::move(option)}); }

void AdvancedSetupModel::setEnableHostGeneration(bool enabled) { edit({.networkGeneratehosts = enabled}); }

void AdvancedSetupModel::setEnableResolvConfGeneration(bool enabled) {
  edit({.networkGenerateresolvconf = enabled});
}

bool AdvancedSetupModel::isValidMountLocation(const std::optional<std::string>& location) {
  return !location || location->empty() || location->front() == '/';
}

engine::Future<void> AdvancedSetupModel::loadAdvancedSetup() {
  auto self = shared_from_this();
  engine::Future<WSLConfigurationBase> answer = client_->wslConfigurationBase();
  const WSLConfigurationBase loaded = co_await answer;
  setConfiguration(loaded.copyWith(userChanges_));
}

engine::Future<void> AdvancedSetupModel::saveAdvancedSetup() {
  auto self = shared_from_this();
  engine::Future<void> saved = client_->setWslConfigurationBase(configuration_);
  co_await saved;
}

}  // namespace setup_app
