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
  const engine::Json canOpen = co_await channel().invokeMethod("canOpen", url);
  if (canOpen != true) {
    log().error("Unable to launch " + url);
    co_return false;
  }
  log().debug("Launching " + url);
  const engine::Json opened = co_await channel().invokeMethod("open", url);
  co_return opened == true;
}

engine::Future<bool> launchUrl(std::string url) {
  co_return co_await ornifel_service::getService<UrlLauncher>()->launchUrl(std::move(url));
}

}  // namespace ornifel_wizard
