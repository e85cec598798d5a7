// Sets a named event for a wizard running on this machine, as the Windows side would:
//   ornifel-set-event 'Local\Ornifel-Preview-registered'
//   ornifel-set-event --distro Ornifel-Preview registered|close-oobe
//   ornifel-set-event --print-folder      (where the event files live)
// The wizard makes each event anew (unset) when it starts listening, so an event set before
// that is not seen: set it once the wizard runs.
#include <glib.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/named_event_files.h"

int main(int argc, char** argv) {
  std::string name;
  const auto folder = named_event_files::eventsFolder();
  if (argc == 2 && std::strcmp(argv[1], "--print-folder") == 0) {
    if (!folder.usable()) {
      std::fprintf(stderr, "%s: %s\n", argv[0], folder.error.c_str());
      return 1;
    }
    std::printf("%s\n", folder.path.c_str());
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--distro") == 0) {
    name = std::string("Local\\") + argv[2] + "-" + argv[3];
  } else if (argc == 2 && argv[1][0] != '-') {
    name = argv[1];
  } else {
    std::fprintf(stderr, "Usage: %s EVENT-NAME\n       %s --distro NAME registered|close-oobe\n", argv[0],
                 argv[0]);
    return 2;
  }
  if (!folder.usable()) {
    std::fprintf(stderr, "%s: %s\n", argv[0], folder.error.c_str());
    return 1;
  }
  g_autofree char* path =
      g_build_filename(folder.path.c_str(), named_event_files::fileNameFor(name).c_str(), nullptr);
  GError* error = nullptr;
  if (!g_file_set_contents(path, "", 0, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error->message);
    g_error_free(error);
    return 1;
  }
  std::printf("set %s\n", name.c_str());
  return 0;
}
