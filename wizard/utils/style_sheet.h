#pragma once
// Our fixed style sheets: .css files beside the code that uses them, compiled into the
// package's GResource (wizard/wizard.gresource.xml, app/app.gresource.xml).

#include <gtkmm/cssprovider.h>

#include <string>

namespace ornifel_wizard {

// The provider of the style sheet at `path` in the source tree (for example
// "wizard/controls/html_label.css"), read once per process and shared. Named colours such as
// @theme_fg_color follow a change of theme by themselves.
Glib::RefPtr<Gtk::CssProvider> styleSheet(const std::string& path);

// Puts the style sheet at `path` on the default screen at the application's priority, once per
// screen: for a sheet that styles a whole page or view rather than one widget.
void addStyleSheetToScreen(const std::string& path);

}  // namespace ornifel_wizard
