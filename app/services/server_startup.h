#pragma once
// What start-up knows of the installer server that the first page shows: the distribution it
// runs in, and whether it failed to come up.

#include <sigc++/sigc++.h>

#include <functional>
#include <string>

namespace setup_app {

class ServerStartup {
 public:
  explicit ServerStartup(std::string distroName) : distroName_(std::move(distroName)) {}
  ServerStartup(const ServerStartup&) = delete;
  ServerStartup& operator=(const ServerStartup&) = delete;

  // The name given with --distro-name.
  const std::string& distroName() const { return distroName_; }

  // The server did not come up (the readiness wait gave up or the launcher could not start it).
  bool hasFailed() const { return failed_; }
  // Once; later calls change nothing.
  void reportFailure() {
    if (failed_) return;
    failed_ = true;
    failedSignal_.emit();
  }
  // `listener` runs when the failure is reported (not for one reported before).
  sigc::connection onFailure(std::function<void()> listener) { return failedSignal_.connect(std::move(listener)); }

 private:
  std::string distroName_;
  bool failed_ = false;
  sigc::signal<void()> failedSignal_;
};

}  // namespace setup_app
