#pragma once
// Awaitable wrappers for GIO's GAsyncReadyCallback operations.

#include <gio/gio.h>

#include <functional>
#include <string>

#include "engine/error.h"
#include "engine/future.h"

namespace engine {

// A GError turned into an exception.
class GioError : public Error {
 public:
  GioError(GQuark domain, int code, const std::string& message) : Error(message), domain_(domain), code_(code) {}
  // Takes ownership of `error`.
  static GioError take(GError* error);
  GQuark domain() const { return domain_; }
  int code() const { return code_; }
  bool matches(GQuark domain, int code) const { return domain_ == domain && code_ == code; }
  bool isCancelled() const { return matches(G_IO_ERROR, G_IO_ERROR_CANCELLED); }

 private:
  GQuark domain_;
  int code_;
};

// Starts a GIO operation and gives its result as a future. `start` receives the callback
// and its data; `finish` turns the GAsyncResult into the value (it throws GioError on failure).
// Both are taken as they are (no std::function is made in the caller's expression); the
// future is still named before it is awaited, as everywhere.
template <class T, class Start, class Finish>
Future<T> gioAsync(Start&& start, Finish&& finish) {
  struct Call {
    Completer<T> completer;
    std::function<T(GObject*, GAsyncResult*)> finish;
  };
  auto* call = new Call{Completer<T>(), std::forward<Finish>(finish)};
  auto future = call->completer.future();
  start(
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        try {
          if constexpr (std::is_void_v<T>) {
            call->finish(source, result);
            call->completer.complete();
          } else {
            call->completer.complete(call->finish(source, result));
          }
        } catch (...) {
          call->completer.completeError(std::current_exception());
        }
      },
      call);
  return future;
}

// Throws GioError when `error` is set (and frees it).
inline void throwIfError(GError* error) {
  if (error) throw GioError::take(error);
}

}  // namespace engine
