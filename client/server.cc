/*
 * Starts the installer server and polls its status over HTTP until it reports a state past
 * start-up. PendrelServer::start hands copies of its members to startServer, which awaits the
 * process start and then waitPendrel, and gives back the endpoint. Between attempts, and after
 * each failed one, the wait asks the process through two callbacks whether going on still makes
 * sense.
 */
#include "client/server.h"

#include <utility>

#include "client/http_session.h"
#include "client/types.h"
#include "engine/timer.h"
#include "logger/logger.h"

namespace pendrel_client {
namespace {

const ornifel_logger::Logger& log() {
  static const ornifel_logger::Logger logger("pendrel_server");
  return logger;
}

// Ends the wait when nothing can answer any more: the server is being stopped, or its launcher ended.
void giveUpIfGone(const std::function<bool()>& stopped, const std::function<std::optional<std::string>()>& ended) {
  // The stop is asked about first, so a launcher that ended because of a requested stop is
  // reported as a cancellation, not as a ServerEndedError. An empty callback skips its check.
  if (stopped && stopped()) throw ServerStartCancelled();
  if (!ended) return;
  if (auto how = ended()) throw ServerEndedError(*how);
}

// Every state not listed here ends the wait as ready, so a new early state has to be added.
bool isStartingUp(ApplicationState state) {
  return state == ApplicationState::STARTING_UP || state == ApplicationState::CLOUD_INIT_WAIT ||
         state == ApplicationState::EARLY_COMMANDS;
}

// Everything is taken by value and so lives in the coroutine's frame: the wait can go on even if
// the PendrelServer that began it is gone.
engine::Future<Endpoint> startServer(std::shared_ptr<PendrelProcess> process, Endpoint endpoint,
                                     ReadinessTiming timing, std::vector<std::string> extraArguments,
                                     std::map<std::string, std::string> extraEnvironment,
                                     std::function<engine::Future<void>()> ownerCheck) {
  auto started = process->start(std::move(extraArguments), std::move(extraEnvironment));
  co_await started;
  auto ready = waitPendrel(
      endpoint, timing, [process] { return process->stopRequested(); }, [process] { return process->ended(); },
      std::move(ownerCheck));
  co_await ready;
  co_return endpoint;
}

}  // namespace

PendrelServer::PendrelServer(std::shared_ptr<PendrelProcess> process, Endpoint endpoint,
                             ReadinessTiming timing)
    : process_(std::move(process)), endpoint_(std::move(endpoint)), timing_(timing) {}

engine::Future<Endpoint> PendrelServer::start(std::vector<std::string> extraArguments,
                                              std::map<std::string, std::string> extraEnvironment) {
  // ownerCheck_ is copied, not moved, so a second start runs the check again.
  return startServer(process_, endpoint_, timing_, std::move(extraArguments), std::move(extraEnvironment),
                     ownerCheck_);
}

engine::Future<void> PendrelServer::stop() { return process_->stop(); }

engine::Future<void> waitPendrel(Endpoint endpoint, ReadinessTiming timing, std::function<bool()> stopped,
                                 std::function<std::optional<std::string>()> ended,
                                 std::function<engine::Future<void>()> ownerCheck) {
  // Counts the pauses only, 30 × 1 s = 30 with the defaults; time spent in the requests comes on
  // top. Intervals that add up to less than a second show as 0.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timing.interval * timing.attempts);
  log().info("Waiting server up to " + std::to_string(seconds.count()) + " seconds");
  auto session = std::make_shared<HttpSession>(endpoint);
  const std::string url = buildUrl(endpoint.authority(), "meta/status");
  for (int attempt = 0; attempt < timing.attempts; ++attempt) {
    const bool last = attempt == timing.attempts - 1;
    std::string failure;
    try {
      HttpRequest request{.method = "GET", .url = url};
      auto answered = session->send(std::move(request));
      HttpResponse response = co_await answered;
      if (ownerCheck) {
        // Whoever answered must be the server: an answer from another user's program is not trusted.
        auto check = std::exchange(ownerCheck, nullptr);
        auto checked = check();
        co_await checked;
      }
      // Any status code will do: an answer that decodes says how far the server is.
      const auto status = ApplicationStatus::fromJson(parseJson(decodeUtf8(std::move(response.body))));
      log().info(toString(status.state()));
      if (!isStartingUp(status.state())) break;
    } catch (const engine::GioError& error) {
      // Comes before the rethrow, so that even on the last attempt a stop or an ended launcher is
      // reported in place of the transport error.
      giveUpIfGone(stopped, ended);
      if (last) throw;
      failure = error.what();
    } catch (const FormatError& error) {
      giveUpIfGone(stopped, ended);
      if (last) throw;
      failure = error.what();
    }
    // The text is carried out of the handlers because co_await is not allowed inside a catch
    // block, and the pause has to follow.
    if (!failure.empty()) log().error(failure);
    engine::Future<void> paused = engine::delay(timing.interval);
    co_await paused;
    // Also reached after a start-up answer, so a stop or an ended launcher during the pause is
    // noticed before the next request.
    giveUpIfGone(stopped, ended);
  }
  session->close();
}

}  // namespace pendrel_client
