// Runs the logger's set-up in a process of its own. Arguments: the log path, then steps:
// "setup=LEVEL" (an empty LEVEL gives none), "log" (one record of each level) and "values"
// (messages that are not text, and an error with a stack trace).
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
    } else if (step == "values") {
      log.info(42);
      log.warning(true);
      log.error(1.5, std::make_exception_ptr(std::runtime_error("boom")), "#0 probe");
    } else {
      return 2;
    }
  }
  return 0;
}
