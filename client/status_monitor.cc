#include "client/status_monitor.h"

#include <string>

#include "client/http_session.h"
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

void stopMonitor(State& state) {
  state.status.reset();
  state.stopped = true;
  if (state.session) state.session->abort();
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
  }
  if (!response) co_return std::nullopt;
  std::string text = decodeUtf8(std::move(response->body));
  if (response->status != 200) co_return std::nullopt;
  nlohmann::json json = parseJson(text);
  co_return ApplicationStatus::fromJson(json);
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
  while (state->status && streamOpen(*state)) {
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
  // The connection rule is fixed when the session is made.
  state->session = std::make_shared<HttpSession>(endpoint);
  if (state->stopped) state->session->abort();
  auto fetched = fetchStatus(state);
  const StatusEvent status = co_await fetched;
  updateStatus(*state, status);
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

}  // namespace pendrel_client
