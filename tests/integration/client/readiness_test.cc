// The readiness wait and PendrelServer against a real HTTP server on a loopback port.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/server.h"
#include "engine/gio_async.h"
#include "fake_server.h"
#include "support/main_loop.h"
#include "test_support.h"

namespace pendrel_client {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::FakeReply;
using testing_support::FakeServer;
using testing_support::LogCapture;
using testing_support::statusJson;
using testing_support::UncaughtErrors;

constexpr char kInfo[] = "INFO pendrel_server: ";
constexpr char kError[] = "ERROR pendrel_server: ";

class ReadinessTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(uncaught.errors().empty()); }

  UncaughtErrors uncaught;
  FakeServer server;
};

TEST_F(ReadinessTest, StartUpStatesArePolledOneIntervalApart) {
  LogCapture log(ornifel_logger::LogLevel::info);
  for (int i = 0; i < 3; ++i) server.enqueue(FakeReply::json(statusJson("STARTING_UP")));
  server.enqueue(FakeReply::json(statusJson("WAITING")));

  await(waitPendrel(server.endpoint(), {.attempts = 30, .interval = 100ms}));

  const auto& requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].method, "GET");
    EXPECT_EQ(requests[i].target(), "/meta/status");
    EXPECT_EQ(requests[i].host, "127.0.0.1:" + std::to_string(server.port()));
    if (i > 0) {
      EXPECT_GE(requests[i].receivedAt - requests[i - 1].receivedAt, 100'000) << "pause " << i;
    }
  }
  EXPECT_EQ(log.linesStartingWith(kInfo),
            (std::vector<std::string>{"Waiting server up to 3 seconds", "ApplicationState.STARTING_UP",
                                      "ApplicationState.STARTING_UP", "ApplicationState.STARTING_UP",
                                      "ApplicationState.WAITING"}));
  EXPECT_TRUE(log.linesStartingWith(kError).empty());
}

TEST_F(ReadinessTest, WhichStatesCountAsReady) {
  // The status code is not looked at: any answer that decodes tells how far the server is.
  server.enqueue(FakeReply::json(statusJson("CLOUD_INIT_WAIT")))
      .enqueue(FakeReply::json(statusJson("EARLY_COMMANDS")))
      .enqueue(FakeReply::json(statusJson("RUNNING"), 500));
  await(waitPendrel(server.endpoint(), {.attempts = 30, .interval = 10ms}));
  EXPECT_EQ(server.requests().size(), 3u);

  for (const char* state : {"NEEDS_CONFIRMATION", "ERROR", "DONE", "LATE_COMMANDS"}) {
    SCOPED_TRACE(state);
    FakeServer other;
    other.enqueue(FakeReply::json(statusJson(state)));
    await(waitPendrel(other.endpoint(), {.attempts = 30, .interval = 10ms}));
    EXPECT_EQ(other.requests().size(), 1u);
  }
}

TEST_F(ReadinessTest, TransportAndParsingFailuresAreRetried) {
  LogCapture log(ornifel_logger::LogLevel::info);
  // The hang-up comes first, on a new connection: libsoup resends a GET once when a kept-alive
  // connection closes without an answer.
  server.enqueue(FakeReply::closed())
      .enqueue(FakeReply::text("{\"state\":"))
      .enqueue(FakeReply::text("\xff\xfe"))
      .enqueue(FakeReply::json(statusJson("WAITING")));
  await(waitPendrel(server.endpoint(), {.attempts = 30, .interval = 10ms}));
  EXPECT_EQ(server.requests().size(), 4u);
  EXPECT_EQ(log.linesStartingWith(kError).size(), 3u);
}

// What a hostile server answers is no JSON to the client, so the wait tries again; the error
// lines quote none of it whole.
TEST_F(ReadinessTest, AnswersBeyondTheParsersLimitsAreRetriedAsNoJson) {
  LogCapture log(ornifel_logger::LogLevel::info);
  auto bignum = statusJson("WAITING");
  bignum["extra"] = 1;
  std::string withBignum = bignum.dump();
  withBignum.replace(withBignum.find("\"extra\":1"), 9, "\"extra\":1e400");
  server.enqueue(FakeReply::text(std::string(100000, '[') + std::string(100000, ']')))
      .enqueue(FakeReply::text(withBignum))
      .enqueue(FakeReply::neverEnding())
      .enqueue(FakeReply::text("{\"state\":\"" + std::string(200000, 'W')))
      .enqueue(FakeReply::json(statusJson("WAITING")));
  await(waitPendrel(server.endpoint(), {.attempts = 30, .interval = 10ms}));
  EXPECT_EQ(server.requests().size(), 5u);
  const auto errors = log.linesStartingWith(kError);
  ASSERT_EQ(errors.size(), 4u);
  for (const auto& line : errors) EXPECT_LT(line.size(), 600u) << line.substr(0, 600);
}

TEST_F(ReadinessTest, OtherFailuresEndTheWaitAtOnce) {
  auto missing = statusJson("WAITING");
  missing.erase("confirming_tty");
  struct Case {
    std::string name;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"a JSON list", "[]"},
      {"a missing required member", missing.dump()},
      {"an unknown state", statusJson("BOOTING").dump()},
      {"a member of the wrong type", R"({"state":"WAITING","confirming_tty":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer other;
    other.setHandler([&](const testing_support::RecordedRequest&) { return FakeReply::text(c.body); });
    LogCapture log(ornifel_logger::LogLevel::info);
    EXPECT_THROW(await(waitPendrel(other.endpoint(), {.attempts = 30, .interval = 10ms})),
                 engine::ArgumentError);
    EXPECT_EQ(other.requests().size(), 1u);
    EXPECT_TRUE(log.linesStartingWith(kError).empty());
  }
}

TEST_F(ReadinessTest, NoServerFailsWithTheThirtiethError) {
  LogCapture log(ornifel_logger::LogLevel::info);
  try {
    await(
        waitPendrel(Endpoint::localhost(testing_support::unusedPort()), {.attempts = 30, .interval = 10ms}));
    ADD_FAILURE() << "no error";
  } catch (const engine::GioError& error) {
    EXPECT_TRUE(error.matches(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) << error.what();
  }
  const auto errors = log.linesStartingWith(kError);
  ASSERT_EQ(errors.size(), 29u);
  EXPECT_NE(errors[0].find("Connection refused"), std::string::npos) << errors[0];
}

TEST_F(ReadinessTest, ThirtyStartUpAnswersEndTheWaitNormally) {
  server.setHandler(
      [](const testing_support::RecordedRequest&) { return FakeReply::json(statusJson("STARTING_UP")); });
  EXPECT_NO_THROW(await(waitPendrel(server.endpoint(), {.attempts = 30, .interval = 10ms})));
  EXPECT_EQ(server.requests().size(), 30u);
}

// A stand-in launcher on PATH and the pid file in a private runtime folder.
class LauncherEnvironment {
 public:
  explicit LauncherEnvironment(bool withLauncher) {
    dir_ =
        std::filesystem::path(::testing::TempDir()) / ("pendrel-server-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    if (withLauncher) {
      const auto launcher = dir_ / "wsl";
      std::ofstream(launcher) << "#!/bin/sh\nexec sleep 60\n";
      ::chmod(launcher.c_str(), 0755);
    }
    savedPath_ = std::getenv("PATH");
    savedRuntime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    const std::string path = withLauncher ? dir_.string() + ":" + savedPath_ : dir_.string();
    ::setenv("PATH", path.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  ~LauncherEnvironment() {
    ::setenv("PATH", savedPath_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path pidFile() const { return dir_ / "pendrel-test-server.pid"; }

 private:
  std::filesystem::path dir_;
  std::string savedPath_;
  std::string savedRuntime_;
};

std::shared_ptr<PendrelProcess> makeProcess(int port) {
  return PendrelProcess::wsl(
      "Ornifel", {"/usr/libexec/wsl-setup", "--server-only", "--tcp-port=" + std::to_string(port)},
      std::nullopt, nullptr, ServerMode::LIVE);
}

TEST_F(ReadinessTest, ServerStartsTheProcessAndGivesTheEndpointOnceReady) {
  LauncherEnvironment environment(true);
  server.enqueue(FakeReply::json(statusJson("STARTING_UP"))).enqueue(FakeReply::json(statusJson("WAITING")));
  PendrelServer pendrel(makeProcess(server.port()), server.endpoint(), {.attempts = 30, .interval = 10ms});

  EXPECT_EQ(await(pendrel.start({"--autoinstall="}, {})), server.endpoint());
  EXPECT_EQ(server.requests().size(), 2u);
  ASSERT_TRUE(pendrel.process()->pid());
  EXPECT_TRUE(std::filesystem::exists(environment.pidFile()));

  await(pendrel.stop(), 15s);
  EXPECT_FALSE(std::filesystem::exists(environment.pidFile()));
  EXPECT_NE(::kill(static_cast<pid_t>(*pendrel.process()->pid()), 0), 0) << "the launcher has ended";
}

TEST_F(ReadinessTest, ServerStartFailsWhenTheLauncherCannotStart) {
  LauncherEnvironment environment(false);
  PendrelServer pendrel(makeProcess(server.port()), server.endpoint(), {.attempts = 30, .interval = 10ms});
  EXPECT_ANY_THROW(await(pendrel.start()));
  EXPECT_TRUE(server.requests().empty());
  await(pendrel.stop());
}

// The window closes while the server is coming up: the wait gives up at its next step instead of
// logging the failures of a server that is being ended, and the start ends as cancelled.
TEST_F(ReadinessTest, AStopDuringTheWaitEndsItQuietly) {
  LauncherEnvironment environment(true);
  struct Case {
    const char* what;
    bool listening;
  } cases[] = {{"nobody listens", false}, {"the server answers STARTING_UP", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeServer other;
    other.setHandler(
        [](const testing_support::RecordedRequest&) { return FakeReply::json(statusJson("STARTING_UP")); });
    const Endpoint endpoint =
        c.listening ? other.endpoint() : Endpoint::localhost(testing_support::unusedPort());
    LogCapture log(ornifel_logger::LogLevel::info);
    PendrelServer pendrel(makeProcess(endpoint.port()), endpoint, {.attempts = 30, .interval = 100ms});
    auto started = pendrel.start();
    ASSERT_TRUE(testing_support::runUntil([&] { return pendrel.process()->pid().has_value(); }));
    if (c.listening) {
      ASSERT_TRUE(testing_support::runUntil([&] { return !other.requests().empty(); }));
    }
    auto stopped = pendrel.stop();
    EXPECT_THROW(await(started, 2s), ServerStartCancelled);
    await(stopped, 15s);
    EXPECT_TRUE(log.linesStartingWith(kError).empty());
    EXPECT_LE(other.requests().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(environment.pidFile()));
  }
}

}  // namespace
}  // namespace pendrel_client
