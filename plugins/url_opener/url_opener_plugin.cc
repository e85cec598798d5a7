// URL opening through GIO's default handlers, over the channel "ornifel/url_opener".
#include "plugins/url_opener/url_opener_plugin.h"

#include <gio/gio.h>

#include "engine/channel.h"
#include "engine/gio_async.h"

namespace {

constexpr char kChannel[] = "ornifel/url_opener";

std::string urlArgument(const engine::MethodCall& call) {
  // Thrown before any lookup or launch starts, so both methods refuse a wrong argument alike.
  if (!call.arguments.is_string()) throw engine::PlatformException("bad-argument", call.method + " expects a URL");
  return call.arguments.get<std::string>();
}

bool hasScheme(const std::string& url) {
  // Null when the text has no valid scheme: "mailto:someone" gives "mailto", while "notes.txt"
  // gives null.
  g_autofree char* scheme = g_uri_parse_scheme(url.c_str());
  return scheme != nullptr;
}

bool canOpen(const std::string& url) {
  g_autofree char* scheme = g_uri_parse_scheme(url.c_str());
  if (!scheme) return false;
  // Only looks up the registered application; nothing is launched.
  g_autoptr(GAppInfo) handler = g_app_info_get_default_for_uri_scheme(scheme);
  return handler != nullptr;
}

// The URL is taken by value so that the coroutine owns it while suspended; the launch lambda
// refers to that copy.
engine::Future<engine::Json> open(std::string url) {
  // A text without a scheme is answered with false, whereas a failed launch is thrown as an error.
  if (!hasScheme(url)) co_return false;
  try {
    auto launched = engine::gioAsync<void>(
        [&url](GAsyncReadyCallback callback, gpointer data) {
          g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, callback, data);
        },
        [](GObject*, GAsyncResult* result) {
          GError* error = nullptr;
          g_app_info_launch_default_for_uri_finish(result, &error);
          engine::throwIfError(error);
        });
    co_await launched;
  } catch (const engine::GioError& e) {
    // Translated into the channel's own exception type, with GIO's message kept.
    throw engine::PlatformException("launch-failed", e.what());
  }
  co_return true;
}

}  // namespace

void url_opener_plugin_register_with_registrar(EnginePluginRegistrar*) {
  static engine::MethodChannel channel(kChannel, engine::ChannelSide::platform);
  channel.setMethodCallHandler([](const engine::MethodCall& call) -> engine::Future<engine::Json> {
    if (call.method == "canOpen") return engine::Future<engine::Json>::value(canOpen(urlArgument(call)));
    if (call.method == "open") return open(urlArgument(call));
    throw engine::MethodNotImplemented{};
  });
}
