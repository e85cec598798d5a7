/*
 * Turns events reported by the host's native side into futures. Creating a NamedEvent registers a
 * callback under its name with one process-wide singleton, which asks the native side over a
 * method channel to listen. When the native side calls back with that name, the singleton runs the
 * callback, which completes the event's future. WslSetupEvents closes the window once the close
 * event completes.
 */
#include "app/services/named_event.h"

#include <functional>
#include <map>

#include "engine/channel.h"
#include "logger/logger.h"
#include "wizard/utils/window.h"

namespace setup_app {
namespace {

const ornifel_logger::Logger& eventLog() {
  static const ornifel_logger::Logger logger("named_event");
  return logger;
}

// Not waited for, but what the native side says goes to the log: without it an event that can
// never be seen would leave the wizard waiting without a word.
void logListening(const std::string& name, const engine::Future<engine::Json>& reply) {
  if (reply.hasError()) {
    const std::exception_ptr error = reply.errorPtr();
    std::string why = engine::describe(error).message;
    // Rethrown because only a typed catch reaches the platform's own message; any other exception
    // keeps the description from above.
    try {
      std::rethrow_exception(error);
    } catch (const engine::PlatformException& platform) {
      why = platform.message();
    } catch (...) {
    }
    eventLog().warning("Cannot listen for the event \"" + name + "\" (" + why + "): it will not be seen when set");
    return;
  }
  const engine::Json& answer = reply.get();
  if (answer.is_object() && answer.contains("warning") && answer["warning"].is_string())
    eventLog().warning(answer["warning"].get<std::string>());
  eventLog().debug("Listening for the event \"" + name + "\"");
}

class NamedEventSingleton {
 public:
  static NamedEventSingleton& instance() {
    // Never deleted, so the `this` held by the channel's handler stays valid.
    static auto* singleton = new NamedEventSingleton();  // lives as long as the process
    return *singleton;
  }

  void addListenerFor(std::function<void()> callback, const std::string& name) {
    // Checked before the native call, so a rejected duplicate sends nothing and leaves the first
    // callback in place.
    if (listeners_.count(name))
      throw engine::ArgumentError("Cannot listen to the same event \"" + name + "\" twice");
    // Not awaited: without a native side the event simply never completes.
    auto reply = channel_.invokeMethod("addListenerFor", name);
    reply.onComplete([name](const engine::Future<engine::Json>& answered) { logListening(name, answered); });
    listeners_.emplace(name, std::move(callback));
  }

 private:
  NamedEventSingleton() {
    channel_.setMethodCallHandler([this](const engine::MethodCall& call) -> engine::Future<engine::Json> {
      if (call.method != "onEventSet") throw engine::MethodNotImplemented{};
      // A name without a listener, or an argument that is no string, is ignored and still answered
      // with null.
      if (call.arguments.is_string()) {
        auto it = listeners_.find(call.arguments.get<std::string>());
        if (it != listeners_.end()) it->second();
      }
      return engine::Future<engine::Json>::value(nullptr);
    });
  }

  engine::MethodChannel channel_{"ornifelWslSetupChannel"};
  std::map<std::string, std::function<void()>> listeners_;
};

}  // namespace

NamedEvent::NamedEvent(std::string name) : name_(std::move(name)) {
  // The callback gets its own copy of the completer rather than `this`, so the NamedEvent can be
  // moved afterwards, as WslSetupEvents does.
  auto completer = completer_;
  NamedEventSingleton::instance().addListenerFor([completer]() mutable { completer.complete(); }, name_);
}

WslSetupEvents::WslSetupEvents(NamedEvent closeOobe, NamedEvent registered)
    : closeOobe_(std::move(closeOobe)), registered_(std::move(registered)) {
  closeOobe_.future().onComplete([](const engine::Future<void>& f) {
    if (!f.hasError()) engine::unawaited(ornifel_wizard::closeWindow());
  });
}

std::string registeredEventName(const std::string& distroName) { return "Local\\" + distroName + "-registered"; }

std::string closeOobeEventName(const std::string& distroName) { return "Local\\" + distroName + "-close-oobe"; }

}  // namespace setup_app
