#pragma once
// A layer over the slides: the error screen, the journal.

#include <gtkmm.h>

#include <chrono>

#include "controls/animation.h"

namespace setup_app {

// An overlay that covers the slide area from `top` down, and slides up from the bottom edge
// when shown and back down when hidden. Hidden, it is not drawn, but it lives on.
class SlideUpLayer {
 public:
  static constexpr auto kDuration = std::chrono::milliseconds(150);

  SlideUpLayer(Gtk::Overlay& area, Gtk::Widget& content, int top = 0);
  void setShown(bool shown);
  bool isShown() const { return shown_; }
  // 0 hidden, 1 shown; in between while it moves.
  double fraction() const { return motion_.value(); }
  bool isMoving() const { return motion_.isAnimating(); }
  // Where the layer's top edge stands for the area's height: its own height below `top` when
  // hidden, at `top` when shown.
  int offsetFor(int areaHeight) const;
  bool place(Gtk::Widget* widget, Gdk::Rectangle& allocation);

 private:
  Gtk::Overlay& area_;
  Gtk::Widget& content_;
  int top_;
  bool shown_ = false;
  ornifel_controls::Tween motion_;
};

}  // namespace setup_app
