#pragma once
// Broadcast streams: any number of listeners, events delivered asynchronously and in order,
// nothing replayed to a listener that comes late.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/future.h"
#include "engine/microtask.h"

namespace engine {

namespace detail {

template <class T>
struct Listener {
  std::function<void(const T&)> onData;
  std::function<void(std::exception_ptr)> onError;
  std::function<void()> onDone;
  bool active = true;
};

template <class T>
struct StreamCore {
  std::vector<std::shared_ptr<Listener<T>>> listeners;
  std::function<void()> onListen;
  std::function<void()> onCancel;
  bool closed = false;

  void remove(const std::shared_ptr<Listener<T>>& l) {
    if (!l->active) return;
    l->active = false;
    std::erase(listeners, l);
    if (listeners.empty() && onCancel) onCancel();
  }
};

}  // namespace detail

// A listener's registration. Cancels itself when destroyed unless detached.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      cancel();
      cancel_ = std::exchange(o.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel() {
    if (auto c = std::exchange(cancel_, nullptr)) c();
  }
  // Keeps the listener registered for the life of the stream.
  void detach() { cancel_ = nullptr; }
  bool active() const { return cancel_ != nullptr; }

 private:
  std::function<void()> cancel_;
};

template <class T>
class Stream {
 public:
  explicit Stream(std::shared_ptr<detail::StreamCore<T>> core) : core_(std::move(core)) {}

  // Registers a listener. Without an error callback, errors reach the uncaught-error handler.
  [[nodiscard]] Subscription listen(std::function<void(const T&)> onData,
                                    std::function<void(std::exception_ptr)> onError = {},
                                    std::function<void()> onDone = {}) const {
    auto listener = std::make_shared<detail::Listener<T>>();
    listener->onData = std::move(onData);
    listener->onError = std::move(onError);
    listener->onDone = std::move(onDone);
    auto core = core_;
    if (core->closed) {
      scheduleMicrotask([listener] {
        if (listener->onDone) listener->onDone();
      });
      return Subscription();
    }
    core->listeners.push_back(listener);
    if (core->listeners.size() == 1 && core->onListen) core->onListen();
    std::weak_ptr<detail::StreamCore<T>> weak = core;
    return Subscription([weak, listener] {
      if (auto c = weak.lock()) c->remove(listener);
      listener->active = false;
    });
  }

  // The first event for which `test` holds (any event without a test).
  Future<T> firstWhere(std::function<bool(const T&)> test = {}) const {
    struct Pending {
      Completer<T> completer;
      Subscription subscription;
    };
    auto pending = std::make_shared<Pending>();
    pending->subscription = listen(
        [pending, test](const T& value) {
          if (pending->completer.isCompleted() || (test && !test(value))) return;
          pending->completer.complete(value);
          pending->subscription.cancel();
        },
        [pending](std::exception_ptr e) {
          if (pending->completer.isCompleted()) return;
          pending->completer.completeError(e);
          pending->subscription.cancel();
        },
        [pending] {
          if (pending->completer.isCompleted()) return;
          pending->completer.completeError(StateError("No element"));
        });
    // The subscription holds `pending` through its callbacks until an event ends it.
    return pending->completer.future();
  }

 private:
  std::shared_ptr<detail::StreamCore<T>> core_;
};

template <class T>
class StreamController {
 public:
  explicit StreamController(std::function<void()> onListen = {}, std::function<void()> onCancel = {})
      : core_(std::make_shared<detail::StreamCore<T>>()) {
    core_->onListen = std::move(onListen);
    core_->onCancel = std::move(onCancel);
  }

  Stream<T> stream() const { return Stream<T>(core_); }
  bool hasListener() const { return !core_->listeners.empty(); }
  bool isClosed() const { return core_->closed; }

  void add(T value) {
    if (core_->closed) throw StateError("Cannot add event after closing");
    auto shared = std::make_shared<T>(std::move(value));
    for (auto& l : core_->listeners) {
      scheduleMicrotask([l, shared] {
        if (l->active && l->onData) l->onData(*shared);
      });
    }
  }

  void addError(std::exception_ptr error) {
    if (core_->closed) throw StateError("Cannot add event after closing");
    for (auto& l : core_->listeners) {
      scheduleMicrotask([l, error] {
        if (!l->active) return;
        if (l->onError)
          l->onError(error);
        else
          reportUncaughtError(error);
      });
    }
  }

  // Ends the stream: every listener gets its done event, then the stream has none left.
  void close() {
    if (core_->closed) return;
    core_->closed = true;
    auto listeners = std::move(core_->listeners);
    core_->listeners.clear();
    auto core = core_;
    for (auto& l : listeners) {
      scheduleMicrotask([l] {
        if (!l->active) return;
        l->active = false;
        if (l->onDone) l->onDone();
      });
    }
    if (!listeners.empty() && core->onCancel) scheduleMicrotask([core] { core->onCancel(); });
  }

 private:
  std::shared_ptr<detail::StreamCore<T>> core_;
};

}  // namespace engine
