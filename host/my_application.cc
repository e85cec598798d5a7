#include "host/my_application.h"

#include <algorithm>

#include "engine/embedding.h"
#include "host/generated_plugin_registrant.h"
#include "host/named_event_handler.h"

struct _MyApplication {
  GtkApplication parent_instance;
  char** entry_arguments;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

namespace {

constexpr int kContentWidth = 960;
constexpr int kContentHeight = 680;

// The work area of the monitor the window is on (or will be on: the primary one), in logical
// pixels: the screen less the panels.
GdkRectangle work_area_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = shown ? gdk_display_get_monitor_at_window(display, shown) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, kContentWidth, kContentHeight};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

// The content keeps its fixed size where the work area holds it; on a smaller one (a small
// screen, or a large scale) the window is made to fit and its content scrolls.
void fit_to_work_area(GtkWindow* window) {
  const GdkRectangle area = work_area_of(window);
  // What the decoration adds around the content: once shown, as drawn (title bar and borders);
  // before, the title bar's height.
  int frame_width = 0;
  int frame_height = 0;
  GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
  if (shown && gtk_widget_get_mapped(GTK_WIDGET(window))) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(shown, &frame);
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    frame_width = std::max(0, frame.width - width);
    frame_height = std::max(0, frame.height - height);
  } else if (GtkWidget* title_bar = gtk_window_get_titlebar(window)) {
    gtk_widget_get_preferred_height(title_bar, nullptr, &frame_height);
  }
  const int width = std::clamp(area.width - frame_width, 1, kContentWidth);
  const int height = std::clamp(area.height - frame_height, 1, kContentHeight);
  int current_width = 0;
  int current_height = 0;
  gtk_window_get_default_size(window, &current_width, &current_height);
  if (current_width == width && current_height == height) return;
  gtk_window_set_default_size(window, width, height);
  // A window the user cannot resize takes a new default size only through a resize.
  if (gtk_widget_get_mapped(GTK_WIDGET(window))) gtk_window_resize(window, width, height);
}

}  // namespace

static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  // A second start forwards its activation here: the wizard already runs, so show it.
  if (GtkWindow* running = gtk_application_get_active_window(GTK_APPLICATION(application))) {
    gtk_window_present(running);
    return;
  }
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

  GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
  gtk_widget_show(GTK_WIDGET(header_bar));
  gtk_header_bar_set_show_close_button(header_bar, TRUE);
  gtk_header_bar_set_decoration_layout(header_bar, ":close");
  gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));

  gtk_window_set_default_size(window, kContentWidth, kContentHeight);
  gtk_window_set_resizable(window, FALSE);
  fit_to_work_area(window);
  // Once shown, the decoration's size is known; a change of monitors or of scale fits it again.
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer) -> gboolean {
                     fit_to_work_area(GTK_WINDOW(widget));
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect_object(gtk_widget_get_screen(GTK_WIDGET(window)), "monitors-changed",
                          G_CALLBACK(+[](GdkScreen*, gpointer window) { fit_to_work_area(GTK_WINDOW(window)); }),
                          window, G_CONNECT_AFTER);
  gtk_widget_show(GTK_WIDGET(window));
  // The window is asked for now, not once the module has built its content: the request would
  // otherwise wait in the connection's buffer for the next turn of the main loop.
  gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window)));

  EngineProject* project = engine_project_new();
  engine_project_set_entry_arguments(project, self->entry_arguments);

  GtkWidget* view = engine_view_new(project);
  gtk_widget_show(view);
  // Where the window is smaller than the content's fixed size, what does not fit scrolls; where
  // it is not, the scroller shows nothing of its own.
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_NONE);
  gtk_widget_set_can_focus(scroller, FALSE);
  gtk_container_add(GTK_CONTAINER(scroller), view);
  // Tab to a control out of sight scrolls it into view.
  GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(scroller));
  gtk_container_set_focus_vadjustment(GTK_CONTAINER(viewport),
                                      gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller)));
  gtk_container_set_focus_hadjustment(GTK_CONTAINER(viewport),
                                      gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(scroller)));
  gtk_widget_show(scroller);
  gtk_container_add(GTK_CONTAINER(window), scroller);

  register_plugins(view);
  named_event_handler_register(view);
  gtk_widget_grab_focus(view);

  engine_project_unref(project);
}

// GtkApplication's start-up would end the process with a bare GTK warning instead.
static gboolean open_display() {
  if (gtk_init_check(nullptr, nullptr)) return TRUE;
  const char* name = g_getenv("DISPLAY");
  if (!name || !*name) name = g_getenv("WAYLAND_DISPLAY");
  if (name && *name)
    g_printerr("Cannot open the display \"%s\".\n", name);
  else
    g_printerr("Cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n");
  return FALSE;
}

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments, int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  self->entry_arguments = g_strdupv(*arguments + 1);

  // The module reads the command line before anything needs a display or the session bus, so
  // that --help and argument errors also work from a plain terminal (it ends the process then).
  EngineProject* project = engine_project_new();
  engine_project_set_entry_arguments(project, self->entry_arguments);
  engine_project_check_entry_arguments(project);
  engine_project_unref(project);
  if (!open_display()) {
    *exit_status = 1;
    return TRUE;
  }

  g_autoptr(GError) error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }

  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  g_clear_pointer(&self->entry_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication*) {}

MyApplication* my_application_new() {
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", MY_APPLICATION_ID, nullptr));
}
