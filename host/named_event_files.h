#pragma once
// On Linux the Windows named events are stood in for by files: an event is set when the file
// of its name appears in the user's private runtime folder.

#include <string>

namespace named_event_files {

// Where the event files live: "$XDG_RUNTIME_DIR/ornifel-wsl-setup/events", made with mode 0700
// when missing. Without XDG_RUNTIME_DIR (unset or empty) the user's cache folder stands in
// for it, as GLib's runtime folder does, and `warning` says so.
struct EventsFolder {
  std::string path;
  std::string warning;  // set when the folder is not the usual one
  std::string error;    // set when the folder cannot be made: no event can be set or seen
  bool usable() const { return error.empty(); }
};
EventsFolder eventsFolder();

// The file name for an event name: letters, digits, "-" and "_" stay, every other byte becomes
// "%XX", so no name can leave the folder (no "/", no "." or ".."). Over-long names are hashed.
std::string fileNameFor(const std::string& eventName);

}  // namespace named_event_files
