#include "host/my_application.h"

#include "engine/embedding.h"
#include "host/generated_plugin_registrant.h"
#include "host/named_event_handler.h"

struct _MyApplication {
  GtkApplication parent_instance;
  char** entry_arguments;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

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

  gtk_window_set_default_size(window, 960, 680);
  gtk_window_set_resizable(window, FALSE);
  gtk_widget_show(GTK_WIDGET(window));

  EngineProject* project = engine_project_new();
  engine_project_set_entry_arguments(project, self->entry_arguments);

  GtkWidget* view = engine_view_new(project);
  gtk_widget_show(view);
  gtk_container_add(GTK_CONTAINER(window), view);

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
