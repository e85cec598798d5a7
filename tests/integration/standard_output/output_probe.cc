// Writes through the process's standard output as the wizard does, for a test that holds the
// other end of that pipe. Arguments: the log path, then the step.
//   flood: relays a child's 200000 lines, then logs 1000 lines; reports "relayed" on standard
//          error, keeps the loop ticking ("tick N" every 10 ms) and, once the output has drained,
//          logs "after the drop" and ends.
//   exit:  logs 3000 lines without running the loop, reports "exiting", and returns.
#include <gio/gio.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "engine/future.h"
#include "engine/timer.h"
#include "logger/logger.h"
#include "logger/standard_output.h"

namespace {

using ornifel_logger::Logger;
using ornifel_logger::OutputWriter;

// Straight to the descriptor: standard error is a file that the test reads while this runs.
void report(const std::string& text) {
  const std::string line = text + "\n";
  if (::write(STDERR_FILENO, line.data(), line.size()) < 0) std::abort();
}

std::shared_ptr<GSubprocess> spawnLines() {
  GError* error = nullptr;
  GSubprocess* child = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, "seq", "-f", "relay %g", "0",
                                        "199999", nullptr);
  if (!child) {
    report(std::string("cannot start seq: ") + error->message);
    std::exit(3);
  }
  return std::shared_ptr<GSubprocess>(child, g_object_unref);
}

engine::Future<void> flood(GMainLoop* loop) {
  const Logger log("probe");
  auto child = spawnLines();
  auto stream = std::shared_ptr<GInputStream>(
      G_INPUT_STREAM(g_object_ref(g_subprocess_get_stdout_pipe(child.get()))), g_object_unref);
  auto relayed = ornifel_logger::relayLines(stream, OutputWriter::standardOutput());
  co_await relayed;
  for (int i = 0; i < 1000; ++i) log.info("line " + std::to_string(i));
  report("relayed");

  auto drained = [] { return OutputWriter::standardOutput().queuedBytes() == 0; };
  while (!drained()) {
    auto pause = engine::delay(std::chrono::milliseconds(10));
    co_await pause;
  }
  log.info("after the drop");
  while (!drained()) {
    auto pause = engine::delay(std::chrono::milliseconds(10));
    co_await pause;
  }
  g_main_loop_quit(loop);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  Logger::setup(ornifel_logger::LogLevel::info, argv[1]);
  const std::string step = argv[2];
  if (step == "exit") {
    const Logger log("probe");
    for (int i = 0; i < 3000; ++i) log.info("line " + std::to_string(i));
    report("exiting");
    return 0;
  }
  if (step != "flood") return 2;

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int ticks = 0;
  const auto ticking = engine::Timer::periodic(std::chrono::milliseconds(10),
                                               [&ticks] { report("tick " + std::to_string(++ticks)); });
  auto done = flood(loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return done.hasError() ? 1 : 0;
}
