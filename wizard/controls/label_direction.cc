#include "wizard/controls/label_direction.h"

namespace ornifel_wizard {
namespace {

constexpr char kFollows[] = "ornifel-label-follows-widget-direction";
constexpr char kOwnText[] = "ornifel-label-own-text-direction";

void useWidgetDirection(GtkLabel* label) {
  if (g_object_get_data(G_OBJECT(label), kOwnText)) return;
  // Without auto-direction the layout takes the base direction of the widget's Pango context,
  // which GTK keeps at the widget's direction; the label's alignment already follows it.
  PangoLayout* layout = gtk_label_get_layout(label);
  if (layout && pango_layout_get_auto_dir(layout)) pango_layout_set_auto_dir(layout, FALSE);
}

gboolean beforeDraw(GtkWidget* widget, cairo_t*, gpointer) {
  useWidgetDirection(GTK_LABEL(widget));
  return FALSE;
}

// Clicks on links and selections are found in the layout too.
gboolean beforePointer(GtkWidget* widget, GdkEvent*, gpointer) {
  useWidgetDirection(GTK_LABEL(widget));
  return FALSE;
}

void install(GtkLabel* label) {
  if (g_object_get_data(G_OBJECT(label), kFollows)) return;
  g_object_set_data(G_OBJECT(label), kFollows, GINT_TO_POINTER(1));
  g_signal_connect(label, "draw", G_CALLBACK(beforeDraw), nullptr);
  g_signal_connect(label, "button-press-event", G_CALLBACK(beforePointer), nullptr);
  g_signal_connect(label, "motion-notify-event", G_CALLBACK(beforePointer), nullptr);
  useWidgetDirection(label);
}

gboolean onMap(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count > 0 && G_VALUE_HOLDS_OBJECT(&values[0])) {
    GObject* instance = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (GTK_IS_LABEL(instance)) install(GTK_LABEL(instance));
  }
  return TRUE;  // stays for every later map
}

}  // namespace

void LabelDirection::followWidgetDirectionEverywhere() {
  static const bool installed = [] {
    const guint map = g_signal_lookup("map", GTK_TYPE_WIDGET);
    g_signal_add_emission_hook(map, 0, onMap, nullptr, nullptr);
    return true;
  }();
  (void)installed;
}

void LabelDirection::followWidgetDirection(Gtk::Label& label) {
  g_object_set_data(G_OBJECT(label.gobj()), kOwnText, nullptr);
  install(label.gobj());
}

void LabelDirection::keepLeftToRight(Gtk::Widget& widget) { widget.set_direction(Gtk::TEXT_DIR_LTR); }

void LabelDirection::followOwnText(Gtk::Label& label) {
  g_object_set_data(G_OBJECT(label.gobj()), kOwnText, GINT_TO_POINTER(1));
  if (PangoLayout* layout = gtk_label_get_layout(label.gobj())) pango_layout_set_auto_dir(layout, TRUE);
}

Pango::Direction LabelDirection::laidOutDirection(Gtk::Label& label) {
  // As the label's next draw lays it out.
  if (g_object_get_data(G_OBJECT(label.gobj()), kFollows)) useWidgetDirection(label.gobj());
  PangoLayout* layout = gtk_label_get_layout(label.gobj());
  PangoLayoutLine* line = layout ? pango_layout_get_line_readonly(layout, 0) : nullptr;
  return line ? static_cast<Pango::Direction>(pango_layout_line_get_resolved_direction(line))
              : Pango::DIRECTION_NEUTRAL;
}

}  // namespace ornifel_wizard
