#include "app/pages/configuration_ui/configuration_ui_model.h"

namespace setup_app {

using pendrel_client::WSLConfigurationAdvanced;

ConfigurationUIModel::ConfigurationUIModel(std::shared_ptr<pendrel_client::PendrelClient> client)
    : client_(std::move(client)) {}

void ConfigurationUIModel::setConfiguration(WSLConfigurationAdvanced configuration) {
  if (configuration == configuration_) return;
  configuration_ = configuration;
  notifyListeners();
}

void ConfigurationUIModel::edit(const WSLConfigurationAdvanced::Changes& change) {
  if (change.automountEnabled) userChanges_.automountEnabled = change.automountEnabled;
  if (change.automountMountfstab) userChanges_.automountMountfstab = change.automountMountfstab;
  if (change.interopEnabled) userChanges_.interopEnabled = change.interopEnabled;
  if (change.interopAppendwindowspath) userChanges_.interopAppendwindowspath = change.interopAppendwindowspath;
  setConfiguration(configuration_.copyWith(change));
}

void ConfigurationUIModel::setAutomountEnabled(bool value) { edit({.automountEnabled = value}); }

void ConfigurationUIModel::setAutomountMountfstab(bool value) { edit({.automountMountfstab = value}); }

void ConfigurationUIModel::setInteropEnabled(bool value) { edit({.interopEnabled = value}); }

void ConfigurationUIModel::setInteropAppendwindowspath(bool value) { edit({.interopAppendwindowspath = value}); }

engine::Future<void> ConfigurationUIModel::loadConfiguration() {
  auto self = shared_from_this();
  engine::Future<WSLConfigurationAdvanced> answer = client_->wslConfigurationAdvanced();
  const WSLConfigurationAdvanced loaded = co_await answer;
  setConfiguration(loaded.copyWith(userChanges_));
}

engine::Future<void> ConfigurationUIModel::saveConfiguration() {
  auto self = shared_from_this();
  engine::Future<void> saved = client_->setWslConfigurationAdvanced(configuration_);
  co_await saved;
}

}  // namespace setup_app
