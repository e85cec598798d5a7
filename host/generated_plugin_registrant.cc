#include "host/generated_plugin_registrant.h"

#include "engine/embedding.h"
#include "plugins/gtk_integration/gtk_integration_plugin.h"
#include "plugins/screen_info/screen_info_plugin.h"
#include "plugins/url_opener/url_opener_plugin.h"
#include "plugins/window_control/window_control_plugin.h"
#include "plugins/window_theming/window_theming_plugin.h"

namespace {

void registerOne(GtkWidget* registry, const char* name, void (*registerWith)(EnginePluginRegistrar*)) {
  EnginePluginRegistrar* registrar = engine_plugin_registry_get_registrar_for_plugin(registry, name);
  registerWith(registrar);
  engine_plugin_registrar_unref(registrar);
}

}  // namespace

void register_plugins(GtkWidget* registry) {
  registerOne(registry, "GtkIntegrationPlugin", gtk_integration_plugin_register_with_registrar);
  registerOne(registry, "ScreenInfoPlugin", screen_info_plugin_register_with_registrar);
  registerOne(registry, "UrlOpenerPlugin", url_opener_plugin_register_with_registrar);
  registerOne(registry, "WindowControlPlugin", window_control_plugin_register_with_registrar);
  registerOne(registry, "WindowThemingPlugin", window_theming_plugin_register_with_registrar);
}
