#include "controls/frame_sync_hold.h"

#include <gtk/gtk.h>

#ifdef GDK_WINDOWING_X11
// Last: Xlib's macros (None, Bool, Status) would clash with names in the headers above.
#include <gdk/gdkx.h>
#endif

namespace ornifel_controls {

namespace {

// On a top-level GdkWindow: how many holds keep its frame sync off.
constexpr char kHolds[] = "ornifel-frame-sync-holds";

unsigned addHolds(GdkWindow* toplevel, int change) {
  const unsigned holds = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(toplevel), kHolds)) + change;
  g_object_set_data(G_OBJECT(toplevel), kHolds, GUINT_TO_POINTER(holds));
  return holds;
}

}  // namespace

FrameSyncHold::FrameSyncHold(Gtk::Widget& widget) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* own = gtk_widget_get_window(widget.gobj());
  if (!own || !GDK_IS_X11_WINDOW(own)) return;
  GdkWindow* toplevel = gdk_window_get_toplevel(own);
  if (gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(toplevel),
                                          gdk_atom_intern_static_string("_NET_WM_FRAME_DRAWN")))
    return;
  if (addHolds(toplevel, +1) == 1) gdk_x11_window_set_frame_sync_enabled(toplevel, FALSE);
  toplevel_ = Glib::wrap(toplevel, true);
#else
  (void)widget;
#endif
}

FrameSyncHold::~FrameSyncHold() {
#ifdef GDK_WINDOWING_X11
  if (!toplevel_) return;
  GdkWindow* toplevel = toplevel_->gobj();
  if (addHolds(toplevel, -1) == 0 && !gdk_window_is_destroyed(toplevel))
    gdk_x11_window_set_frame_sync_enabled(toplevel, TRUE);
#endif
}

}  // namespace ornifel_controls
