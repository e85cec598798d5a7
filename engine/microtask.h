#pragma once
// The microtask queue of the one GLib main loop, and the hook for errors that nobody observed.

#include <exception>
#include <functional>

namespace engine {

// Runs `task` soon on the default main context, before ordinary events, in FIFO order.
// Never runs it inside the caller.
void scheduleMicrotask(std::function<void()> task);

// Runs every queued microtask now (used by tests that drive the loop by hand).
void drainMicrotasks();

using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;

// Replaces the process-wide handler of uncaught errors; gives back the previous one.
// The default handler prints the error and its stack trace on standard error.
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);

// Hands `error` to the uncaught-error handler (on a microtask, never inside the caller).
void reportUncaughtError(std::exception_ptr error);

// Runs `body` and reports any exception it throws as uncaught instead of letting it propagate.
void guarded(const std::function<void()>& body) noexcept;

}  // namespace engine
