#pragma once
// Drives the GLib main loop from tests until a condition holds or time runs out.

#include <chrono>
#include <functional>

#include "engine/future.h"

namespace testing_support {

// Iterates the default main context until `done()` or the timeout; returns done().
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Iterates the default main context for the given time.
void pumpFor(std::chrono::milliseconds time);

// Runs the loop until the future completes (or the timeout) and returns its value; rethrows its error.
template <class T>
const typename engine::Future<T>::Value& await(const engine::Future<T>& f,
                                               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  runUntil([&] { return f.isCompleted(); }, timeout);
  return f.get();
}

}  // namespace testing_support
