#pragma once
// On Linux the Windows named events are stood in for by files: an event is set when the file
// of its name exists in the user's private runtime folder.

#include <string>

namespace named_event_files {

// "$XDG_RUNTIME_DIR/ornifel-wsl-setup/events" (the user runtime folder of GLib); created
// with mode 0700 when missing. Empty when it cannot be created.
std::string eventsDirectory();

// The file name for an event name: letters, digits, "-" and "_" stay, every other byte becomes
// "%XX", so no name can leave the folder (no "/", no "." or ".."). Over-long names are hashed.
std::string fileNameFor(const std::string& eventName);

}  // namespace named_event_files
