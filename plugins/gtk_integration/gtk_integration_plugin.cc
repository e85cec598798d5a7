// GTK integration: the desktop settings that the application's layout follows (font, text
// scale, cursor blink), over the channel "ornifel/gtk_integration".
#include "plugins/gtk_integration/gtk_integration_plugin.h"

#include "engine/channel.h"

namespace {

constexpr char kChannel[] = "ornifel/gtk_integration";

engine::Json settings() {
  GtkSettings* gtk = gtk_settings_get_default();
  // GTK has no settings object without a default screen; the reply is then an empty object.
  if (!gtk) return engine::Json::object();
  g_autofree char* font = nullptr;
  gboolean blink = TRUE;
  int dpi = -1;
  g_object_get(gtk, "gtk-font-name", &font, "gtk-cursor-blink", &blink, "gtk-xft-dpi", &dpi, nullptr);
  // The setting is in 1024ths of a dot per inch, and 96 dpi counts as scale 1: 122880 is 120 dpi
  // and gives 1.25. An unset value of -1 gives 1.0.
  const double scale = dpi > 0 ? dpi / (96.0 * 1024.0) : 1.0;
  return {{"fontName", font ? font : ""}, {"cursorBlink", blink != FALSE}, {"textScaleFactor", scale}};
}

}  // namespace

void gtk_integration_plugin_register_with_registrar(EnginePluginRegistrar*) {
  // Static, so the channel and its handler outlast this call.
  static engine::MethodChannel channel(kChannel, engine::ChannelSide::platform);
  channel.setMethodCallHandler([](const engine::MethodCall& call) -> engine::Future<engine::Json> {
    if (call.method == "getSettings") return engine::Future<engine::Json>::value(settings());
    throw engine::MethodNotImplemented{};
  });
}
