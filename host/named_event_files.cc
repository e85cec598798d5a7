#include "host/named_event_files.h"

#include <glib.h>
#include <glib/gstdio.h>

namespace named_event_files {

std::string eventsDirectory() {
  g_autofree char* dir = g_build_filename(g_get_user_runtime_dir(), "ornifel-wsl-setup", "events", nullptr);
  if (g_mkdir_with_parents(dir, 0700) != 0) return {};
  g_chmod(dir, 0700);
  return dir;
}

std::string fileNameFor(const std::string& eventName) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : eventName) {
    if (g_ascii_isalnum(c) || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  if (out.empty() || out.size() > 200) {
    g_autofree char* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, eventName.c_str(), eventName.size());
    out = std::string("event-") + digest;
  }
  return out;
}

}  // namespace named_event_files
