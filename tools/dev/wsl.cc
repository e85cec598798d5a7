// wsl: a development stand-in for the WSL launcher. It runs a command "inside a distribution"
// on this machine: "/usr/libexec/wsl-setup" becomes the development installer server beside
// this program, a leading "sudo" is dropped, the command gets a fresh environment with only the
// variables that WSLENV lists, its output is the launcher's, and it ends when the launcher ends.
//
// Like the real launcher, this process stays the command's parent for the command's whole life,
// so its own command line names the distribution and the command that it runs.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kUsage =
    "Usage: wsl [-d NAME] [-u USER] [--cd DIR] [-e | --] COMMAND [ARGUMENT...]\n"
    "A stand-in for the WSL launcher: runs COMMAND on this machine as if inside distribution NAME.\n"
    "\n"
    "  -d, --distribution NAME  the distribution (given to the command as WSL_DISTRO_NAME)\n"
    "  -u, --user USER          accepted; the command runs as the calling user\n"
    "  --cd DIR                 the command's working directory\n"
    "  -e, --exec, --           the rest is the command\n"
    "\n"
    "A leading \"sudo\" is dropped. \"/usr/libexec/wsl-setup\" runs ornifel-dev-server from this\n"
    "program's directory (or $ORNIFEL_DEV_WSL_SETUP). The command sees PATH, HOME, TERM, WSLENV,\n"
    "WSL_DISTRO_NAME and the variables that WSLENV lists (NAME[/FLAGS] separated by \":\"; a\n"
    "variable flagged /w only goes the other way and is not passed).\n";

constexpr const char* kServerCommand = "/usr/libexec/wsl-setup";

// Zero until the fork has succeeded. The signal handler reads it, hence the type that can be read
// and written whole in the middle of other code.
volatile sig_atomic_t childPid = 0;

void forward(int signal) {
  // The test matters because kill with pid 0 would signal this process's whole group.
  if (childPid > 0) ::kill(childPid, signal);
}

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "wsl: %s\n", message.c_str());
  std::exit(1);
}

std::string ownDirectory() {
  std::vector<char> buffer(4096);
  // readlink writes no terminating NUL, so the string is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return ".";
  std::string path(buffer.data(), static_cast<std::size_t>(length));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Keeps an unset variable (nullopt) apart from one that is set but empty.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// What the command sees: a few basics and what WSLENV hands over.
std::map<std::string, std::string> commandEnvironment(const std::optional<std::string>& distribution) {
  std::map<std::string, std::string> result;
  for (const char* name : {"PATH", "HOME", "TERM"}) {
    if (auto value = env(name)) result[name] = *value;
  }
  if (!result.count("PATH")) result["PATH"] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
  if (distribution) result["WSL_DISTRO_NAME"] = *distribution;

  const auto wslEnv = env("WSLENV");
  if (!wslEnv) return result;
  result["WSLENV"] = *wslEnv;
  std::size_t begin = 0;
  // The test includes size() itself, so an empty entry after a trailing colon is still visited and
  // then skipped as nameless. "A/u:B/w" has size 7: begin goes 0, 4, 8, A is passed and B is not.
  while (begin <= wslEnv->size()) {
    auto end = wslEnv->find(':', begin);
    if (end == std::string::npos) end = wslEnv->size();
    const std::string entry = wslEnv->substr(begin, end - begin);
    begin = end + 1;
    const auto slash = entry.find('/');
    const std::string name = entry.substr(0, slash);
    const std::string flags = slash == std::string::npos ? "" : entry.substr(slash + 1);
    if (name.empty() || name.find('=') != std::string::npos) continue;
    // An entry with both flags, such as NAME/wu, is still passed. Other flags have no effect here;
    // the value is copied unchanged.
    if (flags.find('w') != std::string::npos && flags.find('u') == std::string::npos) continue;
    // A listed variable that is not set here stays absent for the command instead of becoming
    // empty.
    if (auto value = env(name.c_str())) result[name] = *value;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> distribution;
  std::optional<std::string> directory;
  int i = 1;
  // Options end at the first word that is not one, so in "wsl -d X ls -l" the "-l" stays with ls.
  // On leaving the loop, i is the index of the command's first word.
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    // Advances the loop's own i, so the option's value is not read again as an option or as the
    // command.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail("option \"" + arg + "\" needs a value");
      return argv[++i];
    };
    if (arg == "-d" || arg == "--distribution") {
      distribution = value();
    } else if (arg == "-u" || arg == "--user") {
      value();
    } else if (arg == "--cd") {
      directory = value();
    } else if (arg == "-e" || arg == "--exec" || arg == "--") {
      // break skips the loop's own increment, so the separator has to be stepped over here.
      ++i;
      break;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      fail("unknown option \"" + arg + "\"");
    } else {
      break;
    }
  }

  std::vector<std::string> command(argv + i, argv + argc);
  while (!command.empty() && command.front() == "sudo") command.erase(command.begin());
  if (command.empty()) fail("no command given (this stand-in only runs commands)");
  if (command.front() == kServerCommand) {
    // Only the program word is replaced; the arguments after it go to the server unchanged.
    command.front() = env("ORNIFEL_DEV_WSL_SETUP").value_or(ownDirectory() + "/ornifel-dev-server");
  }

  // The pointer arrays below refer into command and environment, so both must be complete before
  // the pointers are taken and stay untouched until the exec: growing a vector can move its
  // strings.
  std::vector<std::string> environment;
  for (const auto& [name, value] : commandEnvironment(distribution))
    environment.push_back(name + "=" + value);
  std::vector<char*> commandArgv;
  for (auto& word : command) commandArgv.push_back(word.data());
  commandArgv.push_back(nullptr);
  std::vector<char*> commandEnvp;
  for (auto& entry : environment) commandEnvp.push_back(entry.data());
  commandEnvp.push_back(nullptr);

  // Signals that arrive before the child exists wait until it can receive them.
  sigset_t forwarded;
  sigemptyset(&forwarded);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&forwarded, signal);
  sigset_t previous;
  // Without the block, a signal arriving before childPid is set would reach the handler, find 0
  // and be lost. The old mask is kept because both processes restore it after the fork.
  sigprocmask(SIG_BLOCK, &forwarded, &previous);
  struct sigaction action {};
  action.sa_handler = forward;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);

  // Taken before the fork so that the child can tell whether its parent is still the same process.
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) fail(std::string("cannot start the command: ") + std::strerror(errno));
  if (child == 0) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    // Default actions come back before the mask is lifted. In the child childPid is still 0, so
    // the inherited handler would swallow a signal delivered before the exec.
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(signal, &standard, nullptr);
    // A signal mask survives exec; left in place, it would keep the command from receiving these
    // four signals.
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    // Even a killed launcher takes its command along.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The launcher may have died between the fork and the prctl, in which case no death signal
    // would ever come. The child leaves with _exit so that it does not run the exit handlers or
    // flush the stdio buffers copied from the parent.
    if (::getppid() != parent) _exit(1);
    // Done in the child, so a relative program path is resolved from the new directory while the
    // launcher's own directory stays as it was.
    if (directory && ::chdir(directory->c_str()) != 0) {
      std::fprintf(stderr, "wsl: cannot change to %s: %s\n", directory->c_str(), std::strerror(errno));
      _exit(1);
    }
    ::execvpe(commandArgv[0], commandArgv.data(), commandEnvp.data());
    std::fprintf(stderr, "wsl: cannot run %s: %s\n", commandArgv[0], std::strerror(errno));
    // Reached only when the exec failed; 127 is what shells return for a command that was not
    // found.
    _exit(127);
  }
  childPid = child;
  // childPid must be set before this: signals held back since the block are delivered now, and the
  // handler passes them to the child.
  sigprocmask(SIG_SETMASK, &previous, nullptr);

  int status = 0;
  // Stopped children are not reported without WUNTRACED, so a successful return means that the
  // command has exited or was killed by a signal.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) fail(std::string("lost the command: ") + std::strerror(errno));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // The shell convention for death by signal: SIGTERM, number 15, gives 143.
  return 128 + WTERMSIG(status);
}
