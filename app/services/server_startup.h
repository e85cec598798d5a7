#pragma once
// What start-up knows of the installer server that the first page shows: the distribution it
// runs in. (Its failures go to the FailureService.)

#include <string>

namespace setup_app {

class ServerStartup {
 public:
  explicit ServerStartup(std::string distroName) : distroName_(std::move(distroName)) {}
  ServerStartup(const ServerStartup&) = delete;
  ServerStartup& operator=(const ServerStartup&) = delete;

  // The name given with --distro-name.
  const std::string& distroName() const { return distroName_; }

 private:
  std::string distroName_;
};

}  // namespace setup_app
