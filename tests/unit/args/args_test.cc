/*
 * Runs whole command lines through parseCommandLine and launchSettingsFrom and checks the printed
 * text, the exit status and the resulting settings. The fixture clears the environment variables
 * that supply defaults, and its parse() gathers output and status in an Outcome instead of ending
 * the process. A run that parses leaves results and no status; help or an error leaves a status
 * and no results. One help text serves both the help and the error tests, with small replacements
 * where the environment changes a default. The tests at the end call single helpers directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/args_common.h"
#include "app/launch_settings.h"

namespace setup_app {
namespace {

// clang-format off
const std::string kHelpOutput =
    "Usage: ornifel_wsl_setup [options]\n"
    "\n"
    "Options:\n"
    "-h, --help                                   \n"
    "    --[no-]dry-run                           Run Pendrel server in dry-run mode\n"
    "                                             (defaults to on)\n"
    "    --log-file=<path>                        Path of the log file.\n"
    "                                             Can also be specified in a LOG_FILE environment variable.\n"
    "                                             (defaults to \"/var/log/installer/ornifel_wsl_setup.log\")\n"
    "    --log-level=<level>                      Available logging levels: \"debug\", \"info\", \"warning\", \"error\".\n"
    "                                             Can also be specified in a LOG_LEVEL environment variable.\n"
    "                                             (defaults to \"info\")\n"
    "    --[no-]reconfigure                       \n"
    "    --prefill=<prefill>                      Path of the YAML file containing prefill information, which\n"
    "                                             feeds the installer with partial information to prefill the\n"
    "                                             screens, yet allowing user to overwrite any of those during setup.\n"
    "    --distro-name=<WSL Distribution name>    The name under which the distribution is being registered on WSL.\n"
    "                                             (defaults to \"Ornifel-Preview\")\n";
// clang-format on

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Replaces the first match. A text that is not found is reported, since an unchanged copy would
  // quietly turn the expectation into the plain help output.
  auto at = text.find(from);
  if (at == std::string::npos)
    ADD_FAILURE() << "not in the help output: " << from;
  else
    text.replace(at, from.size(), to);
  return text;
}

// What one run left behind: results when parsing returned, status when an exit was asked for. An
// empty status therefore differs from status 0.
struct Outcome {
  std::optional<ArgResults> results;
  std::optional<int> status;
  std::string out;
  std::string err;
};

// Handed to parseCommandLine to declare the options. The order of the two calls is the order in
// the usage, which puts --distro-name last.
void entryOptions(ArgParser& parser) {
  addCommonCliOptions(parser);
  addDistroNameOption(parser);
}

class CommandLineTest : public ::testing::Test {
 protected:
  // Values from the developer's own shell would change the defaults in the usage and the settings,
  // so they are set aside first. Each value is copied into a string before unsetenv, because the
  // pointer from getenv need not outlive that call.
  void SetUp() override {
    for (const char* name : kVariables) {
      if (const char* value = std::getenv(name)) saved_[name] = value;
      unsetenv(name);
    }
  }
  // Unsetting comes first, so a variable that a test set and that was absent before does not leak
  // into the next test. Those that did exist get their old value back.
  void TearDown() override {
    for (const char* name : kVariables) {
      unsetenv(name);
      if (saved_.contains(name)) setenv(name, saved_[name].c_str(), 1);
    }
  }

  static Outcome parse(const std::vector<std::string>& args) {
    Outcome run;
    std::ostringstream out, err;
    CommandLineIo io;
    io.appName = "ornifel_wsl_setup";
    io.out = &out;
    io.err = &err;
    // This exit returns to its caller, unlike the real one. The code under test must then throw
    // CommandLineExit to stop, and the catch below picks that up.
    io.exit = [&](int status) {
      // An optional holding 0 still counts as set, so a second call is noticed after a successful
      // exit as well.
      EXPECT_FALSE(run.status) << "exit called twice";
      run.status = status;
    };
    try {
      run.results = parseCommandLine(args, entryOptions, io);
    } catch (const CommandLineExit& e) {
      // The status in the exception must be the one given to exit. Had exit not been called,
      // run.status would be empty and the comparison would fail.
      EXPECT_EQ(std::optional<int>(e.status()), run.status);
    }
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // Both SetUp and TearDown walk this list. A further variable that the options read belongs here
  // too, or the tests would depend on the shell they run in.
  static constexpr const char* kVariables[] = {"LIVE_RUN", "LOG_FILE", "LOG_LEVEL"};
  std::map<std::string, std::string> saved_;
};

TEST_F(CommandLineTest, HelpPrintsTheUsageOnStandardOutputAndExitsWithZero) {
  // The last form repeats the flag inside one group, which counts as plain help.
  for (const auto& args : std::vector<std::vector<std::string>>{{"-h"}, {"--help"}, {"-hh"}}) {
    auto run = parse(args);
    EXPECT_EQ(run.out, kHelpOutput) << args[0];
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.results);
  }
}

TEST_F(CommandLineTest, EnvironmentChangesTheDefaultsShownInTheUsage) {
  struct Case {
    const char* variable;
    const char* value;
    std::string expected;
  };
  // The width of the left column: "    --distro-name=<WSL Distribution name>" has 41 characters,
  // and four blanks follow it.
  const std::string indent(45, ' ');
  // LIVE_RUN=1 turns the dry-run default off, and a flag that is off by default gets no "defaults
  // to" line, so that line vanishes; the value "true" has no such effect. The log file path in the
  // plain help is part of the help text itself, so a LOG_FILE value, even an empty one, adds a
  // second line below it.
  const Case cases[] = {
      {"LIVE_RUN", "1", replaced(kHelpOutput, indent + "(defaults to on)\n", "")},
      {"LIVE_RUN", "true", kHelpOutput},
      {"LOG_FILE", "/tmp/setup.log",
       replaced(kHelpOutput, "ornifel_wsl_setup.log\")\n",
                "ornifel_wsl_setup.log\")\n" + indent + "(defaults to \"/tmp/setup.log\")\n")},
      {"LOG_FILE", "",
       replaced(kHelpOutput, "ornifel_wsl_setup.log\")\n",
                "ornifel_wsl_setup.log\")\n" + indent + "(defaults to \"\")\n")},
      {"LOG_LEVEL", "debug", replaced(kHelpOutput, "(defaults to \"info\")", "(defaults to \"debug\")")},
  };
  for (const auto& c : cases) {
    setenv(c.variable, c.value, 1);
    auto run = parse({"--help"});
    // Cleared right after the run, otherwise LIVE_RUN=1 from the first row would still be there
    // for the LOG_FILE rows.
    unsetenv(c.variable);
    EXPECT_EQ(run.out, c.expected) << c.variable << "=" << c.value;
    EXPECT_EQ(run.status, 0);
  }
}

TEST_F(CommandLineTest, BadCommandLinesPrintTheErrorAndUsageOnStandardErrorAndExitWithOne) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // In a word that starts with the flag -h, what follows decides the message. In -h1 the rest is
  // read as further short names, so -1 is unknown. In -h=1 and -hh-x the rest holds another kind
  // of character and is taken whole as a value, "=1" and "h-x", which a flag cannot have. A lone
  // dash, and a dash followed by a letter outside ASCII, count as positional arguments.
  const Case cases[] = {
      {{"--no-help"}, "Cannot negate option \"no-help\"."},
      {{"--help=1"}, "Flag option \"help\" should not be given a value."},
      {{"--help="}, "Flag option \"help\" should not be given a value."},
      {{"--no-dry-run=yes"}, "Flag option \"no-dry-run\" should not be given a value."},
      {{"--dry-run", "--log-file"}, "Missing argument for \"log-file\"."},
      {{"--bogus"}, "Could not find an option named \"bogus\"."},
      {{"--bogus=1"}, "Could not find an option named \"bogus\"."},
      {{"--no-bogus"}, "Could not find an option named \"no-bogus\"."},
      {{"--h"}, "Could not find an option named \"h\"."},
      {{"--no-log-file"}, "Cannot negate non-flag option \"no-log-file\"."},
      {{"--no-log-file=x"}, "Cannot negate non-flag option \"no-log-file\"."},
      {{"-x"}, "Could not find an option or flag \"-x\"."},
      {{"-xh"}, "Could not find an option with short name \"-x\"."},
      {{"-hx"}, "Could not find an option with short name \"-x\"."},
      {{"-h1"}, "Could not find an option with short name \"-1\"."},
      {{"-h=1"}, "Option \"-h\" is a flag and cannot handle value \"=1\"."},
      {{"-hh-x"}, "Option \"-h\" is a flag and cannot handle value \"h-x\"."},
      // A parse error wins over help.
      {{"-h", "--bogus"}, "Could not find an option named \"bogus\"."},
      {{"stray"}, "Unknown positional arguments \"stray\""},
      {{"a", "--dry-run", "b c"}, "Unknown positional arguments \"a b c\""},
      {{"-"}, "Unknown positional arguments \"-\""},
      {{"--", "-h"}, "Unknown positional arguments \"-h\""},
      {{"--", "--help", "--"}, "Unknown positional arguments \"--help --\""},
      // Bytes that are not UTF-8 come back as given.
      {{"--\xff\xfe=1"}, "Could not find an option named \"\xff\xfe\"."},
      {{"\xff"}, "Unknown positional arguments \"\xff\""},
      {{"-\xc3\xa9"}, "Unknown positional arguments \"-\xc3\xa9\""},
  };
  for (const auto& c : cases) {
    auto run = parse(c.args);
    // The usage after the message is the same text that --help prints, separated by one empty
    // line, but on the error stream.
    EXPECT_EQ(run.err, "Error: " + c.message + "\n\n" + kHelpOutput) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
    EXPECT_EQ(run.status, 1) << c.args[0];
  }
}

TEST_F(CommandLineTest, HelpWinsOverPositionalArguments) {
  // Help is honoured on either side of the stray argument, so the check for positional arguments
  // has to come after the one for help.
  for (const auto& args : std::vector<std::vector<std::string>>{{"-h", "stray"}, {"stray", "--help"}}) {
    auto run = parse(args);
    EXPECT_EQ(run.out, kHelpOutput);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
}

TEST_F(CommandLineTest, DerivedValues) {
  // The values expected of LaunchSettings. The rows fill it by position, so a new field in the
  // middle shifts the meaning of those after it.
  struct Derived {
    bool live = false;
    bool reconfigure = false;
    std::string distroName;
    std::vector<std::string> extraServerArgs;
    std::map<std::string, std::string> serverEnvironment;
    std::optional<std::string> routeOverride;
  };
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    Derived expected;
  };
  // This argument closes the server's list in each row, and a prefill file goes in front of it.
  const std::vector<std::string> autoinstall = {"--autoinstall="};
  // Expected only when reconfiguring in dry-run mode; the rows that reconfigure live expect an
  // empty environment.
  const std::map<std::string, std::string> dryReconfig = {{"DRYRUN_RECONFIG", "true"}};
  // The override applies to a first setup without --initial-route. Reconfiguring drops it, and so
  // does giving --initial-route, even with an empty value or with this very route.
  const auto slides = std::optional<std::string>("/installation-slides");
  // An explicit --dry-run beats LIVE_RUN=1, and only the exact text "1" makes the default live:
  // "true" and " 1" do not. For repeated options the last one counts, so of /tmp/a.yaml and
  // /tmp/p.yaml the second reaches the server. An empty --prefill= is still passed on, as the
  // option followed by an empty argument.
  const Case cases[] = {
      {{}, {}, {false, false, "Ornifel-Preview", autoinstall, {}, slides}},
      {{{"LIVE_RUN", "1"}}, {}, {true, false, "Ornifel-Preview", autoinstall, {}, slides}},
      {{{"LIVE_RUN", "1"}}, {"--dry-run"}, {false, false, "Ornifel-Preview", autoinstall, {}, slides}},
      {{{"LIVE_RUN", "true"}}, {}, {false, false, "Ornifel-Preview", autoinstall, {}, slides}},
      {{{"LIVE_RUN", " 1"}}, {}, {false, false, "Ornifel-Preview", autoinstall, {}, slides}},
      {{}, {"--no-dry-run"}, {true, false, "Ornifel-Preview", autoinstall, {}, slides}},
      {{}, {"--reconfigure"}, {false, true, "Ornifel-Preview", autoinstall, dryReconfig, std::nullopt}},
      {{}, {"--reconfigure", "--no-dry-run"}, {true, true, "Ornifel-Preview", autoinstall, {}, std::nullopt}},
      {{{"LIVE_RUN", "1"}},
       {"--reconfigure"},
       {true, true, "Ornifel-Preview", autoinstall, {}, std::nullopt}},
      {{}, {"--reconfigure", "--no-reconfigure"}, {false, false, "Ornifel-Preview", autoinstall, {}, slides}},
      {{},
       {"--prefill", "/tmp/p.yaml"},
       {false, false, "Ornifel-Preview", {"--prefill", "/tmp/p.yaml", "--autoinstall="}, {}, slides}},
      {{},
       {"--prefill=/tmp/a.yaml", "--prefill=/tmp/p.yaml"},
       {false, false, "Ornifel-Preview", {"--prefill", "/tmp/p.yaml", "--autoinstall="}, {}, slides}},
      {{},
       {"--prefill="},
       {false, false, "Ornifel-Preview", {"--prefill", "", "--autoinstall="}, {}, slides}},
      {{},
       {"--initial-route=/profile-setup"},
       {false, false, "Ornifel-Preview", autoinstall, {}, std::nullopt}},
      {{},
       {"--initial-route", "/installation-slides"},
       {false, false, "Ornifel-Preview", autoinstall, {}, std::nullopt}},
      {{}, {"--initial-route="}, {false, false, "Ornifel-Preview", autoinstall, {}, std::nullopt}},
      {{}, {"--distro-name", "Ornifel-24.04"}, {false, false, "Ornifel-24.04", autoinstall, {}, slides}},
      // A value is the next argument whatever it looks like.
      {{}, {"--distro-name", "--reconfigure"}, {false, false, "--reconfigure", autoinstall, {}, slides}},
  };
  for (const auto& c : cases) {
    for (const auto& [name, value] : c.env) setenv(name.c_str(), value.c_str(), 1);
    auto run = parse(c.args);
    // The variables are gone before launchSettingsFrom runs. A row with LIVE_RUN=1 can thus be
    // live only because the parser took the value in as a default.
    for (const auto& [name, value] : c.env) unsetenv(name.c_str());
    std::string label = c.args.empty() ? "(no arguments)" : c.args[0];
    // The results are dereferenced below, so the test must stop here when there are none.
    ASSERT_TRUE(run.results) << label << "\n" << run.err;
    const LaunchSettings values = launchSettingsFrom(*run.results, "ornifel_wsl_setup");
    EXPECT_EQ(values.live, c.expected.live) << label;
    EXPECT_EQ(values.reconfigure, c.expected.reconfigure) << label;
    EXPECT_EQ(values.distroName, c.expected.distroName) << label;
    EXPECT_EQ(values.extraServerArgs, c.expected.extraServerArgs) << label;
    EXPECT_EQ(values.serverEnvironment, c.expected.serverEnvironment) << label;
    EXPECT_EQ(values.routeOverride, c.expected.routeOverride) << label;
    EXPECT_EQ(run.out + run.err, "");
  }
}

TEST_F(CommandLineTest, LogFileAndLevel) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    std::string path;
    std::string level;
  };
  // An argument beats the variable, and the variable beats the built-in value. With neither, the
  // path is built from the application name passed to launchSettingsFrom.
  const Case cases[] = {
      {{}, {}, "/var/log/installer/ornifel_wsl_setup.log", "info"},
      {{{"LOG_FILE", "/tmp/env.log"}, {"LOG_LEVEL", "debug"}}, {}, "/tmp/env.log", "debug"},
      {{{"LOG_FILE", "/tmp/env.log"}, {"LOG_LEVEL", "debug"}},
       {"--log-file=/tmp/arg.log", "--log-level", "error"},
       "/tmp/arg.log",
       "error"},
      // Not a known level, but that is for the logger to judge.
      {{}, {"--log-level=loud"}, "/var/log/installer/ornifel_wsl_setup.log", "loud"},
      // An empty value is still a value.
      {{}, {"--log-file="}, "", "info"},
  };
  for (const auto& c : cases) {
    for (const auto& [name, value] : c.env) setenv(name.c_str(), value.c_str(), 1);
    auto run = parse(c.args);
    for (const auto& [name, value] : c.env) unsetenv(name.c_str());
    ASSERT_TRUE(run.results) << run.err;
    const LaunchSettings settings = launchSettingsFrom(*run.results, "ornifel_wsl_setup");
    EXPECT_EQ(settings.logPath, c.path);
    EXPECT_EQ(settings.logLevel, c.level);
  }
}

TEST_F(CommandLineTest, EnvironmentDefaultsAreReadAsTheyAre) {
  // The log file has no default of its own when the variable is unset, unlike the level;
  // _resolveLogPath turns the missing value into a path.
  EXPECT_EQ(_defaultLogFile(), std::nullopt);
  EXPECT_EQ(_defaultLogLevel(), "info");
  // These two stay set until the end of the test, where TearDown removes them.
  setenv("LOG_FILE", "/tmp/x.log", 1);
  setenv("LOG_LEVEL", "warning", 1);
  EXPECT_EQ(_defaultLogFile(), "/tmp/x.log");
  EXPECT_EQ(_defaultLogLevel(), "warning");
}

TEST(ServerCommandTest, NamesTheReservedPort) {
  EXPECT_EQ(serverCommand(50000),
            (std::vector<std::string>{"/usr/libexec/wsl-setup", "--server-only", "--tcp-port=50000"}));
}

TEST(AppNameTest, IsTheBaseNameOfTheRunningExecutable) {
  // Ties the test to the name of its binary: building it under another name changes both values
  // below.
  EXPECT_EQ(_appName(), "args_test");
  EXPECT_EQ(_resolveLogPath(std::nullopt), "/var/log/installer/args_test.log");
}

TEST(PrintUsageTest, AnEmptyErrorIsNoError) {
  std::ostringstream out, err;
  std::optional<int> status;
  // The exit function returns here too, so _printUsage has to throw to keep its caller from going
  // on.
  CommandLineIo io{.appName = "app", .out = &out, .err = &err, .exit = [&](int s) { status = s; }};
  EXPECT_THROW(_printUsage("    --x", io, ""), CommandLineExit);
  // The option lines are taken over as they are, between the heading and a final line break.
  EXPECT_EQ(out.str(), "Usage: app [options]\n\nOptions:\n    --x\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace setup_app
