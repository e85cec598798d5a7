// The symbols the host's engine calls: the command-line check, which runs before there is a
// window, and the entry, which the view runs.
#include <string>
#include <type_traits>
#include <vector>

#include "app/main_win.h"
#include "engine/embedding.h"

extern "C" __attribute__((visibility("default"))) void engine_app_entry(int argc, const char* const* argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  engine::unawaited(setup_app::main(std::move(arguments)));
}

extern "C" __attribute__((visibility("default"))) void engine_app_command_line(int argc, const char* const* argv) {
  (void)setup_app::parseEntryArguments(std::vector<std::string>(argv, argv + argc));
}

static_assert(std::is_same_v<decltype(&engine_app_entry), EngineAppEntry>);
static_assert(std::is_same_v<decltype(&engine_app_command_line), EngineAppCommandLine>);
