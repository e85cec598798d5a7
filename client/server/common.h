#pragma once
// What the installer server process is asked to be: the real server or its dry run.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "client/types.h"

namespace pendrel_client {

enum class ServerMode {
  LIVE,     // the real server
  DRY_RUN,  // the server's dry-run mode ("--dry-run")
};

template <>
struct EnumTraits<ServerMode> {
  static constexpr std::string_view typeName = "ServerMode";
  static constexpr std::array<std::string_view, 2> names = {"LIVE", "DRY_RUN"};
};

// The server arguments that the mode adds: "--dry-run" for DRY_RUN, nothing for LIVE.
std::vector<std::string> modeArguments(ServerMode mode);

}  // namespace pendrel_client
