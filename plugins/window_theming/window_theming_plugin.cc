// Window theming: tells whether the desktop prefers a dark or a light look and reports changes,
// over the channel "ornifel/window_theming". The preference comes from the desktop's
// color-scheme setting where the desktop schema is installed, else from GTK's own settings.
#include "plugins/window_theming/window_theming_plugin.h"

#include <gio/gio.h>

#include <cstring>

#include "engine/channel.h"

namespace {

constexpr char kChannel[] = "ornifel/window_theming";

class WindowTheming {
 public:
  WindowTheming() : channel_(kChannel, engine::ChannelSide::platform) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    g_autoptr(GSettingsSchema) schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
    if (schema && g_settings_schema_has_key(schema, "color-scheme")) {
      settings_ = g_settings_new("org.gnome.desktop.interface");
      g_signal_connect(settings_, "changed::color-scheme", G_CALLBACK(&WindowTheming::onChanged), this);
    }
    if (GtkSettings* gtk = gtk_settings_get_default()) {
      g_signal_connect(gtk, "notify::gtk-theme-name", G_CALLBACK(&WindowTheming::onChanged), this);
      g_signal_connect(gtk, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(&WindowTheming::onChanged), this);
    }
    last_ = mode();
    channel_.setMethodCallHandler([this](const engine::MethodCall& call) -> engine::Future<engine::Json> {
      if (call.method == "getThemeMode") return engine::Future<engine::Json>::value(mode());
      throw engine::MethodNotImplemented{};
    });
  }

 private:
  std::string mode() const {
    if (const char* forced = g_getenv("GTK_THEME")) return std::strstr(forced, ":dark") ? "dark" : "light";
    if (settings_) {
      g_autofree char* scheme = g_settings_get_string(settings_, "color-scheme");
      if (scheme && std::strcmp(scheme, "prefer-dark") == 0) return "dark";
      if (scheme && std::strcmp(scheme, "prefer-light") == 0) return "light";
    }
    GtkSettings* gtk = gtk_settings_get_default();
    if (!gtk) return "light";
    gboolean preferDark = FALSE;
    g_autofree char* theme = nullptr;
    g_object_get(gtk, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &theme, nullptr);
    if (preferDark || (theme && g_str_has_suffix(theme, "-dark"))) return "dark";
    return "light";
  }

  static void onChanged(GObject*, gpointer, gpointer data) {
    auto* self = static_cast<WindowTheming*>(data);
    std::string now = self->mode();
    if (now == self->last_) return;
    self->last_ = now;
    self->channel_.invokeMethod("onThemeChanged", now).onComplete([](const engine::Future<engine::Json>& f) {
      (void)f.errorPtr();  // no listener on the application side is fine
    });
  }

  engine::MethodChannel channel_;
  GSettings* settings_ = nullptr;
  std::string last_;
};

}  // namespace

void window_theming_plugin_register_with_registrar(EnginePluginRegistrar*) {
  static WindowTheming* theming = new WindowTheming();  // lives as long as the process
  (void)theming;
}
