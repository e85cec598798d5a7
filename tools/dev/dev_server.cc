// ornifel-dev-server: a development stand-in for the installer server, so that the wizard runs on
// a Linux machine without WSL. It answers the wizard's requests with the records of the real
// server, follows a scripted state timeline, keeps every posted value, prints one line per
// request and, when it ends, writes what it received as JSON.

#include <glib-unix.h>
#include <libsoup/soup.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "client/types.h"
#include "tools/dev/faults.h"

namespace {

using pendrel_client::ApplicationState;
using pendrel_client::ApplicationStatus;
using pendrel_client::UsernameValidation;
using pendrel_client::Variant;
using Json = nlohmann::ordered_json;

// Passed to printf through data(), which works because the view covers a whole string literal and
// is therefore null-terminated. A substring view would not be.
constexpr std::string_view kProgram = "ornifel-dev-server";
// With this default the server starts for 3 seconds, waits for the identity or advanced
// configuration, runs for 5 seconds, spends 2 in LATE_COMMANDS and stays in DONE. The help text
// repeats the value by hand, so change both together.
constexpr std::string_view kDefaultTimeline = "STARTING_UP:3,WAITING:posted,RUNNING:5,LATE_COMMANDS:2,DONE";

const char* const kUsage =
    "Usage: ornifel-dev-server [OPTION...]\n"
    "A development installer server for the Ornifel setup wizard, on 127.0.0.1.\n"
    "\n"
    "  --server-only          accepted (this server has no user interface of its own)\n"
    "  --tcp-port=PORT        the port to listen on (0 or none: any free port)\n"
    "  --dry-run              accepted and recorded\n"
    "  --prefill PATH         accepted and recorded (the file is not applied)\n"
    "  --autoinstall=VALUE    accepted and recorded\n"
    "  --timeline=SPEC        the states to pass (default $ORNIFEL_DEV_TIMELINE, else\n"
    "                         STARTING_UP:3,WAITING:posted,RUNNING:5,LATE_COMMANDS:2,DONE)\n"
    "  --received=PATH        where to write what was received (default $ORNIFEL_DEV_RECEIVED,\n"
    "                         else ornifel-dev-server-received.json in the temporary directory)\n"
    "  --fault=RULE           answer some requests badly (repeatable; more in $ORNIFEL_DEV_FAULTS)\n"
    "  --settings=JSON        the WSL settings before any post, e.g. {\"wslconfadvanced\":\n"
    "                         {\"systemd_enabled\":true}} (default $ORNIFEL_DEV_SETTINGS)\n"
    "  -h, --help             this text\n"
    "\n"
    "SPEC lists states separated by \",\", each STATE:SECONDS (how long it lasts), STATE:posted\n"
    "(until the identity or the advanced configuration has been posted) or a bare STATE (it stays).\n"
    "The variant is wsl_configuration when DRYRUN_RECONFIG is \"true\", otherwise wsl_setup.\n"
    "\n"
    "RULE is [METHOD]PATH:KIND[:N]: the Nth request to PATH (every one without N; GET and POST\n"
    "count together unless METHOD, such as POST/identity, names one) is answered with KIND: 500,\n"
    "204, garbage, notjson, list, close, hang, mute, slow:SECONDS (then the normal answer), die (the\n"
    "received values are written, then the server exits with status 3), deep (JSON nested 100,000\n"
    "deep), bignum (a number out of range, 1e400) or endless (a body that never ends).\n"
    "ORNIFEL_DEV_FAULTS holds\n"
    "rules separated by blanks or commas; they come before those of the command line.\n"
    "Through the wsl stand-in, list ORNIFEL_DEV_TIMELINE, ORNIFEL_DEV_RECEIVED,\n"
    "ORNIFEL_DEV_FAULTS and ORNIFEL_DEV_SETTINGS in WSLENV.\n";

// Flushes after each line because stdout is block-buffered when it is a pipe or a file, and
// whoever follows the log there would otherwise see the lines late.
void say(const std::string& line) {
  std::printf("%s: %s\n", kProgram.data(), line.c_str());
  std::fflush(stdout);
}

// Exits with status 2, which keeps a wrong command line apart from a failure while serving (1) and
// from the "die" fault (3). Callers rely on it not returning and have no fallback path after it.
[[noreturn]] void usageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry \"%s --help\".\n", kProgram.data(), message.c_str(), kProgram.data());
  std::exit(2);
}

// ---------------------------------------------------------------------------------------------
// The state timeline.

struct Step {
  enum class Until { elapsed, posted, forever };
  ApplicationState state;
  Until until = Until::forever;
  std::chrono::milliseconds duration{0};
};

// The cast to unsigned char is needed because std::isspace is undefined for negative values, which
// a plain char can hold for bytes above 127.
std::string trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

// Splits the specification at commas and turns each item into a Step. An empty item throws, so an
// empty specification or a trailing comma is refused and the result holds at least one step, which
// enterStep(0) depends on.
std::vector<Step> parseTimeline(std::string_view spec) {
  std::vector<Step> steps;
  std::size_t begin = 0;
  // The comparison is <=, not <, so that an empty item at the very end is still seen. For "DONE,"
  // (5 characters) begin becomes 5 after the first item, the loop runs once more and the empty
  // item throws. For "DONE" begin becomes 5, past the size of 4, and the loop ends.
  while (begin <= spec.size()) {
    auto end = spec.find(',', begin);
    if (end == std::string_view::npos) end = spec.size();
    const std::string item = trim(spec.substr(begin, end - begin));
    begin = end + 1;
    if (item.empty()) throw std::invalid_argument("empty step in the timeline \"" + std::string(spec) + "\"");

    const auto colon = item.find(':');
    // Without a colon, find gives npos and substr takes the whole item. The step then keeps its
    // default, Until::forever.
    Step step{.state = pendrel_client::enumFromName<ApplicationState>(trim(item.substr(0, colon)))};
    if (colon != std::string::npos) {
      const std::string how = trim(item.substr(colon + 1));
      if (how == "posted") {
        step.until = Step::Until::posted;
      } else {
        char* rest = nullptr;
        const double seconds = std::strtod(how.c_str(), &rest);
        // Written as !(seconds >= 0) so that "nan", which strtod accepts, is refused along with
        // negative numbers. The upper limit of 86400 seconds is 86,400,000 milliseconds, which
        // fits the guint that g_timeout_add takes.
        if (how.empty() || *rest != '\0' || !(seconds >= 0) || seconds > 86400) {
          throw std::invalid_argument("\"" + item + "\": expected STATE:SECONDS, STATE:posted or STATE");
        }
        step.until = Step::Until::elapsed;
        // Fractions are kept down to the millisecond: "0.25" gives 250, while "0.0004" is cut to 0
        // and the step ends as soon as the loop gets to its timer.
        step.duration = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
      }
    }
    steps.push_back(step);
  }
  return steps;
}

// ---------------------------------------------------------------------------------------------
// User names, checked as an installed system would.

// Names that belong to the system even where no account of that name exists yet.
constexpr std::array<std::string_view, 33> kReservedNames = {
    "adm",     "admin",      "audio",  "backup",  "bin",    "cdrom",    "daemon",
    "dialout", "dip",        "disk",   "floppy",  "input",  "kmem",     "kvm",
    "lpadmin", "lxd",        "netdev", "nogroup", "nobody", "operator", "plugdev",
    "render",  "sambashare", "shadow", "staff",   "sudo",   "sys",      "systemd-journal",
    "tape",    "tty",        "users",  "utmp",    "video"};

// Accepts a first character from a to z or an underscore, followed by those, digits or hyphens.
// The comparisons are on plain ASCII, so the locale has no influence and any byte of a multi-byte
// UTF-8 character is refused.
bool validNameCharacters(std::string_view name) {
  if (name.empty()) return false;
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  if (!lower(name.front()) && name.front() != '_') return false;
  return std::all_of(name.begin() + 1, name.end(),
                     [&](char c) { return lower(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; });
}

// The first matching check decides, so the order is part of the answer: an existing account named
// "daemon" is ALREADY_IN_USE although the name is also in the reserved list, and 33 capital
// letters are INVALID_CHARS, not TOO_LONG. A valid name of 32 characters is still OK.
UsernameValidation validateUsername(const std::string& name) {
  // getpwnam reads a C string and would stop at an embedded null, looking up "root" for a longer
  // name that merely begins so. Such a name skips the lookup and ends as INVALID_CHARS below.
  if (!name.empty() && name.find('\0') == std::string::npos && ::getpwnam(name.c_str()) != nullptr) {
    return UsernameValidation::ALREADY_IN_USE;
  }
  if (std::find(kReservedNames.begin(), kReservedNames.end(), name) != kReservedNames.end()) {
    return UsernameValidation::SYSTEM_RESERVED;
  }
  if (!validNameCharacters(name)) return UsernameValidation::INVALID_CHARS;
  if (name.size() > 32) return UsernameValidation::TOO_LONG;
  return UsernameValidation::OK;
}

// The text inside one leading and one trailing double quote (each removed when present).
std::string unquote(std::string text) {
  if (!text.empty() && text.front() == '"') text.erase(0, 1);
  if (!text.empty() && text.back() == '"') text.pop_back();
  return text;
}

// ---------------------------------------------------------------------------------------------
// Options.

struct Options {
  // The command line as given, without the program name. It is both what parseOptions walks
  // through and what the received-values file records.
  std::vector<std::string> arguments;
  bool serverOnly = false;
  bool dryRun = false;
  unsigned port = 0;
  std::optional<std::string> prefill;
  std::optional<std::string> autoinstall;
  std::string timeline;
  std::string receivedPath;
  std::vector<dev_server::FaultRule> faults;
  // The distribution's WSL settings before any post: {"wslconfbase": {...}, "wslconfadvanced": {...}}.
  nlohmann::json settings = nlohmann::json::object();
};

// A variable that is set but empty counts as unset, so an empty ORNIFEL_DEV_TIMELINE selects the
// default instead of failing as an empty timeline.
std::string envOr(const char* name, std::string fallback) {
  const char* value = g_getenv(name);
  return value && *value ? std::string(value) : fallback;
}

// Reads the environment, then the arguments from left to right, so the last occurrence of a
// single-valued option wins. Bad input ends the process through usageError; the timeline text is
// the exception, as main parses it later.
Options parseOptions(int argc, char** argv) {
  Options options;
  options.timeline = envOr("ORNIFEL_DEV_TIMELINE", std::string(kDefaultTimeline));
  options.receivedPath =
      envOr("ORNIFEL_DEV_RECEIVED", std::string(g_get_tmp_dir()) + "/ornifel-dev-server-received.json");
  for (int i = 1; i < argc; ++i) options.arguments.emplace_back(argv[i]);
  // Appends to the rules collected so far, which puts those of the environment ahead of those of
  // the command line. `from` tells the user where a bad rule came from.
  auto addFaults = [&](std::string_view rules, const char* from) {
    try {
      for (auto& rule : dev_server::parseFaultList(rules)) options.faults.push_back(std::move(rule));
    } catch (const std::invalid_argument& error) {
      usageError(std::string(error.what()) + from);
    }
  };
  addFaults(envOr("ORNIFEL_DEV_FAULTS", ""), " (in ORNIFEL_DEV_FAULTS)");
  // Replaces the settings as a whole: with both the variable and --settings present, nothing of
  // the variable's object is merged in. The parser is told not to throw, and its discarded result
  // is not an object, so malformed JSON and JSON of another type end in the same message.
  auto setSettings = [&](const std::string& text, const char* from) {
    options.settings = nlohmann::json::parse(text, nullptr, false);
    if (!options.settings.is_object()) usageError(std::string("settings are not a JSON object") + from);
  };
  if (const std::string settings = envOr("ORNIFEL_DEV_SETTINGS", ""); !settings.empty())
    setSettings(settings, " (in ORNIFEL_DEV_SETTINGS)");

  const auto& args = options.arguments;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "--name=value" or "--name value".
    auto value = [&](std::string_view name) -> std::optional<std::string> {
      const std::string prefix = std::string(name) + "=";
      // rfind starting at position 0 can match only there, which makes it a prefix test.
      // "--tcp-port=8000" gives "8000", and "--tcp-port=" gives an empty value that the port check
      // refuses.
      if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
      if (arg != name) return std::nullopt;
      if (i + 1 >= args.size()) usageError("option \"" + arg + "\" needs a value");
      return args[++i];
    };
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--server-only") {
      options.serverOnly = true;
    } else if (arg == "--dry-run") {
      options.dryRun = true;
    } else if (auto port = value("--tcp-port")) {
      char* rest = nullptr;
      const long number = std::strtol(port->c_str(), &rest, 10);
      // `*rest` must be the terminator, so "80x" is refused. An empty text needs its own test,
      // since strtol would stop at its terminator and return 0, a valid port here.
      if (port->empty() || *rest != '\0' || number < 0 || number > 65535) {
        usageError("\"" + *port + "\" is not a TCP port (0 to 65535)");
      }
      options.port = static_cast<unsigned>(number);
    } else if (auto prefill = value("--prefill")) {
      options.prefill = *prefill;
    } else if (auto autoinstall = value("--autoinstall")) {
      options.autoinstall = *autoinstall;
    } else if (auto timeline = value("--timeline")) {
      options.timeline = *timeline;
    } else if (auto received = value("--received")) {
      options.receivedPath = *received;
    } else if (auto settings = value("--settings")) {
      setSettings(*settings, "");
    } else if (auto fault = value("--fault")) {
      // A value made only of separators, such as ",", is treated like a missing rule, so a faulty
      // command line does not pass as one without faults.
      if (fault->find_first_not_of(" \t\n,") == std::string::npos)
        usageError("option \"--fault\" needs a rule");
      addFaults(*fault, "");
    } else {
      usageError("unknown argument \"" + arg + "\"");
    }
  }
  return options;
}

// ---------------------------------------------------------------------------------------------
// The server.

template <class T>
struct GObjectDeleter {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Runs on one GLib main loop: requests, timers and signals arrive as callbacks in turn, so the
// shared members need no locks. onRequest offers each request to the fault plan and otherwise
// passes it to handle, which reads or stores the values. enterStep is the one place that changes
// the state, and it releases the status and shutdown requests waiting for that change. finish
// writes the record and stops the loop. Callbacks hold a raw pointer to the object, which must
// therefore neither move nor go away while the loop runs.
class DevServer {
 public:
  // Takes the starting values from the settings when they are given; otherwise the records keep
  // their own defaults. The variant is read from the environment once and stays fixed for the run.
  DevServer(Options options, std::vector<Step> timeline)
      : options_(std::move(options)),
        timeline_(std::move(timeline)),
        variant_(envOr("DRYRUN_RECONFIG", "") == "true" ? Variant::WSL_CONFIGURATION : Variant::WSL_SETUP),
        started_(std::chrono::steady_clock::now()),
        loop_(g_main_loop_new(nullptr, FALSE)) {
    // The rules move into the fault plan, which keeps the request counts, so options_.faults is
    // not to be read after this.
    faults_.add(std::move(options_.faults));
    if (options_.settings.contains("wslconfbase"))
      base_ = pendrel_client::WSLConfigurationBase::fromJson(options_.settings["wslconfbase"]);
    if (options_.settings.contains("wslconfadvanced"))
      advanced_ = pendrel_client::WSLConfigurationAdvanced::fromJson(options_.settings["wslconfadvanced"]);
  }

  ~DevServer() { g_main_loop_unref(loop_); }

  // Blocks until the loop is stopped and returns the exit status of the process: 0, or 1 when
  // listening or writing the received values failed.
  int run() {
    // The space at the end of the header is significant: libsoup then appends its own name and
    // version.
    server_.reset(soup_server_new("server-header", "ornifel-dev-server ", nullptr));
    // A null path registers the handler for all paths, so unknown ones reach handle too and get
    // its 404.
    soup_server_add_handler(server_.get(), nullptr, &DevServer::onRequest, this, nullptr);
    // GLib delivers these signals as ordinary main loop callbacks, not in signal context, which is
    // what allows finish to allocate memory and write a file.
    g_unix_signal_add(SIGTERM, &DevServer::onSignal<SIGTERM>, this);
    g_unix_signal_add(SIGINT, &DevServer::onSignal<SIGINT>, this);
    g_unix_signal_add(SIGHUP, &DevServer::onSignal<SIGHUP>, this);

    say("variant " + pendrel_client::VariantString::toVariantString(variant_) +
        (options_.dryRun ? ", dry run" : "") +
        (options_.prefill ? ", prefill " + *options_.prefill + " (not applied)" : ""));
    // Entered before listening, so a request cannot arrive ahead of the first state. The
    // timeline's clock therefore also runs while listen is still retrying a taken port.
    enterStep(0);
    listen();
    g_main_loop_run(loop_);
    return exitCode_;
  }

 private:
  // A status request that is kept open until the state differs from `current`, the state its
  // client already knows. An entry in waiters_ owns one reference and one signal connection, and
  // whoever removes the entry has to give back both.
  struct Waiter {
    SoupServerMessage* message;  // a reference of ours
    ApplicationState current;
    gulong finishedHandler;
  };

  // The wizard closes its reserved socket only after starting us: retry while the port is taken.
  void listen() {
    GError* error = nullptr;
    GObjectPtr<GInetAddress> loopback(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
    // Port 0 lets the system choose a free port. The lines printed below come from the server's
    // own URIs, so they show the port really in use.
    GObjectPtr<GSocketAddress> address(g_inet_socket_address_new(loopback.get(), options_.port));
    if (soup_server_listen(server_.get(), address.get(), static_cast<SoupServerListenOptions>(0), &error)) {
      GSList* uris = soup_server_get_uris(server_.get());
      for (GSList* u = uris; u; u = u->next) {
        gchar* text = g_uri_to_string(static_cast<GUri*>(u->data));
        say(std::string("listening on ") + text);
        g_free(text);
      }
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
      return;
    }
    const bool inUse = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE);
    // Copied because the text belongs to the GError, which is freed on the next line, while the
    // final message still needs it.
    const std::string message = error->message;
    g_error_free(error);
    // The first attempt counts too: 50 attempts with 49 pauses of 100 ms between them, so a port
    // that stays taken is given up after about 5 seconds. Any other error is not retried.
    if (inUse && ++listenAttempts_ < 50) {
      g_timeout_add(
          100,
          [](gpointer self) -> gboolean {
            static_cast<DevServer*>(self)->listen();
            return G_SOURCE_REMOVE;
          },
          this);
      return;
    }
    std::fprintf(stderr, "%s: cannot listen on 127.0.0.1:%u: %s\n", kProgram.data(), options_.port,
                 message.c_str());
    exitCode_ = 1;
    g_main_loop_quit(loop_);
  }

  // Builds the answer from the current state at each call, so a released long poll reports the new
  // state. Only ERROR carries an error report; its values are fixed samples.
  ApplicationStatus status() const {
    std::optional<pendrel_client::ErrorReportRef> error;
    if (state_ == ApplicationState::ERROR) {
      error = pendrel_client::ErrorReportRef({.state = pendrel_client::ErrorReportState::DONE,
                                              .base = "/var/crash/1700000000.ornifel-setup.crash",
                                              .kind = pendrel_client::ErrorReportKind::INSTALL_FAIL,
                                              .seen = false,
                                              .oopsId = std::nullopt});
    }
    const std::string pid = std::to_string(::getpid());
    return ApplicationStatus({.state = state_,
                              .confirmingTty = "",
                              .error = error,
                              .cloudInitOk = true,
                              .interactive = true,
                              .echoSyslogId = "ornifel_echo." + pid,
                              .logSyslogId = "ornifel_log." + pid,
                              .eventSyslogId = "ornifel_event." + pid});
  }

  // -- timeline --------------------------------------------------------------------------------

  void enterStep(std::size_t index) {
    step_ = index;
    const Step& step = timeline_[index];
    // At most one callback for the next step may be pending, as a second one would skip a step.
    // Zero means none, since GLib source ids start at 1.
    if (stepTimer_) g_source_remove(std::exchange(stepTimer_, 0));
    state_ = step.state;
    const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    states_.push_back({{"state", std::string(pendrel_client::enumName(state_))}, {"at_seconds", at}});
    say("state " + std::string(pendrel_client::enumName(state_)));
    // state_ has to be set before this, because a waiter is released by comparing its own state
    // with it and is answered with the new status.
    answerWaiters();
    if (state_ == ApplicationState::DONE) answerShutdown();

    // The last step stays whatever its text says: in "RUNNING:5" alone the 5 seconds have no
    // effect.
    if (index + 1 >= timeline_.size()) return;
    if (step.until == Step::Until::elapsed) {
      stepTimer_ = g_timeout_add(static_cast<guint>(step.duration.count()), &DevServer::advance, this);
    } else if (step.until == Step::Until::posted && posted_) {
      advanceSoon();
    }
  }

  // Goes through the main loop rather than calling enterStep directly, so a run of "posted" steps
  // does not recurse and the request being handled is finished before the state changes.
  void advanceSoon() { stepTimer_ = g_idle_add(&DevServer::advance, this); }

  // The timeline's next step, from a timer or an idle callback.
  static gboolean advance(gpointer self) {
    auto* server = static_cast<DevServer*>(self);
    // Cleared first because this source ends with the return value below. Otherwise enterStep
    // would try to remove it, and the clearing could not come later without losing the id of the
    // timer enterStep sets.
    server->stepTimer_ = 0;
    server->enterStep(server->step_ + 1);
    return G_SOURCE_REMOVE;
  }

  // The first post has an effect and later ones return at once. It moves the timeline only if the
  // current step waits for a post; in a timed step it leaves the flag for enterStep to find.
  void markPosted() {
    if (posted_) return;
    posted_ = true;
    const Step& step = timeline_[step_];
    // The stepTimer_ test covers a move that is already scheduled, so that the step is not left
    // twice.
    if (step.until == Step::Until::posted && step_ + 1 < timeline_.size() && !stepTimer_) advanceSoon();
  }

  // -- held status requests --------------------------------------------------------------------

  void hold(SoupServerMessage* message, ApplicationState current) {
    g_object_ref(message);
    soup_server_message_pause(message);
    const gulong handler =
        g_signal_connect(message, "finished", G_CALLBACK(&DevServer::onHeldFinished), this);
    waiters_.push_back({message, current, handler});
  }

  // A held request whose client went away.
  static void onHeldFinished(SoupServerMessage* message, gpointer self) {
    auto& waiters = static_cast<DevServer*>(self)->waiters_;
    for (auto it = waiters.begin(); it != waiters.end(); ++it) {
      if (it->message == message) {
        // The handler id is read from the entry, so the disconnect comes before the erase, and the
        // reference is dropped last because the message may be destroyed with it.
        g_signal_handler_disconnect(message, it->finishedHandler);
        waiters.erase(it);
        g_object_unref(message);
        return;
      }
    }
  }

  // Answers the held requests whose client knows a different state and keeps the others. With two
  // RUNNING steps in a row, a client holding RUNNING goes on waiting through the second one, as
  // nothing has changed for it.
  void answerWaiters() {
    std::vector<Waiter> remaining;
    for (auto& waiter : waiters_) {
      if (waiter.current == state_) {
        remaining.push_back(waiter);
        continue;
      }
      // Disconnected before the answer, because from here on this function releases the reference.
      // If onHeldFinished ran as well, it would find the entry still listed and release it again.
      g_signal_handler_disconnect(waiter.message, waiter.finishedHandler);
      respondJson(waiter.message, SOUP_STATUS_OK, status().toJson());
      soup_server_message_unpause(waiter.message);
      g_object_unref(waiter.message);
    }
    waiters_ = std::move(remaining);
  }

  // -- requests --------------------------------------------------------------------------------

  // Closes the request's connection without an answer.
  static void hangUp(SoupServerMessage* message) {
    if (GIOStream* stream = soup_server_message_steal_connection(message)) {
      g_io_stream_close(stream, nullptr, nullptr);
      g_object_unref(stream);
    }
  }

  static void onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query,
                        gpointer self) {
    auto* server = static_cast<DevServer*>(self);
    if (server->muted_) {
      // Connections are still accepted; nothing is answered any more.
      hangUp(message);
      return;
    }
    if (!server->injectFault(message, path, query)) server->handle(message, path, query);
  }

  // -- injected faults -------------------------------------------------------------------------

  // A request delayed by a "slow" fault.
  struct Delayed {
    DevServer* server;
    SoupServerMessage* message;  // a reference of ours
    std::string path;
    GHashTable* query;  // a reference of ours, or null
    guint timer = 0;
    gulong finishedHandler = 0;
  };

  // Answers the request with the fault whose turn it is; false when there is none.
  bool injectFault(SoupServerMessage* message, const std::string& path, GHashTable* query) {
    const std::string method = soup_server_message_get_method(message);
    const dev_server::FaultRule* rule = faults_.onRequest(method, path);
    if (!rule) return false;
    const std::string request = method + " " + path;
    // Recorded before the fault takes effect, because "die" writes the received values and ends
    // the process inside the switch below.
    firedFaults_.push_back({{"rule", rule->spec}, {"request", request}});
    say("fault " + rule->spec + " on request " + std::to_string(rule->seen) + ": " + request);

    using dev_server::FaultKind;
    switch (rule->kind) {
      case FaultKind::status500: {
        // The real server's refusal: a text body and a reference to its error report.
        const auto report =
            pendrel_client::ErrorReportRef({.state = pendrel_client::ErrorReportState::DONE,
                                            .base = "/var/crash/1700000001.ornifel-setup.crash",
                                            .kind = pendrel_client::ErrorReportKind::SERVER_REQUEST_FAIL,
                                            .seen = false,
                                            .oopsId = std::nullopt});
        soup_message_headers_replace(soup_server_message_get_response_headers(message), "x-error-report",
                                     report.toJson().dump().c_str());
        respondError(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, "injected fault " + rule->spec);
        break;
      }
      case FaultKind::status204:
        soup_server_message_set_status(message, SOUP_STATUS_NO_CONTENT, nullptr);
        say(request + " -> 204");
        break;
      case FaultKind::garbage:
        respond(message, SOUP_STATUS_OK, "application/json", "\xFF\xFE{\"state\":\x80\xC3(\xA0}", {});
        break;
      case FaultKind::notJson:
        respond(message, SOUP_STATUS_OK, "application/json", "this is not JSON", {});
        break;
      case FaultKind::list:
        // Valid JSON of the wrong shape: a client that expects an object gets past its parser and
        // fails at the conversion.
        respondJson(message, SOUP_STATUS_OK, Json::array({"fault", 1, nullptr}));
        break;
      case FaultKind::close:
        if (GIOStream* stream = soup_server_message_steal_connection(message)) {
          g_io_stream_close(stream, nullptr, nullptr);
          g_object_unref(stream);
        }
        say(request + " -> connection closed");
        break;
      case FaultKind::hang:
        // Never unpaused; the message goes with its connection.
        soup_server_message_pause(message);
        break;
      case FaultKind::mute:
        // As "close", for this request, the long polls held so far and every later request.
        muted_ = true;
        hangUp(message);
        // The list is taken out first, so waiters_ is already empty while the connections close
        // and each reference is given back once.
        for (auto& waiter : std::exchange(waiters_, {})) {
          g_signal_handler_disconnect(waiter.message, waiter.finishedHandler);
          hangUp(waiter.message);
          g_object_unref(waiter.message);
        }
        say(request + " -> connection closed; the server answers nothing from now on");
        break;
      case FaultKind::slow:
        // Returns at once; the normal answer is produced later by onDelayOver.
        delay(message, path, query, rule->delay);
        break;
      case FaultKind::die:
        // finish would normally stop the loop and let run return. _Exit ends the process right
        // here instead, without destructors or exit handlers, so the client sees its connection
        // break off.
        finish("fault " + rule->spec);
        std::fflush(stdout);
        std::_Exit(3);
      case FaultKind::deep: {
        constexpr std::size_t kDepth = 100000;
        // The brackets are balanced, so the 200,000 characters are valid JSON and only the nesting
        // is unusual. A short description replaces the body in the log line.
        respond(message, SOUP_STATUS_OK, "application/json", std::string(kDepth, '[') + std::string(kDepth, ']'),
                {}, "JSON 100000 deep");
        break;
      }
      case FaultKind::bignum: {
        // A member that no record knows, so that only the number is at fault.
        std::string body = path == "/meta/status" ? status().toJson().dump() : "{}";
        // Inserts the member before the closing brace, with a comma only if the object already has
        // members: "{}" has size 2 and becomes {"bignum":1e400}. The number is valid JSON syntax
        // but exceeds what a double can hold, about 1.8e308.
        body.insert(body.size() - 1, std::string(body.size() > 2 ? "," : "") + "\"bignum\":1e400");
        respond(message, SOUP_STATUS_OK, "application/json", body, {});
        break;
      }
      case FaultKind::endless:
        sendEndless(message);
        say(request + " -> 200, a body that never ends");
        break;
    }
    return true;
  }

  // An answer whose chunks follow one another until the client hangs up. Written chunks are
  // let go, so the server's own memory stays flat.
  struct Endless {
    GBytes* chunk;
    gulong wroteChunk = 0;
  };

  static void sendEndless(SoupServerMessage* message) {
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_set_content_type(headers, "application/json", nullptr);
    // Chunked encoding is what makes an endless body possible, as the headers go out without
    // announcing a length.
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    SoupMessageBody* body = soup_server_message_get_response_body(message);
    soup_message_body_set_accumulate(body, FALSE);
    const std::string chunk(64 * 1024, '[');
    // g_bytes_new copies the data, so the local string may end with this function.
    auto* endless = new Endless{g_bytes_new(chunk.data(), chunk.size())};
    endless->wroteChunk = g_signal_connect(message, "wrote-chunk", G_CALLBACK(&DevServer::onEndlessChunk), endless);
    g_signal_connect(message, "finished", G_CALLBACK(&DevServer::onEndlessGone), endless);
    g_signal_connect(message, "disconnected", G_CALLBACK(&DevServer::onEndlessGone), endless);
    // Queues the first chunk by hand. Each "wrote-chunk" signal then queues the next, so the body
    // does not run dry, and since complete() is not called on it, libsoup sees no end.
    onEndlessChunk(message, endless);
  }

  static void onEndlessChunk(SoupServerMessage* message, gpointer data) {
    soup_message_body_append_bytes(soup_server_message_get_response_body(message),
                                   static_cast<Endless*>(data)->chunk);
  }

  // The client hung up (a message that never completes ends only so). The first of the two
  // signals disconnects the other.
  static void onEndlessGone(SoupServerMessage* message, gpointer data) {
    auto* endless = static_cast<Endless*>(data);
    g_signal_handlers_disconnect_by_data(message, endless);
    g_bytes_unref(endless->chunk);
    delete endless;
  }

  // Keeps everything handle will need: a reference to the message, a copy of the path and a
  // reference to the query table, because the originals are not ours beyond this callback. The
  // message is paused so that libsoup does not answer it in the meantime.
  void delay(SoupServerMessage* message, const std::string& path, GHashTable* query,
             std::chrono::milliseconds by) {
    auto* delayed = new Delayed{this, SOUP_SERVER_MESSAGE(g_object_ref(message)), path,
                                query ? g_hash_table_ref(query) : nullptr};
    soup_server_message_pause(message);
    delayed->finishedHandler =
        g_signal_connect(message, "finished", G_CALLBACK(&DevServer::onDelayedGone), delayed);
    delayed->timer = g_timeout_add(static_cast<guint>(by.count()), &DevServer::onDelayOver, delayed);
  }

  // The single place that frees a Delayed. The handler is disconnected first, while the message is
  // certainly alive and before the memory that the handler would receive is gone.
  static void releaseDelayed(Delayed* delayed) {
    g_signal_handler_disconnect(delayed->message, delayed->finishedHandler);
    g_object_unref(delayed->message);
    if (delayed->query) g_hash_table_unref(delayed->query);
    delete delayed;
  }

  static gboolean onDelayOver(gpointer data) {
    auto* delayed = static_cast<Delayed*>(data);
    delayed->timer = 0;
    // Unpaused before the normal handling, which may hold a status request again.
    soup_server_message_unpause(delayed->message);
    // Goes straight to handle, past the fault plan, so the request is neither counted a second
    // time nor delayed again.
    delayed->server->handle(delayed->message, delayed->path, delayed->query);
    releaseDelayed(delayed);
    return G_SOURCE_REMOVE;
  }

  // The client went away while its request was delayed.
  static void onDelayedGone(SoupServerMessage*, gpointer data) {
    auto* delayed = static_cast<Delayed*>(data);
    // Removing the timer keeps onDelayOver from running later with a freed pointer.
    if (delayed->timer) g_source_remove(delayed->timer);
    releaseDelayed(delayed);
  }

  // Gives nothing both when the request has no query at all and when the name is missing. The text
  // is copied, so it does not depend on the table.
  static std::optional<std::string> queryValue(GHashTable* query, const char* name) {
    if (!query) return std::nullopt;
    const auto* value = static_cast<const char*>(g_hash_table_lookup(query, name));
    if (!value) return std::nullopt;
    return std::string(value);
  }

  static std::string requestBody(SoupServerMessage* message) {
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    GBytes* bytes = soup_message_body_flatten(body);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // g_bytes_get_data returns null for an empty body, and a std::string must not be built from a
    // null pointer. The explicit size keeps null bytes inside the body.
    std::string text(data ? data : "", size);
    g_bytes_unref(bytes);
    return text;
  }

  // Finds the resource by exact path and method. Exceptions are turned into a 500 answer here, as
  // this runs below libsoup's C callback and nothing above it in the server would catch them.
  void handle(SoupServerMessage* message, const std::string& path, GHashTable* query) {
    const std::string method = soup_server_message_get_method(message);
    const bool get = method == "GET";
    const bool post = method == "POST";
    try {
      if (path == "/meta/status" && get) return getStatus(message, query);
      if (path == "/meta/client_variant" && get) {
        return respondJson(message, SOUP_STATUS_OK, pendrel_client::VariantString::toVariantString(variant_));
      }
      if (path == "/locale" && get) return respondJson(message, SOUP_STATUS_OK, locale_);
      if (path == "/locale" && post) return postLocale(message);
      if (path == "/identity/validate_username" && get) {
        const auto name = queryValue(query, "username");
        if (!name)
          return respondError(message, SOUP_STATUS_BAD_REQUEST, "missing query parameter \"username\"");
        // The name travels as its JSON text; the real server refuses anything else.
        const Json parsed = Json::parse(*name, nullptr, false);
        if (!parsed.is_string()) {
          return respondError(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, "\"username\" must be a JSON string");
        }
        // The parameter ?username=%22ann%22 decodes to "ann" with its quotes, which parses as a
        // JSON string and is checked as ann. Without the quotes it would not parse, and the
        // request was refused above. The verdict itself goes out with status 200, whether or not
        // the name is acceptable.
        const auto result = validateUsername(parsed.get<std::string>());
        return respondJson(message, SOUP_STATUS_OK, std::string(pendrel_client::enumName(result)));
      }
      if (path == "/identity" && get) return respondJson(message, SOUP_STATUS_OK, identity_.toJson());
      if (path == "/identity" && post) {
        return postRecord<pendrel_client::IdentityData>(message, identity_, true);
      }
      if (path == "/wslconfbase" && get) return respondJson(message, SOUP_STATUS_OK, base_.toJson());
      if (path == "/wslconfbase" && post) return postRecord(message, base_, false);
      if (path == "/wslconfadvanced" && get) return respondJson(message, SOUP_STATUS_OK, advanced_.toJson());
      if (path == "/wslconfadvanced" && post) return postRecord(message, advanced_, true);
      if (path == "/wslsetupoptions" && get)
        return respondJson(message, SOUP_STATUS_OK, setupOptions_.toJson());
      if (path == "/wslsetupoptions" && post) return postRecord(message, setupOptions_, false);
      if (path == "/shutdown" && post) return postShutdown(message, query);

      // Reached when no path and method pair matched. The list separates a known path with the
      // wrong method (405) from an unknown path (404), so a new route needs its path here too.
      static const std::array<std::string_view, 9> known = {"/meta/status",
                                                            "/meta/client_variant",
                                                            "/locale",
                                                            "/identity",
                                                            "/identity/validate_username",
                                                            "/wslconfbase",
                                                            "/wslconfadvanced",
                                                            "/wslsetupoptions",
                                                            "/shutdown"};
      if (std::find(known.begin(), known.end(), path) != known.end()) {
        return respondError(message, SOUP_STATUS_METHOD_NOT_ALLOWED, method + " is not allowed on " + path);
      }
      respondError(message, SOUP_STATUS_NOT_FOUND, "no such resource: " + path);
    } catch (const std::exception& error) {
      respondError(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, error.what());
    }
  }

  // Without "cur" the status is answered at once. With it the request becomes a long poll: a
  // client that sends "WAITING" is answered immediately if the state is another one and held
  // otherwise, until enterStep brings a change.
  void getStatus(SoupServerMessage* message, GHashTable* query) {
    const auto cur = queryValue(query, "cur");
    if (!cur) return respondJson(message, SOUP_STATUS_OK, status().toJson());
    Json parsed = Json::parse(*cur, nullptr, false);
    const auto current = parsed.is_string()
                             ? pendrel_client::tryEnumFromName<ApplicationState>(parsed.get<std::string>())
                             : std::nullopt;
    if (!current) {
      return respondError(message, SOUP_STATUS_BAD_REQUEST,
                          "\"cur\" must be a state name in double quotes, one of " +
                              pendrel_client::supportedValues<ApplicationState>());
    }
    if (*current != state_) return respondJson(message, SOUP_STATUS_OK, status().toJson());
    hold(message, *current);
  }

  // The locale is a bare JSON string, not a record, hence a handler of its own. It does not count
  // as a post for the timeline.
  void postLocale(SoupServerMessage* message) {
    const std::string body = requestBody(message);
    Json parsed = Json::parse(body, nullptr, false);
    if (!parsed.is_string()) {
      return respondError(message, SOUP_STATUS_UNPROCESSABLE_ENTITY, "the locale must be a JSON string");
    }
    locale_ = parsed.get<std::string>();
    posts_.push_back({{"path", "/locale"}, {"body", parsed}});
    respondJson(message, SOUP_STATUS_OK, nullptr, body);
  }

  // Shared by the four record resources. Text that is not JSON gives 400, and JSON that the record
  // refuses gives 422; neither changes the stored value, adds to posts_ or moves the timeline.
  template <class Record>
  void postRecord(SoupServerMessage* message, Record& stored, bool advancesTimeline) {
    const std::string body = requestBody(message);
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return respondError(message, SOUP_STATUS_BAD_REQUEST, "the body is not JSON");
    try {
      // The conversion finishes before the assignment, so an exception from fromJson leaves the
      // earlier record as it was.
      stored = Record::fromJson(parsed);
    } catch (const std::exception& error) {
      return respondError(message, SOUP_STATUS_UNPROCESSABLE_ENTITY, error.what());
    }
    const std::string path = g_uri_get_path(soup_server_message_get_uri(message));
    // Records the converted value rather than the raw text, so the entry shows how the body was
    // understood.
    posts_.push_back({{"path", path}, {"body", stored.toJson()}});
    respondJson(message, SOUP_STATUS_OK, nullptr, masked(stored.toJson()).dump());
    // Comes after the answer. markPosted merely schedules the next step, so this post is answered
    // while the old state still holds.
    if (advancesTimeline) markPosted();
  }

  void postShutdown(SoupServerMessage* message, GHashTable* query) {
    const std::string mode = unquote(queryValue(query, "mode").value_or(""));
    const std::string immediate = queryValue(query, "immediate").value_or("false");
    // "immediate" is recorded but does not shorten the wait: the answer depends on DONE alone. A
    // missing value is stored as false, and a missing mode as an empty string.
    shutdown_ = Json{{"mode", mode}, {"immediate", immediate == "true"}};
    // As the real server: held until the setup is done, then answered, then the server ends.
    g_object_ref(message);
    heldShutdown_ = message;
    g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage* finished, gpointer self) {
                       auto* server = static_cast<DevServer*>(self);
                       // answerShutdown clears heldShutdown_ before it answers, so a pointer that
                       // still equals this message means that the client left unanswered. In that
                       // case the server keeps running.
                       const bool answered = server->heldShutdown_ != finished;
                       if (!answered) server->heldShutdown_ = nullptr;  // the client went away first
                       g_object_unref(finished);
                       // Ending here, and not when the answer is set, gives libsoup the time to
                       // send the response before the loop stops.
                       if (answered) server->finish("shutdown request");
                     }),
                     this);
    if (state_ == ApplicationState::DONE)
      answerShutdown();
    else
      soup_server_message_pause(message);
  }

  void answerShutdown() {
    // Takes the pointer out before answering, which marks the request as answered for the
    // "finished" handler. With no request waiting this does nothing, so enterStep can call it on
    // reaching DONE without asking first.
    SoupServerMessage* message = std::exchange(heldShutdown_, nullptr);
    if (!message) return;
    respondJson(message, SOUP_STATUS_OK, nullptr);
    soup_server_message_unpause(message);
  }

  // -- answers ---------------------------------------------------------------------------------

  static Json masked(Json json) {
    if (json.is_object() && json.contains("crypted_password") && json["crypted_password"].is_string() &&
        !json["crypted_password"].get<std::string>().empty()) {
      json["crypted_password"] = "<hidden>";
    }
    return json;
  }

  // `logged` is printed after the request target; the posting handlers use it to show the body
  // they accepted.
  void respondJson(SoupServerMessage* message, unsigned status, const Json& json,
                   const std::string& logged = {}) {
    respond(message, status, "application/json", json.dump(), logged);
  }

  void respondError(SoupServerMessage* message, unsigned status, const std::string& text) {
    respond(message, status, "text/plain", text, {});
  }

  // `shown` stands for the body in the line of an error answer (the default: the body itself).
  void respond(SoupServerMessage* message, unsigned status, const char* type, const std::string& body,
               const std::string& logged, const std::string& shown = {}) {
    soup_server_message_set_status(message, status, nullptr);
    // Copied because `body` is often a temporary of the caller, while libsoup sends the response
    // after this function has returned.
    soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());

    GUri* uri = soup_server_message_get_uri(message);
    std::string target = g_uri_get_path(uri);
    if (const char* q = g_uri_get_query(uri)) target += std::string("?") + q;
    std::string line = std::string(soup_server_message_get_method(message)) + " " + target;
    if (!logged.empty()) line += " " + logged;
    line += " -> " + std::to_string(status);
    if (!shown.empty())
      line += " (" + shown + ")";
    else if (status >= 400)
      line += " (" + body + ")";
    say(line);
  }

  // -- the end ---------------------------------------------------------------------------------

  template <int Signal>
  static gboolean onSignal(gpointer self) {
    static_cast<DevServer*>(self)->finish(Signal == SIGTERM  ? "SIGTERM"
                                          : Signal == SIGINT ? "SIGINT"
                                                             : "SIGHUP");
    // The source stays installed, so a second signal is still caught and ends in the finished_
    // check instead of killing the process while it is winding up.
    return G_SOURCE_CONTINUE;
  }

  // Writes the received values and stops the loop. A shutdown request and a signal may both get
  // here, so the first reason is kept and later calls do nothing.
  void finish(const std::string& reason) {
    if (finished_) return;
    finished_ = true;
    // In this notation nlohmann::json makes an object of a list whose items are all pairs
    // beginning with a string. An item of another form would turn the whole into an array. The
    // ordered variant keeps the members as listed.
    Json received{
        {"arguments", options_.arguments},
        {"ended_by", reason},
        {"dry_run", options_.dryRun},
        {"prefill", options_.prefill ? Json(*options_.prefill) : Json(nullptr)},
        {"autoinstall", options_.autoinstall ? Json(*options_.autoinstall) : Json(nullptr)},
        {"variant", pendrel_client::VariantString::toVariantString(variant_)},
        {"values",
         {{"locale", locale_},
          {"identity", identity_.toJson()},
          {"wslconfbase", base_.toJson()},
          {"wslconfadvanced", advanced_.toJson()},
          {"wslsetupoptions", setupOptions_.toJson()}}},
        {"posts", posts_},
        {"shutdown", shutdown_},
        {"states", states_},
        {"faults", firedFaults_},
    };
    const std::string text = received.dump(2) + "\n";
    GError* error = nullptr;
    // The consistent mode replaces the file in one step, so a reader finds either the earlier
    // content or the complete new one. The mode 0600 limits access to the owner.
    if (g_file_set_contents_full(options_.receivedPath.c_str(), text.data(), static_cast<gssize>(text.size()),
                                 G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
      say("ended by " + reason + "; received values written to " + options_.receivedPath);
    } else {
      std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram.data(), options_.receivedPath.c_str(),
                   error->message);
      g_error_free(error);
      exitCode_ = 1;
    }
    g_main_loop_quit(loop_);
  }

  Options options_;
  std::vector<Step> timeline_;
  Variant variant_;
  std::chrono::steady_clock::time_point started_;
  GMainLoop* loop_;
  GObjectPtr<SoupServer> server_;
  int listenAttempts_ = 0;
  int exitCode_ = 0;
  bool finished_ = false;
  bool muted_ = false;  // a "mute" fault fell

  std::size_t step_ = 0;
  // The pending move to the next step, from a timeout or an idle callback; 0 when there is none.
  guint stepTimer_ = 0;
  // Whether an identity or an advanced configuration has been accepted at any time in this run.
  bool posted_ = false;
  ApplicationState state_ = ApplicationState::STARTING_UP;
  std::vector<Waiter> waiters_;

  std::string locale_ = "C";
  pendrel_client::IdentityData identity_;
  pendrel_client::WSLConfigurationBase base_;
  pendrel_client::WSLConfigurationAdvanced advanced_;
  SoupServerMessage* heldShutdown_ = nullptr;  // a shutdown request waiting for DONE
  pendrel_client::WSLSetupOptions setupOptions_;
  Json posts_ = Json::array();
  Json states_ = Json::array();
  // Stays null in the written record when no shutdown was requested.
  Json shutdown_ = nullptr;
  dev_server::FaultPlan faults_;
  Json firedFaults_ = Json::array();
};

}  // namespace

// The timeline is parsed before the server exists, so a bad one ends as a usage error without
// opening a port or writing a file.
int main(int argc, char** argv) {
  Options options = parseOptions(argc, argv);
  std::vector<Step> timeline;
  try {
    timeline = parseTimeline(options.timeline);
  } catch (const std::exception& error) {
    usageError(std::string("bad timeline: ") + error.what());
  }
  // The temporary lives until run returns, which covers the whole time in which callbacks can use
  // its address.
  return DevServer(std::move(options), std::move(timeline)).run();
}
