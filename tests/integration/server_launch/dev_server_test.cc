// The development installer server over real HTTP: its user-name checks, its state timeline
// with held status requests, the values it keeps and what it writes when it ends.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>

#include <nlohmann/json.hpp>

#include "client/types.h"
#include "launch_support.h"

namespace {

using namespace launch_test;
using nlohmann::json;
using testing::HasSubstr;
using namespace std::chrono_literals;

std::string devServer() { return std::string(ORNIFEL_DEV_TOOLS_DIR) + "/ornifel-dev-server"; }

class DevServerTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.unset("DRYRUN_RECONFIG"); }

  void startServer(const std::vector<std::string>& options) {
    ReservedPort port;
    port_ = port.port();
    port.close();
    std::vector<std::string> argv = {devServer(), "--server-only", "--tcp-port=" + std::to_string(port_),
                                     "--received=" + received()};
    argv.insert(argv.end(), options.begin(), options.end());
    server_ = children_.spawn(argv);
    ASSERT_EQ(http_.getWhenUp(url("/meta/client_variant")).status, 200u);
  }

  std::string url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
  }
  std::string received() const { return dir_ / "received.json"; }

  // The state of a status answer, which must be a valid record.
  static std::string stateOf(const HttpAnswer& answer) {
    EXPECT_EQ(answer.status, 200u) << answer.body << answer.error;
    const auto status = pendrel_client::ApplicationStatus::fromJson(json::parse(answer.body));
    return std::string(pendrel_client::enumName(status.state()));
  }

  TempDir dir_;
  EnvGuard env_;
  Children children_;
  HttpProbe http_;
  unsigned port_ = 0;
  std::shared_ptr<GSubprocess> server_;
};

TEST_F(DevServerTest, ChecksUserNamesAsAnInstalledSystemWould) {
  for (const char* notAnAccount : {"admin", "plugdev", "sudo"}) {
    ASSERT_EQ(::getpwnam(notAnAccount), nullptr) << notAnAccount << " is an account on this machine";
  }
  startServer({"--timeline=WAITING"});
  struct Case {
    std::string name;  // as it goes into the query, between the quotes
    const char* expected;
  } cases[] = {
      {"root", "ALREADY_IN_USE"},
      {"daemon", "ALREADY_IN_USE"},
      {"admin", "SYSTEM_RESERVED"},
      {"plugdev", "SYSTEM_RESERVED"},
      {"sudo", "SYSTEM_RESERVED"},
      {"", "INVALID_CHARS"},
      {"Ann", "INVALID_CHARS"},
      {"9lives", "INVALID_CHARS"},
      {"-ann", "INVALID_CHARS"},
      {"ann+smith", "INVALID_CHARS"},
      {"ann.b", "INVALID_CHARS"},
      {"%C3%A4nne", "INVALID_CHARS"},
      {"ann", "OK"},
      {"_svc-2", "OK"},
      {"a1_-", "OK"},
      {std::string(32, 'a'), "OK"},
      {std::string(33, 'a'), "TOO_LONG"},
      {"%5Cu0061nn", "OK"},  // a JSON escape of "a"
  };
  for (const auto& c : cases) {
    const auto answer = http_.get(url("/identity/validate_username?username=%22" + c.name + "%22"));
    EXPECT_EQ(answer.status, 200u) << c.name;
    EXPECT_EQ(answer.body, "\"" + std::string(c.expected) + "\"") << c.name;
  }
  EXPECT_EQ(http_.get(url("/identity/validate_username")).status, 400u) << "no user name";
  EXPECT_EQ(http_.get(url("/identity/validate_username?username=ann")).status, 500u) << "not JSON";
}

TEST_F(DevServerTest, FollowsItsTimelineAndHoldsStatusRequestsUntilTheStateChanges) {
  startServer({"--timeline=STARTING_UP:2,WAITING:posted,RUNNING:0.2,LATE_COMMANDS:0.2,ERROR"});
  EXPECT_EQ(stateOf(http_.get(url("/meta/status"))), "STARTING_UP");
  EXPECT_EQ(stateOf(http_.get(url("/meta/status?cur=%22STARTING_UP%22"))), "WAITING");

  auto held = http_.begin("GET", url("/meta/status?cur=%22WAITING%22"));
  testing_support::pumpFor(500ms);
  EXPECT_FALSE(held->done) << "WAITING lasts until the identity is posted";
  EXPECT_EQ(stateOf(http_.get(url("/meta/status"))), "WAITING");

  const std::string identity =
      R"({"realname":"Ann Smith","username":"ann","crypted_password":"$6$salt$hash","hostname":""})";
  EXPECT_EQ(http_.post(url("/identity"), identity).status, 200u);
  EXPECT_EQ(stateOf(http_.wait(held)), "RUNNING");
  EXPECT_EQ(stateOf(http_.get(url("/meta/status?cur=%22RUNNING%22"))), "LATE_COMMANDS");
  const auto last = http_.get(url("/meta/status?cur=%22LATE_COMMANDS%22"));
  EXPECT_EQ(stateOf(last), "ERROR");
  const auto status = pendrel_client::ApplicationStatus::fromJson(json::parse(last.body));
  ASSERT_TRUE(status.error());
  EXPECT_EQ(status.error()->kind(), pendrel_client::ErrorReportKind::INSTALL_FAIL);

  EXPECT_EQ(http_.post(url("/shutdown?mode=%22REBOOT%22&immediate=false"), "").status, 200u);
  ASSERT_TRUE(waitForExit(server_));
  EXPECT_EQ(g_subprocess_get_exit_status(server_.get()), 0);

  const auto written = json::parse(readFile(received()), nullptr, false);
  ASSERT_TRUE(written.is_object()) << readFile(received());
  EXPECT_EQ(written["ended_by"], "shutdown request");
  EXPECT_EQ(written["values"]["identity"], json::parse(identity));
  EXPECT_EQ(written["shutdown"], json({{"mode", "REBOOT"}, {"immediate", false}}));
  std::vector<std::string> states;
  for (const auto& step : written["states"]) states.push_back(step["state"]);
  EXPECT_EQ(states,
            (std::vector<std::string>{"STARTING_UP", "WAITING", "RUNNING", "LATE_COMMANDS", "ERROR"}));
}

TEST_F(DevServerTest, KeepsPostedValuesAndRefusesBadOnesClearly) {
  startServer({"--timeline=WAITING"});
  EXPECT_EQ(http_.get(url("/meta/client_variant")).body, "\"wsl_setup\"");
  EXPECT_EQ(http_.get(url("/locale")).body, "\"C\"");
  EXPECT_EQ(http_.post(url("/locale"), "\"de_DE.UTF-8\"").status, 200u);
  EXPECT_EQ(http_.get(url("/locale")).body, "\"de_DE.UTF-8\"");

  EXPECT_EQ(http_.post(url("/wslconfbase"), R"({"automount_root":"/win/"})").status, 200u);
  const auto refused = http_.post(url("/wslconfbase"), R"({"automount_root":5})");
  EXPECT_EQ(refused.status, 422u);
  EXPECT_THAT(refused.body, HasSubstr("automount_root"));
  EXPECT_EQ(http_.post(url("/wslconfbase"), "not json").status, 400u);
  EXPECT_EQ(http_.get(url("/wslconfbase")).body,
            R"({"automount_root":"/win/","automount_options":"","network_generatehosts":true,)"
            R"("network_generateresolvconf":true})");

  const auto unquoted = http_.get(url("/meta/status?cur=WAITING"));
  EXPECT_EQ(unquoted.status, 400u);
  EXPECT_THAT(unquoted.body, HasSubstr("STARTING_UP, CLOUD_INIT_WAIT"));
  EXPECT_EQ(http_.get(url("/nowhere")).status, 404u);
  EXPECT_EQ(http_.post(url("/meta/status"), "").status, 405u);

  g_subprocess_send_signal(server_.get(), SIGTERM);
  ASSERT_TRUE(waitForExit(server_));
  EXPECT_EQ(g_subprocess_get_exit_status(server_.get()), 0);
  const auto written = json::parse(readFile(received()), nullptr, false);
  EXPECT_EQ(written["ended_by"], "SIGTERM");
  EXPECT_EQ(written["values"]["locale"], "de_DE.UTF-8");
  EXPECT_EQ(written["posts"].size(), 2u) << "refused posts are not kept";
}

TEST_F(DevServerTest, RefusesABadCommandLineWithAClearError) {
  struct Case {
    const char* option;
    const char* message;
  } cases[] = {
      {"--timeline=SOMETHING:1", "`SOMETHING` is not one of the supported values: STARTING_UP"},
      {"--timeline=WAITING:soon", "\"WAITING:soon\": expected STATE:SECONDS, STATE:posted or STATE"},
      {"--timeline=WAITING,,DONE", "empty step"},
      {"--tcp-port=70000", "\"70000\" is not a TCP port"},
      {"--frobnicate", "unknown argument \"--frobnicate\""},
  };
  for (const auto& c : cases) {
    auto server = children_.spawn({devServer(), c.option}, {}, G_SUBPROCESS_FLAGS_STDERR_PIPE);
    gchar* errors = nullptr;
    ASSERT_TRUE(g_subprocess_communicate_utf8(server.get(), nullptr, nullptr, nullptr, &errors, nullptr));
    const std::string text = errors ? errors : "";
    g_free(errors);
    EXPECT_EQ(g_subprocess_get_exit_status(server.get()), 2) << c.option;
    EXPECT_THAT(text, HasSubstr(c.message)) << c.option;
  }
}

}  // namespace
