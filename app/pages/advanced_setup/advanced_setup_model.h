#pragma once
// The basic WSL settings the installer server keeps: where the Windows drives are mounted, with
// which options, and whether /etc/hosts and /etc/resolv.conf are generated at every start.

#include <memory>
#include <optional>
#include <string>

#include "client/client.h"
#include "client/types.h"
#include "engine/future.h"
#include "wizard/page_model.h"

namespace setup_app {

class AdvancedSetupModel : public ornifel_wizard::PageModel {
 public:
  explicit AdvancedSetupModel(std::shared_ptr<pendrel_client::PendrelClient> client);

  const pendrel_client::WSLConfigurationBase& configuration() const { return configuration_; }

  const std::string& mountLocation() const { return configuration_.automountRoot(); }
  void setMountLocation(std::string location);
  const std::string& mountOption() const { return configuration_.automountOptions(); }
  void setMountOption(std::string option);
  bool enableHostGeneration() const { return configuration_.networkGeneratehosts(); }
  void setEnableHostGeneration(bool enabled);
  bool enableResolvConfGeneration() const { return configuration_.networkGenerateresolvconf(); }
  void setEnableResolvConfGeneration(bool enabled);

  bool isValid() const { return isValidMountLocation(mountLocation()); }
  // Unset or empty, or an absolute POSIX path.
  static bool isValidMountLocation(const std::optional<std::string>& location);

  // Replaces the held value with the server's, except what the user has already changed (a
  // slow answer must not undo their edits); a failure leaves the values before loading.
  engine::Future<void> loadAdvancedSetup();
  // Sends the held value; completes once the server has accepted it.
  engine::Future<void> saveAdvancedSetup();

 private:
  void setConfiguration(pendrel_client::WSLConfigurationBase configuration);
  void edit(const pendrel_client::WSLConfigurationBase::Changes& change);

  std::shared_ptr<pendrel_client::PendrelClient> client_;
  pendrel_client::WSLConfigurationBase configuration_;
  pendrel_client::WSLConfigurationBase::Changes userChanges_;
};

}  // namespace setup_app
