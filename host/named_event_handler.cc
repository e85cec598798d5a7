#include "host/named_event_handler.h"

#include <gio/gio.h>

#include <map>
#include <memory>
#include <string>

#include "engine/channel.h"
#include "host/named_event_files.h"

namespace {

constexpr char kChannel[] = "ornifelWslSetupChannel";

class NamedEventWatcher {
 public:
  NamedEventWatcher() : channel_(kChannel, engine::ChannelSide::platform) {
    directory_ = named_event_files::eventsDirectory();
    if (!directory_.empty()) {
      g_autoptr(GFile) dir = g_file_new_for_path(directory_.c_str());
      monitor_ = g_file_monitor_directory(dir, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
      if (monitor_) g_signal_connect(monitor_, "changed", G_CALLBACK(&NamedEventWatcher::onChanged), this);
    }
    channel_.setMethodCallHandler([this](const engine::MethodCall& call) -> engine::Future<engine::Json> {
      if (call.method != "addListenerFor") throw engine::MethodNotImplemented{};
      if (!call.arguments.is_string())
        throw engine::PlatformException("bad-argument", "addListenerFor expects the event name");
      if (directory_.empty())
        throw engine::PlatformException("no-runtime-dir", "the runtime folder for events cannot be created");
      watch(call.arguments.get<std::string>());
      return engine::Future<engine::Json>::value(nullptr);
    });
  }

  ~NamedEventWatcher() {
    channel_.setMethodCallHandler({});
    if (monitor_) {
      g_signal_handlers_disconnect_by_data(monitor_, this);
      g_object_unref(monitor_);
    }
  }

 private:
  void watch(const std::string& name) {
    const std::string file = named_event_files::fileNameFor(name);
    if (pending_.count(file) || fired_.count(file)) return;
    pending_[file] = name;
    // An event set before anyone listened is set all the same.
    g_autofree char* path = g_build_filename(directory_.c_str(), file.c_str(), nullptr);
    if (g_file_test(path, G_FILE_TEST_EXISTS)) fire(file);
  }

  void fire(const std::string& file) {
    auto it = pending_.find(file);
    if (it == pending_.end()) return;
    std::string name = it->second;
    pending_.erase(it);
    fired_[file] = name;
    auto reply = channel_.invokeMethod("onEventSet", name);
    reply.onComplete([name](const engine::Future<engine::Json>& f) {
      if (f.hasError()) g_warning("onEventSet for %s was refused", name.c_str());
    });
  }

  static void onChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer self) {
    GFile* target = event == G_FILE_MONITOR_EVENT_RENAMED || event == G_FILE_MONITOR_EVENT_MOVED_IN
                        ? (other ? other : file)
                        : file;
    if (event != G_FILE_MONITOR_EVENT_CREATED && event != G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT &&
        event != G_FILE_MONITOR_EVENT_RENAMED && event != G_FILE_MONITOR_EVENT_MOVED_IN)
      return;
    g_autofree char* base = g_file_get_basename(target);
    if (base) static_cast<NamedEventWatcher*>(self)->fire(base);
  }

  engine::MethodChannel channel_;
  std::string directory_;
  GFileMonitor* monitor_ = nullptr;
  std::map<std::string, std::string> pending_;  // file name -> event name
  std::map<std::string, std::string> fired_;
};

}  // namespace

void named_event_handler_register(GtkWidget* view) {
  g_object_set_data_full(G_OBJECT(view), "named-event-watcher", new NamedEventWatcher(),
                         [](gpointer w) { delete static_cast<NamedEventWatcher*>(w); });
}
