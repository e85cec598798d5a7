#pragma once
// A busy indicator drawn with cairo at a low, fixed frame rate. GtkSpinner redraws on the frame
// clock at the display's rate, which costs about a millisecond a frame for a small arc; the wizard
// shows one for minutes while it waits.

#include <gtkmm/drawingarea.h>

#include <optional>

#include "controls/frame_sync_hold.h"

namespace ornifel_controls {

class Spinner : public Gtk::DrawingArea {
 public:
  static constexpr int kFramesPerSecond = 15;
  // One turn of the arc.
  static constexpr int kPeriodMs = 1000;

  Spinner();
  ~Spinner() override;
  Spinner(const Spinner&) = delete;
  Spinner& operator=(const Spinner&) = delete;

  // Whether it should turn; it draws frames only while it is also mapped and its window not
  // minimised.
  void start();
  void stop();
  bool isActive() const { return active_; }
  // Whether a frame timer runs now.
  bool isTicking() const { return timer_.connected(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  void updateTicking();
  bool onTick();

  bool active_ = false;
  bool minimised_ = false;
  double angle_ = 0;  // in turns, 0..1
  sigc::connection timer_;
  sigc::connection windowState_;
  std::optional<FrameSyncHold> frameSync_;  // while it ticks
};

}  // namespace ornifel_controls
