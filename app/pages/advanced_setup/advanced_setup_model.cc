/*
 * Ties the WSL base configuration to the client's getter and setter, and checks mount locations.
 */
#include "app/pages/advanced_setup/advanced_setup_model.h"

namespace setup_app {

using pendrel_client::PendrelClient;

AdvancedSetupModel::AdvancedSetupModel(std::shared_ptr<PendrelClient> client)
    : SettingsModel(std::move(client), &PendrelClient::wslConfigurationBase, &PendrelClient::setWslConfigurationBase) {}

bool AdvancedSetupModel::isValidMountLocation(const std::optional<std::string>& location) {
  // The order matters: front() needs a non-empty string. "/mnt/" passes, "mnt" and "C:/" do not.
  return !location || location->empty() || location->front() == '/';
}

}  // namespace setup_app
