/*
 * Maps a server mode to extra arguments; modes without any give an empty list.
 */
#include "client/server/common.h"

namespace pendrel_client {

std::vector<std::string> modeArguments(ServerMode mode) {
  switch (mode) {
    case ServerMode::DRY_RUN:
      return {"--dry-run"};
    case ServerMode::LIVE:
      break;
  }
  return {};
}

}  // namespace pendrel_client
