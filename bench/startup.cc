// Start-up of the wizard beside a bare GTK 3 window of the same size: the time from exec to the
// first mapped window, the peak memory, and the CPU used while idle once the window is up.
// Rounds interleave the programs so a busy machine weighs on each alike; medians are printed.
//
//   startup [--rounds N] [--program PATH] [--dev DIR]      (needs a display, e.g. xvfb-run -a)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

struct Sample {
  double mapMs = 0;
  double peakMiB = 0;
  double idleCpuPercent = 0;
};

struct Candidate {
  std::string name;
  std::vector<std::string> argv;
  bool wizard = false;
  bool reconfigure = false;
};

int runBareWindow(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 960, 680);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_title(GTK_WINDOW(window), "Ornifel WSL");
  GtkWidget* header = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
  gtk_window_set_titlebar(GTK_WINDOW(window), header);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_unix_signal_add(SIGTERM, [](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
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

std::optional<Sample> measure(Display* display, const Candidate& candidate, const std::string& devDir) {
  const fs::path scratch = fs::temp_directory_path() / ("ornifel-startup-" + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch / "runtime");
  fs::permissions(scratch / "runtime", fs::perms::owner_all);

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
      setenv("WSLENV", "ORNIFEL_DEV_RECEIVED", 1);
      setenv("ORNIFEL_DEV_RECEIVED", (scratch / "received.json").c_str(), 1);
    }
    std::vector<std::string> args = candidate.argv;
    if (candidate.wizard) args.push_back("--log-file=" + (scratch / "wizard.log").string());
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    execv(raw[0], raw.data());
    _exit(127);
  }

  std::optional<double> mapMs;
  while (!mapMs && Clock::now() - started < std::chrono::seconds(30)) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify) continue;
      if (windowPid(display, event.xmap.window) == pid)
        mapMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    }
    if (!mapMs) usleep(500);
  }

  Sample sample;
  if (mapMs) {
    sample.mapMs = *mapMs;
    // Let start-up work that follows the first frame settle, then watch an idle stretch.
    usleep(1500 * 1000);
    const double before = cpuSeconds(pid);
    usleep(2000 * 1000);
    sample.idleCpuPercent = (cpuSeconds(pid) - before) / 2.0 * 100.0;
  }
  kill(pid, SIGTERM);
  int status = 0;
  struct rusage usage {};
  const auto stopBy = Clock::now() + std::chrono::seconds(15);
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (Clock::now() > stopBy) kill(pid, SIGKILL);
    usleep(10 * 1000);
  }
  fs::remove_all(scratch);
  if (!mapMs) return std::nullopt;
  sample.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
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
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (flag == "--program") program = argv[i + 1];
    else if (flag == "--dev") devDir = argv[i + 1];
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup: no display (try xvfb-run -a %s)\n", argv[0]);
    return 1;
  }
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::vector<Candidate> candidates = {
      {"bare GTK window", {self, "--bare-window"}},
      {"wizard, setup", {program, "--distro-name=Ornifel-Bench"}, true, false},
      {"wizard, reconfigure", {program, "--reconfigure", "--distro-name=Ornifel-Bench"}, true, true},
  };
  std::map<std::string, std::vector<Sample>> samples;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      const Candidate& c = candidates[(k + static_cast<std::size_t>(round)) % candidates.size()];
      if (auto s = measure(display, c, devDir))
        samples[c.name].push_back(*s);
      else
        std::fprintf(stderr, "startup: %s mapped no window within 30 s\n", c.name.c_str());
    }
  }
  auto column = [&](const std::string& name, double Sample::*field) {
    std::vector<double> values;
    for (auto& s : samples[name]) values.push_back(s.*field);
    return values.empty() ? 0.0 : median(values);
  };
  const double bareMap = column(candidates[0].name, &Sample::mapMs);
  const double bareMem = column(candidates[0].name, &Sample::peakMiB);
  std::printf("%d interleaved rounds, medians\n", rounds);
  std::printf("%-22s %12s %8s %12s %12s %12s\n", "program", "map (ms)", "ratio", "peak (MiB)", "over bare",
              "idle CPU %");
  for (const Candidate& c : candidates) {
    const double map = column(c.name, &Sample::mapMs);
    const double mem = column(c.name, &Sample::peakMiB);
    std::printf("%-22s %12.1f %8.2f %12.1f %12.1f %12.2f\n", c.name.c_str(), map, bareMap > 0 ? map / bareMap : 0.0,
                mem, mem - bareMem, column(c.name, &Sample::idleCpuPercent));
  }
  XCloseDisplay(display);
  return 0;
}
