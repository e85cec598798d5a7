#pragma once
// The failure view: what the shell puts in place of whatever the window shows (the splash, the
// blank window, the wizard with any page) when something the user cannot fix on the page failed.

#include <gtkmm.h>

#include "app/failure_details.h"

namespace setup_app {

class FailureView : public Gtk::Box {
 public:
  FailureView(const Failure& failure, FailureDetailsSettings settings);

  Gtk::Label& titleLabel() { return title_; }
  Gtk::Label& headingLabel() { return heading_; }
  FailureDetails& details() { return details_; }

 private:
  Failure failure_;
  Gtk::Label title_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box columns_{Gtk::ORIENTATION_HORIZONTAL, 24};
  Gtk::Image face_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 16};
  Gtk::Label heading_;
  FailureDetails details_;
};

}  // namespace setup_app
