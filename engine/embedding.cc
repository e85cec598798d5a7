#include "engine/embedding.h"

#include <dlfcn.h>
#include <gio/gio.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "engine/binding.h"
#include "engine/channel.h"

struct EngineProject {
  int refs = 1;
  std::string modulePath;
  std::string assetsDir;
  std::vector<std::string> arguments;
  void* module = nullptr;  // never unloaded: the module's code runs as long as the process
};

struct EnginePluginRegistrar {
  int refs = 1;
  std::string name;
  GtkWidget* view;
};

namespace {

std::string executableDir() {
  g_autofree char* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return ".";
  g_autofree char* dir = g_path_get_dirname(exe);
  return dir;
}

struct ViewData {
  std::map<std::string, EnginePluginRegistrar*> registrars;
  ~ViewData() {
    for (auto& [name, registrar] : registrars) engine_plugin_registrar_unref(registrar);
  }
};

[[noreturn]] void failToLoad(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "Cannot load the application module %s: %s\n", path.c_str(), why.c_str());
  std::exit(1);
}

void* loadModule(EngineProject* project) {
  if (!project->module) {
    // Functions bind when first called: most of the module's are not called before the first frame.
    // Its data (vtables) and its libraries are still resolved here, so a missing one fails now.
    project->module = dlopen(project->modulePath.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!project->module) failToLoad(project->modulePath, dlerror());
  }
  return project->module;
}

// The arguments as the module's C entry points take them; valid while `arguments` lives.
std::vector<const char*> argumentVector(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv;
  for (auto& a : arguments) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

EngineProject* engine_project_new() {
  auto* project = new EngineProject();
  const std::string dir = executableDir();
  project->modulePath = dir + "/lib/libsetup_app.so";
  project->assetsDir = dir;
  return project;
}

void engine_project_set_entry_arguments(EngineProject* project, char** arguments) {
  project->arguments.clear();
  for (char** a = arguments; a && *a; ++a) project->arguments.emplace_back(*a);
}

void engine_project_unref(EngineProject* project) {
  if (project && --project->refs == 0) delete project;
}

void engine_project_check_entry_arguments(EngineProject* project) {
  auto check = reinterpret_cast<EngineAppCommandLine>(dlsym(loadModule(project), ENGINE_APP_COMMAND_LINE_SYMBOL));
  if (!check) return;
  std::vector<const char*> argv = argumentVector(project->arguments);
  check(static_cast<int>(project->arguments.size()), argv.data());
}

GtkWidget* engine_view_new_without_module(EngineProject* project) {
  GtkWidget* view = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_name(view, "engine-view");
  gtk_widget_set_can_focus(view, TRUE);
  g_object_set_data_full(G_OBJECT(view), "engine-view-data", new ViewData(),
                         [](gpointer d) { delete static_cast<ViewData*>(d); });
  engine::Binding::ensureInitialized().attach(view, project->arguments, project->assetsDir);
  return view;
}

GtkWidget* engine_view_new(EngineProject* project) {
  auto entry = reinterpret_cast<EngineAppEntry>(dlsym(loadModule(project), ENGINE_APP_ENTRY_SYMBOL));
  if (!entry) failToLoad(project->modulePath, "it has no entry " ENGINE_APP_ENTRY_SYMBOL);
  GtkWidget* view = engine_view_new_without_module(project);

  // The entry runs once the host has registered its plug-ins and returned to the loop.
  struct Start {
    EngineAppEntry entry;
    std::vector<std::string> arguments;
  };
  auto* start = new Start{entry, project->arguments};
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        std::unique_ptr<Start> start(static_cast<Start*>(data));
        std::vector<const char*> argv = argumentVector(start->arguments);
        start->entry(static_cast<int>(start->arguments.size()), argv.data());
        return G_SOURCE_REMOVE;
      },
      start, nullptr);
  return view;
}

EnginePluginRegistrar* engine_plugin_registry_get_registrar_for_plugin(GtkWidget* view, const char* name) {
  auto* data = static_cast<ViewData*>(g_object_get_data(G_OBJECT(view), "engine-view-data"));
  auto*& registrar = data->registrars[name];
  if (!registrar) registrar = new EnginePluginRegistrar{1, name, view};
  ++registrar->refs;
  return registrar;
}

void engine_plugin_registrar_unref(EnginePluginRegistrar* registrar) {
  if (registrar && --registrar->refs == 0) delete registrar;
}

GtkWidget* engine_plugin_registrar_get_view(EnginePluginRegistrar* registrar) { return registrar->view; }

const char* engine_plugin_registrar_get_name(EnginePluginRegistrar* registrar) { return registrar->name.c_str(); }

engine::Messenger* engine_plugin_registrar_get_messenger(EnginePluginRegistrar*) {
  return &engine::Messenger::instance();
}
