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
// logged as a warning, as is anything at its place that is not a regular file we may read: a
// link, which is not followed, a FIFO, a folder, a file too large to be one). Other read errors
// fail the future.
engine::Future<std::optional<std::int64_t>> readPidFile();

// Writes `pid` into a new file (mode 0600, missing folders made) renamed over the place, so a
// link there is replaced rather than followed. A file-system error is logged as a warning and
// does not fail the future.
engine::Future<void> writePidFile(std::int64_t pid);

// Removes the pid file; every error, a missing file included, is ignored.
engine::Future<void> deletePidFile();

}  // namespace pendrel_client
