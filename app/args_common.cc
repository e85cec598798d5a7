/*
 * Turns the argument list into parsed options, or prints the usage and ends the process.
 * parseCommandLine declares the common options, lets the caller add more, parses, then checks for
 * help and stray arguments; its failing paths go through _printUsage, which does not return. The
 * environment only supplies defaults, so an option given on the command line wins over it.
 */
#include "app/args_common.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace setup_app {
namespace {

// Keeps an unset variable (nullopt) apart from one set to nothing, so an empty LOG_LEVEL does not
// fall back to "info".
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}


}  // namespace

CommandLineExit::CommandLineExit(int status)
    : std::runtime_error("exit function returned (status " + std::to_string(status) + ")"), status_(status) {}

void _printUsage(const std::string& usage, const CommandLineIo& io, const std::optional<std::string>& error) {
  const bool hasError = error && !error->empty();
  std::ostream& out = hasError ? (io.err ? *io.err : std::cerr) : (io.out ? *io.out : std::cout);
  if (hasError) out << "Error: " << *error << "\n\n";
  out << "Usage: " << io.appName << " [options]\n\n";
  out << "Options:\n" << usage << "\n";
  out.flush();

  const int status = hasError ? 1 : 0;
  if (io.exit) {
    io.exit(status);
  } else {
    std::exit(status);
  }
  // Reached when an injected exit function returned. Running off the end of a [[noreturn]]
  // function would be undefined behaviour, so it has to throw.
  throw CommandLineExit(status);
}

ArgResults parseCommandLine(const std::vector<std::string>& args,
                            const std::function<void(ArgParser&)>& addOptions, const CommandLineIo& io) {
  ArgParser parser;
  parser.addFlag("help").abbr("h").negatable(false);
  // Dry-run is on unless LIVE_RUN is exactly "1": an unset variable gives nullopt, which differs
  // from "1", and so does "true".
  parser.addFlag("dry-run")
      .help("Run Pendrel server in dry-run mode")
      .defaultsTo(environment("LIVE_RUN") != std::optional<std::string>("1"));
  parser.addOption("initial-route").hide();
  parser.addOption("log-file")
      .help(
          "Path of the log file.\n"
          "Can also be specified in a LOG_FILE environment variable.\n"
          "(defaults to \"" +
          ornifel_wizard::kLogDirectory + io.appName + ".log\")")
      .valueHelp("path")
      .defaultsTo(_defaultLogFile());
  parser.addOption("log-level")
      .help(
          "Available logging levels: \"debug\", \"info\", \"warning\", \"error\".\n"
          "Can also be specified in a LOG_LEVEL environment variable.")
      .valueHelp("level")
      .defaultsTo(_defaultLogLevel());
  // Has to come before both the parse and the usage text, which need the caller's options
  // declared.
  if (addOptions) addOptions(parser);

  // Set by the time it is dereferenced below: the catch block cannot fall through, because
  // _printUsage exits or throws.
  std::optional<ArgResults> results;
  try {
    results = parser.parse(args);
  } catch (const FormatException& e) {
    _printUsage(parser.usage(), io, e.what());
  }
  // Help wins over positional arguments.
  if (results->flag("help")) _printUsage(parser.usage(), io);
  if (!results->rest().empty()) {
    std::string joined;
    for (const auto& arg : results->rest()) joined += (joined.empty() ? "" : " ") + arg;
    _printUsage(parser.usage(), io, "Unknown positional arguments \"" + joined + "\"");
  }
  return std::move(*results);
}

void addCommonCliOptions(ArgParser& parser) {
  parser.addFlag("reconfigure");
  parser.addOption("prefill")
      .help(
          "Path of the YAML file containing prefill information, which\n"
          "feeds the installer with partial information to prefill the\n"
          "screens, yet allowing user to overwrite any of those during setup.")
      .valueHelp("prefill");
}

void addDistroNameOption(ArgParser& parser) {
  parser.addOption("distro-name")
      .help("The name under which the distribution is being registered on WSL.")
      .valueHelp("WSL Distribution name")
      .defaultsTo("Ornifel-Preview");
}

bool isLiveRun(const ArgResults& results) { return !results.flag("dry-run"); }

std::vector<std::string> serverArgsFromOptions(const ArgResults& results) {
  std::vector<std::string> args;
  // The path travels as an argument of its own, not joined to "--prefill" with an equals sign.
  if (auto prefill = results.option("prefill")) {
    args.push_back("--prefill");
    args.push_back(*prefill);
  }
  args.push_back("--autoinstall=");
  return args;
}

std::optional<std::string> _defaultLogFile() { return environment("LOG_FILE"); }

std::string _defaultLogLevel() { return environment("LOG_LEVEL").value_or("info"); }

}  // namespace setup_app
