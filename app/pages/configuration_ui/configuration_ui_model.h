#pragma once
// Four on/off settings of the distribution's WSL configuration: automatic mounting of the
// Windows drives, mounting of /etc/fstab, Windows interoperability and the Windows path in PATH.
// The systemd setting is not shown; it is held as loaded and sent back unchanged.

#include <memory>

#include "app/pages/settings_model.h"
#include "client/types.h"

namespace setup_app {

using ConfigurationUIRecord =
    SettingsModel<pendrel_client::WSLConfigurationAdvanced,
                  &pendrel_client::WSLConfigurationAdvanced::Changes::automountEnabled,
                  &pendrel_client::WSLConfigurationAdvanced::Changes::automountMountfstab,
                  &pendrel_client::WSLConfigurationAdvanced::Changes::interopEnabled,
                  &pendrel_client::WSLConfigurationAdvanced::Changes::interopAppendwindowspath>;

class ConfigurationUIModel : public ConfigurationUIRecord {
 public:
  explicit ConfigurationUIModel(std::shared_ptr<pendrel_client::PendrelClient> client);

  bool automountEnabled() const { return configuration().automountEnabled(); }
  void setAutomountEnabled(bool value) { edit({.automountEnabled = value}); }
  bool automountMountfstab() const { return configuration().automountMountfstab(); }
  void setAutomountMountfstab(bool value) { edit({.automountMountfstab = value}); }
  bool interopEnabled() const { return configuration().interopEnabled(); }
  void setInteropEnabled(bool value) { edit({.interopEnabled = value}); }
  bool interopAppendwindowspath() const { return configuration().interopAppendwindowspath(); }
  void setInteropAppendwindowspath(bool value) { edit({.interopAppendwindowspath = value}); }

  // Replaces the held value with the server's, except what the user has already changed (a
  // slow answer must not undo their edits); a failure leaves the values before loading.
  engine::Future<void> loadConfiguration() { return loadRecord(); }
  // Sends all five settings; completes once the server has accepted them.
  engine::Future<void> saveConfiguration() { return saveRecord(); }
};

}  // namespace setup_app
