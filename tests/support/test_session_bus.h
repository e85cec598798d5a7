#pragma once
// A connection of its own to the session bus, for a test that stands in for a bus service (the
// desktop portal, a settings daemon). That bus is to be the test's own
// (tests/support/with_own_session_bus): nothing can be started on it, so a real service never
// answers in the stand-in's place, not even between two cases while no stand-in runs.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testing_support {

class TestSessionBus {
 public:
  TestSessionBus();
  ~TestSessionBus();  // lets its names go
  TestSessionBus(const TestSessionBus&) = delete;
  TestSessionBus& operator=(const TestSessionBus&) = delete;

  // Success when the session bus is set (never autolaunched) and has no service it could start;
  // otherwise what is wrong, and how the test is to be run.
  ::testing::AssertionResult isPrivate() const;

  // Owns `name` at once (never queued behind another owner); a failure names who holds it.
  ::testing::AssertionResult own(const char* name);

  // Null when isPrivate() fails for want of a bus.
  GDBusConnection* connection() const { return connection_; }

 private:
  std::string describeOwner(const char* name) const;

  GDBusConnection* connection_ = nullptr;
  std::string address_;
  std::string error_;
  std::vector<std::string> owned_;
};

}  // namespace testing_support
