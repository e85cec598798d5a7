// PendrelStatusMonitor against a real HTTP server that holds its long polls.
#include "client/status_monitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_server.h"
#include "support/main_loop.h"
#include "test_support.h"

namespace pendrel_client {
namespace {

using testing_support::await;
using testing_support::FakeReply;
using testing_support::FakeServer;
using testing_support::LogCapture;
using testing_support::runUntil;
using testing_support::statusJson;
using testing_support::UncaughtErrors;

ApplicationStatus status(const std::string& state) { return ApplicationStatus::fromJson(statusJson(state)); }

FakeReply reply(const std::string& state) { return FakeReply::json(statusJson(state)); }

// A valid status that points elsewhere; the fake server has nothing scripted there.
FakeReply redirect() {
  FakeReply answer = FakeReply::json(statusJson("RUNNING"), 307);
  answer.headers = {{"Location", "/meta/status"}};
  return answer;
}

// What one listener received: the state names (or "null"), then "end" when the stream ended.
class Recorder {
 public:
  explicit Recorder(engine::Stream<PendrelStatusMonitor::StatusEvent> stream)
      : subscription_(stream.listen(
            [this](const PendrelStatusMonitor::StatusEvent& event) {
              events_.push_back(event ? std::string(enumName(event->state())) : "null");
            },
            {}, [this] { events_.push_back("end"); })) {}
  const std::vector<std::string>& events() const { return events_; }
  void cancel() { subscription_.cancel(); }

 private:
  std::vector<std::string> events_;
  engine::Subscription subscription_;
};

using Events = std::vector<std::string>;

class StatusMonitorTest : public ::testing::Test {
 protected:
  void TearDown() override {
    monitor.reset();
    EXPECT_TRUE(uncaught.errors().empty());
  }

  // Lets everything that is due happen (answers, microtasks).
  void settle() { testing_support::pumpFor(std::chrono::milliseconds(50)); }

  UncaughtErrors uncaught;
  FakeServer server;
  std::unique_ptr<PendrelStatusMonitor> monitor = std::make_unique<PendrelStatusMonitor>();
};

TEST_F(StatusMonitorTest, HeldLongPollPublishesTheChange) {
  LogCapture log(ornifel_logger::LogLevel::info);
  server.enqueue(reply("WAITING")).enqueue(FakeReply::held()).enqueue(FakeReply::held());
  Recorder early(monitor->onStatusChanged());
  EXPECT_TRUE(await(monitor->start(server.endpoint())));
  Recorder late(monitor->onStatusChanged());
  EXPECT_EQ(monitor->status(), status("WAITING"));

  ASSERT_TRUE(runUntil([&] { return server.heldCount() == 1; }));
  EXPECT_EQ(server.requests()[0].target(), "/meta/status");
  EXPECT_EQ(server.requests()[1].target(), "/meta/status?cur=%22WAITING%22");
  EXPECT_EQ(server.requests()[1].host, "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_FALSE(server.requests()[1].contentType) << "no extra header";
  settle();
  EXPECT_EQ(server.requests().size(), 2u) << "nothing more is asked while the poll is held";

  server.release(reply("RUNNING"));
  ASSERT_TRUE(runUntil([&] { return server.heldCount() == 1 && server.requests().size() == 3; }));
  EXPECT_EQ(server.requests()[2].target(), "/meta/status?cur=%22RUNNING%22");
  EXPECT_EQ(monitor->status(), status("RUNNING"));
  EXPECT_EQ(early.events(), (Events{"WAITING", "RUNNING"}));
  EXPECT_EQ(late.events(), (Events{"RUNNING"}));
  EXPECT_EQ(log.linesStartingWith("INFO pendrel_status: "),
            (std::vector<std::string>{"null => " + status("WAITING").toString(),
                                      "WAITING => " + status("RUNNING").toString()}));

  // stop aborts the poll in flight and ends the stream: an answer that comes anyway is not taken.
  await(monitor->stop());
  EXPECT_FALSE(monitor->status());
  settle();
  EXPECT_EQ(early.events(), (Events{"WAITING", "RUNNING", "end"}));
  server.release(reply("DONE"));
  settle();
  EXPECT_FALSE(monitor->status());
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(log.linesStartingWith("INFO pendrel_status: ").size(), 2u);
  EXPECT_FALSE(monitor->hasFinished()) << "stopped from outside, not by the server's end";
  EXPECT_NO_THROW(await(monitor->stop())) << "stop twice";
}

TEST_F(StatusMonitorTest, EdgeCases) {
  struct Case {
    std::string name;
    std::vector<FakeReply> replies;
    Events events;         // of a listener subscribed before start
    bool started;          // what start gives
    std::size_t requests;  // sent in all, the last one possibly still held
    std::optional<std::string> finalState;
    bool finished;  // stopped itself on the server's end
  };
  const std::vector<Case> cases = {
      {"the same status again is no change",
       {reply("WAITING"), reply("WAITING"), FakeReply::held()},
       {"WAITING"},
       true,
       3,
       "WAITING",
       false},
      {"500 publishes none once and ends the polling",
       {reply("WAITING"), FakeReply::text("", 500)},
       {"WAITING", "null"},
       true,
       2,
       std::nullopt,
       false},
      // libsoup resends the poll once on a new connection, since the first one was a kept-alive one.
      {"a closed connection is like no answer",
       {reply("WAITING"), FakeReply::closed(), FakeReply::closed()},
       {"WAITING", "null"},
       true,
       3,
       std::nullopt,
       false},
      {"DONE ends the stream and the monitor",
       {reply("RUNNING"), reply("DONE")},
       {"RUNNING", "DONE", "end"},
       true,
       2,
       std::nullopt,
       true},
      {"EXITED first: the monitor has stopped before start completes",
       {reply("EXITED")},
       {"EXITED", "end"},
       false,
       1,
       std::nullopt,
       true},
      {"LATE_COMMANDS is followed like any busy state",
       {reply("UU_RUNNING"), reply("LATE_COMMANDS"), reply("DONE")},
       {"UU_RUNNING", "LATE_COMMANDS", "DONE", "end"},
       true,
       3,
       std::nullopt,
       true},
      {"ERROR is followed too",
       {reply("RUNNING"), reply("ERROR"), FakeReply::held()},
       {"RUNNING", "ERROR"},
       true,
       3,
       "ERROR",
       false},
      {"a redirect is an answer other than 200, not followed",
       {reply("WAITING"), redirect()},
       {"WAITING", "null"},
       true,
       2,
       std::nullopt,
       false},
      {"a first answer other than 200: start gives false and no loop runs",
       {FakeReply::text("{}", 503)},
       {},
       false,
       1,
       std::nullopt,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer fake;
    for (const auto& r : c.replies) fake.enqueue(r);
    PendrelStatusMonitor subject;
    Recorder listener(subject.onStatusChanged());
    EXPECT_EQ(await(subject.start(fake.endpoint())), c.started);
    ASSERT_TRUE(runUntil([&] {
      return fake.requests().size() >= c.requests && listener.events().size() >= c.events.size();
    }));
    settle();
    EXPECT_EQ(fake.requests().size(), c.requests);
    EXPECT_EQ(listener.events(), c.events);
    if (c.finalState)
      EXPECT_EQ(subject.status(), status(*c.finalState));
    else
      EXPECT_FALSE(subject.status());
    EXPECT_EQ(subject.hasFinished(), c.finished);
  }
}

TEST_F(StatusMonitorTest, NoListenerNoPolling) {
  server.enqueue(reply("WAITING")).enqueue(FakeReply::held());
  EXPECT_TRUE(await(monitor->start(server.endpoint())));
  settle();
  EXPECT_EQ(server.requests().size(), 1u) << "idle with a status";

  Recorder listener(monitor->onStatusChanged());
  ASSERT_TRUE(runUntil([&] { return server.heldCount() == 1; }));
  EXPECT_EQ(server.requests().back().target(), "/meta/status?cur=%22WAITING%22");

  // The last listener leaving ends the stream for good; a newcomer only gets its end.
  listener.cancel();
  Recorder newcomer(monitor->onStatusChanged());
  settle();
  EXPECT_EQ(newcomer.events(), (Events{"end"}));
  server.release(reply("RUNNING"));
  settle();
  EXPECT_EQ(server.requests().size(), 2u) << "the loop ended with the stream";
  EXPECT_TRUE(listener.events().empty());
}

TEST_F(StatusMonitorTest, StartOnlyOnce) {
  server.enqueue(reply("WAITING"));
  EXPECT_TRUE(await(monitor->start(server.endpoint())));
  EXPECT_THROW(await(monitor->start(server.endpoint())), engine::StateError);
}

TEST_F(StatusMonitorTest, AServerThatHasGoneIsNoneOnce) {
  // Nothing listening at all: start gives false instead of failing.
  PendrelStatusMonitor nobody;
  EXPECT_FALSE(await(nobody.start(Endpoint::localhost(testing_support::unusedPort()))));

  // The server goes away while a poll is held; libsoup resends the poll, which is refused.
  auto gone = std::make_unique<FakeServer>();
  gone->enqueue(reply("WAITING")).enqueue(FakeReply::held());
  Recorder listener(monitor->onStatusChanged());
  EXPECT_TRUE(await(monitor->start(gone->endpoint())));
  ASSERT_TRUE(runUntil([&] { return gone->heldCount() == 1; }));
  gone.reset();
  ASSERT_TRUE(runUntil([&] { return listener.events().size() == 2; }));
  EXPECT_EQ(listener.events(), (Events{"WAITING", "null"}));
  EXPECT_FALSE(monitor->status());
}

// Short enough for a test; the shape of the real 5, 10 and 20 seconds.
constexpr PendrelStatusMonitor::ProbeTimings kQuickProbes{.probeInterval = std::chrono::milliseconds(100),
                                                          .probeTimeout = std::chrono::milliseconds(150),
                                                          .lostAfter = std::chrono::milliseconds(600)};

// An answer that cannot be read makes the status unknown, as no answer does; a plain status
// request then finds the server there, and the long poll resumes without "cur".
TEST_F(StatusMonitorTest, AnUnreadableAnswerMakesTheStatusUnknownAndAReadableProbeResumesThePoll) {
  monitor->setProbeTimings(kQuickProbes);
  server.enqueue(reply("WAITING"))
      .enqueue(FakeReply::text("not json"))
      .enqueue(reply("WAITING"))   // the probe
      .enqueue(reply("RUNNING"))   // the long poll again
      .enqueue(FakeReply::held());
  bool lost = false;
  monitor->onLost([&] { lost = true; });
  Recorder listener(monitor->onStatusChanged());
  EXPECT_TRUE(await(monitor->start(server.endpoint())));
  ASSERT_TRUE(runUntil([&] { return listener.events().size() == 3; }));
  EXPECT_EQ(listener.events(), (Events{"WAITING", "null", "RUNNING"}));
  ASSERT_TRUE(runUntil([&] { return server.heldCount() == 1; }));
  EXPECT_EQ(server.requests()[2].target(), "/meta/status") << "the probe asks plainly";
  EXPECT_EQ(server.requests()[3].target(), "/meta/status");
  EXPECT_EQ(server.requests()[4].target(), "/meta/status?cur=%22RUNNING%22");
  EXPECT_FALSE(lost);
}

// An answer that cannot be read, hostile ones included, is no status: none is published (the
// window becomes closable) and the probing takes over; nothing escapes as an uncaught error.
TEST_F(StatusMonitorTest, AHostileAnswerWhilePollingIsNoStatusAndNothingMore) {
  const std::vector<std::pair<std::string, FakeReply>> cases = {
      {"100,000 deep", FakeReply::text(std::string(100000, '[') + std::string(100000, ']'))},
      {"a number out of range", FakeReply::text(R"({"state":"RUNNING","x":-1e400})")},
      {"a body that never ends", FakeReply::neverEnding()},
  };
  for (const auto& [name, answer] : cases) {
    SCOPED_TRACE(name);
    FakeServer hostile;
    PendrelStatusMonitor watcher;
    hostile.enqueue(reply("WAITING")).enqueue(answer);
    Recorder listener(watcher.onStatusChanged());
    EXPECT_TRUE(await(watcher.start(hostile.endpoint())));
    ASSERT_TRUE(runUntil([&] { return listener.events().size() == 2; }));
    EXPECT_EQ(listener.events(), (Events{"WAITING", "null"}));
    EXPECT_FALSE(watcher.status());
    EXPECT_TRUE(uncaught.errors().empty());
  }
}

TEST_F(StatusMonitorTest, TheLineOfANewStatusQuotesOnlyItsStart) {
  LogCapture log(ornifel_logger::LogLevel::info);
  auto json = statusJson("WAITING");
  json["confirming_tty"] = std::string(300 * 1024, 't');
  server.enqueue(FakeReply::json(json));
  EXPECT_TRUE(await(monitor->start(server.endpoint())));
  EXPECT_EQ(monitor->status()->confirmingTty().size(), 300u * 1024) << "the status itself is whole";
  const auto lines = log.linesStartingWith("INFO pendrel_status: ");
  ASSERT_EQ(lines.size(), 1u);
  const std::string text = ApplicationStatus::fromJson(json).toString();
  EXPECT_EQ(lines[0], "null => " + text.substr(0, 1200) + std::string(kExcerptMark));
}

// Refused, unanswered or unreadable, every probe counts towards the time after which the server
// is lost: also a server that still accepts connections but answers nothing.
TEST_F(StatusMonitorTest, AServerThatStopsAnsweringIsLostOnceItsTimeIsUp) {
  struct Case {
    const char* name;
    FakeReply probeReply;
  };
  const Case cases[] = {{"answers 500", FakeReply::text("down", 500)},
                        {"never answers", FakeReply::held()},
                        {"answers garbage", FakeReply::text("{")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer local;
    PendrelStatusMonitor probing;
    probing.setProbeTimings(kQuickProbes);
    local.enqueue(reply("RUNNING")).enqueue(FakeReply::text("", 500));
    local.setHandler([&](const testing_support::RecordedRequest&) { return c.probeReply; });
    int lost = 0;
    probing.onLost([&] { ++lost; });
    Recorder listener(probing.onStatusChanged());
    EXPECT_TRUE(await(probing.start(local.endpoint())));
    ASSERT_TRUE(runUntil([&] { return listener.events().size() == 2; }));
    const auto pollEnded = std::chrono::steady_clock::now();
    ASSERT_TRUE(runUntil([&] { return lost > 0; }, std::chrono::seconds(3)));
    const auto after = std::chrono::steady_clock::now() - pollEnded;
    EXPECT_GE(after, std::chrono::milliseconds(550));
    EXPECT_LT(after, std::chrono::milliseconds(1000));
    EXPECT_TRUE(probing.isLost());
    EXPECT_GE(local.requests().size(), 5u) << "several probes, one every interval";
    settle();
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(listener.events(), (Events{"RUNNING", "null"})) << "probes change no status";
  }
}

TEST_F(StatusMonitorTest, StopEndsTheProbing) {
  monitor->setProbeTimings(kQuickProbes);
  server.enqueue(reply("WAITING")).enqueue(FakeReply::text("", 500));
  server.setHandler([](const testing_support::RecordedRequest&) { return FakeReply::held(); });
  bool lost = false;
  monitor->onLost([&] { lost = true; });
  Recorder listener(monitor->onStatusChanged());
  EXPECT_TRUE(await(monitor->start(server.endpoint())));
  ASSERT_TRUE(runUntil([&] { return server.requests().size() >= 3; }));
  await(monitor->stop());
  testing_support::pumpFor(std::chrono::milliseconds(800));
  EXPECT_FALSE(lost);
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(StatusMonitorTest, AFirstAnswerThatDoesNotDecodeIsNoStatus) {
  server.enqueue(FakeReply::text("[]"));
  EXPECT_FALSE(await(monitor->start(server.endpoint())));
  EXPECT_FALSE(monitor->status());
}

}  // namespace
}  // namespace pendrel_client
