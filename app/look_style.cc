/*
 * Chooses a dark, light or high-contrast look from the GTK_THEME environment variable or else from
 * the GTK settings, and installs the matching CSS sheets on the default screen. The constructor
 * subscribes to the theme name and the dark preference and then applies the look once; each later
 * change runs apply() again. The destructor ends the subscriptions before it takes the sheets
 * away.
 */
#include "app/look_style.h"

#include <utility>
#include <vector>

#include "wizard/utils/style_sheet.h"

namespace setup_app {

namespace {

// Above the theme and above our widgets' own sheets (which share the application priority),
// below the user's own gtk.css.
constexpr guint kPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10;

// The filled button's rule, which the light and the high-contrast looks share; the dark look's
// own blue needs none.
constexpr char kFilledButtonSheet[] = "app/look_filled_button.css";

// The length test comes first because size() - 5 would wrap around for a shorter name.
bool isDarkName(const std::string& name) {
  return name.size() >= 5 && name.compare(name.size() - 5, 5, "-dark") == 0;
}

}  // namespace

// A forced value replaces both settings: "Adwaita:dark" is dark, while "Adwaita" alone is light
// even when the preference is dark.
LookStyle::Look LookStyle::lookOf(const std::string& forced, const std::string& themeName, bool preferDark) {
  std::string name = themeName;
  bool dark = preferDark;
  if (!forced.empty()) {
    const auto colon = forced.find(':');
    name = forced.substr(0, colon);
    dark = colon != std::string::npos && forced.substr(colon + 1) == "dark";
  }
  // Tested first, so high contrast wins over a dark preference.
  if (name.find("HighContrast") != std::string::npos) return Look::highContrast;
  return dark || isDarkName(name) ? Look::dark : Look::light;
}

LookStyle::Look LookStyle::current() {
  auto settings = Gtk::Settings::get_default();
  const char* forced = g_getenv("GTK_THEME");
  return lookOf(forced ? forced : "", settings ? settings->property_gtk_theme_name().get_value() : "",
                settings && settings->property_gtk_application_prefer_dark_theme().get_value());
}

std::string LookStyle::sheetOf(Look look) {
  switch (look) {
    case Look::dark:
      return "app/look_dark.css";
    case Look::highContrast:
      return "app/look_high_contrast.css";
    case Look::light:
      break;
  }
  return "app/look_light.css";
}

LookStyle::LookStyle() {
  auto settings = Gtk::Settings::get_default();
  if (!settings) return;
  themeNameChanged_ = settings->property_gtk_theme_name().signal_changed().connect([this] { apply(); });
  preferDarkChanged_ =
      settings->property_gtk_application_prefer_dark_theme().signal_changed().connect([this] { apply(); });
  apply();
}

LookStyle::~LookStyle() {
  themeNameChanged_.disconnect();
  preferDarkChanged_.disconnect();
  auto screen = Gdk::Screen::get_default();
  if (!screen) return;
  for (const auto& sheet : applied_) Gtk::StyleContext::remove_provider_for_screen(screen, sheet);
}

void LookStyle::apply() {
  auto screen = Gdk::Screen::get_default();
  if (!screen) return;
  look_ = current();
  std::vector<Glib::RefPtr<Gtk::CssProvider>> sheets{ornifel_wizard::styleSheet(sheetOf(look_))};
  if (look_ != Look::dark) sheets.push_back(ornifel_wizard::styleSheet(kFilledButtonSheet));
  // RefPtr compares the objects pointed to, so nothing is touched when the providers are the ones
  // already installed.
  if (sheets == applied_) return;
  // The old sheets go first, or rules of the previous look would stay in force beside the new
  // ones.
  for (const auto& sheet : applied_) Gtk::StyleContext::remove_provider_for_screen(screen, sheet);
  for (const auto& sheet : sheets) Gtk::StyleContext::add_provider_for_screen(screen, sheet, kPriority);
  applied_ = std::move(sheets);
}

}  // namespace setup_app
