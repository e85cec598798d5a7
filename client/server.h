#pragma once
// The installer server: its process plus the endpoint it listens on, started and awaited until
// it answers with a state past start-up.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/endpoint.h"
#include "client/server/process.h"
#include "engine/error.h"
#include "engine/future.h"

namespace pendrel_client {

// How long the readiness wait keeps asking. Tests shorten the interval; the program keeps these.
struct ReadinessTiming {
  int attempts = 30;
  std::chrono::milliseconds interval = std::chrono::seconds(1);
};

class PendrelServer {
 public:
  PendrelServer(std::shared_ptr<PendrelProcess> process, Endpoint endpoint, ReadinessTiming timing = {});

  const Endpoint& endpoint() const { return endpoint_; }
  const std::shared_ptr<PendrelProcess>& process() const { return process_; }

  // Starts the process with the extra arguments and environment, waits until the server is
  // ready and gives back its endpoint.
  engine::Future<Endpoint> start(std::vector<std::string> extraArguments = {},
                                 std::map<std::string, std::string> extraEnvironment = {});
  engine::Future<void> stop();

  // Runs when the readiness wait has its first answer, before that answer is trusted; its
  // failure ends the start.
  void setOwnerCheck(std::function<engine::Future<void>()> check) { ownerCheck_ = std::move(check); }

 private:
  std::shared_ptr<PendrelProcess> process_;
  Endpoint endpoint_;
  ReadinessTiming timing_;
  std::function<engine::Future<void>()> ownerCheck_;
};

// The launcher ended before the server was ready: nothing will answer any more.
class ServerEndedError : public engine::Error {
 public:
  explicit ServerEndedError(const std::string& how)
      : engine::Error("The installer server's launcher " + how + " before the server was ready") {}
};

// The readiness wait: asks for the status until the state is past start-up, retrying transport
// and parsing failures; any other failure ends it at once. Thirty start-up answers in a row end
// it normally (the status monitor follows the server from there). Once `stopped` says so, the
// wait gives up with ServerStartCancelled instead of reporting the failures of a server that
// is being ended; once `ended` tells how the launcher ended, it fails with ServerEndedError
// instead of asking a server that is gone until the attempts run out.
// `ownerCheck`, when given, runs once the first answer has come, before it is used.
engine::Future<void> waitPendrel(Endpoint endpoint, ReadinessTiming timing = {},
                                 std::function<bool()> stopped = {},
                                 std::function<std::optional<std::string>()> ended = {},
                                 std::function<engine::Future<void>()> ownerCheck = {});

}  // namespace pendrel_client
