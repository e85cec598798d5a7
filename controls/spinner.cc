#include "controls/spinner.h"

#include <atk/atk.h>
#include <gtk/gtk.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <cmath>

#ifdef GDK_WINDOWING_X11
// Last: Xlib's macros (None, Bool, Status) would clash with names in the headers above.
#include <gdk/gdkx.h>
#endif

namespace ornifel_controls {

namespace {

// On a top-level GdkWindow: how many spinners hold its frame sync off.
constexpr char kFrameSyncHolds[] = "ornifel-spinner-frame-sync-holds";

}  // namespace

Spinner::Spinner() {
  get_style_context()->add_class("spinner");
  set_size_request(16, 16);
  // Screen readers know a busy indicator by its role, as they know GTK's own.
  atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(gobj())), ATK_ROLE_ANIMATION);
}

Spinner::~Spinner() {
  holdFrameSync(false);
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
  if (wanted == timer_.connected()) return;
  if (wanted)
    timer_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &Spinner::onTick), 1000 / kFramesPerSecond,
                                            Glib::PRIORITY_DEFAULT_IDLE);
  else
    timer_.disconnect();
  holdFrameSync(wanted);
}

// After each frame GDK waits for the window manager's word that the frame is on screen, where the
// manager offers one (_NET_WM_FRAME_DRAWN). To know whether it does, GDK looks for a window
// manager on every frame while it has found none, and that is a round trip to the X server: a
// second wake-up for every frame the spinner draws. Where no manager offers the word there is
// nothing to wait for, so frame sync off changes nothing but the round trip; it is back on once
// no spinner of the window ticks, for a manager that may have come since.
void Spinner::holdFrameSync(bool hold) {
#ifdef GDK_WINDOWING_X11
  if (hold == static_cast<bool>(frameSyncHeld_)) return;
  if (!hold) {
    GdkWindow* toplevel = frameSyncHeld_->gobj();
    const auto holds = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(toplevel), kFrameSyncHolds)) - 1;
    g_object_set_data(G_OBJECT(toplevel), kFrameSyncHolds, GUINT_TO_POINTER(holds));
    if (holds == 0 && !gdk_window_is_destroyed(toplevel)) gdk_x11_window_set_frame_sync_enabled(toplevel, TRUE);
    frameSyncHeld_.reset();
    return;
  }
  GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(gobj()));
  if (!own || !GDK_IS_X11_WINDOW(own)) return;
  GdkWindow* toplevel = gdk_window_get_toplevel(own);
  if (gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(toplevel),
                                          gdk_atom_intern_static_string("_NET_WM_FRAME_DRAWN")))
    return;
  const auto holds = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(toplevel), kFrameSyncHolds)) + 1;
  g_object_set_data(G_OBJECT(toplevel), kFrameSyncHolds, GUINT_TO_POINTER(holds));
  if (holds == 1) gdk_x11_window_set_frame_sync_enabled(toplevel, FALSE);
  frameSyncHeld_ = Glib::wrap(toplevel, true);
#else
  (void)hold;
#endif
}

bool Spinner::onTick() {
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
  const double start = angle_ * 2 * M_PI - M_PI / 2;
  const double sweep = 1.5 * M_PI;
  for (int i = 0; i < kSegments; ++i) {
    const double fraction = (i + 1.0) / kSegments;
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha() * fraction);
    const double from = start + sweep * i / kSegments;
    cr->arc(cx, cy, radius, from, from + sweep / kSegments);
    cr->stroke();
  }
  return true;
}

}  // namespace ornifel_controls
