#include "app/services/named_event.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/channel.h"
#include "support/main_loop.h"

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
      calls.push_back(call.method + " " + call.arguments.get<std::string>());
      return engine::Future<Json>::value(nullptr);
    });
    window_.setMethodCallHandler([this](const engine::MethodCall& call) {
      windowCalls.push_back(call.method);
      return engine::Future<Json>::value(nullptr);
    });
  }
  ~NativeSide() {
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
  WslSetupEvents events(close, registered);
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
  ASSERT_TRUE(runUntil([&] { return !native.windowCalls.empty(); }));
  EXPECT_EQ(native.windowCalls, (std::vector<std::string>{"close"}));

  try {
    NamedEvent again(registeredName);
    FAIL() << "listening twice must fail";
  } catch (const engine::ArgumentError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot listen to the same event \"" + registeredName + "\" twice");
  }
}
