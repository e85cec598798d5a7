#include "app/pages/installation_slides/code_label.h"

#include "wizard/controls/label_direction.h"

namespace setup_app {

CodeLabel::CodeLabel(const Glib::ustring& command) : Gtk::Label(command) {
  get_style_context()->add_class("code-label");
  set_xalign(0);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_END);
  set_selectable(true);  // to copy the command into a shell
  ornifel_wizard::LabelDirection::keepLeftToRight(*this);
  set_can_focus(false);
  // A long distribution name (or large text) breaks the command at a space rather than cut it
  // off at the window's edge.
  set_line_wrap(true);
  set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
}

}  // namespace setup_app
