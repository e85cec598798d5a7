#include "client/server/pidfile.h"

#include <gio/gio.h>

#include <cerrno>
#include <charconv>
#include <memory>

#include "engine/gio_async.h"
#include "logger/logger.h"

namespace pendrel_client {
namespace {

const ornifel_logger::Logger& serverLog() {
  static const ornifel_logger::Logger logger("pendrel_server");
  return logger;
}

std::shared_ptr<GFile> pidGFile() {
  return std::shared_ptr<GFile>(g_file_new_for_path(pidFile().c_str()), g_object_unref);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Far more than any process id with blanks around it.
constexpr goffset kMaxPidFileSize = 4096;

std::optional<std::int64_t> ignored(const std::string& path, const std::string& why) {
  serverLog().warning("Ignoring " + path + ": " + why);
  return std::nullopt;
}

struct Stat {
  GFileType type = G_FILE_TYPE_UNKNOWN;
  goffset size = 0;
  // Neither a file nor a folder (a FIFO, a device, a socket): opening it may block for ever.
  bool special() const { return type != G_FILE_TYPE_REGULAR && type != G_FILE_TYPE_DIRECTORY; }
};

// What stands at the path (links followed); none when nothing does.
engine::Future<std::optional<Stat>> statFile(std::shared_ptr<GFile> file) {
  try {
    co_return co_await engine::gioAsync<Stat>(
        [&](GAsyncReadyCallback callback, gpointer data) {
          g_file_query_info_async(file.get(), G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE,
                                  G_FILE_QUERY_INFO_NONE, G_PRIORITY_DEFAULT, nullptr, callback, data);
        },
        [](GObject* source, GAsyncResult* result) {
          GError* error = nullptr;
          GFileInfo* info = g_file_query_info_finish(G_FILE(source), result, &error);
          engine::throwIfError(error);
          const Stat found{g_file_info_get_file_type(info), g_file_info_get_size(info)};
          g_object_unref(info);
          return found;
        });
  } catch (const engine::GioError& error) {
    // A path through a plain file (ENOTDIR) names nothing either.
    if (error.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND) || error.matches(G_IO_ERROR, G_IO_ERROR_NOT_DIRECTORY))
      co_return std::nullopt;
    throw;
  }
}

engine::Future<void> removeFile(std::shared_ptr<GFile> file) {
  co_await engine::gioAsync<void>(
      [&](GAsyncReadyCallback callback, gpointer data) {
        g_file_delete_async(file.get(), G_PRIORITY_DEFAULT, nullptr, callback, data);
      },
      [](GObject* source, GAsyncResult* result) {
        GError* error = nullptr;
        g_file_delete_finish(G_FILE(source), result, &error);
        engine::throwIfError(error);
      });
}

}  // namespace

std::string pidFile() {
  const char* runtimeDir = g_getenv("XDG_RUNTIME_DIR");
  std::string directory;
  if (runtimeDir && *runtimeDir) {
    directory = runtimeDir;
  } else {
    gchar* cwd = g_get_current_dir();
    directory = cwd;
    g_free(cwd);
  }
  return directory + "/" + std::string(kPidFileName);
}

std::optional<std::int64_t> parsePid(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::int64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -magnitude : magnitude;
}

engine::Future<std::optional<std::int64_t>> readPidFile() {
  const std::string path = pidFile();
  auto file = pidGFile();
  // Looked at first: a FIFO there would block the read for ever, a huge file fill the memory.
  engine::Future<std::optional<Stat>> looked = statFile(file);
  const std::optional<Stat> stat = co_await looked;
  if (!stat) co_return std::nullopt;
  // A folder in its place is a read error (below), like any other that is not about the contents.
  if (stat->special()) co_return ignored(path, "it is not a regular file");
  if (stat->size > kMaxPidFileSize) co_return ignored(path, "it is too large to hold a process id");

  std::string contents;
  try {
    contents = co_await engine::gioAsync<std::string>(
        [&](GAsyncReadyCallback callback, gpointer data) {
          g_file_load_contents_async(file.get(), nullptr, callback, data);
        },
        [](GObject* source, GAsyncResult* result) {
          char* bytes = nullptr;
          gsize length = 0;
          GError* error = nullptr;
          g_file_load_contents_finish(G_FILE(source), result, &bytes, &length, nullptr, &error);
          engine::throwIfError(error);
          std::string text(bytes, length);
          g_free(bytes);
          return text;
        });
  } catch (const engine::GioError& error) {
    // Gone since it was looked at.
    if (error.matches(G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) co_return std::nullopt;
    throw;
  }
  // Bytes that are not UTF-8 are no number either.
  std::optional<std::int64_t> pid;
  if (g_utf8_validate(contents.data(), static_cast<gssize>(contents.size()), nullptr)) pid = parsePid(contents);
  if (!pid) co_return ignored(path, "it does not hold a process id");
  co_return pid;
}

engine::Future<void> writePidFile(std::int64_t pid) {
  const std::string path = pidFile();
  auto file = pidGFile();
  try {
    gchar* directory = g_path_get_dirname(path.c_str());
    const int made = g_mkdir_with_parents(directory, 0700);
    const int madeErrno = errno;
    g_free(directory);
    if (made != 0) throw engine::Error(g_strerror(madeErrno));
    // Replacing opens what is there first, which for a FIFO never returns.
    engine::Future<std::optional<Stat>> looked = statFile(file);
    const std::optional<Stat> stat = co_await looked;
    if (stat && stat->special()) {
      engine::Future<void> removed = removeFile(file);
      co_await removed;
    }

    const std::string text = std::to_string(pid);
    std::shared_ptr<GBytes> bytes(g_bytes_new(text.data(), text.size()), g_bytes_unref);
    co_await engine::gioAsync<void>(
        [&](GAsyncReadyCallback callback, gpointer data) {
          g_file_replace_contents_bytes_async(file.get(), bytes.get(), nullptr, FALSE, G_FILE_CREATE_NONE,
                                              nullptr, callback, data);
        },
        [](GObject* source, GAsyncResult* result) {
          GError* error = nullptr;
          g_file_replace_contents_finish(G_FILE(source), result, nullptr, &error);
          engine::throwIfError(error);
        });
  } catch (const std::exception& error) {
    serverLog().warning("Error writing " + path + " (" + error.what() +
                        "). Hot restarts may cause multiple Pendrel test servers to run.");
  }
}

engine::Future<void> deletePidFile() {
  try {
    engine::Future<void> removed = removeFile(pidGFile());
    co_await removed;
  } catch (const std::exception&) {
    // A missing file is the usual case after a clean run.
  }
}

}  // namespace pendrel_client
