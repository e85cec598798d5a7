#include "client/server/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "client/server/core_dumps.h"
#include "client/server/pidfile.h"
#include "engine/error.h"
#include "engine/gio_async.h"
#include "engine/timer.h"
#include "logger/logger.h"
#include "logger/standard_output.h"

namespace pendrel_client {
namespace {

const ornifel_logger::Logger& serverLog() {
  static const ornifel_logger::Logger logger("pendrel_server");
  return logger;
}

template <class T>
std::shared_ptr<T> adopt(T* object) {
  return std::shared_ptr<T>(object, [](T* o) {
    if (o) g_object_unref(o);
  });
}

std::string joinList(const std::vector<std::string>& items) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ", ";
    text += items[i];
  }
  return text + "]";
}

std::string baseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True once the child has exited, false when `timeout` ran out first.
engine::Future<bool> waitForExit(std::shared_ptr<GSubprocess> child,
                                 std::optional<std::chrono::milliseconds> timeout) {
  auto cancellable = adopt(g_cancellable_new());
  engine::Timer timer;
  if (timeout)
    timer = engine::Timer::oneShot(*timeout, [cancellable] { g_cancellable_cancel(cancellable.get()); });
  try {
    auto waited = engine::gioAsync<void>(
        [&](GAsyncReadyCallback callback, gpointer data) {
          g_subprocess_wait_async(child.get(), cancellable.get(), callback, data);
        },
        [](GObject* source, GAsyncResult* result) {
          GError* error = nullptr;
          g_subprocess_wait_finish(G_SUBPROCESS(source), result, &error);
          engine::throwIfError(error);
        });
    co_await waited;
  } catch (const engine::GioError& error) {
    if (!error.isCancelled()) throw;
    co_return false;
  }
  co_return true;
}

// A descriptor of the process that stays bound to it even if its pid is reused.
class ProcessHandle {
 public:
  explicit ProcessHandle(pid_t pid) {
#ifdef SYS_pidfd_open
    fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd_ < 0) error_ = errno;
#else
    error_ = ENOSYS;
#endif
    pid_ = pid;
  }
  ~ProcessHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  // False when the process was already gone when the handle was made.
  bool exists() const { return fd_ >= 0 || error_ != ESRCH; }

  // Signal 0 tests that the process still lives (so its pid has not been reused meanwhile).
  bool signal(int number) const {
#ifdef SYS_pidfd_send_signal
    if (fd_ >= 0) return ::syscall(SYS_pidfd_send_signal, fd_, number, nullptr, 0) == 0;
#endif
    return ::kill(pid_, number) == 0;
  }

 private:
  pid_t pid_ = 0;
  int fd_ = -1;
  int error_ = 0;
};

bool validPid(std::int64_t pid) { return pid > 0 && pid <= INT_MAX; }

}  // namespace

std::optional<std::vector<std::string>> readProcessCommandLine(std::int64_t pid) {
  if (!validPid(pid)) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  if (!in) return std::nullopt;
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (raw.empty()) return std::nullopt;  // a zombie or a kernel thread
  std::vector<std::string> words;
  std::size_t begin = 0;
  while (begin < raw.size()) {
    auto end = raw.find('\0', begin);
    if (end == std::string::npos) end = raw.size();
    words.push_back(raw.substr(begin, end - begin));
    begin = end + 1;
  }
  return words;
}

PendrelProcess::PendrelProcess(Token, std::string executable, std::vector<std::string> arguments,
                               Environment environment, std::optional<engine::Future<void>> beforeStart,
                               AfterStart afterStart, std::vector<std::string> serverSignature)
    : executable_(std::move(executable)),
      arguments_(std::move(arguments)),
      environment_(std::move(environment)),
      beforeStart_(std::move(beforeStart)),
      afterStart_(std::move(afterStart)),
      serverSignature_(std::move(serverSignature)) {}

PendrelProcess::~PendrelProcess() = default;

std::shared_ptr<PendrelProcess> PendrelProcess::wsl(std::string distroName,
                                                    std::vector<std::string> serverCommand,
                                                    std::optional<engine::Future<void>> beforeStart,
                                                    AfterStart afterStart, ServerMode mode) {
  const char* wslEnv = g_getenv("WSLENV");
  Environment environment{{"WSLENV", std::string(wslEnv ? wslEnv : "") + ":DRYRUN_RECONFIG"}};

  std::vector<std::string> arguments = {"-d", std::move(distroName), "-u", "root", "sudo"};
  std::vector<std::string> signature = arguments;
  if (!serverCommand.empty()) signature.push_back(serverCommand.front());
  arguments.insert(arguments.end(), serverCommand.begin(), serverCommand.end());
  for (auto& argument : modeArguments(mode)) arguments.push_back(std::move(argument));

  return std::make_shared<PendrelProcess>(Token{}, "wsl", std::move(arguments), std::move(environment),
                                          std::move(beforeStart), std::move(afterStart),
                                          std::move(signature));
}

bool PendrelProcess::matchesCommandLine(const std::vector<std::string>& commandLine) const {
  if (commandLine.size() < serverSignature_.size() + 1) return false;
  if (baseName(commandLine.front()) != executable_) return false;
  for (std::size_t i = 0; i < serverSignature_.size(); ++i) {
    if (commandLine[i + 1] != serverSignature_[i]) return false;
  }
  return true;
}

bool PendrelProcess::isOwnServer(std::int64_t pid) const {
  if (!validPid(pid)) return false;
  struct stat info {};
  if (::stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0 || info.st_uid != ::geteuid())
    return false;
  const auto commandLine = readProcessCommandLine(pid);
  return commandLine && matchesCommandLine(*commandLine);
}

engine::Future<void> PendrelProcess::endLeftoverServer() {
  auto self = shared_from_this();
  auto read = readPidFile();
  const auto pid = co_await read;
  if (!pid) co_return;
  const std::string pidText = std::to_string(*pid);
  if (!validPid(*pid)) {
    serverLog().warning("Ignoring " + pidFile() + ": " + pidText + " is not a process id");
    co_return;
  }
  auto gone = [&] {
    serverLog().info("No process " + pidText + " from " + pidFile() + " is running: nothing to end");
  };

  const ProcessHandle process(static_cast<pid_t>(*pid));
  if (!process.exists()) {
    gone();
    co_return;
  }
  // Only a server that a run of ours started: the pid may since belong to anything else.
  const bool ours = isOwnServer(*pid);
  // Still alive through the handle, so what was read above was that process and not a successor.
  if (!process.signal(0)) {
    gone();
    co_return;
  }
  if (!ours) {
    serverLog().warning("Leaving process " + std::to_string(*pid) + " from " + pidFile() +
                        " alone: it is not a server started by this program");
    co_return;
  }
  serverLog().info("Ending leftover server (PID: " + std::to_string(*pid) + ")");
  process.signal(SIGTERM);
}

void PendrelProcess::startChild(const std::vector<std::string>& arguments, const Environment& environment) {
  auto launcher = adopt(g_subprocess_launcher_new(
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE)));
  for (const auto& [name, value] : environment) {
    g_subprocess_launcher_setenv(launcher.get(), name.c_str(), value.c_str(), TRUE);
  }
  // Our own core dumps are off; the server's are the system's business.
  g_subprocess_launcher_set_child_setup(
      launcher.get(), [](gpointer) { CoreDumps::restoreInChild(); }, nullptr, nullptr);
  std::vector<const gchar*> argv;
  argv.push_back(executable_.c_str());
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  GError* error = nullptr;
  GSubprocess* child = g_subprocess_launcher_spawnv(launcher.get(), argv.data(), &error);
  engine::throwIfError(error);
  child_ = adopt(child);
  // Gone (NULL) once the child has been reaped, which a launcher that fails at once allows.
  const char* identifier = g_subprocess_get_identifier(child);
  if (identifier) childPid_ = parsePid(identifier);
}

engine::Future<void> PendrelProcess::start(std::vector<std::string> extraArguments,
                                           Environment extraEnvironment) {
  auto self = shared_from_this();
  if (started_) throw engine::StateError("The server process has already been started");
  started_ = true;
  // Tells a `stop` that waits when this start is over, however it ends.
  struct EndedGuard {
    engine::Completer<void> ended;
    ~EndedGuard() { ended.complete(); }
  } const guard{startEnded_.emplace()};
  auto cancelled = [] {
    serverLog().info("Not starting the server: it was stopped first");
    return ServerStartCancelled();
  };

  if (stopRequested_) throw cancelled();
  auto leftoverEnded = endLeftoverServer();
  co_await leftoverEnded;
  if (stopRequested_) throw cancelled();
  if (beforeStart_) {
    // Whichever comes first: the signal, or a stop that must not wait for it.
    engine::Completer<void> woken;
    auto wake = [woken](const engine::Future<void>&) mutable {
      if (!woken.isCompleted()) woken.complete();
    };
    beforeStart_->onComplete(wake);
    stopRequest_.future().onComplete(wake);
    engine::Future<void> awake = woken.future();
    co_await awake;
    if (stopRequested_) throw cancelled();
    co_await *beforeStart_;  // complete by now; rethrows its failure
  }

  std::vector<std::string> arguments = arguments_;
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  Environment environment = environment_;
  for (auto& [name, value] : extraEnvironment) environment[name] = value;

  startChild(arguments, environment);
  auto child = child_;
  engine::unawaited(noteEnd(child));
  // Through the shared writers, which never block the loop and keep the server's lines apart
  // from our own log lines.
  engine::unawaited(ornifel_logger::relayLines(
      adopt(G_INPUT_STREAM(g_object_ref(g_subprocess_get_stdout_pipe(child.get())))),
      ornifel_logger::OutputWriter::standardOutput()));
  engine::unawaited(ornifel_logger::relayLines(
      adopt(G_INPUT_STREAM(g_object_ref(g_subprocess_get_stderr_pipe(child.get())))),
      ornifel_logger::OutputWriter::standardError()));

  const std::string pidText = childPid_ ? std::to_string(*childPid_) : "null";
  serverLog().info("Starting server (PID: " + pidText + ") with args: " + joinList(arguments));

  if (afterStart_) {
    auto afterStarted = afterStart_();
    co_await afterStarted;
  }
  // A stop that came meanwhile ends the child; a pid file written now would outlive it.
  if (stopRequested_) throw ServerStartCancelled();
  if (childPid_) {
    auto written = writePidFile(*childPid_);
    co_await written;
  }
}

// Remembers how the launcher ended, without keeping this object alive for it.
engine::Future<void> PendrelProcess::noteEnd(std::shared_ptr<GSubprocess> child) {
  std::weak_ptr<PendrelProcess> owner = weak_from_this();
  auto exited = waitForExit(child, std::nullopt);
  co_await exited;
  auto self = owner.lock();
  if (!self) co_return;
  GSubprocess* process = child.get();
  self->ended_ = g_subprocess_get_if_signaled(process)
                     ? "was killed by signal " + std::to_string(g_subprocess_get_term_sig(process))
                     : "ended with status " + std::to_string(g_subprocess_get_exit_status(process));
  auto listeners = std::move(self->endedListeners_);
  for (auto& listener : listeners) listener();
}

void PendrelProcess::onEnded(std::function<void()> listener) {
  if (ended_) {
    listener();
    return;
  }
  endedListeners_.push_back(std::move(listener));
}

engine::Future<void> PendrelProcess::stop() {
  auto self = shared_from_this();
  if (!stopRequested_) {
    stopRequested_ = true;
    stopRequest_.complete();
  }
  // The start must have given up (or finished) first, or it would launch and write the pid
  // file after this stop.
  if (startEnded_) {
    engine::Future<void> startEnded = startEnded_->future();
    co_await startEnded;
  }
  auto deleted = deletePidFile();
  co_await deleted;
  if (!child_) co_return;
  auto child = child_;
  g_subprocess_send_signal(child.get(), SIGTERM);
  auto ended = waitForExit(child, stopTimeout_);
  if (co_await ended) co_return;

  serverLog().warning("Server (PID: " + (childPid_ ? std::to_string(*childPid_) : std::string("null")) +
                      ") did not end after the termination request; killing it");
  g_subprocess_force_exit(child.get());
  auto killed = waitForExit(child, std::nullopt);
  co_await killed;
}

}  // namespace pendrel_client
