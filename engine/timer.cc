#include "engine/timer.h"

#include <glib.h>

#include <memory>

namespace engine {

struct Timer::Source {
  guint id = 0;
  bool repeat = false;
  std::function<void()> callback;
  Source** owner = nullptr;  // points at the Timer's source_ so a one-shot can detach itself
};

Timer::Timer(std::chrono::milliseconds interval, bool repeat, std::function<void()> callback) {
  source_ = new Source{0, repeat, std::move(callback), &source_};
  source_->id = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(interval.count()),
      [](gpointer data) -> gboolean {
        auto* s = static_cast<Source*>(data);
        const bool repeat = s->repeat;
        if (!repeat) {
          s->id = 0;
          if (s->owner) *s->owner = nullptr;
        }
        auto callback = repeat ? s->callback : std::move(s->callback);
        guarded(callback);
        if (!repeat) delete s;
        return repeat ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      source_, nullptr);
}

Timer Timer::oneShot(std::chrono::milliseconds after, std::function<void()> callback) {
  return Timer(after, false, std::move(callback));
}

Timer Timer::periodic(std::chrono::milliseconds every, std::function<void()> callback) {
  return Timer(every, true, std::move(callback));
}

Timer::Timer(Timer&& o) noexcept : source_(std::exchange(o.source_, nullptr)) {
  if (source_) source_->owner = &source_;
}

Timer& Timer::operator=(Timer&& o) noexcept {
  if (this != &o) {
    cancel();
    source_ = std::exchange(o.source_, nullptr);
    if (source_) source_->owner = &source_;
  }
  return *this;
}

Timer::~Timer() { cancel(); }

void Timer::cancel() {
  if (!source_) return;
  if (source_->id) g_source_remove(source_->id);
  delete source_;
  source_ = nullptr;
}

bool Timer::isActive() const { return source_ != nullptr; }

Future<void> delay(std::chrono::milliseconds duration) {
  auto* completer = new Completer<void>();
  auto future = completer->future();
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(duration.count()),
      [](gpointer data) -> gboolean {
        static_cast<Completer<void>*>(data)->complete();
        return G_SOURCE_REMOVE;
      },
      completer, [](gpointer data) { delete static_cast<Completer<void>*>(data); });
  return future;
}

}  // namespace engine
