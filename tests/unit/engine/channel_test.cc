/*
 * Connects two MethodChannel objects of the same name, one per side, and checks that calls,
 * results and errors cross between them. A call goes from invokeMethod to the handler set on the
 * opposite side, and its outcome comes back through the future the caller awaits.
 */
#include <gtest/gtest.h>

#include "engine/channel.h"
#include "support/main_loop.h"

using engine::ChannelSide;
using engine::Future;
using engine::Json;
using engine::MethodChannel;
using testing_support::await;

TEST(ChannelTest, CallsTravelBothWaysAsynchronously) {
  MethodChannel app("test/echo", ChannelSide::application);
  MethodChannel native("test/echo", ChannelSide::platform);
  bool handled = false;
  native.setMethodCallHandler([&](const engine::MethodCall& call) {
    handled = true;
    return Future<Json>::value(Json{{"method", call.method}, {"argument", call.arguments}});
  });
  app.setMethodCallHandler([](const engine::MethodCall& call) { return Future<Json>::value(call.arguments); });

  auto reply = app.invokeMethod("ping", 42);
  EXPECT_FALSE(handled);  // never inside the caller
  EXPECT_EQ(await(reply), (Json{{"method", "ping"}, {"argument", 42}}));
  EXPECT_EQ(await(native.invokeMethod("back", "hi")), "hi");
  // The handler refers to the local handled, so it is replaced by an empty one before the test
  // returns.
  native.setMethodCallHandler({});
  app.setMethodCallHandler({});
}

TEST(ChannelTest, ErrorAndNotImplementedReplies) {
  MethodChannel app("test/errors", ChannelSide::application);
  MethodChannel native("test/errors", ChannelSide::platform);
  native.setMethodCallHandler([](const engine::MethodCall& call) -> Future<Json> {
    // The handler throws instead of returning a future; the caller still receives the code,
    // message and details through its await.
    if (call.method == "fail") throw engine::PlatformException("E1", "it failed", Json{{"x", 1}});
    // For the caller this ends in the same exception type as having no handler at all.
    throw engine::MethodNotImplemented{};
  });
  try {
    await(app.invokeMethod("fail"));
    FAIL() << "expected an error reply";
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code(), "E1");
    EXPECT_EQ(e.message(), "it failed");
    EXPECT_EQ(e.details(), (Json{{"x", 1}}));
  }
  EXPECT_THROW(await(app.invokeMethod("other")), engine::MissingPluginException);
  native.setMethodCallHandler({});
  EXPECT_THROW(await(app.invokeMethod("fail")), engine::MissingPluginException);  // no handler at all
}
