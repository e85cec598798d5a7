#pragma once
// Shared by the client's integration tests: the log as the console shows it, and errors that
// reached the uncaught-error handler.

#include <gtest/gtest.h>

#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "engine/microtask.h"
#include "logger/logger.h"

namespace testing_support {

// Lines of the console log written while it is alive, e.g. "INFO pendrel_client: Opening ...".
// The threshold is set for the whole process.
class LogCapture {
 public:
  explicit LogCapture(ornifel_logger::LogLevel level = ornifel_logger::LogLevel::debug) {
    // Before the capture begins: the set-up reports where it logs to.
    ornifel_logger::Logger::setup(level, ::testing::TempDir() + "ornifel-client-test/client_test.log");
    ::testing::internal::CaptureStdout();
  }
  ~LogCapture() {
    if (!taken_) ::testing::internal::GetCapturedStdout();
  }

  // Ends the capture.
  const std::vector<std::string>& lines() {
    if (!taken_) {
      taken_ = true;
      std::istringstream in(::testing::internal::GetCapturedStdout());
      for (std::string line; std::getline(in, line);) {
        lines_.push_back(line);
      }
    }
    return lines_;
  }

  // The captured lines that begin with `prefix` (e.g. "DEBUG pendrel_client: ").
  std::vector<std::string> linesStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : lines()) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    }
    return out;
  }

 private:
  bool taken_ = false;
  std::vector<std::string> lines_;
};

// Collects what reaches the uncaught-error handler while it is alive.
class UncaughtErrors {
 public:
  UncaughtErrors() {
    previous_ =
        engine::setUncaughtErrorHandler([this](std::exception_ptr error) { errors_.push_back(error); });
  }
  ~UncaughtErrors() { engine::setUncaughtErrorHandler(previous_); }
  const std::vector<std::exception_ptr>& errors() const { return errors_; }
  // Once a test has looked at the errors it expected.
  void clear() { errors_.clear(); }

 private:
  engine::UncaughtErrorHandler previous_;
  std::vector<std::exception_ptr> errors_;
};

}  // namespace testing_support
