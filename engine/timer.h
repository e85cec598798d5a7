#pragma once
// Timers on the default main context.

#include <chrono>
#include <functional>

#include "engine/future.h"

namespace engine {

// Completes after `duration` (a zero duration still waits for the loop).
Future<void> delay(std::chrono::milliseconds duration);

// A one-shot or periodic timer; cancelled when destroyed.
class Timer {
 public:
  Timer() = default;
  static Timer oneShot(std::chrono::milliseconds after, std::function<void()> callback);
  static Timer periodic(std::chrono::milliseconds every, std::function<void()> callback);
  Timer(Timer&& o) noexcept;
  Timer& operator=(Timer&& o) noexcept;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer();

  void cancel();
  bool isActive() const;

 private:
  struct Source;
  Timer(std::chrono::milliseconds interval, bool repeat, std::function<void()> callback);
  Source* source_ = nullptr;
};

}  // namespace engine
