#pragma once
// Eager, shared-state futures for C++20 coroutines on the GLib main loop.
//
// A function returning Future<T> may be a coroutine: it starts at once and runs until its
// first co_await. Awaiters resume from the microtask queue, never inside the call that
// completed the future. An error that nobody awaits or observes reaches the uncaught-error
// handler when the last reference to its future goes away.
//
// Coroutine lambdas must not rely on their captures after the first suspension (the lambda
// object may be gone by then): pass what they need as parameters, which live in the frame.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/error.h"
#include "engine/microtask.h"

namespace engine {

template <class T>
class Future;

namespace detail {

struct Unit {
  bool operator==(const Unit&) const = default;
};

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

template <class T>
class FutureState {
 public:
  using Value = Stored<T>;

  ~FutureState() {
    if (error_ && !observed_) reportUncaughtError(error_);
  }

  bool completed() const { return completed_; }
  bool failed() const { return completed_ && error_ != nullptr; }
  const std::exception_ptr& error() const { return error_; }
  const Value& value() const { return *value_; }

  void setValue(Value v) {
    if (completed_) throw StateError("Future already completed");
    completed_ = true;
    value_.emplace(std::move(v));
    fire();
  }

  void setError(std::exception_ptr e) {
    if (completed_) throw StateError("Future already completed");
    completed_ = true;
    error_ = std::move(e);
    fire();
  }

  // Runs `f` on a microtask once the state is complete; counts as observing an error.
  void onComplete(std::function<void()> f) {
    observed_ = true;
    if (completed_)
      scheduleMicrotask(std::move(f));
    else
      continuations_.push_back(std::move(f));
  }

  void markObserved() { observed_ = true; }

 private:
  void fire() {
    auto continuations = std::move(continuations_);
    continuations_.clear();
    for (auto& c : continuations) scheduleMicrotask(std::move(c));
  }

  bool completed_ = false;
  bool observed_ = false;
  std::optional<Value> value_;
  std::exception_ptr error_;
  std::vector<std::function<void()>> continuations_;
};

template <class T>
struct PromiseBase {
  std::shared_ptr<FutureState<T>> state = std::make_shared<FutureState<T>>();
  void return_value(T v) { state->setValue(std::move(v)); }
};

template <>
struct PromiseBase<void> {
  std::shared_ptr<FutureState<void>> state = std::make_shared<FutureState<void>>();
  void return_void() { state->setValue(Unit{}); }
};

}  // namespace detail

template <class T>
class Completer;

template <class T = void>
class Future {
 public:
  using State = detail::FutureState<T>;
  using Value = detail::Stored<T>;

  struct promise_type : detail::PromiseBase<T> {
    Future get_return_object() { return Future(this->state); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { this->state->setError(std::current_exception()); }
  };

  // An empty future is never completed; mostly a placeholder before assignment.
  Future() = default;
  explicit Future(std::shared_ptr<State> state) : state_(std::move(state)) {}

  static Future value(Value v = Value{}) {
    auto state = std::make_shared<State>();
    state->setValue(std::move(v));
    return Future(state);
  }
  static Future error(std::exception_ptr e) {
    auto state = std::make_shared<State>();
    state->setError(std::move(e));
    return Future(state);
  }
  template <class E>
  static Future error(E e) {
    return error(std::make_exception_ptr(std::move(e)));
  }

  bool valid() const { return state_ != nullptr; }
  bool isCompleted() const { return state_ && state_->completed(); }
  bool hasError() const { return state_ && state_->failed(); }
  // The error of a failed future (marks it observed).
  std::exception_ptr errorPtr() const {
    if (!state_) return nullptr;
    state_->markObserved();
    return state_->error();
  }
  // The value of a completed future; rethrows its error. On a temporary it gives a copy, so
  // `for (auto& x : f().get())` does not outlive the state it reads.
  Value get() && { return static_cast<const Future&>(*this).get(); }
  const Value& get() const& {
    if (!isCompleted()) throw StateError("Future not completed");
    if (state_->failed()) {
      state_->markObserved();
      std::rethrow_exception(state_->error());
    }
    return state_->value();
  }

  // Calls `f(future)` on a microtask once complete. Counts as observing an error.
  void onComplete(std::function<void(const Future&)> f) const {
    Future self = *this;
    state_->onComplete([self, f = std::move(f)] { f(self); });
  }

  // Awaiting.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const { state_->onComplete([h] { h.resume(); }); }
  T await_resume() const {
    if (state_->failed()) std::rethrow_exception(state_->error());
    if constexpr (!std::is_void_v<T>) return state_->value();
  }

 private:
  std::shared_ptr<State> state_;
};

template <class T = void>
class Completer {
 public:
  using Value = detail::Stored<T>;
  Completer() : state_(std::make_shared<detail::FutureState<T>>()) {}

  Future<T> future() const { return Future<T>(state_); }
  bool isCompleted() const { return state_->completed(); }

  void complete(Value v = Value{}) { state_->setValue(std::move(v)); }
  void completeError(std::exception_ptr e) { state_->setError(std::move(e)); }
  template <class E>
  void completeError(E e) {
    completeError(std::make_exception_ptr(std::move(e)));
  }

 private:
  std::shared_ptr<detail::FutureState<T>> state_;
};

// Starts a coroutine and forgets it: its errors reach the uncaught-error handler.
template <class T>
void unawaited(Future<T>) {}

}  // namespace engine
