// Runs the logger's set-up in a process of its own. Arguments: the log path, then steps:
// "setup=LEVEL" (an empty LEVEL gives none), "log" (one record of each level), "values"
// (messages that are not text, and an error with a stack trace), and "plant=link:TARGET" or
// "plant=fifo" (what another user could put at the process's file name, path + "." + pid).
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "logger/logger.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string path = argv[1];
  ornifel_logger::Logger log("probe");
  for (int i = 2; i < argc; ++i) {
    const std::string step = argv[i];
    if (step.rfind("setup=", 0) == 0) {
      const std::string level = step.substr(6);
      ornifel_logger::Logger::setup(
          ornifel_logger::logLevelFromString(level.empty() ? std::nullopt
                                                           : std::optional<std::string_view>(level)),
          path);
    } else if (step == "log") {
      log.debug("d");
      log.info("i");
      log.warning("w");
      log.error("e");
    } else if (step.rfind("plant=", 0) == 0) {
      const std::string at = path + "." + std::to_string(::getpid());
      const std::string what = step.substr(6);
      const bool planted = what == "fifo" ? ::mkfifo(at.c_str(), 0666) == 0
                           : what.rfind("link:", 0) == 0 ? ::symlink(what.substr(5).c_str(), at.c_str()) == 0
                                                         : false;
      if (!planted) return 3;
    } else if (step == "values") {
      log.info(42);
      log.warning(true);
      log.error(1.5, std::make_exception_ptr(std::runtime_error("boom")), "#0 probe");
    } else {
      return 2;
    }
  }
  // Lives until the test closes standard input, so that its pid is still known to the test
  // (GLib forgets the pid of a child it has reaped).
  char ignored[256];
  while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
  }
  return 0;
}
