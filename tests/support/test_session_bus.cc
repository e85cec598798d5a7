/*
 * Holds one connection to the session bus and sends every question to the bus through a single
 * blocking helper. The constructor only records why it could not connect; isPrivate() and own()
 * turn that reason into a test failure later, so a test asks them before it uses the connection.
 * Names won through own() are remembered and given back in the destructor before the connection
 * closes.
 */
#include "support/test_session_bus.h"

#include <fstream>

namespace testing_support {
namespace {

constexpr char kHowToRun[] = "run the test through tests/support/with_own_session_bus (as CTest does)";

// Calls the bus daemon itself and waits at most 5000 ms. The caller owns the returned reply; null
// means failure, with the reason in `error` if one was passed. Floating `parameters` are consumed,
// so callers can pass g_variant_new() directly. A reply of another type than `reply` is a failure
// too.
GVariant* callBus(GDBusConnection* connection, const char* method, GVariant* parameters,
                  const GVariantType* reply, std::string* error) {
  GError* failure = nullptr;
  GVariant* result = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", method, parameters, reply,
                                                 G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &failure);
  if (!result && error) *error = failure->message;
  g_clear_error(&failure);
  return result;
}

}  // namespace

TestSessionBus::TestSessionBus() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  // An empty variable is treated like a missing one.
  if (!address || !*address) {
    error_ = "there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    return;
  }
  address_ = address;
  GError* failure = nullptr;
  // A message bus needs both flags: one for the client's side of the authentication, the other for
  // the Hello call that gives the connection its unique name.
  connection_ = g_dbus_connection_new_for_address_sync(
      address,
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &failure);
  if (!connection_)
    error_ = std::string("cannot connect to the session bus at ") + address + ": " + failure->message;
  g_clear_error(&failure);
}

TestSessionBus::~TestSessionBus() {
  if (!connection_) return;
  // Names can be released only while the connection is open. Errors are ignored, since the bus
  // drops the names of a closed connection anyway.
  for (const std::string& name : owned_) {
    g_autoptr(GVariant) released = callBus(connection_, "ReleaseName", g_variant_new("(s)", name.c_str()),
                                           G_VARIANT_TYPE("(u)"), nullptr);
  }
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
}

::testing::AssertionResult TestSessionBus::isPrivate() const {
  if (!connection_) return ::testing::AssertionFailure() << error_ << ": " << kHowToRun;
  std::string error;
  g_autoptr(GVariant) reply =
      callBus(connection_, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), &error);
  if (!reply)
    return ::testing::AssertionFailure() << "cannot list the services of the session bus: " << error;
  g_autoptr(GVariantIter) names = nullptr;
  g_variant_get(reply, "(as)", &names);
  std::string startable;
  const char* name = nullptr;
  // Each name points into `reply`, so the reply has to outlive the loop.
  while (g_variant_iter_next(names, "&s", &name)) {
    if (std::string(name) == "org.freedesktop.DBus") continue;  // the bus itself
    startable += std::string(startable.empty() ? "" : ", ") + name;
  }
  if (!startable.empty()) {
    return ::testing::AssertionFailure()
           << "the session bus at " << address_ << " is not the test's own: it can start real services ("
           << startable << "), which would answer in place of the test's stand-ins; " << kHowToRun;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TestSessionBus::own(const char* name) {
  if (!connection_) return ::testing::AssertionFailure() << "cannot own " << name << ": " << error_;
  std::string error;
  g_autoptr(GVariant) reply =
      callBus(connection_, "RequestName", g_variant_new("(su)", name, 4u /* do not queue */),
              G_VARIANT_TYPE("(u)"), &error);
  if (!reply) return ::testing::AssertionFailure() << "cannot own " << name << ": " << error;
  guint32 result = 0;
  g_variant_get(reply, "(u)", &result);
  if (result != 1 && result != 4) {  // neither the primary owner now nor already
    return ::testing::AssertionFailure() << "cannot own " << name << " on the session bus at " << address_
                                         << ": it is held by " << describeOwner(name) << "; " << kHowToRun;
  }
  // Result 4 means this connection had the name before. Recording only result 1 keeps a repeated
  // own() from listing the name twice.
  if (result == 1) owned_.emplace_back(name);
  return ::testing::AssertionSuccess();
}

// Serves only the failure message, so each lookup that fails just shortens the text. With
// everything known it reads like ":1.7 (process 412, python3)".
std::string TestSessionBus::describeOwner(const char* name) const {
  g_autoptr(GVariant) owner =
      callBus(connection_, "GetNameOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(s)"), nullptr);
  if (!owner) return "another connection";
  const char* unique = nullptr;
  g_variant_get(owner, "(&s)", &unique);
  std::string described = unique;
  g_autoptr(GVariant) pid = callBus(connection_, "GetConnectionUnixProcessID", g_variant_new("(s)", unique),
                                    G_VARIANT_TYPE("(u)"), nullptr);
  if (pid) {
    guint32 number = 0;
    g_variant_get(pid, "(u)", &number);
    std::string command;
    // If the process has ended or cannot be read, `command` stays empty and only the number is
    // shown.
    std::getline(std::ifstream("/proc/" + std::to_string(number) + "/comm"), command);
    described += " (process " + std::to_string(number) + (command.empty() ? "" : ", " + command) + ")";
  }
  return described;
}

}  // namespace testing_support
