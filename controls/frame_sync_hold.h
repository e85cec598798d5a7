#pragma once
// Frame sync held off on a top-level window while an animation runs, where no window manager
// takes part in it. After each frame GDK asks whether the window manager sends word that the
// frame is on screen (_NET_WM_FRAME_DRAWN), and while it has found no window manager it looks
// for one with a round trip to the X server every time: a second wake-up for every frame of an
// animation. Where no manager sends that word there is nothing to wait for, so frame sync off
// changes nothing but the round trip.

#include <gdkmm/window.h>
#include <gtkmm/widget.h>

namespace ornifel_controls {

class FrameSyncHold {
 public:
  // Holds frame sync off on the top-level window of the realized `widget` if it is an X11 window
  // whose manager sends no frame-drawn word; holds nothing otherwise (Wayland, a compositing
  // manager). Holds on one window are counted: frame sync is back on once the last one ends, for
  // a manager that may have come since.
  explicit FrameSyncHold(Gtk::Widget& widget);
  ~FrameSyncHold();
  FrameSyncHold(const FrameSyncHold&) = delete;
  FrameSyncHold& operator=(const FrameSyncHold&) = delete;

  bool holds() const { return static_cast<bool>(toplevel_); }

 private:
  Glib::RefPtr<Gdk::Window> toplevel_;
};

}  // namespace ornifel_controls
