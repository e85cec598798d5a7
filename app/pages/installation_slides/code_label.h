#pragma once
// A command on a slide, to read and copy into a shell.

#include <gtkmm.h>

namespace setup_app {

// A command in a monospace face on the theme's highlight colour, at the bottom of its line.
class CodeLabel : public Gtk::Label {
 public:
  explicit CodeLabel(const Glib::ustring& command);
};

}  // namespace setup_app
