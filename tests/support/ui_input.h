#pragma once
// Input as the X server delivers it, for UI tests in a real window: keys go to the toplevel
// (which hands them to its focus widget and input method), pointer buttons to the deepest
// GdkWindow under the point, as X would pick it.

#include <gtkmm/widget.h>

#include <string>

namespace testing_support {

// A press and release of `keyval` (with `state`, e.g. GDK_SHIFT_MASK) on the toplevel of `widget`.
void pressKey(Gtk::Widget& widget, guint keyval, GdkModifierType state = GdkModifierType(0));
// Types every character of the UTF-8 `text` into the focus widget of `widget`'s toplevel.
void typeText(Gtk::Widget& widget, const std::string& text);
// A press and release of the left button at (x, y) in `widget`'s allocation (its middle when
// x and y are negative). `count` 2 sends a double click.
void click(Gtk::Widget& widget, double x = -1, double y = -1, int count = 1);
// A turn of the mouse wheel near the top left corner of `window` (a widget's own GdkWindow, such
// as a text view's text window).
void turnWheel(GdkWindow* window, GdkScrollDirection direction);

}  // namespace testing_support
