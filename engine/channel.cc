#include "engine/channel.h"

#include "engine/microtask.h"

namespace engine {

PlatformException::PlatformException(std::string code, std::string message, Json details)
    : Error("PlatformException(" + code + ", " + message + ")"),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)) {}

Messenger& Messenger::instance() {
  static Messenger messenger;
  return messenger;
}

void Messenger::setHandler(ChannelSide side, const std::string& channel, MethodHandler handler) {
  if (handler)
    handlers_[{side, channel}] = std::move(handler);
  else
    handlers_.erase({side, channel});
}

Future<Json> Messenger::send(ChannelSide to, const std::string& channel, MethodCall call) {
  Completer<Json> completer;
  scheduleMicrotask([this, to, channel, call = std::move(call), completer]() mutable {
    auto it = handlers_.find({to, channel});
    auto notImplemented = [&] {
      completer.completeError(
          MissingPluginException("No implementation found for method " + call.method + " on channel " + channel));
    };
    if (it == handlers_.end()) return notImplemented();
    Future<Json> reply;
    try {
      reply = it->second(call);
    } catch (const MethodNotImplemented&) {
      return notImplemented();
    } catch (...) {
      return completer.completeError(std::current_exception());
    }
    reply.onComplete([completer, call, channel](const Future<Json>& f) mutable {
      if (!f.hasError()) return completer.complete(f.get());
      auto error = f.errorPtr();
      try {
        std::rethrow_exception(error);
      } catch (const MethodNotImplemented&) {
        completer.completeError(MissingPluginException("No implementation found for method " + call.method +
                                                       " on channel " + channel));
      } catch (...) {
        completer.completeError(error);
      }
    });
  });
  return completer.future();
}

MethodChannel::MethodChannel(std::string name, ChannelSide side, Messenger& messenger)
    : name_(std::move(name)), side_(side), messenger_(&messenger) {}

Future<Json> MethodChannel::invokeMethod(const std::string& method, Json arguments) const {
  const auto other = side_ == ChannelSide::application ? ChannelSide::platform : ChannelSide::application;
  return messenger_->send(other, name_, MethodCall{method, std::move(arguments)});
}

void MethodChannel::setMethodCallHandler(MethodHandler handler) const {
  messenger_->setHandler(side_, name_, std::move(handler));
}

}  // namespace engine
