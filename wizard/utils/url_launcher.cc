/*
 * Opens a link in two steps over a method channel, asking first whether it can be opened; the free
 * function forwards to the registered service.
 */
#include "wizard/utils/url_launcher.h"

#include "engine/channel.h"
#include "logger/logger.h"
#include "service/service_registry.h"

namespace ornifel_wizard {
namespace {

const ornifel_logger::Logger& log() {
  static const ornifel_logger::Logger logger("url_launcher");
  return logger;
}

const engine::MethodChannel& channel() {
  static const engine::MethodChannel c("ornifel/url_opener");
  return c;
}

}  // namespace

engine::Future<bool> UrlLauncher::launchUrl(std::string url) {
  engine::Future<engine::Json> asked = channel().invokeMethod("canOpen", url);
  const engine::Json canOpen = co_await asked;
  // Only a JSON true counts as yes: a null reply, for example, ends here with false, and "open" is
  // not sent.
  if (canOpen != true) {
    log().error("Unable to launch " + url);
    co_return false;
  }
  log().debug("Launching " + url);
  engine::Future<engine::Json> launched = channel().invokeMethod("open", url);
  const engine::Json opened = co_await launched;
  // A handler that answers anything but true also yields false, this time without an error line.
  co_return opened == true;
}

engine::Future<bool> launchUrl(std::string url) {
  engine::Future<bool> launched = ornifel_service::getService<UrlLauncher>()->launchUrl(std::move(url));
  co_return co_await launched;
}

}  // namespace ornifel_wizard
