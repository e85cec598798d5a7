// The symbols the host's engine calls: the command-line check, which runs before there is a
// window, and the entry, which the view runs.
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/launch_settings.h"
#include "app/main_win.h"
#include "engine/embedding.h"

namespace {

// The command line is read once, before there is a display or a bus; the entry takes that same
// value. A host that skips the check gets it read when the entry runs.
struct CheckedCommandLine {
  std::vector<std::string> arguments;
  setup_app::LaunchSettings settings;
};

std::optional<CheckedCommandLine>& checkedCommandLine() {
  static std::optional<CheckedCommandLine> checked;
  return checked;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void engine_app_command_line(int argc, const char* const* argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  setup_app::LaunchSettings settings = setup_app::readLaunchSettings(arguments);
  checkedCommandLine() = CheckedCommandLine{std::move(arguments), std::move(settings)};
}

extern "C" __attribute__((visibility("default"))) void engine_app_entry(int argc, const char* const* argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  auto& checked = checkedCommandLine();
  setup_app::LaunchSettings settings = checked && checked->arguments == arguments
                                           ? std::move(checked->settings)
                                           : setup_app::readLaunchSettings(arguments);
  checked.reset();
  engine::unawaited(setup_app::main(std::move(settings)));
}

static_assert(std::is_same_v<decltype(&engine_app_entry), EngineAppEntry>);
static_assert(std::is_same_v<decltype(&engine_app_command_line), EngineAppCommandLine>);
