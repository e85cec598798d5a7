// The server process through a real launcher: the development stand-in "wsl" with the
// development installer server behind it, or a test's own launcher script, found first on PATH.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "client/server.h"
#include "client/server/core_dumps.h"
#include "client/server/pidfile.h"
#include "client/server/process.h"
#include "engine/gio_async.h"
#include "launch_support.h"
#include "logger/logger.h"
#include "support/main_loop.h"

namespace {

using namespace launch_test;
using pendrel_client::PendrelProcess;
using pendrel_client::ServerMode;
using testing::HasSubstr;
using testing::Not;
using testing_support::await;
using namespace std::chrono_literals;

// Part of what a leftover server is matched on. A process spawned by hand counts as ours only when
// its -d argument carries this same name, so the bystander cases use a different one.
const std::string kDistro = "Ornifel-Test";

std::string devTools() { return ORNIFEL_DEV_TOOLS_DIR; }

// Runs from each SetUp, but the static local is initialised once per process, so the logger is set
// up a single time however many tests run. The log goes to the tests folder under
// ORNIFEL_BINARY_DIR, or to the temporary folder when that variable is unset.
void ensureLogging() {
  static const bool done = [] {
    const char* binary = g_getenv("ORNIFEL_BINARY_DIR");
    const std::string folder = binary ? std::string(binary) + "/tests" : std::string(g_get_tmp_dir());
    ornifel_logger::Logger::setup(ornifel_logger::LogLevel::debug, folder + "/server_launch_test.log");
    return true;
  }();
  (void)done;
}

// The part of the command line that follows "sudo". Tests that pass 50000 bring up no real server
// on that port: they start nothing, or their launcher is a script that sleeps or cannot be found.
// Tests that need an answering server take the port from a ReservedPort.
std::vector<std::string> serverCommand(unsigned port) {
  return {"/usr/libexec/wsl-setup", "--server-only", "--tcp-port=" + std::to_string(port)};
}

// Rebuilds the list form used in the "Starting server" log line, so that the test can compare the
// whole line: {"-d", "Ornifel-Test"} becomes "[-d, Ornifel-Test]", and an empty list becomes "[]".
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : ", ") + word;
  return "[" + text + "]";
}

bool contains(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

class ServerLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureLogging();
    // Not made yet: writing the pid file creates it.
    env_.set("XDG_RUNTIME_DIR", dir_ / "runtime");
    env_.unset("WSLENV");
    env_.unset("DRYRUN_RECONFIG");
    originalPath_ = g_getenv("PATH") ? g_getenv("PATH") : "/usr/bin:/bin";
    env_.set("PATH", devTools() + ":" + originalPath_);
    // Descriptors 1 and 2 are captured separately, so a test can tell which stream a relayed text
    // came out on. The captures are optionals so that they begin here and not when the fixture is
    // constructed.
    out_.emplace(1);
    err_.emplace(2);
  }

  // Also stops processes that a test has stopped already, which is harmless because a second stop
  // changes nothing. A test that leaves early through a failed ASSERT therefore still leaves no
  // launcher running.
  void TearDown() override {
    for (auto& process : processes_) await(process->stop(), 20s);
  }

  std::shared_ptr<PendrelProcess> make(std::vector<std::string> command, ServerMode mode = ServerMode::LIVE,
                                       std::optional<engine::Future<void>> beforeStart = std::nullopt,
                                       PendrelProcess::AfterStart afterStart = {}) {
    // The command is only the part after "sudo"; wsl() puts the distribution, user and sudo in
    // front. Each process is recorded for TearDown, so tests should create theirs here and not
    // call wsl() directly if they mean to start it.
    auto process =
        PendrelProcess::wsl(kDistro, std::move(command), std::move(beforeStart), std::move(afterStart), mode);
    processes_.push_back(process);
    return process;
  }

  // A launcher of the test's own, first on PATH.
  void useLauncherScript(const std::string& body) {
    std::filesystem::create_directories(dir_ / "bin");
    writeFile(dir_ / "bin/wsl", "#!/bin/sh\n" + body, true);
    env_.set("PATH", dir_ / "bin" + ":" + originalPath_);
  }

  void writePidFileText(const std::string& text) {
    // Makes the folder that SetUp left out. The file goes wherever pidFile() points, so this works
    // only while XDG_RUNTIME_DIR is still the fixture's runtime folder.
    std::filesystem::create_directories(dir_ / "runtime");
    writeFile(pendrel_client::pidFile(), text);
  }

  std::string output() const { return out_->text(); }

  // Members are destroyed from the bottom up: the process handles first, then the captures and the
  // children, and the temporary folder last. Keep dir_ at the top so that it outlives whatever
  // still writes into it.
  TempDir dir_;
  EnvGuard env_;
  Children children_;
  std::string originalPath_;
  std::optional<OutputCapture> out_;
  std::optional<OutputCapture> err_;
  std::vector<std::shared_ptr<PendrelProcess>> processes_;
};

std::string url(unsigned port, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

// ---------------------------------------------------------------------------------------------

TEST(PendrelProcessDescription, RunsTheServerAsRootInTheDistributionWithDryRunAndWslenv) {
  // The name is appended to the old WSLENV after a colon. Unset and empty values therefore both
  // give ":DRYRUN_RECONFIG", and "USERPROFILE/p:FOO" keeps its entries in front. DRYRUN_RECONFIG
  // is listed in both modes; only "--dry-run" at the end of the arguments depends on the mode.
  struct Case {
    std::optional<std::string> wslEnv;
    ServerMode mode;
    std::string expectedWslEnv;
    std::vector<std::string> expectedTail;
  } cases[] = {
      {std::nullopt, ServerMode::LIVE, ":DRYRUN_RECONFIG", {}},
      {"", ServerMode::LIVE, ":DRYRUN_RECONFIG", {}},
      {"USERPROFILE/p:FOO", ServerMode::DRY_RUN, "USERPROFILE/p:FOO:DRYRUN_RECONFIG", {"--dry-run"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wslEnv.value_or("(unset)"));
    EnvGuard env;
    if (c.wslEnv)
      env.set("WSLENV", *c.wslEnv);
    else
      env.unset("WSLENV");
    auto process = PendrelProcess::wsl("Ornifel", serverCommand(50000), std::nullopt, {}, c.mode);
    std::vector<std::string> expected = {
        "-d", "Ornifel", "-u", "root", "sudo", "/usr/libexec/wsl-setup", "--server-only", "--tcp-port=50000"};
    expected.insert(expected.end(), c.expectedTail.begin(), c.expectedTail.end());
    EXPECT_EQ(process->executable(), "wsl");
    EXPECT_EQ(process->arguments(), expected);
    // An exact comparison: the description holds just the WSLENV entry it adds, not a copy of the
    // inherited environment.
    EXPECT_EQ(process->environment(), (PendrelProcess::Environment{{"WSLENV", c.expectedWslEnv}}));
  }
}

TEST(PendrelProcessLeftover, RecognisesOnlyItsOwnLauncherRunningItsServerInItsDistribution) {
  auto process = PendrelProcess::wsl(kDistro, serverCommand(50000), std::nullopt, {}, ServerMode::LIVE);
  const std::vector<std::string> ours = {
      "wsl", "-d", kDistro, "-u", "root", "sudo", "/usr/libexec/wsl-setup"};
  // Appends what follows the server's path. Matching stops at that path, so the port and options
  // may differ: a process described with port 50000 in live mode still recognises a leftover with
  // port 61000 and "--dry-run", as after a restart on another port.
  auto with = [&](std::vector<std::string> tail) {
    auto words = ours;
    words.insert(words.end(), tail.begin(), tail.end());
    return words;
  };
  // The launcher is compared by its file name, so "/usr/bin/wsl" matches but "/usr/bin/notwsl"
  // does not, which a plain suffix test would let through. The words from "-d" to the server's
  // path must all be there; the "cut short" case lacks just the last of them.
  struct Case {
    const char* what;
    std::vector<std::string> commandLine;
    bool matches;
  } cases[] = {
      {"the same command line", with({"--server-only", "--tcp-port=50000"}), true},
      {"another port and options of an earlier run", with({"--server-only", "--tcp-port=61000", "--dry-run"}),
       true},
      {"the launcher by its full path",
       {"/usr/bin/wsl", "-d", kDistro, "-u", "root", "sudo", "/usr/libexec/wsl-setup"},
       true},
      {"another distribution", {"wsl", "-d", "Other", "-u", "root", "sudo", "/usr/libexec/wsl-setup"}, false},
      {"another user", {"wsl", "-d", kDistro, "-u", "ann", "sudo", "/usr/libexec/wsl-setup"}, false},
      {"without sudo",
       {"wsl", "-d", kDistro, "-u", "root", "/usr/libexec/wsl-setup", "--server-only"},
       false},
      {"another command", {"wsl", "-d", kDistro, "-u", "root", "sudo", "sleep", "30"}, false},
      {"another program", {"sleep", "-d", kDistro, "-u", "root", "sudo", "/usr/libexec/wsl-setup"}, false},
      {"a program whose name only ends in wsl",
       {"/usr/bin/notwsl", "-d", kDistro, "-u", "root", "sudo", "/usr/libexec/wsl-setup"},
       false},
      {"cut short", {"wsl", "-d", kDistro, "-u", "root", "sudo"}, false},
      {"empty", {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(process->matchesCommandLine(c.commandLine), c.matches) << c.what;
  }
}

TEST(PendrelProcessLeftover, NoPidThatCannotBeOneOfOurServersCounts) {
  auto process = PendrelProcess::wsl(kDistro, serverCommand(50000), std::nullopt, {}, ServerMode::LIVE);
  // To kill(), 0 means the caller's own process group and -1 nearly every process, and 1 is init.
  // The two large values do not fit a 32-bit pid: cut down, INT_MAX + 1 would turn negative and 1
  // << 40 would become 0. The last one is the test process itself.
  for (std::int64_t pid : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, std::int64_t{INT_MAX} + 1,
                           std::int64_t{1} << 40, std::int64_t{::getpid()}}) {
    EXPECT_FALSE(process->isOwnServer(pid)) << pid;
  }
}

TEST_F(ServerLaunchTest, PidFileLiesInTheRuntimeDirectoryOrTheWorkingDirectory) {
  // GLib returns an allocated string, so it is copied before it is freed. The working directory is
  // expected below both when the variable is empty and when it is unset.
  gchar* cwd = g_get_current_dir();
  const std::string workingDirectory = cwd;
  g_free(cwd);
  env_.set("XDG_RUNTIME_DIR", "/run/user/1000");
  EXPECT_EQ(pendrel_client::pidFile(), "/run/user/1000/pendrel-test-server.pid");
  env_.set("XDG_RUNTIME_DIR", "");
  EXPECT_EQ(pendrel_client::pidFile(), workingDirectory + "/pendrel-test-server.pid");
  env_.unset("XDG_RUNTIME_DIR");
  EXPECT_EQ(pendrel_client::pidFile(), workingDirectory + "/pendrel-test-server.pid");
}

TEST_F(ServerLaunchTest, ReadsThePidFileTrimmedAndOnlyAsADecimalInteger) {
  EXPECT_EQ(await(pendrel_client::readPidFile()), std::nullopt) << "no file";
  // Surrounding white space and a sign are accepted, but the rest must be decimal digits to the
  // end, so "12x" and "0x10" give nothing. 99999999999999999999 is above the 64-bit maximum of
  // 9223372036854775807. "-1" is read as a number here; refusing it as a pid is a later step, made
  // when the server starts.
  struct Case {
    std::string text;
    std::optional<std::int64_t> pid;
  } cases[] = {
      {" 1234\n", 1234},
      {"1234", 1234},
      {"\t42 \r\n", 42},
      {"+7", 7},
      {"-1", -1},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"12x", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"\xff\xfe", std::nullopt},
      {"-", std::nullopt},
  };
  for (const auto& c : cases) {
    writePidFileText(c.text);
    EXPECT_EQ(await(pendrel_client::readPidFile()), c.pid) << "\"" << c.text << "\"";
  }
  // The file of the last case has to go first, because a folder cannot be created where a file
  // lies. Unlike a missing file, a folder in this place is also reported with a warning.
  std::filesystem::remove(pendrel_client::pidFile());
  std::filesystem::create_directories(pendrel_client::pidFile());
  EXPECT_EQ(await(pendrel_client::readPidFile()), std::nullopt) << "a folder in its place";
  EXPECT_TRUE(lineWith(output(), "WARNING pendrel_server: Ignoring " + pendrel_client::pidFile() +
                                     ": it is not a regular file"));
}

// The pid file's folder may be one that others write to (the working directory, when there is
// no runtime folder): a link put at its place is neither followed nor read, cannot keep the
// server from starting, and is replaced by a file that only we can read.
TEST_F(ServerLaunchTest, ALinkPlantedAtThePidFileIsReplacedNotFollowed) {
  useLauncherScript("exec sleep 30\n");
  const std::string path = pendrel_client::pidFile();
  const std::string victim = dir_ / "victim";
  const struct {
    std::string what;
    std::string target;
  } cases[] = {
      {"a link to another file", victim},
      {"a link to nothing", dir_ / "nothing"},
      {"a link to a folder", dir_ / "folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes a link itself and not what it points to, and does nothing if the path is missing, as
    // in the first pass. The victim and the folder are then set up afresh, so each case starts
    // from the same state.
    std::filesystem::remove(path);
    std::filesystem::create_directories(dir_ / "runtime");
    std::filesystem::create_directories(dir_ / "folder");
    writeFile(victim, "precious\n");
    std::filesystem::create_symlink(c.target, path);
    // The captured output grows over all cases and the expected warning is the same in each, so
    // only the text written after this point may count for the current case.
    const std::size_t seen = output().size();

    auto process = make(serverCommand(50000));
    await(process->start({}, {}));
    ASSERT_TRUE(process->pid());
    const std::string said = output().substr(seen);
    EXPECT_TRUE(lineWith(said, "WARNING pendrel_server: Ignoring " + path + ": it is a symbolic link")) << said;
    EXPECT_THAT(said, Not(HasSubstr("Error writing")));

    struct stat info {};
    // lstat looks at the entry itself. With stat, a link left in place would be followed, and the
    // regular victim file could pass for the new pid file.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(readFile(path), std::to_string(*process->pid()));
    EXPECT_EQ(readFile(victim), "precious\n");
    // Writing through the dangling link would have created this file, so its absence shows that
    // the link was not followed.
    EXPECT_FALSE(exists(dir_ / "nothing"));
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "folder"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "runtime"))
      names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"pendrel-test-server.pid"}) << "no temporary file is left";
    await(process->stop(), 20s);
  }
}

TEST_F(ServerLaunchTest, StartsTheServerThroughTheLauncherAndStopsIt) {
  // The port stays reserved until the after-start action closes it, so nothing else can take it
  // before the launcher is running. The number remains readable after close() and is used for the
  // expected arguments and the requests.
  ReservedPort port;
  // The ORNIFEL_DEV_ variables are meant for the server behind the launcher, so WSLENV has to list
  // them for them to get across. The process then adds DRYRUN_RECONFIG to this list, as the check
  // of the environment below expects.
  env_.set("WSLENV", "ORNIFEL_DEV_TIMELINE:ORNIFEL_DEV_RECEIVED");
  env_.set("ORNIFEL_DEV_TIMELINE", "STARTING_UP:0.2,WAITING");
  env_.set("ORNIFEL_DEV_RECEIVED", dir_ / "received.json");
  struct {
    bool ran = false;
    bool logged = false;
    bool pidFileWritten = false;
  } atAfterStart;
  auto process = make(serverCommand(port.port()), ServerMode::DRY_RUN, std::nullopt, [&] {
    // Takes a snapshot at the moment the action runs, because the order of logging, action and pid
    // file can no longer be told once the start has completed.
    atAfterStart = {true, output().find("Starting server (PID: ") != std::string::npos,
                    exists(pendrel_client::pidFile())};
    port.close();
    return engine::Future<void>::value();
  });

  await(process->start({"--prefill", "/tmp/p.yaml", "--autoinstall="}, {{"DRYRUN_RECONFIG", "true"}}));

  ASSERT_TRUE(process->pid());
  const long pid = static_cast<long>(*process->pid());
  const std::vector<std::string> arguments = {"-d",
                                              kDistro,
                                              "-u",
                                              "root",
                                              "sudo",
                                              "/usr/libexec/wsl-setup",
                                              "--server-only",
                                              "--tcp-port=" + std::to_string(port.port()),
                                              "--dry-run",
                                              "--prefill",
                                              "/tmp/p.yaml",
                                              "--autoinstall="};
  const auto line = lineWith(output(), "Starting server (PID: " + std::to_string(pid) + ")");
  ASSERT_TRUE(line) << output();
  EXPECT_THAT(*line, HasSubstr("pendrel_server"));
  // Cuts off the logger's prefix so that the rest of the line, with every argument in order, can
  // be compared exactly.
  EXPECT_EQ(line->substr(line->find("Starting server")),
            "Starting server (PID: " + std::to_string(pid) + ") with args: " + joined(arguments));

  // The pid is the launcher's, not that of the server behind it, so its command line is the logged
  // arguments with the program name "wsl" in front.
  auto commandLine = arguments;
  commandLine.insert(commandLine.begin(), "wsl");
  EXPECT_EQ(procWords(pid, "cmdline"), commandLine);
  const auto environment = procWords(pid, "environ");
  EXPECT_TRUE(contains(environment, "WSLENV=ORNIFEL_DEV_TIMELINE:ORNIFEL_DEV_RECEIVED:DRYRUN_RECONFIG"));
  EXPECT_TRUE(contains(environment, "DRYRUN_RECONFIG=true"));

  EXPECT_TRUE(atAfterStart.ran);
  EXPECT_TRUE(atAfterStart.logged) << "the after-start action runs after the start is logged";
  EXPECT_FALSE(atAfterStart.pidFileWritten) << "the pid file is written after the after-start action";
  EXPECT_EQ(readFile(pendrel_client::pidFile()), std::to_string(pid));

  // DRYRUN_RECONFIG crossed the launcher because WSLENV lists it.
  HttpProbe http;
  EXPECT_EQ(http.getWhenUp(url(port.port(), "/meta/client_variant")).body, "\"wsl_configuration\"");
  // The relay runs on the main loop and may lag behind the HTTP reply, so the loop is run until
  // the text turns up.
  EXPECT_TRUE(testing_support::runUntil([&] {
    return output().find("ornifel-dev-server: GET /meta/client_variant -> 200") != std::string::npos;
  })) << "the server's output is relayed to ours";

  await(process->stop(), 20s);
  EXPECT_FALSE(exists(pendrel_client::pidFile()));
  EXPECT_FALSE(processAlive(pid));
  EXPECT_THAT(output(), Not(HasSubstr("did not end")));
  // Parsing with exceptions off yields a discarded value for broken JSON, which the next check
  // reports as an ordinary test failure.
  const auto received = nlohmann::json::parse(readFile(dir_ / "received.json"), nullptr, false);
  ASSERT_TRUE(received.is_object());
  EXPECT_EQ(received["arguments"],
            nlohmann::json({"--server-only", "--tcp-port=" + std::to_string(port.port()), "--dry-run",
                            "--prefill", "/tmp/p.yaml", "--autoinstall="}));
  EXPECT_EQ(received["ended_by"], "SIGTERM") << "the launcher passes the termination request on";

  await(process->stop());  // a second stop changes nothing
}

TEST_F(ServerLaunchTest, WaitsForTheBeforeStartSignal) {
  useLauncherScript("exec sleep 30\n");
  engine::Completer<void> registered;
  auto process = make(serverCommand(50000), ServerMode::LIVE, registered.future());
  auto started = process->start({}, {});
  // No event announces that something did not happen, so the loop runs for a while to give a start
  // that ignores the signal time to show itself.
  testing_support::pumpFor(300ms);
  EXPECT_FALSE(started.isCompleted());
  EXPECT_FALSE(process->pid());
  EXPECT_THAT(output(), Not(HasSubstr("Starting server")));

  registered.complete();
  await(started);
  ASSERT_TRUE(process->pid());
  EXPECT_TRUE(processAlive(static_cast<long>(*process->pid())));
}

// A stop while the start waits (for the before-start signal, while it ends the leftover of the
// pid file, or while the after-start action runs) leaves no server and no pid file, and
// completes only once the start has given up.
TEST_F(ServerLaunchTest, AStopWhileStartingLeavesNoServerBehind) {
  // The script creates this file before it does anything else, so the file shows that a launcher
  // ran even if it was killed right afterwards.
  const std::string launched = dir_ / "launched";
  useLauncherScript(": > '" + launched + "'\nexec sleep 30\n");

  // startEndedFirst is a reference because stopNoting's callback sets it later, while the loop
  // runs in here. A failed ASSERT leaves only this lambda, not the test. The extra 300 ms at the
  // end let a late write of the pid file show up.
  auto expectGivenUp = [&](const engine::Future<void>& started, const engine::Future<void>& stopped,
                           const bool& startEndedFirst) {
    ASSERT_TRUE(testing_support::runUntil([&] { return stopped.isCompleted(); }));
    EXPECT_TRUE(startEndedFirst) << "the stop completed before the start had given up";
    ASSERT_TRUE(started.isCompleted());
    EXPECT_THROW(started.get(), pendrel_client::ServerStartCancelled);
    testing_support::pumpFor(300ms);
    EXPECT_FALSE(exists(pendrel_client::pidFile()));
  };
  // Records whether the start had ended at the very moment the stop completes; looking afterwards
  // could not tell the order. The callback keeps a reference to the flag, so the flag must live
  // until the stop has completed.
  auto stopNoting = [](const std::shared_ptr<PendrelProcess>& process, const engine::Future<void>& started,
                       bool& startEndedFirst) {
    auto stopped = process->stop();
    stopped.onComplete([&startEndedFirst, started](const engine::Future<void>&) {
      startEndedFirst = started.isCompleted();
    });
    return stopped;
  };

  {
    SCOPED_TRACE("waiting for the before-start signal");
    engine::Completer<void> registered;
    auto process = make(serverCommand(50000), ServerMode::LIVE, registered.future());
    auto started = process->start({}, {});
    testing_support::pumpFor(100ms);
    bool startEndedFirst = false;
    auto stopped = stopNoting(process, started, startEndedFirst);
    expectGivenUp(started, stopped, startEndedFirst);
    registered.complete();  // too late: nothing starts now
    testing_support::pumpFor(300ms);
    EXPECT_FALSE(process->pid());
    EXPECT_FALSE(exists(launched));
    EXPECT_THAT(output(), Not(HasSubstr("Starting server")));
    EXPECT_TRUE(lineWith(output(), "Not starting the server: it was stopped first")) << output();
  }
  {
    SCOPED_TRACE("ending the leftover server of the pid file");
    // Reserving and closing at once serves to pick a free port number, which the leftover server
    // can then bind.
    ReservedPort oldPort;
    oldPort.close();
    auto leftover = children_.spawn({devTools() + "/wsl", "-d", kDistro, "-u", "root", "sudo",
                                     "/usr/libexec/wsl-setup", "--server-only",
                                     "--tcp-port=" + std::to_string(oldPort.port())});
    const long leftoverPid = std::stol(g_subprocess_get_identifier(leftover.get()));
    // Right after the spawn the child may not be running the launcher yet, and its command line is
    // what isOwnServer() judges by.
    ASSERT_TRUE(waitUntilRunning(leftoverPid, "wsl"));
    writePidFileText(std::to_string(leftoverPid));
    auto process = make(serverCommand(50000));
    ASSERT_TRUE(process->isOwnServer(leftoverPid));
    auto started = process->start({}, {});  // now reading the pid file
    bool startEndedFirst = false;
    auto stopped = stopNoting(process, started, startEndedFirst);
    expectGivenUp(started, stopped, startEndedFirst);
    EXPECT_TRUE(waitForExit(leftover)) << "the leftover is still ended";
    EXPECT_FALSE(process->pid());
    EXPECT_FALSE(exists(launched));
  }
  {
    SCOPED_TRACE("running the after-start action");
    engine::Completer<void> portClosed;
    // The start hangs on this future until the test completes it, which holds open the stretch in
    // which the launcher already runs but the start is not finished.
    auto process = make(serverCommand(50000), ServerMode::LIVE, std::nullopt, [&] { return portClosed.future(); });
    auto started = process->start({}, {});
    // The pid is set before the after-start action has ended, so it marks the point from which a
    // stop has a running launcher to end.
    ASSERT_TRUE(testing_support::runUntil([&] { return process->pid().has_value(); }));
    const long pid = static_cast<long>(*process->pid());
    bool startEndedFirst = false;
    auto stopped = stopNoting(process, started, startEndedFirst);
    testing_support::pumpFor(100ms);
    EXPECT_FALSE(stopped.isCompleted());
    portClosed.complete();
    expectGivenUp(started, stopped, startEndedFirst);
    EXPECT_FALSE(processAlive(pid));
  }
  {
    SCOPED_TRACE("a start after the stop");
    // The previous case did run the launcher and left this file behind.
    std::filesystem::remove(launched);
    auto process = make(serverCommand(50000));
    // A stop is final for its process: even if nothing had been started, a later start is
    // cancelled. Starting again takes a new PendrelProcess.
    await(process->stop());
    EXPECT_THROW(await(process->start({}, {})), pendrel_client::ServerStartCancelled);
    EXPECT_FALSE(process->pid());
    EXPECT_FALSE(exists(launched));
  }
}

TEST_F(ServerLaunchTest, ExtraEnvironmentIsAddedAndReplacesTheDescriptionsWslenv) {
  useLauncherScript("exec sleep 30\n");
  auto process = make(serverCommand(50000));
  await(process->start({}, {{"WSLENV", "ONLY_THIS"}, {"ORNIFEL_EXTRA", "1"}}));
  // exec keeps the pid, so once "sleep" runs under it, the environment read from /proc is surely
  // the child's.
  ASSERT_TRUE(waitUntilRunning(static_cast<long>(*process->pid()), "sleep"));
  const auto environment = procWords(static_cast<long>(*process->pid()), "environ");
  EXPECT_TRUE(contains(environment, "WSLENV=ONLY_THIS")) << testing::PrintToString(environment);
  // Whole entries are compared, so this fails if the description's WSLENV were passed along as a
  // second entry instead of being replaced.
  EXPECT_FALSE(contains(environment, "WSLENV=:DRYRUN_RECONFIG"));
  EXPECT_TRUE(contains(environment, "ORNIFEL_EXTRA=1"));
  EXPECT_TRUE(contains(environment, "PATH=" + dir_ / "bin" + ":" + originalPath_))
      << "the inherited environment";
}

TEST_F(ServerLaunchTest, RelaysTheChildsOutputUnchanged) {
  // The output holds what a relay working by lines or as text could alter: a control byte, a
  // two-byte UTF-8 character, a missing line end and a CR LF. The 200000 bytes exceed the usual 64
  // KiB pipe buffer on Linux, so they must arrive in several pieces. The final sleep keeps the
  // launcher alive meanwhile.
  useLauncherScript(
      "printf 'out\\001\\302\\240no line end'\n"
      "printf 'err line\\r\\n' >&2\n"
      "head -c 200000 /dev/zero | tr '\\000' x\n"
      "exec sleep 30\n");
  auto process = make(serverCommand(50000));
  await(process->start({}, {}));
  const std::string bulk(200000, 'x');
  ASSERT_TRUE(testing_support::runUntil([&] {
    return output().find(bulk) != std::string::npos && err_->text().find("err line\r\n") != std::string::npos;
  })) << "relayed: "
      << output().size() << " bytes";
  // The text must run straight into the bulk, with nothing put between them. The next check rules
  // out surplus bytes, and the last one rules out error output on the wrong stream.
  EXPECT_THAT(output(), HasSubstr("out\001\302\240no line end" + bulk));
  EXPECT_THAT(output(), Not(HasSubstr(bulk + "x")));
  EXPECT_THAT(output(), Not(HasSubstr("err line")));
}

TEST_F(ServerLaunchTest, EndsTheServerThatAnEarlierRunLeftBehind) {
  ReservedPort oldPort;
  oldPort.close();
  env_.set("WSLENV", "ORNIFEL_DEV_RECEIVED");
  env_.set("ORNIFEL_DEV_RECEIVED", dir_ / "leftover.json");
  auto leftover = children_.spawn({"wsl", "-d", kDistro, "-u", "root", "sudo", "/usr/libexec/wsl-setup",
                                   "--server-only", "--tcp-port=" + std::to_string(oldPort.port())});
  const long leftoverPid = std::stol(g_subprocess_get_identifier(leftover.get()));
  HttpProbe http;
  // Waits for a reply, so that the server behind the launcher is up, and able to record how it
  // ended, before the new start is told to end it.
  ASSERT_NE(http.getWhenUp(url(oldPort.port(), "/meta/status")).status, 0u);
  // The white space around the number takes the trimming through the whole start and not just
  // through readPidFile().
  writePidFileText(" " + std::to_string(leftoverPid) + "\n");

  ReservedPort port;
  auto process = make(serverCommand(port.port()), ServerMode::LIVE, std::nullopt, [&] {
    port.close();
    return engine::Future<void>::value();
  });
  EXPECT_TRUE(process->isOwnServer(leftoverPid));
  await(process->start({}, {}));

  EXPECT_TRUE(waitForExit(leftover));
  EXPECT_TRUE(lineWith(output(), "Ending leftover server (PID: " + std::to_string(leftoverPid) + ")"));
  const auto received = nlohmann::json::parse(readFile(dir_ / "leftover.json"), nullptr, false);
  EXPECT_EQ(received.value("ended_by", ""), "SIGTERM");
  EXPECT_EQ(readFile(pendrel_client::pidFile()), std::to_string(*process->pid()));
}

TEST_F(ServerLaunchTest, LeavesAProcessThatIsNotOurServerAlone) {
  ReservedPort otherPort;
  otherPort.close();
  const std::string standIn = devTools() + "/wsl";
  struct Case {
    const char* what;
    std::vector<std::string> argv;
  } cases[] = {
      {"an unrelated program", {"sleep", "30"}},
      {"the server of another distribution",
       {standIn, "-d", "Other-Distro", "-u", "root", "sudo", "/usr/libexec/wsl-setup", "--server-only",
        "--tcp-port=" + std::to_string(otherPort.port())}},
      {"the launcher running something else", {standIn, "-d", kDistro, "-u", "root", "sudo", "sleep", "30"}},
  };
  env_.set("WSLENV", "ORNIFEL_DEV_RECEIVED");
  env_.set("ORNIFEL_DEV_RECEIVED", dir_ / "other.json");
  useLauncherScript("exec sleep 30\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bystander = children_.spawn(c.argv);
    const std::string pid = g_subprocess_get_identifier(bystander.get());
    writePidFileText(pid);

    auto process = make(serverCommand(50000));
    await(process->start({}, {}));
    // Here the wait is meant to run out: the bystander must still be alive 300 ms after the start
    // has completed.
    EXPECT_FALSE(waitForExit(bystander, 300ms)) << "the process was ended";
    EXPECT_TRUE(
        lineWith(output(), "Leaving process " + pid + " from " + pendrel_client::pidFile() + " alone"))
        << output();
    EXPECT_EQ(readFile(pendrel_client::pidFile()), std::to_string(*process->pid()));
    await(process->stop(), 20s);
  }
}

// Whatever the pid file holds, the start goes on, says why nothing was ended, and replaces it.
TEST_F(ServerLaunchTest, APidFileThatNamesNoProcessIsReportedAndReplaced) {
  useLauncherScript("exec sleep 30\n");
  // A process that has just ended (and been reaped): its pid names nothing now.
  // (One that waits to be ended: GLib forgets the pid of a child that has already been reaped.)
  auto ended = children_.spawn({"sleep", "30"});
  // Noted while the child still runs, because GLib no longer gives the pid once the child has been
  // reaped.
  const std::string endedPid = g_subprocess_get_identifier(ended.get());
  g_subprocess_force_exit(ended.get());
  ASSERT_TRUE(waitForExit(ended));

  const std::string path = pendrel_client::pidFile();
  const std::string holdsNoPid = "WARNING pendrel_server: Ignoring " + path + ": it does not hold a process id";
  auto notAPid = [&](const std::string& pid) {
    return "WARNING pendrel_server: Ignoring " + path + ": " + pid + " is not a process id";
  };
  auto noProcess = [&](const std::string& pid) {
    return "INFO pendrel_server: No process " + pid + " from " + path + " is running: nothing to end";
  };
  // The cases fall into groups by how far the text gets. Some are no 64-bit decimal number, or are
  // refused unread for their size or file type. 4294967296 is a valid number but no pid; cut to 32
  // bits it would be 0, the process group. 2147483646 fits a pid but lies above the highest one
  // Linux hands out. The binary case passes its length because a NUL would otherwise end the
  // string early.
  struct Case {
    std::string what;
    std::string text;  // the pid file's contents; "FIFO" makes it a named pipe
    std::string line;
  } cases[] = {
      {"empty", "", holdsNoPid},
      {"text", "abc", holdsNoPid},
      {"a number with text after it", "12x", holdsNoPid},
      {"hexadecimal", "0x10", holdsNoPid},
      {"beyond 64 bits", "99999999999999999999", holdsNoPid},
      {"binary bytes", "\xff\xfe 12", holdsNoPid},
      {"binary bytes that are UTF-8", std::string("\x01\x00\x7f", 3), holdsNoPid},
      {"too large to be one", std::string(100000, '1'), "WARNING pendrel_server: Ignoring " + path +
                                                              ": it is too large to hold a process id"},
      {"a named pipe", "FIFO", "WARNING pendrel_server: Ignoring " + path + ": it is not a regular file"},
      {"negative", "-42", notAPid("-42")},
      {"zero (the process group)", "0", notAPid("0")},
      {"beyond a pid", "4294967296", notAPid("4294967296")},
      {"a pid that nothing has", "2147483646", noProcess("2147483646")},
      {"a process that has ended", endedPid, noProcess(endedPid)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    if (c.text == "FIFO") {
      // Opening a named pipe for reading normally blocks until a writer comes, so the file type
      // has to be checked before reading or the start would hang. mkfifo does not create the
      // runtime folder; it relies on an earlier case having done so through writePidFileText().
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      writePidFileText(c.text);
    }
    auto process = make(serverCommand(50000));
    await(process->start({}, {}));
    ASSERT_TRUE(process->pid());
    EXPECT_TRUE(lineWith(output(), c.line)) << output().substr(output().size() > 2000 ? output().size() - 2000 : 0);
    EXPECT_THAT(output(), Not(HasSubstr("Ending leftover server")));
    EXPECT_EQ(readFile(path), std::to_string(*process->pid()));
    await(process->stop(), 20s);
  }
}

// What the launcher script wrote into `report`: the soft limit of "Max core file size" in its
// /proc/self/limits.
std::string reportedSoftCoreLimit(const std::string& report) {
  // The line reads like "Max core file size  12345678  unlimited  bytes". Skipping the label
  // leaves the soft limit as the first word, a number or "unlimited". The report must hold at
  // least the label, as substr throws on a shorter text.
  std::istringstream words(readFile(report).substr(std::string("Max core file size").size()));
  std::string soft;
  words >> soft;
  return soft;
}

// The wizard holds the password in its memory, so it makes no core dumps of itself; the
// launcher, and so the server, gets the limit the wizard was started with.
TEST_F(ServerLaunchTest, CoreDumpsAreOffForUsAndBackForTheLauncher) {
  constexpr rlim_t kStartedWith = 12345678;
  rlimit original{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &original), 0);
  // A soft limit of the test's own, which the launcher cannot have from anywhere else.
  const rlim_t hard = original.rlim_max == RLIM_INFINITY || original.rlim_max >= kStartedWith ? original.rlim_max
                                                                                              : kStartedWith;
  // The hard limit stays as it is unless it is below 12345678; then it has to be raised to hold
  // the soft limit. An ordinary user may not do that, and the test is skipped.
  const rlimit started{kStartedWith, hard};
  if (::setrlimit(RLIMIT_CORE, &started) != 0) GTEST_SKIP() << "the core size limit cannot be raised here";
  // The limit and the CoreDumps state belong to the whole process and would leak into later tests.
  // The destructor puts them back on every way out, including a failed ASSERT: first the state,
  // then the limits read at the beginning.
  struct Restore {
    rlimit limit;
    ~Restore() {
      pendrel_client::CoreDumps::restoreForTesting();
      ::setrlimit(RLIMIT_CORE, &limit);
    }
  } const restore{original};

  pendrel_client::CoreDumps::disableForThisProcess();
  rlimit now{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &now), 0);
  EXPECT_EQ(now.rlim_cur, 0u);
  EXPECT_EQ(now.rlim_max, hard) << "the hard limit is left as it was";
  EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 0);
  EXPECT_EQ(pendrel_client::CoreDumps::originalSoftLimit(), kStartedWith);

  // The script writes to a ".part" file and then renames it, so once the report exists it is
  // complete, and the loop below cannot read a half-written one.
  const std::string report = dir_ / "limits";
  const std::string plain = dir_ / "plain-child-limits";
  useLauncherScript("grep 'Max core file size' /proc/self/limits > '" + report + ".part'\nmv '" + report +
                    ".part' '" + report + "'\nexec sleep 30\n");
  auto process = make(serverCommand(50000));
  await(process->start({}, {}));
  ASSERT_TRUE(testing_support::runUntil([&] { return exists(report); })) << output();
  EXPECT_EQ(reportedSoftCoreLimit(report), std::to_string(kStartedWith));

  // Any other child inherits the limit of 0, which the launcher would have without the setup.
  auto other = children_.spawn({"sh", "-c", "grep 'Max core file size' /proc/self/limits > '" + plain + "'"});
  ASSERT_TRUE(waitForExit(other));
  EXPECT_EQ(reportedSoftCoreLimit(plain), "0");
  await(process->stop(), 20s);
}

TEST_F(ServerLaunchTest, StopKillsALauncherThatIgnoresTheTerminationRequest) {
  // Created after the trap is set, so once it exists the termination request is sure to be
  // ignored. An ignored signal stays ignored across exec, so the sleep does not react to it
  // either.
  const std::string ready = dir_ / "ready";
  useLauncherScript("trap '' TERM\n: > '" + ready + "'\nexec sleep 30\n");
  auto process = make(serverCommand(50000));
  // Shortens the wait between the termination request and the kill, so the stop fits well within
  // the 10 s allowed below.
  process->setStopTimeoutForTesting(300ms);
  await(process->start({}, {}));
  ASSERT_TRUE(testing_support::runUntil([&] { return exists(ready); }));
  const long pid = static_cast<long>(*process->pid());

  await(process->stop(), 10s);
  const auto line = lineWith(output(), "Server (PID: " + std::to_string(pid) +
                                           ") did not end after the termination request; killing it");
  ASSERT_TRUE(line) << output();
  EXPECT_THAT(*line, HasSubstr("WARNING"));
  EXPECT_FALSE(processAlive(pid));
}

TEST_F(ServerLaunchTest, StartFailsWhenTheLauncherIsMissing) {
  std::filesystem::create_directories(dir_ / "empty");
  // The original PATH is left out on purpose, so that a "wsl" installed on the machine cannot be
  // found either.
  env_.set("PATH", dir_ / "empty");
  bool afterStartRan = false;
  auto process = make(serverCommand(50000), ServerMode::LIVE, std::nullopt, [&] {
    afterStartRan = true;
    return engine::Future<void>::value();
  });
  EXPECT_THROW(await(process->start({}, {})), engine::GioError);
  EXPECT_FALSE(process->pid());
  EXPECT_FALSE(afterStartRan);
  EXPECT_FALSE(exists(pendrel_client::pidFile()));
}

TEST_F(ServerLaunchTest, APidFileThatCannotBeWrittenOnlyWarns) {
  // A plain file where the runtime folder should be: no file can be created below it, not even by
  // root. The start must still succeed and leave the server running, with a warning as the only
  // effect.
  writeFile(dir_ / "plain-file", "");
  env_.set("XDG_RUNTIME_DIR", dir_ / "plain-file");
  useLauncherScript("exec sleep 30\n");
  auto process = make(serverCommand(50000));
  await(process->start({}, {}));
  const auto line = lineWith(output(), "Error writing " + dir_ / "plain-file/pendrel-test-server.pid" + " (");
  ASSERT_TRUE(line) << output();
  EXPECT_THAT(*line, HasSubstr("WARNING"));
  EXPECT_THAT(*line, testing::EndsWith("). Hot restarts may cause multiple Pendrel test servers to run."));
  EXPECT_TRUE(processAlive(static_cast<long>(*process->pid())));
}

TEST_F(ServerLaunchTest, StopBeforeStartOnlyRemovesThePidFile) {
  auto process = make(serverCommand(50000));
  await(process->stop());
  // The process was never started, so this pid is not its own. The stop removes the file all the
  // same, and the stops before and after show that a missing file is no error.
  writePidFileText("1234");
  await(process->stop());
  EXPECT_FALSE(exists(pendrel_client::pidFile()));
  await(process->stop());
}

}  // namespace

// A launcher that fails at once ends the readiness wait at once, saying how it ended, instead of
// asking a server that is gone until every attempt has run out.
TEST_F(ServerLaunchTest, TheReadinessWaitEndsWhenTheLauncherEnds) {
  useLauncherScript("echo 'no such distribution' >&2\nexit 3\n");
  ReservedPort port;
  port.close();  // as after the launch: nothing listens until the server would
  auto process = make(serverCommand(port.port()));
  // With 30 attempts 100 ms apart, a wait that did not notice the launcher's end would go on for
  // about three seconds and log a failure for each attempt.
  pendrel_client::PendrelServer server(process, pendrel_client::Endpoint::localhost(port.port()),
                                       {.attempts = 30, .interval = 100ms});
  engine::Future<pendrel_client::Endpoint> started = server.start();
  testing_support::runUntil([&] { return started.isCompleted(); }, 20s);
  ASSERT_TRUE(started.hasError());
  // Rethrown so that the type can be checked along with the text: any other exception fails the
  // test with its own description, while ServerEndedError must name the script's exit status 3.
  try {
    std::rethrow_exception(started.errorPtr());
  } catch (const pendrel_client::ServerEndedError& error) {
    EXPECT_THAT(error.what(), HasSubstr("ended with status 3"));
  } catch (...) {
    FAIL() << engine::describe(std::current_exception()).message;
  }
  // Counts the error lines by searching on from just past each hit. A few attempts may fail before
  // the launcher's exit is noticed, so the limit is a small number and not zero.
  std::size_t refused = 0;
  for (std::size_t at = output().find("ERROR pendrel_server"); at != std::string::npos;
       at = output().find("ERROR pendrel_server", at + 1))
    ++refused;
  EXPECT_LT(refused, 5u) << output();  // not thirty attempts
}
