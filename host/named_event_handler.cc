/*
 * Joins a method channel to a directory monitor, so that a file appearing in the events folder
 * becomes a message. A request from the channel goes to watch, which clears any old file and
 * enters the event in pending_. The monitor's signal goes through onChanged to fire, which moves
 * the entry to fired_ and sends the message. Both maps are keyed by the escaped file name, since
 * that is what the monitor reports.
 */
#include "host/named_event_handler.h"

#include <glib/gstdio.h>

#include <cerrno>

namespace named_event_host {
namespace {

constexpr char kChannel[] = "ornifelWslSetupChannel";

bool exists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

}  // namespace

// A folder or monitor that fails does not stop construction: the reason is kept, and watch answers
// each request with it.
NamedEventWatcher::NamedEventWatcher(engine::Messenger& messenger)
    : channel_(kChannel, engine::ChannelSide::platform, messenger), folder_(named_event_files::eventsFolder()) {
  if (folder_.usable()) {
    g_autoptr(GFile) dir = g_file_new_for_path(folder_.path.c_str());
    GError* error = nullptr;
    // Without the moves flag, a rename would be reported as a deletion and a creation rather than
    // as the RENAMED and MOVED_IN events that onChanged looks for.
    monitor_ = g_file_monitor_directory(dir, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
    if (monitor_) {
      g_signal_connect(monitor_, "changed", G_CALLBACK(&NamedEventWatcher::onChanged), this);
    } else {
      monitorError_ = "the folder for event files " + folder_.path + " cannot be watched (" + error->message + ")";
      g_error_free(error);
    }
  }
  channel_.setMethodCallHandler([this](const engine::MethodCall& call) -> engine::Future<engine::Json> {
    if (call.method != "addListenerFor") throw engine::MethodNotImplemented{};
    if (!call.arguments.is_string())
      throw engine::PlatformException("bad-argument", "addListenerFor expects the event name");
    return engine::Future<engine::Json>::value(watch(call.arguments.get<std::string>()));
  });
}

NamedEventWatcher::~NamedEventWatcher() {
  // The handler and the signal both hold a bare pointer to this object, so both are cut before the
  // members go. Dropping the reference alone would not disconnect the signal if something else
  // still held the monitor.
  channel_.setMethodCallHandler({});
  if (monitor_) {
    g_signal_handlers_disconnect_by_data(monitor_, this);
    g_object_unref(monitor_);
  }
}

engine::Json NamedEventWatcher::watch(const std::string& name) {
  if (!folder_.usable()) throw engine::PlatformException("no-events-folder", folder_.error);
  if (!monitor_) throw engine::PlatformException("no-events-folder", monitorError_);
  const std::string file = named_event_files::fileNameFor(name);
  // Asking again changes nothing: a second removal could delete a file that has just set the
  // event. Entries stay in fired_, so an event is reported at most once per watcher.
  if (pending_.count(file) || fired_.count(file)) return nullptr;
  g_autofree char* path = g_build_filename(folder_.path.c_str(), file.c_str(), nullptr);
  // A missing file is the normal case. Removal comes before the entry in pending_, so after a
  // failure the event is not listed and a new request tries again.
  if (g_unlink(path) != 0 && errno != ENOENT) {
    throw engine::PlatformException("stale-event", std::string("the event file ") + path +
                                                       " left from an earlier run cannot be removed (" +
                                                       g_strerror(errno) + ")");
  }
  pending_[file] = name;
  // The folder warning goes out with the first successful request only.
  if (folder_.warning.empty() || warned_) return nullptr;
  warned_ = true;
  return engine::Json{{"warning", folder_.warning}};
}

void NamedEventWatcher::fire(const std::string& file) {
  auto it = pending_.find(file);
  if (it == pending_.end()) return;
  // A change reported for the file that `watch` has just removed is no setting of the event.
  g_autofree char* path = g_build_filename(folder_.path.c_str(), file.c_str(), nullptr);
  if (!exists(path)) return;
  // Copied first, because erasing the entry destroys the string it refers to.
  std::string name = it->second;
  pending_.erase(it);
  // The entry has left pending_ before the message goes out, so when one new file brings both
  // CREATED and CHANGES_DONE_HINT, the second finds nothing to fire.
  fired_[file] = name;
  auto reply = channel_.invokeMethod("onEventSet", name);
  // Captures the name by value and not the watcher, so a late reply does not depend on the watcher
  // still existing.
  reply.onComplete([name](const engine::Future<engine::Json>& f) {
    if (f.hasError()) g_warning("onEventSet for %s was refused", name.c_str());
  });
}

void NamedEventWatcher::onChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                                  gpointer self) {
  // A rename gives the old name first and the new one second; a move into the folder gives
  // the file in the folder first.
  GFile* target = event == G_FILE_MONITOR_EVENT_RENAMED && other ? other : file;
  if (event != G_FILE_MONITOR_EVENT_CREATED && event != G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT &&
      event != G_FILE_MONITOR_EVENT_RENAMED && event != G_FILE_MONITOR_EVENT_MOVED_IN)
    return;
  // Reduced to the bare name to match the map keys; files nobody asked about are dropped in fire.
  g_autofree char* base = g_file_get_basename(target);
  if (base) static_cast<NamedEventWatcher*>(self)->fire(base);
}

}  // namespace named_event_host

void named_event_handler_register(GtkWidget* view) {
  // The view's data slot owns the watcher and deletes it when the view is finalized.
  g_object_set_data_full(G_OBJECT(view), "named-event-watcher", new named_event_host::NamedEventWatcher(),
                         [](gpointer w) { delete static_cast<named_event_host::NamedEventWatcher*>(w); });
}
