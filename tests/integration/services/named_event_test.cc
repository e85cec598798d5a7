/*
 * Follows named events from registration to the completed future, from both ends. The first test
 * plays the host by hand over the method channels: it records what the app asks for and reports
 * events with "onEventSet". The later tests run the host's own NamedEventWatcher instead, where an
 * event is set by a file appearing below XDG_RUNTIME_DIR. In each test the native side is in place
 * before the first NamedEvent is made, and results arrive only while the main loop is pumped.
 */
#include "app/services/named_event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/channel.h"
#include "host/named_event_files.h"
#include "host/named_event_handler.h"
#include "integration/client/test_support.h"
#include "support/main_loop.h"
#include "support/temp_dir.h"

using engine::Json;
using setup_app::NamedEvent;
using setup_app::WslSetupEvents;
using testing_support::await;
using testing_support::runUntil;

namespace {

// Plays the host's native side of both channels the events use.
class NativeSide {
 public:
  NativeSide() {
    events_.setMethodCallHandler([this](const engine::MethodCall& call) {
      // Method and argument are joined into one string, so a single comparison checks both and
      // their order. The argument must be a JSON string.
      calls.push_back(call.method + " " + call.arguments.get<std::string>());
      return engine::Future<Json>::value(nullptr);
    });
    window_.setMethodCallHandler([this](const engine::MethodCall& call) {
      windowCalls.push_back(call.method);
      return engine::Future<Json>::value(nullptr);
    });
  }
  ~NativeSide() {
    // The handlers capture this, so they are emptied before the object and its vectors go away.
    events_.setMethodCallHandler({});
    window_.setMethodCallHandler({});
  }
  engine::Future<Json> set(const std::string& name) { return events_.invokeMethod("onEventSet", name); }
  engine::Future<Json> call(const std::string& method) { return events_.invokeMethod(method, "x"); }

  std::vector<std::string> calls;
  std::vector<std::string> windowCalls;

 private:
  engine::MethodChannel events_{"ornifelWslSetupChannel", engine::ChannelSide::platform};
  engine::MethodChannel window_{"ornifel/window_control", engine::ChannelSide::platform};
};

}  // namespace

TEST(NamedEventTest, EventsOfTheDefaultDistributionAndTheirFlow) {
  NativeSide native;
  const std::string registeredName = setup_app::registeredEventName("Ornifel-Preview");
  const std::string closeName = setup_app::closeOobeEventName("Ornifel-Preview");
  EXPECT_EQ(registeredName, "Local\\Ornifel-Preview-registered");
  EXPECT_EQ(closeName, "Local\\Ornifel-Preview-close-oobe");

  NamedEvent registered(registeredName);
  NamedEvent close(closeName);
  // The close event comes first here, although it was created second. Both arguments have the same
  // type, so swapping them would still compile.
  WslSetupEvents events(close, registered);
  // The registrations reach the host through the loop, so wait for both; they come in the order in
  // which the events were created.
  ASSERT_TRUE(runUntil([&] { return native.calls.size() == 2; }));
  EXPECT_EQ(native.calls, (std::vector<std::string>{"addListenerFor " + registeredName, "addListenerFor " + closeName}));

  // An unknown name is ignored with an empty success; another method is refused.
  EXPECT_EQ(await(native.set("Local\\other-registered")), nullptr);
  EXPECT_THROW(await(native.call("somethingElse")), engine::MissingPluginException);
  EXPECT_FALSE(registered.future().isCompleted());

  EXPECT_EQ(await(native.set(registeredName)), nullptr);
  EXPECT_TRUE(registered.future().isCompleted());
  EXPECT_FALSE(close.future().isCompleted());
  // Set twice: the second completion fails and is answered as an error; the event stays set.
  EXPECT_THROW(await(native.set(registeredName)), engine::StateError);
  EXPECT_TRUE(registered.future().isCompleted());

  // The close event closes the window through the ordinary close request.
  EXPECT_TRUE(native.windowCalls.empty());
  await(native.set(closeName));
  // The answer to onEventSet does not prove that the window call has been made, so that is waited
  // for separately.
  ASSERT_TRUE(runUntil([&] { return !native.windowCalls.empty(); }));
  EXPECT_EQ(native.windowCalls, (std::vector<std::string>{"close"}));

  try {
    // The first object for this name is still alive, and having been set already does not free the
    // name. FAIL returns instead of throwing, so the handler below sees only the constructor's
    // exception.
    NamedEvent again(registeredName);
    FAIL() << "listening twice must fail";
  } catch (const engine::ArgumentError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot listen to the same event \"" + registeredName + "\" twice");
  }
}

// ---------------------------------------------------------------------------------------------
// With the host's native side: the events stand in as files in the private runtime folder.

namespace {

// XDG_RUNTIME_DIR for one test, put back afterwards.
class RuntimeDir {
 public:
  // An empty optional removes the variable for the test, which differs from setting it to an empty
  // string.
  explicit RuntimeDir(const std::optional<std::string>& value) {
    const char* old = g_getenv("XDG_RUNTIME_DIR");
    // Copied at once, because the pointer from g_getenv may not outlive the next change to the
    // environment.
    if (old) saved_ = old;
    if (value)
      g_setenv("XDG_RUNTIME_DIR", value->c_str(), TRUE);
    else
      g_unsetenv("XDG_RUNTIME_DIR");
  }
  ~RuntimeDir() {
    // With nothing saved the variable did not exist before, so it is removed again.
    if (saved_)
      g_setenv("XDG_RUNTIME_DIR", saved_->c_str(), TRUE);
    else
      g_unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  std::optional<std::string> saved_;
};

// The folder is spelled out here, but the file name comes from the host's own fileNameFor, so both
// sides agree on how a name is encoded.
std::string eventFile(const std::string& runtime, const std::string& name) {
  return runtime + "/ornifel-wsl-setup/events/" + named_event_files::fileNameFor(name);
}

// As the Windows side would: the setter's own way (a new file renamed into place).
void setEvent(const std::string& runtime, const std::string& name) {
  // This call creates no folders, so the events folder must exist already. A failed assertion
  // leaves only this helper, and the calling test goes on.
  ASSERT_TRUE(g_file_set_contents(eventFile(runtime, name).c_str(), "", 0, nullptr));
}

}  // namespace

TEST(NamedEventFilesTest, AnEventIsUnsetWhenCreatedSoAFileLeftFromAnEarlierRunDoesNotSetIt) {
  testing_support::TempDir dir;
  const std::string runtime = dir / "runtime";
  // Declared between the folder and the watcher: on leaving, the watcher goes first, then the
  // variable is restored, then the folder goes.
  RuntimeDir env(runtime);
  // Must come before the setEvent calls, which need the events folder; nothing in the test itself
  // creates it.
  named_event_host::NamedEventWatcher native;

  const std::string registeredName = setup_app::registeredEventName("Leftover-Test");
  const std::string closeName = setup_app::closeOobeEventName("Leftover-Test");
  // Both set in an earlier run that ended before the wizard saw them.
  setEvent(runtime, registeredName);
  setEvent(runtime, closeName);

  NamedEvent registered(registeredName);
  NamedEvent close(closeName);
  // The vanished files are the sign that listening has begun; a file set before that point would
  // count as a leftover.
  ASSERT_TRUE(runUntil([&] {
    return !g_file_test(eventFile(runtime, registeredName).c_str(), G_FILE_TEST_EXISTS) &&
           !g_file_test(eventFile(runtime, closeName).c_str(), G_FILE_TEST_EXISTS);
  })) << "the leftover files are removed";
  // That something does not happen can only be seen by giving it time: a wrongly reported leftover
  // would arrive in this pause.
  testing_support::pumpFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(registered.future().isCompleted());
  EXPECT_FALSE(close.future().isCompleted());

  // Set from now on: seen, one event at a time, also when the file is simply created.
  setEvent(runtime, registeredName);
  ASSERT_TRUE(runUntil([&] { return registered.future().isCompleted(); }));
  EXPECT_FALSE(close.future().isCompleted());
  testing_support::writeFile(eventFile(runtime, closeName), "");
  EXPECT_TRUE(runUntil([&] { return close.future().isCompleted(); }));
}

TEST(NamedEventFilesTest, AnUnusableRuntimeFolderIsAWarningNamingTheFolderAndTheEventIsNeverSet) {
  testing_support::TempDir dir;
  // A regular file in place of the runtime folder makes every path below it fail with "Not a
  // directory", whatever the user's rights.
  testing_support::writeFile(dir / "plain-file", "");
  const std::string folder = dir / "plain-file/ornifel-wsl-setup/events";
  RuntimeDir env(dir / "plain-file");
  named_event_host::NamedEventWatcher native;
  // Starts before the event is made, so that the warning from listening is caught.
  testing_support::LogCapture log;

  const std::string name = setup_app::registeredEventName("No-Folder-Test");
  NamedEvent registered(name);
  testing_support::pumpFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(registered.future().isCompleted());
  const auto warnings = log.linesStartingWith("WARNING named_event: ");
  ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(log.lines());
  EXPECT_EQ(warnings[0], "Cannot listen for the event \"" + name + "\" (the folder for event files " + folder +
                             " cannot be used (Not a directory)): it will not be seen when set");
}
