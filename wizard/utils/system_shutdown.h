#pragma once
// Ends the setup: asks the installer server to reboot, then closes the window the orderly way.

#include <memory>

#include "client/client.h"
#include "engine/future.h"

namespace ornifel_wizard {

// A capability of page models that have a client.
class SystemShutdown {
 public:
  explicit SystemShutdown(std::shared_ptr<pendrel_client::PendrelClient> client) : client_(std::move(client)) {}
  virtual ~SystemShutdown() = default;

  // The window is asked to close only once the request has completed; a failed request
  // leaves it open and fails the future.
  engine::Future<void> reboot();

 private:
  std::shared_ptr<pendrel_client::PendrelClient> client_;
};

}  // namespace ornifel_wizard
