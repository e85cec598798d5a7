#pragma once
// In-process platform channels: named method channels between the application and the
// native side (the host and its plug-ins). A call is a method name plus one JSON argument;
// the reply is a value, an error, or "not implemented". Both directions are asynchronous.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>

#include "engine/error.h"
#include "engine/future.h"

namespace engine {

using Json = nlohmann::json;

struct MethodCall {
  std::string method;
  Json arguments;
};

// An error reply of a channel call.
class PlatformException : public Error {
 public:
  PlatformException(std::string code, std::string message, Json details = nullptr);
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  const Json& details() const { return details_; }

 private:
  std::string code_;
  std::string message_;
  Json details_;
};

// The reply when no handler implements the method on that channel.
class MissingPluginException : public Error {
 public:
  using Error::Error;
};

// Thrown by a handler for a method it does not implement.
struct MethodNotImplemented {};

using MethodHandler = std::function<Future<Json>(const MethodCall&)>;

enum class ChannelSide { application, platform };

// Routes calls between the two sides. One per view; `instance()` is the process's.
class Messenger {
 public:
  static Messenger& instance();

  // Sets (or with an empty handler, removes) the handler of `channel` on `side`.
  void setHandler(ChannelSide side, const std::string& channel, MethodHandler handler);
  // Delivers `call` to the handler of `channel` on side `to`, on a later turn of the loop.
  Future<Json> send(ChannelSide to, const std::string& channel, MethodCall call);

 private:
  std::map<std::pair<ChannelSide, std::string>, MethodHandler> handlers_;
};

class MethodChannel {
 public:
  // A channel as seen from `side`: calls go to the other side, the handler serves this one.
  explicit MethodChannel(std::string name, ChannelSide side = ChannelSide::application,
                         Messenger& messenger = Messenger::instance());

  const std::string& name() const { return name_; }
  Future<Json> invokeMethod(const std::string& method, Json arguments = nullptr) const;
  void setMethodCallHandler(MethodHandler handler) const;

 private:
  std::string name_;
  ChannelSide side_;
  Messenger* messenger_;
};

}  // namespace engine
