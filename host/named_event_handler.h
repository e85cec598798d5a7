#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <map>
#include <string>

#include "engine/channel.h"
#include "host/named_event_files.h"

namespace named_event_host {

// The native side of the channel "ornifelWslSetupChannel": each "addListenerFor" makes the
// event anew (unset, as a newly created Windows event is: a file left from an earlier run is
// removed) and watches its file; "onEventSet" is sent once the file appears. The reply to
// "addListenerFor" is null, or an object whose "warning" tells something worth logging; an
// event that cannot be watched is an error reply that says why.
class NamedEventWatcher {
 public:
  explicit NamedEventWatcher(engine::Messenger& messenger = engine::Messenger::instance());
  ~NamedEventWatcher();
  NamedEventWatcher(const NamedEventWatcher&) = delete;
  NamedEventWatcher& operator=(const NamedEventWatcher&) = delete;

 private:
  engine::Json watch(const std::string& name);
  void fire(const std::string& file);
  static void onChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer self);

  engine::MethodChannel channel_;
  named_event_files::EventsFolder folder_;
  std::string monitorError_;
  bool warned_ = false;
  GFileMonitor* monitor_ = nullptr;
  std::map<std::string, std::string> pending_;  // file name -> event name
  std::map<std::string, std::string> fired_;
};

}  // namespace named_event_host

// Installs the watcher for the view, for as long as the view lives.
void named_event_handler_register(GtkWidget* view);
