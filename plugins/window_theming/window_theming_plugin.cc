// Window theming: tells whether the desktop prefers a dark or a light look and reports changes,
// over the channel "ornifel/window_theming" ("getThemeMode"; "onThemeChanged" to the application).
//
// The preference is the desktop's own, from the first of these that is there: a theme forced
// with GTK_THEME; the XDG desktop portal's org.freedesktop.appearance color-scheme; GSettings'
// org.gnome.desktop.interface color-scheme; the name of the GTK theme. GTK's
// gtk-application-prefer-dark-theme is never read: the application writes it to apply the
// preference, so reading it back would keep the window dark once it has been dark.
#include "plugins/window_theming/window_theming_plugin.h"

#include <gio/gio.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/channel.h"

namespace {

constexpr char kChannel[] = "ornifel/window_theming";

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kPortalSettings[] = "org.freedesktop.portal.Settings";
constexpr char kAppearance[] = "org.freedesktop.appearance";
constexpr char kColorScheme[] = "color-scheme";
// A portal that is being started on demand answers within this; a dead one does not hold up
// the first answer for D-Bus' default 25 seconds.
constexpr int kPortalTimeoutMs = 3000;

constexpr char kDesktopSchema[] = "org.gnome.desktop.interface";

// The portal's value: 1 prefers dark, 2 prefers light, 0 has no preference (light). Read wraps
// it in one more variant than SettingChanged does.
std::optional<std::string> portalMode(GVariant* value) {
  g_autoptr(GVariant) inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* unboxed = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = unboxed;
  }
  if (!g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return g_variant_get_uint32(inner) == 1 ? "dark" : "light";
}

class WindowTheming {
 public:
  WindowTheming() : channel_(kChannel, engine::ChannelSide::platform), cancellable_(g_cancellable_new()) {
    channel_.setMethodCallHandler([this](const engine::MethodCall& call) -> engine::Future<engine::Json> {
      if (call.method != "getThemeMode") throw engine::MethodNotImplemented{};
      if (settled_) return engine::Future<engine::Json>::value(mode());
      waiting_.emplace_back();
      return waiting_.back().future();
    });
    if (GtkSettings* gtk = gtk_settings_get_default())
      g_signal_connect(gtk, "notify::gtk-theme-name", G_CALLBACK(&WindowTheming::onGtkThemeChanged), this);
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, &WindowTheming::onBus, this);
  }

  ~WindowTheming() {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    channel_.setMethodCallHandler({});
    if (bus_) {
      if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
      g_object_unref(bus_);
    }
    if (settings_) {
      g_signal_handlers_disconnect_by_data(settings_, this);
      g_object_unref(settings_);
    }
    if (GtkSettings* gtk = gtk_settings_get_default()) g_signal_handlers_disconnect_by_data(gtk, this);
  }

  WindowTheming(const WindowTheming&) = delete;
  WindowTheming& operator=(const WindowTheming&) = delete;

 private:
  std::string mode() const {
    if (const char* forced = g_getenv("GTK_THEME")) return std::strstr(forced, ":dark") ? "dark" : "light";
    if (portalMode_) return *portalMode_;
    if (settings_) {
      g_autofree char* scheme = g_settings_get_string(settings_, "color-scheme");
      return scheme && std::strcmp(scheme, "prefer-dark") == 0 ? "dark" : "light";
    }
    GtkSettings* gtk = gtk_settings_get_default();
    g_autofree char* theme = nullptr;
    if (gtk) g_object_get(gtk, "gtk-theme-name", &theme, nullptr);
    return theme && g_str_has_suffix(theme, "-dark") ? "dark" : "light";
  }

  static void onBus(GObject*, GAsyncResult* result, gpointer data) {
    g_autoptr(GError) error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* self = static_cast<WindowTheming*>(data);
    if (!bus) {
      self->useDesktopSettings();
      return;
    }
    self->bus_ = bus;
    // Subscribed before the first read, so that no change falls between the two.
    self->subscription_ = g_dbus_connection_signal_subscribe(
        bus, kPortalName, kPortalSettings, "SettingChanged", kPortalPath, kAppearance, G_DBUS_SIGNAL_FLAGS_NONE,
        &WindowTheming::onPortalSettingChanged, self, nullptr);
    g_dbus_connection_call(bus, kPortalName, kPortalPath, kPortalSettings, "Read",
                           g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, kPortalTimeoutMs, self->cancellable_, &WindowTheming::onPortalRead,
                           self);
  }

  static void onPortalRead(GObject* bus, GAsyncResult* result, gpointer data) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* self = static_cast<WindowTheming*>(data);
    g_autoptr(GVariant) value = reply ? g_variant_get_child_value(reply, 0) : nullptr;
    std::optional<std::string> mode = value ? portalMode(value) : std::nullopt;
    if (!mode) {
      // No portal, or one without the appearance settings (or with a value we cannot read).
      g_dbus_connection_signal_unsubscribe(self->bus_, self->subscription_);
      self->subscription_ = 0;
      self->useDesktopSettings();
      return;
    }
    self->portalMode_ = mode;
    self->settle();
  }

  static void onPortalSettingChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                                     GVariant* parameters, gpointer data) {
    auto* self = static_cast<WindowTheming*>(data);
    if (!self->portalMode_ || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const char* ns = nullptr;
    const char* key = nullptr;
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
    if (std::strcmp(ns, kAppearance) != 0 || std::strcmp(key, kColorScheme) != 0) return;
    if (std::optional<std::string> mode = portalMode(value)) {
      self->portalMode_ = mode;
      self->reportChange();
    }
  }

  void useDesktopSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    g_autoptr(GSettingsSchema) schema =
        source ? g_settings_schema_source_lookup(source, kDesktopSchema, TRUE) : nullptr;
    if (schema && g_settings_schema_has_key(schema, "color-scheme")) {
      settings_ = g_settings_new(kDesktopSchema);
      g_signal_connect(settings_, "changed::color-scheme", G_CALLBACK(&WindowTheming::onColorSchemeChanged), this);
    }
    settle();
  }

  // The source is known: answer the calls that waited for it.
  void settle() {
    settled_ = true;
    last_ = mode();
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& completer : waiting) completer.complete(last_);
  }

  static void onColorSchemeChanged(GSettings*, const char*, gpointer data) {
    static_cast<WindowTheming*>(data)->reportChange();
  }

  static void onGtkThemeChanged(GObject*, GParamSpec*, gpointer data) {
    static_cast<WindowTheming*>(data)->reportChange();
  }

  void reportChange() {
    if (!settled_) return;  // the first answer will carry it
    std::string now = mode();
    if (now == last_) return;
    last_ = now;
    channel_.invokeMethod("onThemeChanged", now).onComplete([](const engine::Future<engine::Json>& f) {
      (void)f.errorPtr();  // no listener on the application side is fine
    });
  }

  engine::MethodChannel channel_;
  GCancellable* cancellable_;
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  std::optional<std::string> portalMode_;  // set while the portal is the source
  GSettings* settings_ = nullptr;          // set while GSettings is the source
  bool settled_ = false;
  std::vector<engine::Completer<engine::Json>> waiting_;
  std::string last_;
};

}  // namespace

void window_theming_plugin_register_with_registrar(EnginePluginRegistrar* registrar) {
  GtkWidget* view = engine_plugin_registrar_get_view(registrar);
  g_object_set_data_full(G_OBJECT(view), "window-theming-plugin", new WindowTheming(),
                         [](gpointer p) { delete static_cast<WindowTheming*>(p); });
}
