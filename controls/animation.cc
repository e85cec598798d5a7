/*
 * Eases a number from one value to another on a widget's frame clock. animateTo() records both
 * ends of the run and registers a tick callback; onTick() turns the elapsed frame time into a
 * fraction, bends it through Curve::transform() and passes the result to set(), which stores it
 * and tells the listener. A nonzero tick_ marks a run in progress.
 */
#include "controls/animation.h"

#include <algorithm>
#include <cmath>

namespace ornifel_controls {

namespace {

// One coordinate of the Bézier with end points 0 and 1 at parameter s.
double bezier(double p1, double p2, double s) {
  const double r = 1 - s;
  return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
}

double bezierSlope(double p1, double p2, double s) {
  const double r = 1 - s;
  return 3 * r * r * p1 + 6 * r * s * (p2 - p1) + 3 * s * s * (1 - p2);
}

}  // namespace

double Curve::transform(double t) const {
  t = std::clamp(t, 0.0, 1.0);
  if (t == 0.0 || t == 1.0) return t;
  // The parameter s where x(s) = t: Newton from t, bisection where the slope is too flat.
  double s = t;
  for (int i = 0; i < 8; ++i) {
    const double error = bezier(x1_, x2_, s) - t;
    if (std::abs(error) < 1e-7) return bezier(y1_, y2_, s);
    const double slope = bezierSlope(x1_, x2_, s);
    if (std::abs(slope) < 1e-6) break;
    s -= error / slope;
  }
  // Newton may have left 0..1, so bisection starts over from t. It needs x(s) to rise with s, as
  // it does for x1 and x2 within 0..1.
  double low = 0, high = 1;
  s = t;
  for (int i = 0; i < 40; ++i) {
    const double x = bezier(x1_, x2_, s);
    if (std::abs(x - t) < 1e-7) break;
    (x < t ? low : high) = s;
    s = (low + high) / 2;
  }
  return bezier(y1_, y2_, s);
}

Tween::Tween(Gtk::Widget& widget, Curve curve, std::chrono::milliseconds duration, double value)
    : widget_(widget),
      curve_(curve),
      durationUs_(static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(duration).count())),
      from_(value),
      to_(value),
      value_(value) {
  // Hidden half-way: the end of the run is what the user would have seen next.
  unmapped_ = widget_.signal_unmap().connect([this] {
    if (isAnimating()) jumpTo(to_);
  });
}

Tween::~Tween() {
  unmapped_.disconnect();
  stopTicking();
}

void Tween::animateTo(double target) {
  if (!widget_.get_mapped() || durationUs_ <= 0) {
    jumpTo(target);
    return;
  }
  from_ = value_;
  to_ = target;
  // The next tick takes its own time as the start, so a retargeted run gets the full duration
  // again while keeping its callback.
  start_ = -1;
  if (from_ == to_) {
    stopTicking();
    return;
  }
  if (!tick_) tick_ = gtk_widget_add_tick_callback(widget_.gobj(), &Tween::onTick, this, nullptr);
}

void Tween::jumpTo(double value) {
  stopTicking();
  from_ = to_ = value;
  set(value);
}

gboolean Tween::onTick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
  auto* self = static_cast<Tween*>(data);
  const gint64 now = gdk_frame_clock_get_frame_time(clock);
  if (self->start_ < 0) self->start_ = now;
  const double t = (now - self->start_) / self->durationUs_;
  if (t >= 1) {
    // Cleared before set(), so that a listener calling animateTo() registers a new callback
    // instead of relying on the one removed here.
    self->tick_ = 0;
    self->set(self->to_);
    return G_SOURCE_REMOVE;
  }
  self->set(self->from_ + (self->to_ - self->from_) * self->curve_.transform(t));
  return G_SOURCE_CONTINUE;
}

void Tween::set(double value) {
  value_ = value;
  // Also called when jumpTo() sets the value it already had.
  if (listener_) listener_(value_);
}

void Tween::stopTicking() {
  if (tick_ && widget_.gobj()) gtk_widget_remove_tick_callback(widget_.gobj(), tick_);
  tick_ = 0;
}

}  // namespace ornifel_controls
