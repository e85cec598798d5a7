#pragma once
// Our colours for the look in use: the style sheet of the light, the dark or the high-contrast
// look on the screen, swapped when the theme or its dark variant changes. The themes' own
// colours for dimmed texts, errors, the selection and the filled button fall below WCAG AA
// contrast in one look or another; each sheet puts them right for its look.

#include <gtkmm.h>

#include <string>
#include <vector>

namespace setup_app {

class LookStyle {
 public:
  enum class Look { light, dark, highContrast };

  // Which look a theme is: `forced` is GTK_THEME ("name" or "name:variant", which overrides the
  // settings when set), `themeName` and `preferDark` the toolkit's settings.
  static Look lookOf(const std::string& forced, const std::string& themeName, bool preferDark);
  // The look the toolkit shows now.
  static Look current();
  // The style sheet (in the program's resources) of a look; the light and high-contrast looks
  // share another for the filled button.
  static std::string sheetOf(Look look);

  // Puts the sheet of the current look on the default screen and follows changes.
  LookStyle();
  ~LookStyle();
  LookStyle(const LookStyle&) = delete;
  LookStyle& operator=(const LookStyle&) = delete;

  Look look() const { return look_; }

 private:
  void apply();

  Look look_ = Look::light;
  std::vector<Glib::RefPtr<Gtk::CssProvider>> applied_;
  sigc::connection themeNameChanged_;
  sigc::connection preferDarkChanged_;
};

}  // namespace setup_app
