/*
 * Draws a busy indicator as a turning arc and runs its timer only while the arc can be seen.
 * Starting, stopping, mapping, unmapping and changes of the window's state all end in
 * updateTicking, which compares what is wanted with what runs. Each tick advances the angle and
 * queues a redraw, and drawing reads that angle. Stopped, the widget keeps its place but paints
 * nothing.
 */
#include "controls/spinner.h"

#include <atk/atk.h>
#include <gtk/gtk.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <cmath>

namespace ornifel_controls {

Spinner::Spinner() {
  get_style_context()->add_class("spinner");
  set_size_request(16, 16);
  // Screen readers know a busy indicator by its role, as they know GTK's own.
  atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(gobj())), ATK_ROLE_ANIMATION);
}

// The window can outlive the spinner, and its handler is a lambda holding a bare `this`, which
// sigc++ does not disconnect by itself.
Spinner::~Spinner() {
  timer_.disconnect();
  windowState_.disconnect();
}

void Spinner::start() {
  if (active_) return;
  active_ = true;
  gtk_widget_set_state_flags(GTK_WIDGET(gobj()), GTK_STATE_FLAG_CHECKED, FALSE);
  updateTicking();
  queue_draw();
}

void Spinner::stop() {
  if (!active_) return;
  active_ = false;
  gtk_widget_unset_state_flags(GTK_WIDGET(gobj()), GTK_STATE_FLAG_CHECKED);
  updateTicking();
  queue_draw();
}

void Spinner::on_map() {
  Gtk::DrawingArea::on_map();
  updateTicking();
}

void Spinner::on_unmap() {
  Gtk::DrawingArea::on_unmap();
  updateTicking();
}

// The old window's handler must go first, or its state would still steer this spinner. The new
// window counts as not minimised until it reports a state.
void Spinner::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::DrawingArea::on_hierarchy_changed(previousToplevel);
  windowState_.disconnect();
  minimised_ = false;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window) return;
  windowState_ = window->signal_window_state_event().connect(
      [this](GdkEventWindowState* event) {
        minimised_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        updateTicking();
        return false;
      },
      false);
  updateTicking();
}

void Spinner::updateTicking() {
  const bool wanted = active_ && get_mapped() && !minimised_;
  // The connection itself records whether ticks run, so repeated calls neither add a second timer
  // nor restart the current one.
  if (wanted == timer_.connected()) return;
  if (wanted)
    timer_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &Spinner::onTick), 1000 / kFramesPerSecond,
                                            Glib::PRIORITY_DEFAULT_IDLE);
  else
    timer_.disconnect();
  // One wake-up a frame, not two, where no window manager takes part in frame sync.
  if (wanted)
    frameSync_.emplace(*this);
  else
    frameSync_.reset();
}

bool Spinner::onTick() {
  // The angle is in turns, kept below 1: each tick adds one turn divided by the ticks in a period.
  angle_ = std::fmod(angle_ + 1.0 / (kFramesPerSecond * kPeriodMs / 1000.0), 1.0);
  queue_draw();
  return true;
}

bool Spinner::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!active_) return true;
  const double width = get_allocated_width(), height = get_allocated_height();
  const double size = std::min(width, height);
  if (size < 4) return true;
  const Gdk::RGBA color = get_style_context()->get_color(get_state_flags());
  const double line = std::max(1.5, size / 8);
  // Half the line lies outside the radius: at 16 pixels the line is 2 and the radius 7, so the
  // stroke just reaches the edge.
  const double radius = size / 2 - line / 2;
  const double cx = width / 2, cy = height / 2;
  cr->set_line_width(line);
  // The faint track, then a three-quarter arc that fades towards its tail.
  cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha() * 0.15);
  cr->arc(cx, cy, radius, 0, 2 * M_PI);
  cr->stroke();
  // Butt caps: round ones would overlap and bead the faded tail.
  cr->set_line_cap(Cairo::LINE_CAP_BUTT);
  constexpr int kSegments = 24;
  // Cairo's zero angle points right; a quarter turn back puts the tail at the top when the angle
  // is 0.
  const double start = angle_ * 2 * M_PI - M_PI / 2;
  const double sweep = 1.5 * M_PI;
  for (int i = 0; i < kSegments; ++i) {
    // Runs from 1/24 at the tail to 1 at the head, so no segment is wholly transparent.
    const double fraction = (i + 1.0) / kSegments;
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha() * fraction);
    const double from = start + sweep * i / kSegments;
    cr->arc(cx, cy, radius, from, from + sweep / kSegments);
    cr->stroke();
  }
  return true;
}

}  // namespace ornifel_controls
