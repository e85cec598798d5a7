#include "client/server/pidfile.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <exception>
#include <functional>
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
constexpr std::size_t kMaxPidFileSize = 4096;

std::optional<std::int64_t> ignored(const std::string& path, const std::string& why) {
  serverLog().warning("Ignoring " + path + ": " + why);
  return std::nullopt;
}

// Runs `work` on one of GIO's worker threads, so that a slow file system never stalls the
// window. `work` touches nothing but its own values.
template <class T>
engine::Future<T> offTheLoop(std::function<T()> work) {
  struct Job {
    std::function<T()> work;
    std::optional<T> value;
    std::exception_ptr error;
  };
  auto job = std::make_shared<Job>(Job{std::move(work), std::nullopt, nullptr});
  return engine::gioAsync<T>(
      [job](GAsyncReadyCallback callback, gpointer data) {
        GTask* task = g_task_new(nullptr, nullptr, callback, data);
        g_task_set_task_data(task, new std::shared_ptr<Job>(job),
                             [](gpointer held) { delete static_cast<std::shared_ptr<Job>*>(held); });
        g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer held, GCancellable*) {
          Job& inThread = **static_cast<std::shared_ptr<Job>*>(held);
          try {
            inThread.value.emplace(inThread.work());
          } catch (...) {
            inThread.error = std::current_exception();
          }
          g_task_return_boolean(running, TRUE);
        });
        g_object_unref(task);
      },
      [job](GObject*, GAsyncResult* result) {
        g_task_propagate_boolean(G_TASK(result), nullptr);
        if (job->error) std::rethrow_exception(job->error);
        return std::move(*job->value);
      });
}

engine::GioError fileError(const std::string& what, const std::string& path, int error) {
  return engine::GioError(G_IO_ERROR, g_io_error_from_errno(error),
                          "Error " + what + " " + path + ": " + g_strerror(error));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes it now, giving the error of the close.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// What stands at the pid file's place, when it is a pid file at all.
struct PidFileText {
  bool found = false;
  std::string text;
  std::string ignoredBecause;  // not empty: not a pid file
};

// The folder may be one that others write to: a link is not followed, a FIFO not waited on,
// and only a regular file is read.
PidFileText readPidText(const std::string& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) {
    const int error = errno;
    switch (error) {
      case ENOENT:
      case ENOTDIR:  // a path through a plain file names nothing either
        return {};
      case ELOOP:
        return {true, "", "it is a symbolic link"};
      case EACCES:  // another user's, which must not keep the server from starting
        return {true, "", std::string("it cannot be read (") + g_strerror(error) + ")"};
      default:
        throw fileError("opening", path, error);
    }
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) throw fileError("examining", path, errno);
  if (!S_ISREG(info.st_mode)) return {true, "", "it is not a regular file"};
  std::string text(kMaxPidFileSize + 1, '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    const ssize_t n = ::read(file.get(), text.data() + length, text.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw fileError("reading", path, errno);
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  if (length > kMaxPidFileSize) return {true, "", "it is too large to hold a process id"};
  text.resize(length);
  return {true, std::move(text), ""};
}

// Written whole under a fresh name and renamed over the place, so that whatever stood there
// (a link included) is replaced, never written through. The reason of a failure, if any.
std::optional<std::string> writePidText(const std::string& path, const std::string& text) {
  gchar* folder = g_path_get_dirname(path.c_str());
  const std::string directory = folder;
  g_free(folder);
  if (g_mkdir_with_parents(directory.c_str(), 0700) != 0)
    return "cannot create the folder " + directory + ": " + g_strerror(errno);
  std::string temporary = path + ".XXXXXX";
  Descriptor file(g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0600));
  if (file.get() < 0) return "cannot create a file in " + directory + ": " + g_strerror(errno);
  auto failed = [&](const std::string& what, int error) {
    ::unlink(temporary.c_str());
    return what + ": " + g_strerror(error);
  };
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(file.get(), text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failed("cannot write " + temporary, n < 0 ? errno : EIO);
    written += static_cast<std::size_t>(n);
  }
  if (const int error = file.close()) return failed("cannot write " + temporary, error);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return failed("cannot rename " + temporary, errno);
  return std::nullopt;
}

engine::Future<void> removeFile(std::shared_ptr<GFile> file) {
  auto deleted = engine::gioAsync<void>(
      [&](GAsyncReadyCallback callback, gpointer data) {
        g_file_delete_async(file.get(), G_PRIORITY_DEFAULT, nullptr, callback, data);
      },
      [](GObject* source, GAsyncResult* result) {
        GError* error = nullptr;
        g_file_delete_finish(G_FILE(source), result, &error);
        engine::throwIfError(error);
      });
  co_await deleted;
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
  engine::Future<PidFileText> read = offTheLoop<PidFileText>([path] { return readPidText(path); });
  const PidFileText contents = co_await read;
  if (!contents.found) co_return std::nullopt;
  if (!contents.ignoredBecause.empty()) co_return ignored(path, contents.ignoredBecause);
  // Bytes that are not UTF-8 are no number either.
  std::optional<std::int64_t> pid;
  if (g_utf8_validate(contents.text.data(), static_cast<gssize>(contents.text.size()), nullptr))
    pid = parsePid(contents.text);
  if (!pid) co_return ignored(path, "it does not hold a process id");
  co_return pid;
}

engine::Future<void> writePidFile(std::int64_t pid) {
  const std::string path = pidFile();
  const std::string text = std::to_string(pid);
  engine::Future<std::optional<std::string>> written =
      offTheLoop<std::optional<std::string>>([path, text] { return writePidText(path, text); });
  std::optional<std::string> failure;
  try {
    failure = co_await written;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure) {
    serverLog().warning("Error writing " + path + " (" + *failure +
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
