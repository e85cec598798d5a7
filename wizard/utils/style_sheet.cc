/*
 * Loads CSS providers from the compiled-in resources, keeps one per path for the whole process,
 * and attaches them to the default screen on request.
 */
#include "wizard/utils/style_sheet.h"

#include <gdkmm/screen.h>
#include <gio/gio.h>
#include <gtkmm/stylecontext.h>

#include <map>

#include "logger/logger.h"

namespace ornifel_wizard {

Glib::RefPtr<Gtk::CssProvider> styleSheet(const std::string& path) {
  static std::map<std::string, Glib::RefPtr<Gtk::CssProvider>> loaded;
  // A first lookup inserts a null entry; the reference then fills the map itself, so a missing
  // sheet is also cached, as an empty provider, and logged once.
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

void addStyleSheetToScreen(const std::string& path) {
  static std::map<std::string, GdkScreen*> addedTo;
  auto screen = Gdk::Screen::get_default();
  // Without a default screen nothing is recorded, so a later call can still add the sheet.
  if (!screen || addedTo[path] == screen->gobj()) return;
  addedTo[path] = screen->gobj();
  Gtk::StyleContext::add_provider_for_screen(screen, styleSheet(path), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace ornifel_wizard
