// Screen information: the geometry and scale of the monitor that shows the view, over the
// channel "ornifel/screen_info".
#include "plugins/screen_info/screen_info_plugin.h"

#include "engine/channel.h"

namespace {

constexpr char kChannel[] = "ornifel/screen_info";

engine::Json describe(GdkMonitor* monitor) {
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  // GDK gives the geometry in application pixels: a width of 1920 with a scale factor of 2 means
  // 3840 device pixels.
  return {{"x", geometry.x},
          {"y", geometry.y},
          {"width", geometry.width},
          {"height", geometry.height},
          {"scaleFactor", gdk_monitor_get_scale_factor(monitor)}};
}

}  // namespace

void screen_info_plugin_register_with_registrar(EnginePluginRegistrar* registrar) {
  // Static, so the channel stays after registration; its handler keeps a plain pointer to the view
  // and takes no reference.
  static engine::MethodChannel channel(kChannel, engine::ChannelSide::platform);
  GtkWidget* view = engine_plugin_registrar_get_view(registrar);
  channel.setMethodCallHandler([view](const engine::MethodCall& call) -> engine::Future<engine::Json> {
    if (call.method != "getPrimaryDisplay") throw engine::MethodNotImplemented{};
    // Looked up on each call, so the answer follows monitors being plugged in or removed.
    GdkDisplay* display = gtk_widget_get_display(view);
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    // GDK may know no primary monitor, as under Wayland; the first one stands in.
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) throw engine::PlatformException("no-display", "no monitor is connected");
    return engine::Future<engine::Json>::value(describe(monitor));
  });
}
