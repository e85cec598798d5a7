#pragma once
// The basic WSL settings the installer server keeps: where the Windows drives are mounted, with
// which options, and whether /etc/hosts and /etc/resolv.conf are generated at every start.

#include <memory>
#include <optional>
#include <string>

#include "app/pages/settings_model.h"
#include "client/types.h"

namespace setup_app {

using AdvancedSetupRecord = SettingsModel<pendrel_client::WSLConfigurationBase,
                                          &pendrel_client::WSLConfigurationBase::Changes::automountRoot,
                                          &pendrel_client::WSLConfigurationBase::Changes::automountOptions,
                                          &pendrel_client::WSLConfigurationBase::Changes::networkGeneratehosts,
                                          &pendrel_client::WSLConfigurationBase::Changes::networkGenerateresolvconf>;

class AdvancedSetupModel : public AdvancedSetupRecord {
 public:
  explicit AdvancedSetupModel(std::shared_ptr<pendrel_client::PendrelClient> client);

  const std::string& mountLocation() const { return configuration().automountRoot(); }
  void setMountLocation(std::string location) { edit({.automountRoot = std::move(location)}); }
  const std::string& mountOption() const { return configuration().automountOptions(); }
  void setMountOption(std::string option) { edit({.automountOptions = std::move(option)}); }
  bool enableHostGeneration() const { return configuration().networkGeneratehosts(); }
  void setEnableHostGeneration(bool enabled) { edit({.networkGeneratehosts = enabled}); }
  bool enableResolvConfGeneration() const { return configuration().networkGenerateresolvconf(); }
  void setEnableResolvConfGeneration(bool enabled) { edit({.networkGenerateresolvconf = enabled}); }

  bool isValid() const { return isValidMountLocation(mountLocation()); }
  // Unset or empty, or an absolute POSIX path.
  static bool isValidMountLocation(const std::optional<std::string>& location);

  // Replaces the held value with the server's, except what the user has already changed (a
  // slow answer must not undo their edits); a failure leaves the values before loading.
  engine::Future<void> loadAdvancedSetup() { return loadRecord(); }
  // Sends the held value; completes once the server has accepted it.
  engine::Future<void> saveAdvancedSetup() { return saveRecord(); }
};

}  // namespace setup_app
