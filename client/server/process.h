#pragma once
// The installer server's child process: started through the WSL launcher, its output relayed
// to ours, its process id kept in the pid file so that a later run can end a leftover.

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/server/common.h"
#include "engine/future.h"

namespace pendrel_client {

// The failure of a `start` that gave up because `stop` came first: nothing was left running.
class ServerStartCancelled : public engine::Error {
 public:
  ServerStartCancelled() : engine::Error("The server was stopped before it started") {}
};

class PendrelProcess : public std::enable_shared_from_this<PendrelProcess> {
 public:
  using Environment = std::map<std::string, std::string>;
  using AfterStart = std::function<engine::Future<void>()>;

  // How long `stop` waits for the child after the termination request before killing it.
  static constexpr std::chrono::milliseconds kStopTimeout = std::chrono::seconds(10);

  // Runs `serverCommand` as root inside the distribution `distroName`, with "--dry-run" added
  // in dry-run mode; "DRYRUN_RECONFIG" is appended to WSLENV so that it reaches the server.
  static std::shared_ptr<PendrelProcess> wsl(std::string distroName, std::vector<std::string> serverCommand,
                                             std::optional<engine::Future<void>> beforeStart,
                                             AfterStart afterStart, ServerMode mode);

  ~PendrelProcess();
  PendrelProcess(const PendrelProcess&) = delete;
  PendrelProcess& operator=(const PendrelProcess&) = delete;

  const std::string& executable() const { return executable_; }
  const std::vector<std::string>& arguments() const { return arguments_; }
  const Environment& environment() const { return environment_; }
  // The launcher's process id once started.
  std::optional<std::int64_t> pid() const { return childPid_; }

  // Ends a leftover server named by the pid file, waits for the before-start signal, starts
  // the launcher with the extra arguments and environment, runs the after-start action and
  // writes the pid file. Fails when the launcher cannot be started, and with
  // ServerStartCancelled when `stop` was called first; may be called once.
  engine::Future<void> start(std::vector<std::string> extraArguments, Environment environment);

  // Makes a start under way give up and waits until it has, then removes the pid file and
  // ends the child: the termination request, then a kill if it is still running after the
  // stop timeout. Once stopped, the process is never started. May be called before `start`
  // and more than once.
  engine::Future<void> stop();

  // Whether `stop` has been called: from then on the process is never started.
  bool stopRequested() const { return stopRequested_; }
  // Once the launcher has ended: how, e.g. "ended with status 1" or "was killed by signal 9".
  const std::optional<std::string>& ended() const { return ended_; }
  // `listener` runs once the launcher has ended (at once when it already has).
  void onEnded(std::function<void()> listener);

  // Whether `commandLine` (as in /proc/PID/cmdline) is this launcher running this server in
  // this distribution; later arguments (port, options) may differ from one run to the next.
  bool matchesCommandLine(const std::vector<std::string>& commandLine) const;
  // Whether `pid` is a live process of our user whose command line matches.
  bool isOwnServer(std::int64_t pid) const;

  // Tests only: a shorter bound for `stop`.
  void setStopTimeoutForTesting(std::chrono::milliseconds timeout) { stopTimeout_ = timeout; }

 private:
  struct Token {};

 public:
  PendrelProcess(Token, std::string executable, std::vector<std::string> arguments, Environment environment,
                 std::optional<engine::Future<void>> beforeStart, AfterStart afterStart,
                 std::vector<std::string> serverSignature);

 private:
  engine::Future<void> endLeftoverServer();
  void startChild(const std::vector<std::string>& arguments, const Environment& environment);
  engine::Future<void> noteEnd(std::shared_ptr<GSubprocess> child);

  std::string executable_;
  std::vector<std::string> arguments_;
  Environment environment_;
  std::optional<engine::Future<void>> beforeStart_;
  AfterStart afterStart_;
  // The leading arguments that identify a server of ours: everything up to the server program.
  std::vector<std::string> serverSignature_;
  std::chrono::milliseconds stopTimeout_ = kStopTimeout;
  bool started_ = false;
  bool stopRequested_ = false;
  std::optional<std::string> ended_;
  std::vector<std::function<void()>> endedListeners_;
  // Completes when `stop` is first called: wakes a start that waits for the before-start signal.
  engine::Completer<void> stopRequest_;
  // Completes when the start under way has ended, whichever way.
  std::optional<engine::Completer<void>> startEnded_;
  std::shared_ptr<GSubprocess> child_;
  std::optional<std::int64_t> childPid_;
};

// Reads /proc/PID/cmdline; none when the process does not exist or has no command line.
std::optional<std::vector<std::string>> readProcessCommandLine(std::int64_t pid);

}  // namespace pendrel_client
