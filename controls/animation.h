#pragma once
// Timing curves and a value that runs from one number to another on a widget's frame clock.

#include <gtkmm/widget.h>

#include <chrono>
#include <functional>

namespace ornifel_controls {

// A cubic Bézier timing curve from (0, 0) to (1, 1) through the two control points, as in CSS.
class Curve {
 public:
  constexpr Curve(double x1, double y1, double x2, double y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
  // The curve's value at the fraction `t` of the time (clamped to 0..1).
  double transform(double t) const;

 private:
  double x1_, y1_, x2_, y2_;
};

inline constexpr Curve kEaseIn{0.42, 0.0, 1.0, 1.0};
inline constexpr Curve kEaseInOut{0.42, 0.0, 0.58, 1.0};

// Moves a number towards a target over a fixed duration along a curve, one step per frame of the
// widget. A widget that is not shown has no frames: its value jumps to the target at once.
class Tween {
 public:
  Tween(Gtk::Widget& widget, Curve curve, std::chrono::milliseconds duration, double value = 0);
  ~Tween();
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // From wherever the value stands now, also in the middle of another run.
  void animateTo(double target);
  void jumpTo(double value);

  double value() const { return value_; }
  double target() const { return to_; }
  bool isAnimating() const { return tick_ != 0; }

  // After every change of the value.
  void onValue(std::function<void(double)> listener) { listener_ = std::move(listener); }

 private:
  static gboolean onTick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);
  void set(double value);
  void stopTicking();

  Gtk::Widget& widget_;
  Curve curve_;
  double durationUs_;
  double from_, to_, value_;
  gint64 start_ = -1;  // the frame time of the run's first frame
  guint tick_ = 0;
  sigc::connection unmapped_;
  std::function<void(double)> listener_;
};

}  // namespace ornifel_controls
