#pragma once
// The pid file: the process id of the last server started, so that a later run can end a
// server that an earlier one left behind.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/future.h"

namespace pendrel_client {

inline constexpr std::string_view kPidFileName = "pendrel-test-server.pid";

// $XDG_RUNTIME_DIR/pendrel-test-server.pid, or the working directory when that is unset or empty.
std::string pidFile();

// The integer that `text` holds once trimmed (an optional sign and decimal digits), if any.
std::optional<std::int64_t> parsePid(std::string_view text);

// The pid file's number; none when the file is missing or does not hold an integer (which is
// logged as a warning, as is a file that is not a regular one or too large to be read). Other
// read errors (permissions, a directory in its place) fail the future.
engine::Future<std::optional<std::int64_t>> readPidFile();

// Writes `pid` (creating missing directories). A file-system error is logged as a warning and
// does not fail the future.
engine::Future<void> writePidFile(std::int64_t pid);

// Removes the pid file; every error, a missing file included, is ignored.
engine::Future<void> deletePidFile();

}  // namespace pendrel_client
