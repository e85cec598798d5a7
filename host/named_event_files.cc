/*
 * Gives each named event a place on disk in two halves: one function picks and prepares the
 * directory, the other makes the leaf name. Folder trouble comes back as text in the result, not
 * as an exception, so a caller checks usable() before joining the two.
 */
#include "host/named_event_files.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>

namespace named_event_files {

EventsFolder eventsFolder() {
  EventsFolder folder;
  // Read each time rather than through g_get_user_runtime_dir, which keeps its first answer.
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  const bool hasRuntime = runtime && *runtime;
  g_autofree char* path = g_build_filename(hasRuntime ? runtime : g_get_user_cache_dir(), "ornifel-wsl-setup",
                                           "events", nullptr);
  folder.path = path;
  if (!hasRuntime) folder.warning = "XDG_RUNTIME_DIR is not set: the event files are kept in " + folder.path;
  if (g_mkdir_with_parents(path, 0700) != 0 || g_access(path, W_OK | X_OK) != 0) {
    folder.error = "the folder for event files " + folder.path + " cannot be used (" + g_strerror(errno) + ")";
    return folder;
  }
  // Creating leaves the mode of a folder that already exists alone, so it is set again here.
  g_chmod(path, 0700);
  return folder;
}

std::string fileNameFor(const std::string& eventName) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : eventName) {
    if (g_ascii_isalnum(c) || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      // The high half of the byte comes first: "/" is 0x2F and gives "%2F".
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  // Measured after escaping: 67 slashes make 201 characters and are hashed. An empty name would
  // otherwise stand for the folder itself.
  if (out.empty() || out.size() > 200) {
    g_autofree char* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, eventName.c_str(), eventName.size());
    out = std::string("event-") + digest;
  }
  return out;
}

}  // namespace named_event_files
