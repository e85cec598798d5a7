#include "engine/microtask.h"

#include <glib.h>

#include <cstdio>
#include <deque>

#include "engine/error.h"

namespace engine {
namespace {

std::deque<std::function<void()>>& queue() {
  static std::deque<std::function<void()>> q;
  return q;
}

guint& sourceId() {
  static guint id = 0;
  return id;
}

void defaultHandler(std::exception_ptr error) {
  auto d = describe(error);
  std::fprintf(stderr, "Uncaught error: %s: %s\n%s\n", d.typeName.c_str(), d.message.c_str(), d.stackTrace.c_str());
}

UncaughtErrorHandler& handler() {
  static UncaughtErrorHandler h = defaultHandler;
  return h;
}

gboolean dispatch(gpointer) {
  sourceId() = 0;
  drainMicrotasks();
  return G_SOURCE_REMOVE;
}

}  // namespace

void scheduleMicrotask(std::function<void()> task) {
  queue().push_back(std::move(task));
  if (sourceId() == 0) sourceId() = g_idle_add_full(G_PRIORITY_HIGH, dispatch, nullptr, nullptr);
}

void drainMicrotasks() {
  auto& q = queue();
  while (!q.empty()) {
    auto task = std::move(q.front());
    q.pop_front();
    guarded(task);
  }
}

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler h) {
  auto previous = std::move(handler());
  handler() = h ? std::move(h) : UncaughtErrorHandler(defaultHandler);
  return previous;
}

void reportUncaughtError(std::exception_ptr error) {
  scheduleMicrotask([error] {
    try {
      handler()(error);
    } catch (...) {
      defaultHandler(std::current_exception());
    }
  });
}

void guarded(const std::function<void()>& body) noexcept {
  try {
    body();
  } catch (...) {
    reportUncaughtError(std::current_exception());
  }
}

}  // namespace engine
