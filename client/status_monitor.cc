#include "client/status_monitor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "client/http_session.h"
#include "engine/timer.h"
#include "logger/logger.h"

namespace pendrel_client {

// Shared with the polling coroutine, so that an answer arriving after the monitor has gone is
// harmless.
struct PendrelStatusMonitor::State {
  std::shared_ptr<HttpSession> session;
  StatusEvent status;
  std::unique_ptr<engine::StreamController<StatusEvent>> controller;
  std::optional<std::string> host;
  bool stopped = false;
  bool finished = false;  // stopped on DONE or EXITED
  bool polling = false;
  bool started = false;  // start() has had its first answer
  std::optional<Endpoint> endpoint;
  PendrelStatusMonitor::ProbeTimings timings;
  // While the server is not answering: the probe's own session, and the pause between probes,
  // both cut short by stop().
  std::shared_ptr<HttpSession> probeSession;
  std::optional<engine::Completer<void>> pause;
  bool lost = false;
  std::vector<std::function<void()>> lostListeners;
};

namespace {

using State = PendrelStatusMonitor::State;
using StatusEvent = PendrelStatusMonitor::StatusEvent;

// A status's texts come from the server: the line shows this much of its text form.
constexpr std::size_t kLoggedStatusCharacters = 1200;

const ornifel_logger::Logger& log() {
  static const ornifel_logger::Logger logger("pendrel_status");
  return logger;
}

void cancelStream(State& state) {
  if (state.controller) state.controller->close();
}

void endPause(State& state) {
  if (state.pause && !state.pause->isCompleted()) state.pause->complete();
}

void stopMonitor(State& state) {
  state.status.reset();
  state.stopped = true;
  if (state.session) state.session->abort();
  if (state.probeSession) state.probeSession->abort();
  endPause(state);
  cancelStream(state);
}

bool streamOpen(const State& state) { return state.controller && !state.controller->isClosed(); }

// One status request: none when the server does not answer 200 or the exchange fails (a server
// that has gone away refuses the connection, which libsoup reports while sending).
engine::Future<StatusEvent> fetchStatus(std::shared_ptr<State> state) {
  QueryParameters query;
  if (state->status) query.emplace_back("cur", "\"" + std::string(enumName(state->status->state())) + "\"");
  // A long poll waits as long as the server's state stays, so only the first request is timed.
  HttpRequest request{
      .method = "GET", .url = buildUrl(*state->host, "meta/status", query), .timed = !state->status.has_value()};
  std::optional<HttpResponse> response;
  auto answered = state->session->send(std::move(request));
  try {
    response = co_await answered;
  } catch (const engine::GioError&) {
  } catch (const FormatError& error) {
    // Beyond the size cap: as unreadable as any other answer that cannot be read.
    log().warning(std::string("Unreadable status answer: ") + error.what());
  }
  if (!response) co_return std::nullopt;
  if (response->status != 200) co_return std::nullopt;
  // An answer that cannot be read leaves the status unknown, as no answer does: the window
  // becomes closable and the probing finds out whether the server is still there.
  try {
    std::string text = decodeUtf8(std::move(response->body));
    nlohmann::json json = parseJson(text);
    co_return ApplicationStatus::fromJson(json);
  } catch (const std::exception& error) {
    log().warning(std::string("Unreadable status answer: ") + error.what());
  }
  co_return std::nullopt;
}

// Whether a plain status request gets a readable answer within the probe's time limit.
engine::Future<bool> probe(std::shared_ptr<State> state, std::chrono::milliseconds limit) {
  auto session = std::make_shared<HttpSession>(*state->endpoint);
  state->probeSession = session;
  engine::Timer timeout = engine::Timer::oneShot(limit, [session] { session->abort(); });
  HttpRequest request{.method = "GET", .url = buildUrl(*state->host, "meta/status")};
  bool readable = false;
  try {
    auto answered = session->send(std::move(request));
    HttpResponse response = co_await answered;
    if (response.status == 200) {
      std::string text = decodeUtf8(std::move(response.body));
      nlohmann::json json = parseJson(text);
      (void)ApplicationStatus::fromJson(json);
      readable = true;
    }
  } catch (const std::exception&) {
  }
  timeout.cancel();
  session->abort();
  if (state->probeSession == session) state->probeSession.reset();
  co_return readable;
}

// A pause that stop() ends early.
engine::Future<void> pauseFor(std::shared_ptr<State> state, std::chrono::milliseconds duration) {
  if (duration.count() <= 0 || state->stopped) co_return;
  engine::Completer<void> pause;
  state->pause = pause;
  engine::Timer timer = engine::Timer::oneShot(duration, [state] { endPause(*state); });
  engine::Future<void> over = pause.future();
  co_await over;
}

// Probes until the server answers readably (true) or `lostAfter` has passed (false).
engine::Future<bool> waitUntilBack(std::shared_ptr<State> state) {
  using Clock = std::chrono::steady_clock;
  const auto timings = state->timings;
  const auto deadline = Clock::now() + timings.lostAfter;
  auto remaining = [deadline] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  };
  auto nextProbe = Clock::now() + timings.probeInterval;
  while (!state->stopped) {
    auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(nextProbe - Clock::now());
    if (waitMs > remaining()) waitMs = remaining();
    auto paused = pauseFor(state, waitMs);
    co_await paused;
    if (state->stopped || remaining().count() <= 0) break;
    nextProbe = Clock::now() + timings.probeInterval;
    auto limit = std::min(timings.probeTimeout, remaining());
    auto probed = probe(state, limit);
    if (co_await probed) co_return !state->stopped;
  }
  co_return false;
}

void declareLost(State& state) {
  if (state.lost) return;
  state.lost = true;
  log().warning("The installer server is lost: no readable status for " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(state.timings.lostAfter).count()) +
                " seconds");
  auto listeners = std::move(state.lostListeners);
  for (auto& listener : listeners) listener();
}

void updateStatus(State& state, const StatusEvent& status) {
  if (status == state.status) return;
  if (log().isEnabled(ornifel_logger::LogLevel::info)) {
    log().info((state.status ? std::string(enumName(state.status->state())) : std::string("null")) + " => " +
               (status ? excerpt(status->toString(), kLoggedStatusCharacters) : std::string("null")));
  }
  state.status = status;
  if (streamOpen(state)) state.controller->add(status);
  if (state.status && (state.status->state() == ApplicationState::DONE ||
                       state.status->state() == ApplicationState::EXITED)) {
    state.finished = true;
    stopMonitor(state);
  }
}

// The polling loop; the server sets the pace by holding each request until its state changes.
engine::Future<void> listen(std::shared_ptr<State> state) {
  // One loop at a time: at most one status request outstanding.
  if (state->polling) co_return;
  state->polling = true;
  struct Reset {
    State& state;
    ~Reset() { state.polling = false; }
  } reset{*state};
  if (!state->started) co_return;  // start() begins the loop once it has its first answer
  while (!state->stopped && !state->lost && streamOpen(*state)) {
    while (state->status && streamOpen(*state)) {
      auto fetched = fetchStatus(state);
      const StatusEvent status = co_await fetched;
      updateStatus(*state, status);
    }
    if (state->stopped || !streamOpen(*state)) break;
    // No status: is the server still there?
    auto back = waitUntilBack(state);
    if (!co_await back) {
      if (!state->stopped) declareLost(*state);
      break;
    }
    // Back: the long poll's own answer gives the status (without "cur", answered at once).
    auto fetched = fetchStatus(state);
    const StatusEvent status = co_await fetched;
    updateStatus(*state, status);
  }
}

}  // namespace

PendrelStatusMonitor::PendrelStatusMonitor() : state_(std::make_shared<State>()) {}

PendrelStatusMonitor::~PendrelStatusMonitor() { stopMonitor(*state_); }

engine::Future<bool> PendrelStatusMonitor::start(const Endpoint& endpoint) {
  auto state = state_;
  if (state->host) throw engine::StateError("The status monitor was already started");
  state->host = endpoint.authority();
  state->endpoint = endpoint;
  // The connection rule is fixed when the session is made.
  state->session = std::make_shared<HttpSession>(endpoint);
  if (state->stopped) state->session->abort();
  auto fetched = fetchStatus(state);
  const StatusEvent status = co_await fetched;
  updateStatus(*state, status);
  state->started = true;
  engine::unawaited(listen(state));
  co_return state->status.has_value();
}

engine::Future<void> PendrelStatusMonitor::stop() {
  stopMonitor(*state_);
  return engine::Future<void>::value();
}

engine::Stream<StatusEvent> PendrelStatusMonitor::onStatusChanged() {
  if (!state_->controller) {
    std::weak_ptr<State> weak = state_;
    state_->controller = std::make_unique<engine::StreamController<StatusEvent>>(
        [weak] {
          if (auto state = weak.lock()) engine::unawaited(listen(state));
        },
        [weak] {
          if (auto state = weak.lock()) cancelStream(*state);
        });
  }
  return state_->controller->stream();
}

const StatusEvent& PendrelStatusMonitor::status() const { return state_->status; }

bool PendrelStatusMonitor::hasFinished() const { return state_->finished; }

void PendrelStatusMonitor::setProbeTimings(ProbeTimings timings) { state_->timings = timings; }

void PendrelStatusMonitor::onLost(std::function<void()> listener) {
  if (state_->lost) return;
  state_->lostListeners.push_back(std::move(listener));
}

bool PendrelStatusMonitor::isLost() const { return state_->lost; }

}  // namespace pendrel_client
