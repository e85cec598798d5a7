#include "wizard/utils/style_sheet.h"

#include <gio/gio.h>

#include <map>

#include "logger/logger.h"

namespace ornifel_wizard {

Glib::RefPtr<Gtk::CssProvider> styleSheet(const std::string& path) {
  static std::map<std::string, Glib::RefPtr<Gtk::CssProvider>> loaded;
  auto& provider = loaded[path];
  if (provider) return provider;
  provider = Gtk::CssProvider::create();
  const std::string resource = "/org/ornifel/wsl_setup/" + path;
  GError* error = nullptr;
  if (!g_resources_get_info(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, &error)) {
    // A sheet left out of the build's resource: the theme's own look, and a line that says why.
    static const ornifel_logger::Logger log("style_sheet");
    log.error("Style sheet " + path + " is not in the resources: " + error->message);
    g_error_free(error);
    return provider;
  }
  provider->load_from_resource(resource);
  return provider;
}

}  // namespace ornifel_wizard
