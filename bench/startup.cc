// Start-up of the wizard beside a bare GTK 3 window of the same size: the time from exec to the
// first mapped window and to its first painted frame, the peak memory, the CPU and wake-ups
// while the user waits (the slides while Windows registers the distribution, the reconfigure
// splash), and the CPU used while idle on the first page that waits for the user.
// Rounds interleave the programs so a busy machine weighs on each alike; medians are printed.
//
// The bare window is what GTK itself costs for the same window: a GtkApplication registered on
// the session bus, with a title and a header bar that shows only a close button, shown as soon
// as it is activated. Every program runs on a session bus of the benchmark's own, as on a
// desktop: without one GLib would spawn a bus daemon for the first program that registers. That
// bus has no service folders (the tests' session_bus.conf), so whatever the machine has installed
// (a desktop portal the wizard asks for its colour scheme) is never started for one program and
// not for the other: both find the same empty bus.
// A first round that is not counted warms what a desktop has warm: the file cache, and the
// visuals GDK keeps on the display's root window once it has probed OpenGL (the first GTK
// program on a display loads the whole GL driver for that).
//
//   startup [--rounds N] [--program PATH] [--dev DIR] [--smaps DIR] [--trace]    (needs a display, e.g. xvfb-run -a)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

bool trace = false;
// Where to copy each program's /proc/PID/smaps at the moment its peak is read (--smaps DIR).
std::string smapsDir;
int smapsRound = -1;

struct Sample {
  double mapMs = 0;
  double paintMs = 0;  // the first drawing into the mapped window
  double peakMiB = 0;
  double anonMiB = 0;  // anonymous and shared memory on the idle page: the part no file backs
  double idleCpuPercent = 0;  // on the first page that waits for the user
  // While the user waits before any page asks anything: the slides while Windows registers the
  // distribution (setup), the splash while the server starts (reconfigure).
  double waitingCpuMsPerS = 0;
  double waitingWakeupsPerS = 0;
};

struct Candidate {
  std::string name;
  std::vector<std::string> argv;
  bool wizard = false;
  bool reconfigure = false;
  // On the wizard's console (the development server's line for the request) once the first
  // page that waits for the user has asked for its values.
  std::string pageLoaded = {};
};

bool fileHas(const fs::path& file, const std::string& text) {
  std::ifstream in(file);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return content.find(text) != std::string::npos;
}

int runBareWindow(int argc, char** argv) {
  GtkApplication* app = gtk_application_new("org.ornifel.bench.bare_window", G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(app, "activate", G_CALLBACK(+[](GtkApplication* application, gpointer) {
                     GtkWindow* window = GTK_WINDOW(gtk_application_window_new(application));
                     GtkWidget* header = gtk_header_bar_new();
                     gtk_widget_show(header);
                     gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
                     gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header), ":close");
                     gtk_window_set_titlebar(window, header);
                     // The wizard's first frame has its title too: text in the header bar.
                     gtk_window_set_title(window, "Ornifel WSL");
                     gtk_window_set_default_size(window, 960, 680);
                     gtk_window_set_resizable(window, FALSE);
                     gtk_widget_show(GTK_WIDGET(window));
                   }),
                   nullptr);
  g_unix_signal_add(
      SIGTERM,
      [](gpointer application) -> gboolean {
        g_application_quit(G_APPLICATION(application));
        return G_SOURCE_REMOVE;
      },
      app);
  const int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}

// A session bus for every program the benchmark starts, from ORNIFEL_SESSION_BUS_CONFIG; its pid,
// to end it.
std::optional<pid_t> startSessionBus() {
  int addressPipe[2];
  if (pipe(addressPipe) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    close(addressPipe[0]);
    const std::string fd = std::to_string(addressPipe[1]);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    execlp("dbus-daemon", "dbus-daemon", "--config-file=" ORNIFEL_SESSION_BUS_CONFIG, "--nofork", "--nosyslog",
           ("--print-address=" + fd).c_str(), nullptr);
    _exit(127);
  }
  close(addressPipe[1]);
  std::string address;
  char buffer[512];
  for (ssize_t n; (n = read(addressPipe[0], buffer, sizeof buffer)) > 0;) {
    address.append(buffer, static_cast<std::size_t>(n));
    if (address.find('\n') != std::string::npos) break;
  }
  close(addressPipe[0]);
  address = address.substr(0, address.find('\n'));
  if (pid < 0 || address.empty()) {
    if (pid > 0) kill(pid, SIGTERM), waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  return pid;
}

std::optional<long> windowPid(Display* display, Window window) {
  static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success ||
      !data)
    return std::nullopt;
  long pid = count == 1 ? static_cast<long>(*reinterpret_cast<unsigned long*>(data)) : -1;
  XFree(data);
  return pid;
}

double cpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) {
      stime = std::stoul(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The CPU time of all the process's threads in seconds, to the nanosecond (the scheduler's own
// account; the clock ticks of /proc/PID/stat are too coarse for a few milliseconds a second).
double cpuSecondsExact(pid_t pid) {
  double total = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    double runNs = 0;
    if (schedstat >> runNs) total += runNs / 1e9;
  }
  return total;
}

// The times the process's threads were put to sleep or preempted: each is a wake-up after.
double contextSwitches(pid_t pid) {
  double total = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::stod(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

// A size from the process's status in MiB (VmHWM is the peak resident size of the process
// itself, children such as the server it starts apart).
double statusMiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  }
  return 0;
}

// Windows made for other programs or without contents (input-only ones) refuse a damage
// object; such an error is no failure of the benchmark.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

std::optional<Sample> measure(Display* display, int damageEvent, const Candidate& candidate,
                              const std::string& devDir) {
  const fs::path scratch = fs::temp_directory_path() / ("ornifel-startup-" + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch / "runtime");
  fs::permissions(scratch / "runtime", fs::perms::owner_all);
  const fs::path console = scratch / "console.txt";

  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, True);  // drop what came before

  const auto started = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_RUNTIME_DIR", (scratch / "runtime").c_str(), 1);
    // The same for every program: no accessibility bus lives in the scratch runtime folder.
    setenv("NO_AT_BRIDGE", "1", 1);
    if (candidate.wizard) {
      const std::string path = devDir + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
      setenv("PATH", path.c_str(), 1);
      setenv("WSLENV", "ORNIFEL_DEV_RECEIVED:ORNIFEL_DEV_TIMELINE", 1);
      setenv("ORNIFEL_DEV_RECEIVED", (scratch / "received.json").c_str(), 1);
      setenv("ORNIFEL_DEV_TIMELINE", "STARTING_UP:1,WAITING:posted", 1);
    }
    std::vector<std::string> args = candidate.argv;
    // The default log level: what a user's run writes.
    if (candidate.wizard) args.push_back("--log-file=" + (scratch / "wizard.log").string());
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    int devnull = open("/dev/null", O_RDWR);
    int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(devnull, 0);
    dup2(out, 1);
    execv(raw[0], raw.data());
    _exit(127);
  }
  auto msSinceStart = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - started).count(); };

  // Every new top-level window is watched for drawing from its creation on, before anybody
  // can draw into it; the child's is known once it maps.
  std::map<Window, Damage> damages;
  std::optional<Window> childWindow;
  std::optional<double> mapMs, paintMs;
  while (!(mapMs && paintMs) && Clock::now() - started < std::chrono::seconds(30)) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == CreateNotify) {
        damages[event.xcreatewindow.window] =
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
      } else if (event.type == MapNotify && !mapMs) {
        if (windowPid(display, event.xmap.window) != pid) continue;
        mapMs = msSinceStart();
        childWindow = event.xmap.window;
        if (trace) std::fprintf(stderr, "  %-22s map %8.1f ms\n", candidate.name.c_str(), *mapMs);
      } else if (event.type == damageEvent + XDamageNotify) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        XDamageSubtract(display, damage.damage, None, None);
        if (trace)
          std::fprintf(stderr, "  %-22s damage %8.1f ms  %dx%d+%d+%d%s\n", candidate.name.c_str(), msSinceStart(),
                       damage.area.width, damage.area.height, damage.area.x, damage.area.y,
                       childWindow == damage.drawable ? " (child's window)" : "");
        if (!paintMs && childWindow == damage.drawable) paintMs = msSinceStart();
      }
    }
    if (!(mapMs && paintMs)) usleep(200);
  }
  for (auto& [window, damage] : damages) XDamageDestroy(display, damage);
  XSync(display, False);

  Sample sample;
  if (mapMs) {
    sample.mapMs = *mapMs;
    sample.paintMs = paintMs.value_or(0);
    if (candidate.wizard) {
      // The waiting: from a second after the first paint, for three seconds, the first page
      // still showing (the splash lasts six seconds; the slides wait for the event below).
      const auto since = Clock::now() - started;
      const auto from = std::chrono::milliseconds(static_cast<long>(sample.paintMs)) + std::chrono::seconds(1);
      if (since < from) usleep(static_cast<useconds_t>(std::chrono::duration_cast<std::chrono::microseconds>(from - since).count()));
      const double cpuBefore = cpuSecondsExact(pid), switchesBefore = contextSwitches(pid);
      usleep(3000 * 1000);
      sample.waitingCpuMsPerS = (cpuSecondsExact(pid) - cpuBefore) / 3.0 * 1000.0;
      sample.waitingWakeupsPerS = (contextSwitches(pid) - switchesBefore) / 3.0;
      // On to the first page that waits for the user: the slides leave once Windows has
      // registered the distribution and the server is up; the splash leaves after six seconds.
      if (!candidate.reconfigure) {
        const std::string setter = devDir + "/ornifel-set-event";
        const std::string command = "XDG_RUNTIME_DIR='" + (scratch / "runtime").string() + "' '" + setter +
                                    "' --distro Ornifel-Bench registered >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "startup: could not set registered\n");
      }
      const auto giveUp = Clock::now() + std::chrono::seconds(30);
      while (!fileHas(console, candidate.pageLoaded) && Clock::now() < giveUp) usleep(50 * 1000);
      if (!fileHas(console, candidate.pageLoaded))
        std::fprintf(stderr, "startup: %s never asked for %s\n", candidate.name.c_str(), candidate.pageLoaded.c_str());
    }
    // Let what follows the page's arrival settle (its slide-in, the answer, and GTK's own fade of
    // the overlay scroll indicator, which the language list shows for about two seconds after it
    // scrolls to the selected language), then watch it idle.
    usleep(3500 * 1000);
    const double before = cpuSeconds(pid);
    usleep(2000 * 1000);
    sample.idleCpuPercent = (cpuSeconds(pid) - before) / 2.0 * 100.0;
    sample.peakMiB = statusMiB(pid, "VmHWM");
    if (!smapsDir.empty()) {
      std::string name = candidate.name;
      std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      // Read as a stream: the files of /proc say they are empty.
      for (const char* file : {"smaps", "status"}) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
        std::ofstream out(fs::path(smapsDir) / (name + "." + std::to_string(smapsRound) + "." + file));
        out << in.rdbuf();
      }
    }
    sample.anonMiB = statusMiB(pid, "RssAnon") + statusMiB(pid, "RssShmem");
  }
  kill(pid, SIGTERM);
  int status = 0;
  const auto stopBy = Clock::now() + std::chrono::seconds(15);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > stopBy) kill(pid, SIGKILL);
    usleep(10 * 1000);
  }
  fs::remove_all(scratch);
  if (!mapMs) return std::nullopt;
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) return runBareWindow(argc - 1, argv + 1);

  int rounds = 7;
  std::string program = ORNIFEL_WIZARD;
  std::string devDir = ORNIFEL_DEV_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    const bool hasValue = i + 1 < argc;
    if (flag == "--trace") trace = true;
    else if (flag == "--rounds" && hasValue) rounds = std::max(1, std::atoi(argv[++i]));
    else if (flag == "--program" && hasValue) program = argv[++i];
    else if (flag == "--dev" && hasValue) devDir = argv[++i];
    else if (flag == "--smaps" && hasValue) smapsDir = argv[++i];
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup: no display (try xvfb-run -a %s)\n", argv[0]);
    return 1;
  }
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "startup: the display has no DAMAGE extension\n");
    return 1;
  }
  XSetErrorHandler(ignoreXError);
  const std::optional<pid_t> bus = startSessionBus();
  if (!bus) std::fprintf(stderr, "startup: no session bus of its own (is dbus-daemon installed?)\n");

  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::vector<Candidate> candidates = {
      {"bare GTK window", {self, "--bare-window"}},
      {"wizard, setup", {program, "--distro-name=Ornifel-Bench"}, true, false, "GET /wslsetupoptions"},
      {"wizard, reconfigure",
       {program, "--reconfigure", "--distro-name=Ornifel-Bench"},
       true,
       true,
       "GET /wslconfbase"},
  };
  for (const Candidate& c : candidates) (void)measure(display, damageEvent, c, devDir);
  std::map<std::string, std::vector<Sample>> samples;
  for (int round = 0; round < rounds; ++round) {
    smapsRound = round;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      const Candidate& c = candidates[(k + static_cast<std::size_t>(round)) % candidates.size()];
      if (auto s = measure(display, damageEvent, c, devDir))
        samples[c.name].push_back(*s);
      else
        std::fprintf(stderr, "startup: %s mapped no window within 30 s\n", c.name.c_str());
    }
  }
  if (bus) {
    kill(*bus, SIGTERM);
    waitpid(*bus, nullptr, 0);
  }
  auto column = [&](const std::string& name, double Sample::*field) {
    std::vector<double> values;
    for (auto& s : samples[name]) values.push_back(s.*field);
    return values.empty() ? 0.0 : median(values);
  };
  const double bareMap = column(candidates[0].name, &Sample::mapMs);
  const double barePaint = column(candidates[0].name, &Sample::paintMs);
  const double bareMem = column(candidates[0].name, &Sample::peakMiB);
  std::printf("%d interleaved rounds, medians\n", rounds);
  std::printf("%-22s %9s %6s %10s %6s %11s %10s %10s %10s\n", "program", "map (ms)", "ratio", "paint (ms)", "ratio",
              "peak (MiB)", "over bare", "anon (MiB)", "idle CPU %");
  // Idle CPU: over two seconds on the first page that waits for the user (language page,
  // advanced settings), once it has asked for its values.
  for (const Candidate& c : candidates) {
    const double map = column(c.name, &Sample::mapMs);
    const double paint = column(c.name, &Sample::paintMs);
    const double mem = column(c.name, &Sample::peakMiB);
    std::printf("%-22s %9.1f %6.2f %10.1f %6.2f %11.1f %10.1f %10.1f %10.2f\n", c.name.c_str(), map,
                bareMap > 0 ? map / bareMap : 0.0, paint, barePaint > 0 ? paint / barePaint : 0.0, mem, mem - bareMem,
                column(c.name, &Sample::anonMiB), column(c.name, &Sample::idleCpuPercent));
  }

  // The figures the wizard is held to, each with its median and its spread over the rounds;
  // ratios and differences are taken round by round, where the rounds interleave the programs.
  struct Spread {
    double median = 0, low = 0, high = 0;
    std::size_t count = 0;
  };
  const auto spreadOf = [](std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    s.count = values.size();
    s.median = median(values);
    s.low = *std::min_element(values.begin(), values.end());
    s.high = *std::max_element(values.begin(), values.end());
    return s;
  };
  const auto values = [&](const std::string& name, double Sample::*field) {
    std::vector<double> out;
    for (auto& s : samples[name]) out.push_back(s.*field);
    return out;
  };
  const auto paired = [&](const std::string& name, double Sample::*field, bool ratio) {
    const auto& bare = samples[candidates[0].name];
    const auto& wizard = samples[name];
    std::vector<double> out;
    for (std::size_t i = 0; i < std::min(bare.size(), wizard.size()); ++i) {
      if (ratio && bare[i].*field <= 0) continue;
      out.push_back(ratio ? wizard[i].*field / bare[i].*field : wizard[i].*field - bare[i].*field);
    }
    return out;
  };
  const std::string setup = candidates[1].name, reconfigure = candidates[2].name;
  struct Row {
    std::string figure;
    Spread spread;
    const char* unit;
  };
  const Row rows[] = {
      {"CPU on the slides while waiting (setup, registering)", spreadOf(values(setup, &Sample::waitingCpuMsPerS)),
       "ms/s"},
      {"wake-ups on the slides while waiting", spreadOf(values(setup, &Sample::waitingWakeupsPerS)), "/s"},
      {"CPU during the splash (reconfigure)", spreadOf(values(reconfigure, &Sample::waitingCpuMsPerS)), "ms/s"},
      {"wake-ups during the splash", spreadOf(values(reconfigure, &Sample::waitingWakeupsPerS)), "/s"},
      {"first map / bare window (setup)", spreadOf(paired(setup, &Sample::mapMs, true)), "x"},
      {"first paint / bare window (setup)", spreadOf(paired(setup, &Sample::paintMs, true)), "x"},
      {"peak memory over the bare window (setup)", spreadOf(paired(setup, &Sample::peakMiB, false)), "MiB"},
      {"first map / bare window (reconfigure)", spreadOf(paired(reconfigure, &Sample::mapMs, true)), "x"},
      {"first paint / bare window (reconfigure)", spreadOf(paired(reconfigure, &Sample::paintMs, true)), "x"},
      {"peak memory over the bare window (reconfigure)", spreadOf(paired(reconfigure, &Sample::peakMiB, false)),
       "MiB"},
  };
  std::printf("\n%-52s %10s %21s %6s\n", "figure", "median", "spread (min - max)", "rounds");
  for (const Row& row : rows)
    std::printf("%-52s %8.2f %-4s %9.2f - %-9.2f %6zu\n", row.figure.c_str(), row.spread.median, row.unit,
                row.spread.low, row.spread.high, row.spread.count);
  XCloseDisplay(display);
  return 0;
}
