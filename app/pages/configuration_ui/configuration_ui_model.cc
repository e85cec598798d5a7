/*
 * Hands SettingsModel the client calls that read and write the advanced WSL configuration; loading
 * and saving build on them.
 */
#include "app/pages/configuration_ui/configuration_ui_model.h"

namespace setup_app {

using pendrel_client::PendrelClient;

ConfigurationUIModel::ConfigurationUIModel(std::shared_ptr<PendrelClient> client)
    : SettingsModel(std::move(client), &PendrelClient::wslConfigurationAdvanced,
                    &PendrelClient::setWslConfigurationAdvanced) {}

}  // namespace setup_app
