// The development installer server over real HTTP: its user-name checks, its state timeline
// with held status requests, the values it keeps, what it writes when it ends, and the faults
// it injects on request.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>

#include <functional>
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
  // Child processes inherit this environment, so a value left in the developer's shell would reach
  // the server. env_ puts it back after the test.
  void SetUp() override { env_.unset("DRYRUN_RECONFIG"); }

  // The probe socket is closed before the spawn so that the child can bind the port it held. The
  // function returns void because ASSERT_EQ needs that; status 0 means no answer yet, and
  // getWhenUp polls past it for up to ten seconds.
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
  // The path is the same for each server a test starts, so a later one writes to the file of the
  // earlier one; read it after the exit and before the next start.
  std::string received() const { return dir_ / "received.json"; }

  // The state of a status answer, which must be a valid record.
  static std::string stateOf(const HttpAnswer& answer) {
    // Not fatal, so that the body and the error text are reported before json::parse throws on an
    // empty or broken body.
    EXPECT_EQ(answer.status, 200u) << answer.body << answer.error;
    const auto status = pendrel_client::ApplicationStatus::fromJson(json::parse(answer.body));
    return std::string(pendrel_client::enumName(status.state()));
  }

  // Members are destroyed in reverse order: children_ ends the servers while dir_, where they
  // write their file, is still there.
  TempDir dir_;
  EnvGuard env_;
  Children children_;
  HttpProbe http_;
  unsigned port_ = 0;
  std::shared_ptr<GSubprocess> server_;
};

TEST_F(DevServerTest, ChecksUserNamesAsAnInstalledSystemWould) {
  // These names must be missing from the account database, or the SYSTEM_RESERVED cases below
  // could not be told apart from names already in use.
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
    // %22 is the double quote: the parameter is a JSON string, and so is the answer, hence the
    // quotes in the expected body.
    const auto answer = http_.get(url("/identity/validate_username?username=%22" + c.name + "%22"));
    EXPECT_EQ(answer.status, 200u) << c.name;
    EXPECT_EQ(answer.body, "\"" + std::string(c.expected) + "\"") << c.name;
  }
  EXPECT_EQ(http_.get(url("/identity/validate_username")).status, 400u) << "no user name";
  EXPECT_EQ(http_.get(url("/identity/validate_username?username=ann")).status, 500u) << "not JSON";
}

TEST_F(DevServerTest, HoldsTheShutdownRequestUntilDoneThenEnds) {
  // WAITING lasts half a second; DONE has no duration and is the last step.
  startServer({"--timeline=WAITING:0.5,DONE"});
  EXPECT_EQ(stateOf(http_.getWhenUp(url("/meta/status"))), "WAITING");
  // Started with begin, not post, because post would run the loop until the answer came and the
  // pending state could not be seen.
  auto shutdown = http_.begin("POST", url("/shutdown?mode=%22REBOOT%22&immediate=false"), "");
  testing_support::pumpFor(100ms);
  EXPECT_FALSE(shutdown->done) << "answered only once the setup is done";
  const auto answer = http_.wait(shutdown);
  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(answer.body, "null");
  // The exit status may only be asked for once the process has ended, and the file is read after
  // that too.
  ASSERT_TRUE(waitForExit(server_));
  EXPECT_EQ(g_subprocess_get_exit_status(server_.get()), 0);
  EXPECT_EQ(json::parse(readFile(received()))["ended_by"], "shutdown request");
}

TEST_F(DevServerTest, FollowsItsTimelineAndHoldsStatusRequestsUntilTheStateChanges) {
  startServer({"--timeline=STARTING_UP:2,WAITING:posted,RUNNING:0.2,LATE_COMMANDS:0.2,ERROR"});
  EXPECT_EQ(stateOf(http_.get(url("/meta/status"))), "STARTING_UP");
  // With cur, the answer comes when the state is no longer the one named, so this call sits out
  // the rest of the two seconds and reports the next state.
  EXPECT_EQ(stateOf(http_.get(url("/meta/status?cur=%22STARTING_UP%22"))), "WAITING");

  auto held = http_.begin("GET", url("/meta/status?cur=%22WAITING%22"));
  testing_support::pumpFor(500ms);
  EXPECT_FALSE(held->done) << "WAITING lasts until the identity is posted";
  // Without cur the current state is answered at once, even while another status request is held.
  EXPECT_EQ(stateOf(http_.get(url("/meta/status"))), "WAITING");

  const std::string identity =
      R"({"realname":"Ann Smith","username":"ann","crypted_password":"$6$salt$hash","hostname":""})";
  // This post ends the WAITING:posted step, which in turn releases the held request with the new
  // state.
  EXPECT_EQ(http_.post(url("/identity"), identity).status, 200u);
  EXPECT_EQ(stateOf(http_.wait(held)), "RUNNING");
  EXPECT_EQ(stateOf(http_.get(url("/meta/status?cur=%22RUNNING%22"))), "LATE_COMMANDS");
  // The whole answer is kept, since the error report inside it is checked as well as the state.
  const auto last = http_.get(url("/meta/status?cur=%22LATE_COMMANDS%22"));
  EXPECT_EQ(stateOf(last), "ERROR");
  const auto status = pendrel_client::ApplicationStatus::fromJson(json::parse(last.body));
  ASSERT_TRUE(status.error());
  EXPECT_EQ(status.error()->kind(), pendrel_client::ErrorReportKind::INSTALL_FAIL);

  // A server that ended in an error never gets done: the shutdown request waits.
  auto shutdown = http_.begin("POST", url("/shutdown?mode=%22REBOOT%22&immediate=false"), "");
  testing_support::pumpFor(300ms);
  EXPECT_FALSE(shutdown->done);
  g_subprocess_send_signal(server_.get(), SIGTERM);
  ASSERT_TRUE(waitForExit(server_));

  // With exceptions off, bad JSON gives a discarded value, so the assertion below fails with the
  // file's text instead of a throw.
  const auto written = json::parse(readFile(received()), nullptr, false);
  ASSERT_TRUE(written.is_object()) << readFile(received());
  EXPECT_EQ(written["ended_by"], "SIGTERM");
  // Compared as JSON values, so key order and spacing in the file do not matter.
  EXPECT_EQ(written["values"]["identity"], json::parse(identity));
  // The request is recorded though it was never answered, with its parameters decoded: REBOOT
  // without quotes, immediate as a boolean.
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

  // Only one field is sent; the later GET shows the others filled in with defaults.
  EXPECT_EQ(http_.post(url("/wslconfbase"), R"({"automount_root":"/win/"})").status, 200u);
  const auto refused = http_.post(url("/wslconfbase"), R"({"automount_root":5})");
  EXPECT_EQ(refused.status, 422u);
  EXPECT_THAT(refused.body, HasSubstr("automount_root"));
  EXPECT_EQ(http_.post(url("/wslconfbase"), "not json").status, 400u);
  // The text is compared exactly, key order included. "/win/" also shows that the two refused
  // posts changed nothing.
  EXPECT_EQ(http_.get(url("/wslconfbase")).body,
            R"({"automount_root":"/win/","automount_options":"","network_generatehosts":true,)"
            R"("network_generateresolvconf":true})");

  // Without quotes WAITING is not JSON. The refusal must list the accepted states, of which the
  // first two are checked.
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
  // Five posts were sent: the locale and the first wslconfbase count, while the 422, the 400 and
  // the 405 do not.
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
      {"--fault=/locale:teapot", "fault \"/locale:teapot\": unknown fault \"teapot\""},
      {"--fault=locale:500", "the path must start with \"/\""},
      {"--fault=post/locale:500", "a method before the path is written in capitals"},
      {"--fault=/locale:slow", "slow needs its delay"},
      {"--fault=/locale:slow:soon", "\"soon\" is not a delay in seconds"},
      {"--fault=/locale:500:0", "N must be a whole number from 1"},
      {"--fault=/locale:slow:1:2:3", "expected [METHOD]PATH:KIND[:N]"},
      {"--fault=", "option \"--fault\" needs a rule"},
  };
  for (const auto& c : cases) {
    // The option is passed alone and stderr is piped. communicate then reads to the end and waits
    // for the exit, so a server that accepted the option and kept running would block here.
    auto server = children_.spawn({devServer(), c.option}, {}, G_SUBPROCESS_FLAGS_STDERR_PIPE);
    gchar* errors = nullptr;
    ASSERT_TRUE(g_subprocess_communicate_utf8(server.get(), nullptr, nullptr, nullptr, &errors, nullptr));
    const std::string text = errors ? errors : "";
    g_free(errors);
    // Status 2 marks a refused command line, as against 0 for a normal end and 3 for the die
    // fault.
    EXPECT_EQ(g_subprocess_get_exit_status(server.get()), 2) << c.option;
    EXPECT_THAT(text, HasSubstr(c.message)) << c.option;
  }
}

// Each kind of fault, on every request to its path; other paths answer as usual.
TEST_F(DevServerTest, AnswersWithTheInjectedFault) {
  using Check = std::function<void(const HttpAnswer&)>;
  const struct {
    const char* kind;
    // Returns void so that the checks can use ASSERT macros, which leave only the check itself.
    Check check;
  } cases[] = {
      {"500",
       [](const HttpAnswer& a) {
         EXPECT_EQ(a.status, 500u);
         EXPECT_EQ(a.contentType, "text/plain");
         EXPECT_THAT(a.body, HasSubstr("/locale:500"));
         // Fatal, because the next line dereferences the optional header.
         ASSERT_TRUE(a.errorReport);
         const auto report = pendrel_client::ErrorReportRef::fromJson(json::parse(*a.errorReport));
         EXPECT_EQ(report.kind(), pendrel_client::ErrorReportKind::SERVER_REQUEST_FAIL);
       }},
      {"204",
       [](const HttpAnswer& a) {
         EXPECT_EQ(a.status, 204u);
         EXPECT_EQ(a.body, "");
       }},
      {"garbage",
       [](const HttpAnswer& a) {
         EXPECT_EQ(a.status, 200u);
         EXPECT_EQ(a.contentType, "application/json");
         EXPECT_FALSE(a.body.empty());
         // Labelled as JSON yet not even valid UTF-8, whereas notjson below is valid text that
         // fails only in the JSON parser.
         EXPECT_FALSE(g_utf8_validate(a.body.data(), static_cast<gssize>(a.body.size()), nullptr));
       }},
      {"notjson",
       [](const HttpAnswer& a) {
         EXPECT_EQ(a.status, 200u);
         EXPECT_EQ(a.contentType, "application/json");
         EXPECT_TRUE(g_utf8_validate(a.body.data(), static_cast<gssize>(a.body.size()), nullptr));
         EXPECT_TRUE(json::parse(a.body, nullptr, false).is_discarded()) << a.body;
       }},
      {"list",
       [](const HttpAnswer& a) {
         EXPECT_EQ(a.status, 200u);
         EXPECT_TRUE(json::parse(a.body, nullptr, false).is_array()) << a.body;
       }},
      {"close",
       [](const HttpAnswer& a) {
         EXPECT_EQ(a.status, 0u) << "no answer at all";
         EXPECT_FALSE(a.error.empty());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    startServer({"--timeline=WAITING", std::string("--fault=/locale:") + c.kind});
    // Asked twice: a rule without a number must hit the second request as well as the first.
    c.check(http_.get(url("/locale")));
    c.check(http_.get(url("/locale")));
    EXPECT_EQ(http_.get(url("/meta/client_variant")).body, "\"wsl_setup\"");
    g_subprocess_send_signal(server_.get(), SIGTERM);
    ASSERT_TRUE(waitForExit(server_));
    const auto written = json::parse(readFile(received()), nullptr, false);
    // A client tries again once on a fresh connection when its kept one is closed.
    if (std::string(c.kind) == "close") {
      EXPECT_GE(written["faults"].size(), 2u);
    } else {
      // The two requests to /locale give two entries; those to /meta/client_variant give none.
      EXPECT_EQ(written["faults"].size(), 2u);
    }
  }
}

TEST_F(DevServerTest, SlowAnswersLateAndHangNeverWhileOtherRequestsGoOn) {
  startServer({"--timeline=WAITING", "--fault=/locale:slow:2", "--fault=/identity:hang"});
  auto slow = http_.begin("GET", url("/locale"));
  auto hung = http_.begin("GET", url("/identity"));
  testing_support::pumpFor(300ms);
  EXPECT_FALSE(slow->done);
  EXPECT_EQ(http_.get(url("/wslconfbase")).status, 200u) << "the server is not blocked";
  // The wait allows ten seconds, well over the two-second delay, and the late answer is the
  // ordinary one.
  const auto late = http_.wait(slow);
  EXPECT_EQ(late.status, 200u);
  EXPECT_EQ(late.body, "\"C\"");
  testing_support::pumpFor(500ms);
  EXPECT_FALSE(hung->done);
}

TEST_F(DevServerTest, DieEndsTheServerAtOnceAfterWritingWhatItReceived) {
  startServer({"--timeline=WAITING", "--fault=POST/locale:die"});
  // Status 0: the server ends without answering.
  EXPECT_EQ(http_.post(url("/locale"), "\"fr_FR.UTF-8\"").status, 0u);
  ASSERT_TRUE(waitForExit(server_));
  EXPECT_EQ(g_subprocess_get_exit_status(server_.get()), 3);
  const auto written = json::parse(readFile(received()), nullptr, false);
  EXPECT_EQ(written["ended_by"], "fault POST/locale:die");
  EXPECT_EQ(written["values"]["locale"], "C") << "the request that killed it was not applied";
}

// Rules from the environment (passed on by the wsl stand-in when WSLENV lists them) and from
// the command line; a rule counts the requests to its path, of its method when it names one.
TEST_F(DevServerTest, FaultsFallOnTheNthRequestOfTheirPathAndMethod) {
  ReservedPort port;
  port_ = port.port();
  port.close();
  server_ = children_.spawn(
      {std::string(ORNIFEL_DEV_TOOLS_DIR) + "/wsl", "-d", "Test", "-u", "root", "sudo",
       "/usr/libexec/wsl-setup", "--server-only", "--tcp-port=" + std::to_string(port_),
       "--received=" + received(), "--timeline=WAITING", "--fault=/locale:list:2"},
      {{"ORNIFEL_DEV_FAULTS", "POST/identity:500:2, /wslconfbase:204:3"}, {"WSLENV", "ORNIFEL_DEV_FAULTS"}});
  ASSERT_EQ(http_.getWhenUp(url("/meta/client_variant")).status, 200u);

  const std::string identity = R"({"realname":"Ann","username":"ann","crypted_password":"","hostname":""})";
  // The order matters, as each row moves the counters on. For /wslconfbase:204:3 the GET is 1, the
  // POST 2, the next GET 3 and gets 204, and the one after is 4 and normal again.
  const struct {
    const char* method;
    const char* path;
    unsigned status;
    const char* note;
  } steps[] = {
      {"GET", "/identity", 200, "a GET does not count for POST/identity"},
      {"POST", "/identity", 200, "POST 1"},
      {"POST", "/identity", 500, "POST 2"},
      {"POST", "/identity", 200, "POST 3"},
      {"GET", "/wslconfbase", 200, "1"},
      {"POST", "/wslconfbase", 200, "2: GET and POST count together"},
      {"GET", "/wslconfbase", 204, "3"},
      {"GET", "/wslconfbase", 200, "4"},
      {"GET", "/locale", 200, "1"},
      {"GET", "/locale", 200, "2, a list"},
      {"GET", "/locale", 200, "3"},
  };
  std::vector<std::string> bodies;
  for (const auto& step : steps) {
    const std::string body = std::string(step.path) == "/identity" ? identity : R"({"automount_root":"/w/"})";
    const auto answer =
        http_.wait(http_.begin(step.method, url(step.path), step.method == std::string("POST") ? body : ""));
    EXPECT_EQ(answer.status, step.status) << step.method << " " << step.path << " " << step.note;
    if (std::string(step.path) == "/locale") bodies.push_back(answer.body);
  }
  // The list fault also answers 200, so only the body shows that it fell on the second request
  // alone.
  EXPECT_EQ(bodies, (std::vector<std::string>{"\"C\"", R"(["fault",1,null])", "\"C\""}));

  g_subprocess_send_signal(server_.get(), SIGTERM);
  ASSERT_TRUE(waitForExit(server_));
  const auto written = json::parse(readFile(received()), nullptr, false);
  // Entries stand in the order the faults fell, not the order the rules were given. Each names the
  // request it hit, so a rule without a method still shows which one it was.
  EXPECT_EQ(written["faults"], json::parse(R"([{"rule":"POST/identity:500:2","request":"POST /identity"},
                                               {"rule":"/wslconfbase:204:3","request":"GET /wslconfbase"},
                                               {"rule":"/locale:list:2","request":"GET /locale"}])"));
}

}  // namespace
