// The symbol the host's engine view runs: hands the entry arguments to the application entry.
#include <string>
#include <vector>

#include "app/main_win.h"
#include "engine/embedding.h"

extern "C" __attribute__((visibility("default"))) void engine_app_entry(int argc, const char* const* argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  engine::unawaited(setup_app::main(std::move(arguments)));
}
