// Figures for the installer-server client on loopback: the time of one request with keep-alive,
// 1,000 requests in a row and 8 at a time, the TCP connections opened for them, and the CPU the
// status monitor uses while a long poll is held.
//
//   client_bench [--fake] [--hold-seconds=N]
//
// By default it starts the development installer server (its timeline held in WAITING, so that
// the status long poll stays held); --fake uses the scripted in-process server of the tests.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gio/gio.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/client.h"
#include "client/server.h"
#include "client/status_monitor.h"
#include "engine/future.h"

#include "fake_server.h"

namespace {

int gServerPort = 0;
long gConnections = 0;

}  // namespace

// Counts the TCP connections made to the server's port; everything else passes through.
extern "C" int connect(int fd, const struct sockaddr* address, socklen_t length) {
  using Connect = int (*)(int, const struct sockaddr*, socklen_t);
  static const auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
  if (address && address->sa_family == AF_INET && length >= sizeof(sockaddr_in) &&
      ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port) == gServerPort) {
    ++gConnections;
  }
  return real(fd, address, length);
}

namespace {

using Clock = std::chrono::steady_clock;
using pendrel_client::Endpoint;
using pendrel_client::PendrelClient;

template <class T>
const typename engine::Future<T>::Value& run(const engine::Future<T>& future) {
  while (!future.isCompleted()) g_main_context_iteration(nullptr, TRUE);
  return future.get();
}

// The development server as a child process, ended when this goes.
class DevServer {
 public:
  explicit DevServer(int port) {
#ifdef ORNIFEL_DEV_SERVER
    const std::string portArg = "--tcp-port=" + std::to_string(port);
    const std::string received = std::string(g_get_tmp_dir()) + "/client_bench-received.json";
    const std::string receivedArg = "--received=" + received;
    GError* error = nullptr;
    child_ = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_SILENCE, &error, ORNIFEL_DEV_SERVER, "--server-only",
                              portArg.c_str(), "--timeline=WAITING", receivedArg.c_str(), nullptr);
    if (!child_) {
      std::fprintf(stderr, "cannot start %s: %s\n", ORNIFEL_DEV_SERVER, error->message);
      std::exit(1);
    }
#else
    (void)port;
    std::fprintf(stderr, "the development server was not built; use --fake\n");
    std::exit(1);
#endif
  }
  ~DevServer() {
    if (!child_) return;
    g_subprocess_send_signal(child_, SIGTERM);
    g_subprocess_wait(child_, nullptr, nullptr);
    g_object_unref(child_);
  }

 private:
  GSubprocess* child_ = nullptr;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double elapsedMicros(Clock::time_point since) {
  return std::chrono::duration<double, std::micro>(Clock::now() - since).count();
}

// Keeps `inFlight` requests outstanding until `total` have been answered.
engine::Future<void> concurrent(PendrelClient& client, int total, int inFlight) {
  std::vector<engine::Future<std::string>> window;
  int started = 0;
  int done = 0;
  while (done < total) {
    while (started < total && static_cast<int>(window.size()) < inFlight) {
      window.push_back(client.locale());
      ++started;
    }
    auto oldest = window.front();
    co_await oldest;
    window.erase(window.begin());
    ++done;
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool fake = false;
  int holdSeconds = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fake") {
      fake = true;
    } else if (arg.rfind("--hold-seconds=", 0) == 0) {
      holdSeconds = std::max(1, std::atoi(arg.c_str() + 15));
    } else {
      std::fprintf(stderr, "usage: %s [--fake] [--hold-seconds=N]\n", argv[0]);
      return 2;
    }
  }

  std::unique_ptr<DevServer> devServer;
  std::unique_ptr<testing_support::FakeServer> fakeServer;
  Endpoint endpoint = Endpoint::localhost(0);
  if (fake) {
    fakeServer = std::make_unique<testing_support::FakeServer>();
    fakeServer->setHandler([](const testing_support::RecordedRequest& request) {
      if (request.path == "/meta/status") {
        return request.query.empty()
                   ? testing_support::FakeReply::json(testing_support::statusJson("WAITING"))
                   : testing_support::FakeReply::held();
      }
      return testing_support::FakeReply::text("\"C\"");
    });
    endpoint = fakeServer->endpoint();
  } else {
    const int port = testing_support::unusedPort();
    devServer = std::make_unique<DevServer>(port);
    endpoint = Endpoint::localhost(port);
    run(pendrel_client::waitPendrel(endpoint, {.attempts = 100, .interval = std::chrono::milliseconds(50)}));
  }
  gServerPort = endpoint.port();
  std::printf("server: %s on %s\n", fake ? "in-process fake" : "development server",
              endpoint.toString().c_str());

  PendrelClient client;
  client.open(endpoint);

  // One request at a time on a kept-alive connection (the first one opens it).
  gConnections = 0;
  run(client.locale());
  std::vector<double> times;
  for (int i = 0; i < 200; ++i) {
    const auto start = Clock::now();
    run(client.locale());
    times.push_back(elapsedMicros(start));
  }
  std::printf("one request, keep-alive: median %.1f us over 200 (connections opened: %ld)\n", median(times),
              gConnections);

  gConnections = 0;
  auto start = Clock::now();
  for (int i = 0; i < 1000; ++i) run(client.locale());
  double total = elapsedMicros(start);
  std::printf("1000 requests in a row: %.1f ms, %.1f us each (connections opened: %ld)\n", total / 1000,
              total / 1000, gConnections);

  gConnections = 0;
  start = Clock::now();
  run(concurrent(client, 1000, 8));
  total = elapsedMicros(start);
  std::printf("1000 requests, 8 at a time: %.1f ms, %.1f us each (connections opened: %ld)\n", total / 1000,
              total / 1000, gConnections);
  run(client.close());

  // The status monitor while its long poll is held.
  pendrel_client::PendrelStatusMonitor monitor;
  int events = 0;
  auto subscription = monitor.onStatusChanged().listen([&events](const auto&) { ++events; });
  run(monitor.start(endpoint));
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);  // the poll goes out
  long iterations = 0;
  bool due = false;
  g_timeout_add(
      static_cast<guint>(holdSeconds) * 1000u,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &due);
  const double cpuBefore = cpuSeconds();
  start = Clock::now();
  while (!due) {
    g_main_context_iteration(nullptr, TRUE);
    ++iterations;
  }
  const double cpu = cpuSeconds() - cpuBefore;
  std::printf("status monitor, long poll held %.1f s: CPU %.3f ms, %ld loop wake-ups, %d events\n",
              elapsedMicros(start) / 1e6, cpu * 1000, iterations, events);
  run(monitor.stop());
  return 0;
}
