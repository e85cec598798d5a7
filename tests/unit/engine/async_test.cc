/*
 * Drives the engine's futures, streams and timers through the main loop and checks when callbacks
 * run as well as what they carry. Coroutine helpers suspend on a Completer's future or a short
 * delay; a test settles the source, then turns the loop with await, runUntil or pumpFor until the
 * outcome arrives. The fixture gathers uncaught errors in a vector, so a test can assert that an
 * error surfaced or that none did.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/future.h"
#include "engine/stream.h"
#include "engine/timer.h"
#include "support/main_loop.h"

using engine::Completer;
using engine::Future;
using testing_support::await;
using testing_support::runUntil;

namespace {

// Collects what reaches the uncaught-error handler while the fixture lives.
class AsyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler captures this fixture, so it must not stay installed longer than the fixture
    // lives; the one it replaces is kept for TearDown.
    previous_ = engine::setUncaughtErrorHandler([this](std::exception_ptr e) {
      uncaught_.push_back(engine::describe(e));
    });
  }
  void TearDown() override {
    // The loop turns once more while the handler is still in place, so a late error lands in
    // uncaught_ and not in the handler about to be restored.
    testing_support::pumpFor(std::chrono::milliseconds(5));
    engine::setUncaughtErrorHandler(previous_);
  }
  std::vector<engine::ErrorDescription> uncaught_;
  engine::UncaughtErrorHandler previous_;
};

// C++ leaves open which operand of + is awaited first, so tests must not rely on either order.
Future<int> addLater(Future<int> a, Future<int> b) { co_return co_await a + co_await b; }

// name and gate are taken by value and so live in the coroutine frame across the suspension, while
// log must outlive the coroutine.
Future<void> record(std::vector<std::string>* log, std::string name, Future<void> gate) {
  log->push_back(name + " start");
  co_await gate;
  log->push_back(name + " resumed");
}

Future<int> failing() {
  // The delay makes the throw happen later, from the loop, so the caller has time to attach an
  // observer or to let the future go.
  auto waited = engine::delay(std::chrono::milliseconds(1));
  co_await waited;
  throw engine::StateError("broken");
}

}  // namespace

TEST_F(AsyncTest, CoroutinesRunEagerlyAndResumeOnlyFromTheLoop) {
  std::vector<std::string> log;
  Completer<void> gate;
  auto f = record(&log, "a", gate.future());
  EXPECT_EQ(log, (std::vector<std::string>{"a start"}));  // ran up to its first await at once
  gate.complete();
  EXPECT_EQ(log.size(), 1u);  // not resumed inside complete()
  await(f);
  EXPECT_EQ(log, (std::vector<std::string>{"a start", "a resumed"}));
}

TEST_F(AsyncTest, AwaitersResumeInTheOrderTheyAwaited) {
  std::vector<std::string> log;
  Completer<void> gate;
  auto a = record(&log, "a", gate.future());
  auto b = record(&log, "b", gate.future());
  gate.complete();
  // Waiting for b is enough: a awaited the gate first, so it has resumed by the time b is done.
  await(b);
  EXPECT_EQ(log, (std::vector<std::string>{"a start", "b start", "a resumed", "b resumed"}));
}

TEST_F(AsyncTest, ValuesFlowThroughAwaits) {
  Completer<int> x, y;
  auto sum = addLater(x.future(), y.future());
  // y completes before x, so the sum must not hinge on completion order.
  y.complete(2);
  x.complete(40);
  EXPECT_EQ(await(sum), 42);
  EXPECT_EQ(await(Future<int>::value(7)), 7);  // awaiting a completed future works too
}

TEST_F(AsyncTest, CompletingTwiceIsAnError) {
  Completer<int> c;
  c.complete(1);
  EXPECT_THROW(c.complete(2), engine::StateError);
  EXPECT_THROW(c.completeError(std::make_exception_ptr(std::runtime_error("x"))), engine::StateError);
  // The rejected second completions must leave the first value in place.
  EXPECT_EQ(c.future().get(), 1);
}

TEST_F(AsyncTest, AnAwaitedErrorPropagatesAndIsNotReportedAsUncaught) {
  auto f = addLater(failing(), Future<int>::value(1));
  // Polls for completion instead of awaiting, so the error stays in f for the checks below.
  runUntil([&] { return f.isCompleted(); });
  ASSERT_TRUE(f.hasError());
  EXPECT_THROW(f.get(), engine::StateError);
  EXPECT_TRUE(uncaught_.empty());
}

TEST_F(AsyncTest, AnErrorNobodyObservesReachesTheHookWithItsStackTrace) {
  engine::unawaited(failing());
  ASSERT_TRUE(runUntil([&] { return !uncaught_.empty(); }));
  // Exactly one report is expected, and the indexing below relies on there being one.
  ASSERT_EQ(uncaught_.size(), 1u);
  EXPECT_EQ(uncaught_[0].typeName, "engine::StateError");
  EXPECT_EQ(uncaught_[0].message, "broken");
  EXPECT_NE(uncaught_[0].stackTrace.find("#0"), std::string::npos);
}

TEST_F(AsyncTest, OnCompleteObservesAnError) {
  bool sawError = false;
  failing().onComplete([&](const Future<int>& f) { sawError = f.hasError(); });
  ASSERT_TRUE(runUntil([&] { return sawError; }));
  // Gives a wrongly raised uncaught report time to arrive before the check for none.
  testing_support::pumpFor(std::chrono::milliseconds(5));
  EXPECT_TRUE(uncaught_.empty());
}

TEST_F(AsyncTest, StreamsDeliverInOrderAsynchronouslyWithoutReplay) {
  int listens = 0, cancels = 0;
  // The callbacks count changes between no listener and some listener, not single listens and
  // cancels.
  engine::StreamController<int> controller([&] { ++listens; }, [&] { ++cancels; });
  controller.add(0);  // nobody listens: dropped
  std::vector<int> first, late;
  auto a = controller.stream().listen([&](const int& v) { first.push_back(v); });
  EXPECT_EQ(listens, 1);
  controller.add(1);
  controller.add(2);
  EXPECT_TRUE(first.empty());  // delivered on the loop, not inside add()
  // 1 and 2 are still undelivered when this listener joins, yet it must get only 3: who receives
  // an event is settled at add(), not at delivery.
  auto b = controller.stream().listen([&](const int& v) { late.push_back(v); });
  EXPECT_EQ(listens, 1);  // only the first listener opens the stream
  controller.add(3);
  runUntil([&] { return first.size() == 3 && late.size() == 1; });
  EXPECT_EQ(first, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(late, (std::vector<int>{3}));

  a.cancel();
  EXPECT_EQ(cancels, 0);
  controller.add(4);
  b.cancel();
  EXPECT_EQ(cancels, 1);  // the last one leaving closes it
  testing_support::pumpFor(std::chrono::milliseconds(5));
  EXPECT_EQ(first.size(), 3u);
  EXPECT_EQ(late, (std::vector<int>{3}));  // cancelled before delivery: 4 never arrives
}

TEST_F(AsyncTest, ClosingEndsEveryListenerAndErrorsWithoutHandlerAreUncaught) {
  engine::StreamController<std::string> controller;
  int done = 0;
  std::vector<std::string> errors;
  auto a = controller.stream().listen([](const std::string&) {}, {}, [&] { ++done; });
  auto b = controller.stream().listen(
      [](const std::string&) {}, [&](std::exception_ptr e) { errors.push_back(engine::describe(e).message); },
      [&] { ++done; });
  controller.addError(std::make_exception_ptr(engine::ArgumentError("bad")));
  // Closing directly after the error must not overtake it: errors is read as soon as both
  // listeners are done.
  controller.close();
  EXPECT_THROW(controller.add("late"), engine::StateError);
  runUntil([&] { return done == 2; });
  EXPECT_EQ(errors, (std::vector<std::string>{"bad"}));
  ASSERT_EQ(uncaught_.size(), 1u);  // listener a had no error callback
  EXPECT_EQ(uncaught_[0].message, "bad");
}

TEST_F(AsyncTest, FirstWhereTakesTheFirstMatchingEvent) {
  engine::StreamController<int> controller;
  auto firstEven = controller.stream().firstWhere([](const int& v) { return v % 2 == 0; });
  controller.add(1);
  controller.add(4);
  controller.add(6);
  EXPECT_EQ(await(firstEven), 4);
  // The match must also end the subscription, not just complete the future.
  EXPECT_FALSE(controller.hasListener());
}

TEST_F(AsyncTest, TimersFireAndCancel) {
  int oneShot = 0, periodic = 0, cancelled = 0;
  auto a = engine::Timer::oneShot(std::chrono::milliseconds(5), [&] { ++oneShot; });
  auto b = engine::Timer::periodic(std::chrono::milliseconds(2), [&] { ++periodic; });
  auto c = engine::Timer::oneShot(std::chrono::milliseconds(5), [&] { ++cancelled; });
  c.cancel();
  runUntil([&] { return oneShot == 1 && periodic >= 3; });
  EXPECT_FALSE(a.isActive());
  b.cancel();
  const int seen = periodic;
  // Ten milliseconds span several periods of b and the whole delay of c, so a timer that survived
  // its cancel would show up here.
  testing_support::pumpFor(std::chrono::milliseconds(10));
  EXPECT_EQ(periodic, seen);
  EXPECT_EQ(cancelled, 0);
}
