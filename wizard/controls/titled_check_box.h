#pragma once
// A two-state check box with a title and a smaller subtitle under it. The title is its
// accessible name and the subtitle its accessible description; a click anywhere on it and the
// space bar toggle it.

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

namespace ornifel_wizard {

class TitledCheckBox : public Gtk::CheckButton {
 public:
  TitledCheckBox();

  void setTitle(const Glib::ustring& title);
  void setSubtitle(const Glib::ustring& subtitle);
  // Shows `checked` without reporting it as the user's change (the model pushes its state).
  void setChecked(bool checked);
  bool isChecked() const { return get_active(); }
  // Only the user's changes, with the new state.
  sigc::signal<void(bool)>& signalChangedByUser() { return changedByUser_; }

  const Gtk::Label& titleLabel() const { return title_; }
  const Gtk::Label& subtitleLabel() const { return subtitle_; }

 private:
  // The check marks' pictures for the screen's scale.
  void useMarksForScale();

  Glib::RefPtr<Gtk::CssProvider> marks_;
  Gtk::Box lines_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_;
  Gtk::Label subtitle_;
  sigc::signal<void(bool)> changedByUser_;
  bool settingState_ = false;
};

}  // namespace ornifel_wizard
