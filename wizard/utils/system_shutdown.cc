/*
 * Chains a reboot request and a window close, in that order.
 */
#include "wizard/utils/system_shutdown.h"

#include "logger/logger.h"
#include "wizard/utils/window.h"

namespace ornifel_wizard {

engine::Future<void> SystemShutdown::reboot() {
  static const ornifel_logger::Logger log("system_shutdown");
  // The coroutine's own reference keeps the client alive while the request is pending.
  auto client = client_;
  log.info("request reboot (immediate: false)");
  auto rebooted = client->reboot();
  co_await rebooted;
  auto closed = closeWindow();
  co_await closed;
}

}  // namespace ornifel_wizard
