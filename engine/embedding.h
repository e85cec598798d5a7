#pragma once
// Embedding of the application module in a GTK host: the project (where the module and its
// assets are, the entry arguments), the view that runs the module's entry and shows its root
// widget, and the plug-in registry of the view.
//
// The host uses the plain functions below; the module uses engine::Binding (binding.h).

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace engine {
class Messenger;
}

struct EngineProject;
struct EnginePluginRegistrar;

// A project with the default locations: the module lib/libsetup_app.so and the folder
// assets/, both beside the running executable.
EngineProject* engine_project_new();
void engine_project_set_entry_arguments(EngineProject* project, char** arguments);
void engine_project_unref(EngineProject* project);
// Loads the module and lets it read the entry arguments before anything needs a display (see
// ENGINE_APP_COMMAND_LINE_SYMBOL): for help and for a bad command line the module prints the
// usage and ends the process. Returns when the module accepts them or reads them only in its
// entry. A missing module ends the process like engine_view_new.
void engine_project_check_entry_arguments(EngineProject* project);

// Creates the view, loads the module and schedules its entry to run on the main loop.
// A module that is missing or has no entry ends the process with a message on standard error.
GtkWidget* engine_view_new(EngineProject* project);
// A view that runs no module: for hosts and tests that provide the root widget themselves.
GtkWidget* engine_view_new_without_module(EngineProject* project);

// The view is the plug-in registry: one registrar per plug-in name.
EnginePluginRegistrar* engine_plugin_registry_get_registrar_for_plugin(GtkWidget* view, const char* name);
void engine_plugin_registrar_unref(EnginePluginRegistrar* registrar);
GtkWidget* engine_plugin_registrar_get_view(EnginePluginRegistrar* registrar);
const char* engine_plugin_registrar_get_name(EnginePluginRegistrar* registrar);
engine::Messenger* engine_plugin_registrar_get_messenger(EnginePluginRegistrar* registrar);

// The symbol every application module exports: it receives the entry arguments.
#define ENGINE_APP_ENTRY_SYMBOL "engine_app_entry"
// The symbol a module may export to read the entry arguments without any UI; it returns only
// when they are good.
#define ENGINE_APP_COMMAND_LINE_SYMBOL "engine_app_command_line"
extern "C" {
typedef void (*EngineAppEntry)(int argc, const char* const* argv);
typedef void (*EngineAppCommandLine)(int argc, const char* const* argv);
}
