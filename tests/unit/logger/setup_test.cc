// The set-up runs in the probe program, so each case has fresh outputs and a process id of its own.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <vector>

#include "support/main_loop.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using logger_test::readFile;
using logger_test::TempDir;
using logger_test::writeFile;

// What one finished probe left behind; a probe that could not be started gives three empty
// strings.
struct ProbeRun {
  // Kept as text because the tests append it to the log path: the process's file is path + "." +
  // pid.
  std::string pid;
  std::string console;
  std::string errors;  // standard error
};

// Starts the probe in workingDirectory, runs the main loop until it has ended and returns its
// output. The args are the log path followed by steps that the probe carries out in order.
// Problems are recorded as non-fatal failures, so the caller goes on with whatever was collected.
ProbeRun runProbe(const std::string& workingDirectory, std::vector<std::string> args) {
  args.insert(args.begin(), LOGGER_PROBE);
  // Borrows the strings in args, so args must not change from here until the spawn.
  std::vector<const gchar*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);

  std::unique_ptr<GSubprocessLauncher, decltype(&g_object_unref)> launcher(
      g_subprocess_launcher_new(
          static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                        G_SUBPROCESS_FLAGS_STDERR_PIPE)),
      g_object_unref);
  g_subprocess_launcher_set_cwd(launcher.get(), workingDirectory.c_str());
  GError* error = nullptr;
  std::unique_ptr<GSubprocess, decltype(&g_object_unref)> process(
      g_subprocess_launcher_spawnv(launcher.get(), argv.data(), &error), g_object_unref);
  if (!process) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return {};
  }
  // Read before the wait, because GIO gives NULL for the identifier of a process that has ended.
  ProbeRun run{g_subprocess_get_identifier(process.get()), "", ""};
  // Bounded: a probe that hangs fails its case rather than the whole run.
  struct Outcome {
    bool done = false;
    gchar* out = nullptr;
    gchar* err = nullptr;
    GError* error = nullptr;
  } outcome;
  // The callback writes into outcome on this stack frame, so the function must not return before
  // done is set.
  g_subprocess_communicate_utf8_async(
      process.get(), nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* o = static_cast<Outcome*>(data);
        g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &o->out, &o->err, &o->error);
        o->done = true;
      },
      &outcome);
  if (!testing_support::runUntil([&] { return outcome.done; }, std::chrono::seconds(20))) {
    ADD_FAILURE() << "the probe hangs";
    // Killing the probe lets the pending call complete; the second wait is there for the callback,
    // which still has to fill outcome.
    g_subprocess_force_exit(process.get());
    testing_support::runUntil([&] { return outcome.done; });
  }
  if (outcome.error) {
    ADD_FAILURE() << outcome.error->message;
    g_error_free(outcome.error);
  }
  run.console = outcome.out ? outcome.out : "";
  run.errors = outcome.err ? outcome.err : "";
  g_free(outcome.out);
  g_free(outcome.err);
  // The exit status is defined only for a normal exit, so that is tested first; a probe ended by a
  // signal fails here too.
  EXPECT_TRUE(g_subprocess_get_if_exited(process.get()) && g_subprocess_get_exit_status(process.get()) == 0)
      << "probe did not exit cleanly; console:\n"
      << run.console << "standard error:\n"
      << run.errors;
  return run;
}

// The file's lines with their time stamps checked and removed.
std::vector<std::string> fileRecords(const std::string& path) {
  // Group 1 is the optional microsecond digits, group 2 the record: a stamp ending in ".123456"
  // before "INFO probe: i" leaves just "INFO probe: i".
  static const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}(\d{3})? (.*))");
  std::vector<std::string> records;
  std::istringstream lines(readFile(path));
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, stamped)) {
      records.push_back(match[2]);
    } else {
      // Marked instead of dropped, so a lost stamp shows up in the comparison and continuation
      // lines can be expected explicitly.
      records.push_back("unstamped: " + line);
    }
  }
  return records;
}

// Gives the link's stored text without following it, so a relative target differs from an absolute
// one. A failure becomes text too, which EXPECT_EQ then prints, where an exception would end the
// test.
std::string readLink(const std::string& path) {
  std::error_code error;
  auto target = fs::read_symlink(path, error);
  return error ? "(no link: " + error.message() + ")" : target.string();
}

const std::string kAllRecords = "DEBUG probe: d\nINFO probe: i\nWARNING probe: w\nERROR probe: e\n";

// The test does not make x/y, so the set-up has to create both levels.
TEST(LoggerSetupTest, CreatesTheDirectoryTheProcessFileAndTheLink) {
  TempDir dir;
  const std::string path = dir / "x/y/app.log";
  auto run = runProbe(dir.path(), {path, "setup=debug", "log", "values"});
  EXPECT_EQ(
      run.console,
      "INFO app: Logging to " + path + "\n" + kAllRecords +
          "INFO probe: 42\nWARNING probe: true\nERROR probe: 1.5\n\tstd::runtime_error: boom\n#0 probe\n");
  EXPECT_EQ(readLink(path), path + "." + run.pid);
  // Only the console shows the "Logging to" record; continuation lines carry no time stamp.
  EXPECT_EQ(fileRecords(path + "." + run.pid),
            (std::vector<std::string>{"DEBUG probe: d", "INFO probe: i", "WARNING probe: w", "ERROR probe: e",
                                      "INFO probe: 42", "WARNING probe: true", "ERROR probe: 1.5",
                                      "unstamped: \tstd::runtime_error: boom", "unstamped: #0 probe"}));
}

// Names match regardless of letter case. An unknown or empty name, given at the first set-up, lets
// no record of the probe through.
TEST(LoggerSetupTest, ThresholdFromTheLevelName) {
  const struct {
    std::string level;
    std::vector<std::string> passed;
  } cases[] = {
      {"ERROR", {"ERROR probe: e"}},
      {"error", {"ERROR probe: e"}},
      {"Warning", {"WARNING probe: w", "ERROR probe: e"}},
      {"debug", {"DEBUG probe: d", "INFO probe: i", "WARNING probe: w", "ERROR probe: e"}},
      {"verbose", {}},
      {"", {}},  // no level at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level \"" + c.level + "\"");
    TempDir dir;
    const std::string path = dir / "app.log";
    auto run = runProbe(dir.path(), {path, "setup=" + c.level, "log"});
    // The report is an INFO record yet is expected for each level here, even "ERROR" and
    // "verbose", so the threshold does not hold it back.
    std::string console = "INFO app: Logging to " + path + "\n";
    for (const auto& line : c.passed) console += line + "\n";
    EXPECT_EQ(run.console, console);
    EXPECT_EQ(fileRecords(path), c.passed);
  }
}

// The empty level in the middle keeps the threshold at error, whereas at a first set-up it lets
// nothing through. The three "log" steps then leave 1 + 1 + 2 = 4 records in the file.
TEST(LoggerSetupTest, SecondSetupOnlySetsTheThresholdAndReportsAgain) {
  TempDir dir;
  const std::string path = dir / "app.log";
  auto run = runProbe(dir.path(), {path, "setup=error", "log", "setup=", "log", "setup=warning", "log"});
  const std::string loggingTo = "INFO app: Logging to " + path + "\n";
  EXPECT_EQ(run.console, loggingTo + "ERROR probe: e\n" + loggingTo + "ERROR probe: e\n" + loggingTo +
                             "WARNING probe: w\nERROR probe: e\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // Exactly one link and one process file: the later set-ups open no second file.
  EXPECT_EQ(names, (std::vector<std::string>{"app.log", "app.log." + run.pid}));
  EXPECT_EQ(fileRecords(path), (std::vector<std::string>{"ERROR probe: e", "ERROR probe: e",
                                                         "WARNING probe: w", "ERROR probe: e"}));
}

TEST(LoggerSetupTest, SecondRunWithTheSamePathMovesTheLink) {
  TempDir dir;
  const std::string path = dir / "logs/setup.log";
  auto first = runProbe(dir.path(), {path, "setup=info", "log"});
  auto second = runProbe(dir.path(), {path, "setup=error", "log"});
  // With equal ids both runs would share one file name, and the checks below would prove nothing.
  ASSERT_NE(first.pid, second.pid);
  EXPECT_EQ(second.console, "INFO setup: Logging to " + path + "\nERROR probe: e\n");
  EXPECT_EQ(readLink(path), path + "." + second.pid);
  EXPECT_EQ(fileRecords(path + "." + first.pid),
            (std::vector<std::string>{"INFO probe: i", "WARNING probe: w", "ERROR probe: e"}));
  EXPECT_EQ(fileRecords(path), (std::vector<std::string>{"ERROR probe: e"}));
}

TEST(LoggerSetupTest, RelativePathGivesALinkWithTheSameText) {
  TempDir dir;
  auto run = runProbe(dir.path(), {"app.log", "setup=info", "log"});
  // The report repeats the path as given, without making it absolute.
  EXPECT_EQ(run.console, "INFO app: Logging to app.log\nINFO probe: i\nWARNING probe: w\nERROR probe: e\n");
  EXPECT_EQ(readLink(dir / "app.log"), "app.log." + run.pid);
  EXPECT_EQ(fileRecords(dir / "app.log").size(), 3u);
}

TEST(LoggerSetupTest, RelativePathWithAFolderGivesALinkThatResolves) {
  TempDir dir;
  auto run = runProbe(dir.path(), {"logs/app.log", "setup=info", "log"});
  // A link's text is resolved from the folder that holds it: for process 42, "logs/app.log.42"
  // would lead to logs/logs/app.log.42.
  EXPECT_EQ(readLink(dir / "logs/app.log"), "app.log." + run.pid);  // beside the link, not dangling
  EXPECT_EQ(fileRecords(dir / "logs/app.log").size(), 3u);
}

// The failure record's reason is the system's text; the rest of the line is fixed.
void expectFailureThenRecords(const std::string& console, const std::string& name, const std::string& path,
                              const std::string& reason) {
  const std::string head = "ERROR " + name + ": Logging to " + path + " failed (";
  const std::string tail = ")\nINFO probe: i\nWARNING probe: w\nERROR probe: e\n";
  // Ensures that head and tail do not overlap and that the subtraction below cannot wrap round. A
  // failure here leaves only this helper; the calling test goes on.
  ASSERT_GE(console.size(), head.size() + tail.size()) << console;
  EXPECT_EQ(console.substr(0, head.size()), head) << console;
  EXPECT_EQ(console.substr(console.size() - tail.size()), tail) << console;
  EXPECT_NE(console.find(reason), std::string::npos) << console;
  // Four lines are one failure record and three probe records, so an extra success report or a
  // reason spanning lines would fail.
  EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 4) << console;
}

// A regular file in the middle of the path stops directory creation whatever the user's rights, so
// the case holds for root as well.
TEST(LoggerSetupTest, DirectoryThatCannotBeCreatedLeavesTheConsoleOnly) {
  TempDir dir;
  writeFile(dir / "plain", "not a directory");
  const std::string path = dir / "plain/sub/app.log";
  auto run = runProbe(dir.path(), {path, "setup=info", "log"});
  expectFailureThenRecords(run.console, "app", path, "Not a directory");
  EXPECT_EQ(readFile(dir / "plain"), "not a directory");
}

// sysfs takes no new entries, even from root: a folder that cannot be made, and one that exists
// but cannot be written to.
TEST(LoggerSetupTest, ReadOnlyPlaceLeavesTheConsoleOnly) {
  TempDir dir;
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {"/sys/ornifel-logger-test/app.log", "cannot create directory /sys/ornifel-logger-test"},
      {"/sys/app.log", "cannot open /sys/app.log."},
  };
  for (const auto& c : cases) {
    auto run = runProbe(dir.path(), {c.path, "setup=info", "log"});
    // The second reason ends in "app.log.", which shows that opening the process's file failed,
    // not making the link.
    expectFailureThenRecords(run.console, "app", c.path, c.reason);
  }
  EXPECT_FALSE(fs::exists("/sys/ornifel-logger-test"));
}

// A failed link alone does not stop logging to the file: the report is a failure, but the records
// reach both the console and the process's file.
TEST(LoggerSetupTest, DirectoryAtTheLinkPathKeepsTheProcessFile) {
  TempDir dir;
  const std::string path = dir / "app.log";
  fs::create_directory(path);
  auto run = runProbe(dir.path(), {path, "setup=info", "log"});
  expectFailureThenRecords(run.console, "app", path, "cannot create symbolic link " + path);
  EXPECT_TRUE(fs::is_directory(path) && fs::is_empty(path));
  EXPECT_EQ(fileRecords(path + "." + run.pid),
            (std::vector<std::string>{"INFO probe: i", "WARNING probe: w", "ERROR probe: e"}));
}

// Unlike an old symbolic link, which the set-up replaces, a regular file stays and makes the link
// fail. The records are read under the process file's own name, since path does not lead there.
TEST(LoggerSetupTest, RegularFileAtTheLinkPathKeepsTheProcessFile) {
  TempDir dir;
  const std::string path = dir / "app.log";
  writeFile(path, "someone else's\n");
  auto run = runProbe(dir.path(), {path, "setup=info", "log"});
  expectFailureThenRecords(run.console, "app", path, "File exists");
  EXPECT_EQ(readFile(path), "someone else's\n");
  EXPECT_EQ(fileRecords(path + "." + run.pid),
            (std::vector<std::string>{"INFO probe: i", "WARNING probe: w", "ERROR probe: e"}));
}

TEST(LoggerSetupTest, EmptyPathLeavesTheConsoleOnly) {
  TempDir dir;
  auto run = runProbe(dir.path(), {"", "setup=info", "log"});
  // Name and path are both empty, so the record starts with "ERROR : Logging to  failed (".
  expectFailureThenRecords(run.console, "", "", "no file name");
  // No file named from the bare process id, such as ".42", was made in the working directory.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Another user may write to the log's folder and plant something at the name the process's file
// will have: it is neither written through nor waited on, and the program logs to the console.
TEST(LoggerSetupTest, SomethingPlantedAtTheProcessFileIsNotUsed) {
  const struct {
    std::string plant;
    std::string reason;
  } cases[] = {
      {"link:victim", "it is a symbolic link"},
      {"fifo", "it is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plant);
    TempDir dir;
    const std::string path = dir / "app.log";
    writeFile(dir / "victim", "precious\n");
    // The name to plant at contains the probe's own id, so the probe plants it itself, before its
    // set-up step. Opening a fifo for writing normally waits for a reader, which would run into
    // runProbe's time limit.
    auto run = runProbe(dir.path(), {path, "plant=" + c.plant, "setup=info", "log"});
    const std::string file = path + "." + run.pid;
    EXPECT_EQ(run.console, "ERROR app: Logging to " + path + " failed (" + file +
                               " is not this program's log file: " + c.reason +
                               ")\nINFO probe: i\nWARNING probe: w\nERROR probe: e\n");
    // The refusal is told on standard error as well, and nothing else may appear there.
    EXPECT_EQ(run.errors, "WARNING _: Not writing to " + file + ": " + c.reason + "\n");
    EXPECT_EQ(readFile(dir / "victim"), "precious\n");
    EXPECT_FALSE(fs::is_symlink(path)) << "no link to a file that is not ours";
  }
}

// The previous run's link, or one planted to lead elsewhere, is replaced in one step; where it
// led is untouched, and no temporary name is left behind.
TEST(LoggerSetupTest, ALinkAtThePathIsReplacedNotFollowed) {
  TempDir dir;
  const std::string path = dir / "app.log";
  writeFile(dir / "victim", "precious\n");
  fs::create_symlink(dir / "victim", path);
  auto run = runProbe(dir.path(), {path, "setup=info", "log"});
  EXPECT_EQ(run.console, "INFO app: Logging to " + path + "\n" + "INFO probe: i\nWARNING probe: w\nERROR probe: e\n");
  EXPECT_EQ(readLink(path), path + "." + run.pid);
  EXPECT_EQ(readFile(dir / "victim"), "precious\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // A leftover temporary name would be a fourth entry.
  EXPECT_EQ(names, (std::vector<std::string>{"app.log", "app.log." + run.pid, "victim"}));
}

}  // namespace
