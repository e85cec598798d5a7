#pragma once
// A small dialog for a text the user needs elsewhere when the wizard cannot take it there itself
// (an address no browser could open): a message, the text, selectable, and a button that copies
// it to the clipboard.

#include <gtkmm.h>

namespace ornifel_wizard {

class CopyTextDialog : public Gtk::Dialog {
 public:
  struct Texts {
    Glib::ustring message;
    Glib::ustring copy;
    Glib::ustring close;
  };

  CopyTextDialog(Gtk::Window* parent, const Glib::ustring& text, const Texts& texts);

  // Shows a dialog over the window of `widget` that deletes itself when closed.
  static CopyTextDialog& present(Gtk::Widget& widget, const Glib::ustring& text, const Texts& texts);

  Gtk::Label& messageLabel() { return message_; }
  Gtk::Label& textLabel() { return text_; }
  Gtk::Button& copyButton() { return *copy_; }
  Gtk::Button& closeButton() { return *close_; }

 private:
  Glib::ustring copied_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Label message_;
  Gtk::Label text_;
  Gtk::Button* copy_ = nullptr;
  Gtk::Button* close_ = nullptr;
};

}  // namespace ornifel_wizard
