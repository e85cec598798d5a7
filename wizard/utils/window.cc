/*
 * Controls the host window over one process-wide method channel. Requests go out through call();
 * events come back through the channel's handler, which passes them to the registered listeners.
 * The close and destroy requests share the destroyed flag, which turns them into completed no-ops
 * once destruction has been requested.
 */
#include "wizard/utils/window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/binding.h"
#include "engine/channel.h"
#include "logger/logger.h"

namespace ornifel_wizard {
namespace {

const ornifel_logger::Logger& log() {
  static const ornifel_logger::Logger logger("window");
  return logger;
}

// The application side of the window-control channel: events from the window reach the
// registered listeners.
class WindowControlChannel {
 public:
  static WindowControlChannel& instance() {
    // Never deleted, so the handler's captured this stays valid until the process ends.
    static auto* channel = new WindowControlChannel();
    return *channel;
  }

  engine::Future<void> call(const std::string& method, engine::Json argument = nullptr) {
    engine::Future<engine::Json> reply = channel_.invokeMethod(method, std::move(argument));
    co_await reply;
  }

  // Listeners are not owned: each must be removed before it is destroyed. One added twice is
  // notified twice, and a single remove() drops both entries.
  void add(WindowListener* l) { listeners_.push_back(l); }
  // Once the window has been destroyed there is nobody to ask any more.
  bool destroyed = false;
  void remove(WindowListener* l) { std::erase(listeners_, l); }

 private:
  WindowControlChannel() {
    channel_.setMethodCallHandler([this](const engine::MethodCall& call) -> engine::Future<engine::Json> {
      if (call.method != "onEvent") throw engine::MethodNotImplemented{};
      const std::string event = call.arguments.is_object() ? call.arguments.value("eventName", "") : "";
      auto listeners = listeners_;  // a listener may remove itself while notified
      // The walk runs over the copy, but each listener is checked against the live list: one
      // removed by an earlier listener is skipped, since it may already be gone, and one added
      // meanwhile waits for the next event.
      for (auto* l : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) l->onWindowEvent(event);
      return engine::Future<engine::Json>::value(nullptr);
    });
  }

  engine::MethodChannel channel_{"ornifel/window_control"};
  std::vector<WindowListener*> listeners_;
};

// Reacts only to the close request, by completing its completion once.
class WindowCloseCompleter : public WindowListener {
 public:
  void onWindowEvent(const std::string& eventName) override {
    // Later close requests can arrive before the listener is removed; the check keeps them from
    // completing it twice.
    if (eventName == "close" && !completer.isCompleted()) completer.complete();
  }
  engine::Completer<void> completer;
};

}  // namespace

engine::Future<void> setWindowTitle(const std::string& title) {
  return WindowControlChannel::instance().call("setTitle", title);
}

engine::Future<void> setWindowClosable(bool closable) {
  return WindowControlChannel::instance().call("setClosable", closable);
}

engine::Future<void> ensureInitialized() {
  engine::Binding::ensureInitialized();
  return WindowControlChannel::instance().call("ensureInitialized");
}

engine::Future<void> onWindowClosed() {
  auto completer = std::make_shared<WindowCloseCompleter>();
  auto& channel = WindowControlChannel::instance();
  // Not awaited, so the listener is registered without waiting for the reply and a close event in
  // between is not missed.
  engine::unawaited(channel.call("setPreventClose", true));
  channel.add(completer.get());
  auto closed = completer->completer.future();
  co_await closed;
  // The list holds a raw pointer, so it must go before the completer is released at the end of
  // this coroutine.
  channel.remove(completer.get());
}

engine::Future<void> closeWindow() {
  auto& channel = WindowControlChannel::instance();
  // A close event or a termination signal that comes after the window went changes nothing.
  if (channel.destroyed) return engine::Future<void>::value();
  log().info("request window close");
  return channel.call("close");
}

engine::Future<void> destroyWindow() {
  auto& channel = WindowControlChannel::instance();
  if (channel.destroyed) return engine::Future<void>::value();
  // Set before the request is sent, so a second destroy or a close arriving while it is pending
  // does nothing.
  channel.destroyed = true;
  log().info("window closed");
  return channel.call("destroy");
}

void addWindowListener(WindowListener* listener) { WindowControlChannel::instance().add(listener); }
void removeWindowListener(WindowListener* listener) { WindowControlChannel::instance().remove(listener); }

}  // namespace ornifel_wizard
