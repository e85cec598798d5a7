// Requests that come after the window has been destroyed (a late close event, a termination
// signal during the exit) are no errors. Its own program: the window goes once per process.
#include <gtest/gtest.h>

#include "engine/channel.h"
#include "support/main_loop.h"
#include "wizard/utils/window.h"

using testing_support::await;

TEST(WindowGoneTest, LaterRequestsToCloseOrDestroyChangeNothing) {
  std::vector<std::string> calls;
  {
    engine::MethodChannel native("ornifel/window_control", engine::ChannelSide::platform);
    native.setMethodCallHandler([&](const engine::MethodCall& call) {
      calls.push_back(call.method);
      return engine::Future<engine::Json>::value(nullptr);
    });
    await(ornifel_wizard::closeWindow());
    await(ornifel_wizard::destroyWindow());
    native.setMethodCallHandler({});  // the window control goes with the window
  }
  EXPECT_NO_THROW(await(ornifel_wizard::closeWindow()));
  EXPECT_NO_THROW(await(ornifel_wizard::destroyWindow()));
  EXPECT_EQ(calls, (std::vector<std::string>{"close", "destroy"}));
}
