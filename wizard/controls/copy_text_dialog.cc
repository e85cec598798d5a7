#include "wizard/controls/copy_text_dialog.h"

#include "wizard/controls/label_direction.h"

namespace ornifel_wizard {

namespace {
constexpr int kCopy = 1;
}

CopyTextDialog::CopyTextDialog(Gtk::Window* parent, const Glib::ustring& text, const Texts& texts)
    : copied_(text) {
  if (parent) set_transient_for(*parent);
  set_modal(true);
  set_resizable(false);
  set_title("");
  message_.set_text(texts.message);
  message_.set_line_wrap(true);
  message_.set_max_width_chars(48);
  message_.set_xalign(0);
  // An address is code: left to right in every language, and selectable to copy by hand too.
  text_.set_text(text);
  text_.set_selectable(true);
  text_.set_xalign(0);
  text_.set_line_wrap(true);
  text_.set_line_wrap_mode(Pango::WRAP_CHAR);
  text_.get_style_context()->add_class("monospace");
  LabelDirection::keepLeftToRight(text_);
  content_.set_border_width(12);
  content_.pack_start(message_, Gtk::PACK_SHRINK);
  content_.pack_start(text_, Gtk::PACK_SHRINK);
  get_content_area()->pack_start(content_, Gtk::PACK_EXPAND_WIDGET);
  close_ = add_button(texts.close, Gtk::RESPONSE_CLOSE);
  copy_ = add_button(texts.copy, kCopy);
  set_default_response(kCopy);
  copy_->grab_focus();
  get_accessible()->set_name(texts.message);
  signal_response().connect([this](int response) {
    if (response != kCopy) return;
    // Stored, so that the address can still be pasted once the wizard has closed.
    Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text(copied_);
    Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->store();
  });
  show_all();
}

CopyTextDialog& CopyTextDialog::present(Gtk::Widget& widget, const Glib::ustring& text, const Texts& texts) {
  auto* dialog = new CopyTextDialog(dynamic_cast<Gtk::Window*>(widget.get_toplevel()), text, texts);
  dialog->signal_response().connect([dialog](int response) {
    if (response == kCopy) return;  // it stays until closed
    dialog->hide();
    // Not inside its own signal.
    Glib::signal_idle().connect_once([dialog] { delete dialog; });
  });
  dialog->Gtk::Dialog::present();
  return *dialog;
}

}  // namespace ornifel_wizard
