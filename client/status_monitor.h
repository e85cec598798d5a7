#pragma once
// Follows the installer server's application state with a long poll and publishes every change.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "client/endpoint.h"
#include "client/types.h"
#include "engine/future.h"
#include "engine/stream.h"

namespace pendrel_client {

class PendrelStatusMonitor {
 public:
  using StatusEvent = std::optional<ApplicationStatus>;

  PendrelStatusMonitor();
  ~PendrelStatusMonitor();
  PendrelStatusMonitor(const PendrelStatusMonitor&) = delete;
  PendrelStatusMonitor& operator=(const PendrelStatusMonitor&) = delete;

  // Asks for a first status and begins polling; true when a status was obtained. Only once: a
  // second call fails with engine::StateError.
  engine::Future<bool> start(const Endpoint& endpoint);
  // Forgets the status, aborts the request in flight and ends the stream. Any number of times.
  engine::Future<void> stop();

  // Broadcast; its first listener starts the polling, and when the last one leaves the stream
  // ends for good. None is published when the server stops answering.
  engine::Stream<StatusEvent> onStatusChanged();
  // The current status, none before a first answer and after stop().
  const StatusEvent& status() const;
  // Whether the monitor stopped itself because the server reached DONE or EXITED: its status
  // then reads none, as before a first answer, but no event will follow.
  bool hasFinished() const;

  // When the long poll ends without a status (no answer, not 200, a dropped exchange, an answer
  // that cannot be read), the monitor asks every `probeInterval` with a plain status request of
  // at most `probeTimeout` whether the server is still there; a readable answer resumes the long
  // poll. Not back within `lostAfter` of the poll's end, the server counts as lost.
  struct ProbeTimings {
    std::chrono::milliseconds probeInterval = std::chrono::seconds(5);
    std::chrono::milliseconds probeTimeout = std::chrono::seconds(10);
    std::chrono::milliseconds lostAfter = std::chrono::seconds(20);
  };
  void setProbeTimings(ProbeTimings timings);
  // `listener` runs once, when the server is found lost.
  void onLost(std::function<void()> listener);
  bool isLost() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pendrel_client
