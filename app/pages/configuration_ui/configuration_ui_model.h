#pragma once
// Four on/off settings of the distribution's WSL configuration: automatic mounting of the
// Windows drives, mounting of /etc/fstab, Windows interoperability and the Windows path in PATH.
// The systemd setting is not shown; it is held as loaded and sent back unchanged.

#include <memory>

#include "client/client.h"
#include "client/types.h"
#include "engine/future.h"
#include "wizard/page_model.h"

namespace setup_app {

class ConfigurationUIModel : public ornifel_wizard::PageModel {
 public:
  explicit ConfigurationUIModel(std::shared_ptr<pendrel_client::PendrelClient> client);

  const pendrel_client::WSLConfigurationAdvanced& configuration() const { return configuration_; }

  bool automountEnabled() const { return configuration_.automountEnabled(); }
  void setAutomountEnabled(bool value);
  bool automountMountfstab() const { return configuration_.automountMountfstab(); }
  void setAutomountMountfstab(bool value);
  bool interopEnabled() const { return configuration_.interopEnabled(); }
  void setInteropEnabled(bool value);
  bool interopAppendwindowspath() const { return configuration_.interopAppendwindowspath(); }
  void setInteropAppendwindowspath(bool value);

  // Replaces the held value with the server's, except what the user has already changed (a
  // slow answer must not undo their edits); a failure leaves the values before loading.
  engine::Future<void> loadConfiguration();
  // Sends all five settings; completes once the server has accepted them.
  engine::Future<void> saveConfiguration();

 private:
  void setConfiguration(pendrel_client::WSLConfigurationAdvanced configuration);
  void edit(const pendrel_client::WSLConfigurationAdvanced::Changes& change);

  std::shared_ptr<pendrel_client::PendrelClient> client_;
  pendrel_client::WSLConfigurationAdvanced configuration_;
  pendrel_client::WSLConfigurationAdvanced::Changes userChanges_;
};

}  // namespace setup_app
