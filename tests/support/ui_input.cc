/*
 * Builds GDK events by hand and passes them straight to GTK, without the display server taking
 * part. Key events name the toplevel's window, clicks the child window found under the point, and
 * wheel turns the window the caller gives. All of them go through one function that delivers the
 * event, frees it and runs the main loop briefly before the next is sent. The widgets must be
 * realized, because an event needs their GdkWindow.
 */
#include "support/ui_input.h"

#include <gtk/gtk.h>

#include "support/main_loop.h"

namespace testing_support {
namespace {

GdkDisplay* display() { return gdk_display_get_default(); }

// Takes ownership of the event. The short pump lets idle work caused by one event, such as a
// redraw, run before the next event arrives.
void deliver(GdkEvent* event) {
  gtk_main_do_event(event);
  gdk_event_free(event);
  pumpFor(std::chrono::milliseconds(5));
}

// The deepest visible child window of `window` that holds (x, y), with the point made relative
// to it.
GdkWindow* windowAt(GdkWindow* window, double& x, double& y) {
  for (GList* it = gdk_window_peek_children(window); it; it = it->next) {
    auto* child = GDK_WINDOW(it->data);
    if (!gdk_window_is_visible(child)) continue;
    int cx = 0, cy = 0;
    gdk_window_get_position(child, &cx, &cy);
    const int w = gdk_window_get_width(child), h = gdk_window_get_height(child);
    // The far borders are exclusive: a child at x 10 with width 20 takes 10 up to, but not
    // including, 30.
    if (x >= cx && y >= cy && x < cx + w && y < cy + h) {
      // The recursion changes these copies, and the result is handed up. With a child at x 10 and
      // a grandchild at 15 inside it, x 50 becomes 40 and then 25.
      double inner_x = x - cx, inner_y = y - cy;
      GdkWindow* found = windowAt(child, inner_x, inner_y);
      x = inner_x;
      y = inner_y;
      return found;
    }
  }
  return window;
}

}  // namespace

void pressKey(Gtk::Widget& widget, guint keyval, GdkModifierType state) {
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget.gobj()));
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 keycode = 0;
  guint8 group = 0;
  // The first key that produces `keyval` supplies keycode and group. If the layout has none, both
  // stay 0 and the event relies on `keyval`.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display()), keyval, &keys, &count) && count > 0) {
    keycode = static_cast<guint16>(keys[0].keycode);
    group = static_cast<guint8>(keys[0].group);
    // Level 1 is the shifted level of a key, so a capital letter carries Shift even if the caller
    // did not ask for it.
    if (keys[0].level == 1) state = GdkModifierType(state | GDK_SHIFT_MASK);
  }
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free() drops the event's reference to the window, so each event takes one of its
    // own.
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.hardware_keycode = keycode;
    event->key.group = group;
    event->key.state = state;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display())));
    deliver(event);
  }
}

void typeText(Gtk::Widget& widget, const std::string& text) {
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p))
    pressKey(widget, gdk_unicode_to_keyval(g_utf8_get_char(p)));
}

void click(Gtk::Widget& widget, double x, double y, int count) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget.gobj());
  const auto allocation = widget.get_allocation();
  // One negative coordinate is enough to choose the middle: a widget of 100 by 40 is clicked at
  // (50, 20).
  if (x < 0 || y < 0) {
    x = allocation.get_width() / 2.0;
    y = allocation.get_height() / 2.0;
  }
  int tx = 0, ty = 0;
  gtk_widget_translate_coordinates(widget.gobj(), toplevel, static_cast<int>(x), static_cast<int>(y), &tx, &ty);
  double wx = tx, wy = ty;
  GdkWindow* target = windowAt(gtk_widget_get_window(toplevel), wx, wy);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display()));
  for (int i = 0; i < count; ++i) {
    std::vector<GdkEventType> types{GDK_BUTTON_PRESS};
    // GDK announces a double click in addition to the second press, so `count` 2 sends press,
    // release, press, double press, release.
    if (i == 1) types.push_back(GDK_2BUTTON_PRESS);
    types.push_back(GDK_BUTTON_RELEASE);
    for (GdkEventType type : types) {
      GdkEvent* event = gdk_event_new(type);
      event->button.window = GDK_WINDOW(g_object_ref(target));
      event->button.time = GDK_CURRENT_TIME;
      event->button.button = 1;
      event->button.x = wx;
      event->button.y = wy;
      int ox = 0, oy = 0;
      gdk_window_get_origin(target, &ox, &oy);
      event->button.x_root = ox + wx;
      event->button.y_root = oy + wy;
      gdk_event_set_device(event, pointer);
      deliver(event);
    }
  }
}

void turnWheel(GdkWindow* window, GdkScrollDirection direction) {
  GdkEvent* event = gdk_event_new(GDK_SCROLL);
  event->scroll.window = GDK_WINDOW(g_object_ref(window));
  event->scroll.direction = direction;
  event->scroll.time = GDK_CURRENT_TIME;
  event->scroll.x = event->scroll.y = 10;
  gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(display())));
  deliver(event);
}

}  // namespace testing_support
