// The window-control plug-in on a real window: the user's close request versus the program's.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <vector>

#include "engine/channel.h"
#include "engine/embedding.h"
#include "plugins/window_control/window_control_plugin.h"
#include "support/main_loop.h"

using engine::Json;
using testing_support::await;
using testing_support::runUntil;

namespace {

// Each test gets a fresh top-level window with an engine view and the plug-in registered on it.
// Calls go out through app_, the plug-in's events come back into events_, and a closed window
// shows as window_ turning null.
class WindowControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Disposal of the widget sets window_ to null. The tests read that as "closed", and it keeps
    // TearDown from destroying the window twice.
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    EngineProject* project = engine_project_new();
    GtkWidget* view = engine_view_new_without_module(project);
    engine_project_unref(project);
    gtk_container_add(GTK_CONTAINER(window_), view);
    gtk_widget_show_all(window_);
    EnginePluginRegistrar* registrar = engine_plugin_registry_get_registrar_for_plugin(view, "WindowControlPlugin");
    window_control_plugin_register_with_registrar(registrar);
    engine_plugin_registrar_unref(registrar);
    // Set before the first call, so events are recorded from the start; every call is answered
    // with null.
    app_.setMethodCallHandler([this](const engine::MethodCall& call) {
      if (call.method == "onEvent") events_.push_back(call.arguments.value("eventName", ""));
      return engine::Future<Json>::value(nullptr);
    });
    await(app_.invokeMethod("ensureInitialized"));
  }

  void TearDown() override {
    app_.setMethodCallHandler({});
    if (window_) gtk_widget_destroy(window_);
  }

  // What the close button, Alt+F4 and the window manager all send.
  void userClose() {
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    // gdk_event_free drops a reference on the event's window, so the event must be given one of
    // its own.
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
    // GTK destroys the window on a delete event unless a handler stops it.
    gtk_main_do_event(event);
    gdk_event_free(event);
    testing_support::pumpFor(std::chrono::milliseconds(20));
  }

  int closeEvents() const { return static_cast<int>(std::count(events_.begin(), events_.end(), "close")); }

  GtkWidget* window_ = nullptr;
  engine::MethodChannel app_{"ornifel/window_control"};
  std::vector<std::string> events_;
};

}  // namespace

TEST_F(WindowControlTest, WithoutPreventCloseTheUserClosesTheWindow) {
  userClose();
  EXPECT_EQ(window_, nullptr);
  EXPECT_EQ(closeEvents(), 0);
}

TEST_F(WindowControlTest, PreventCloseTurnsEveryCloseRequestIntoAnEvent) {
  await(app_.invokeMethod("setPreventClose", true));
  // The user's close gives the first "close" event and the program's close below the second, hence
  // the count of 2.
  userClose();
  ASSERT_NE(window_, nullptr);
  await(app_.invokeMethod("close"));
  ASSERT_TRUE(runUntil([&] { return closeEvents() == 2; }));
  EXPECT_NE(window_, nullptr);
  // Unlike "close", "destroy" takes the window away even while closing is prevented.
  await(app_.invokeMethod("destroy"));
  EXPECT_EQ(window_, nullptr);
}

TEST_F(WindowControlTest, NotClosableBlocksOnlyTheUsersClose) {
  await(app_.invokeMethod("setPreventClose", true));
  await(app_.invokeMethod("setClosable", false));
  EXPECT_FALSE(gtk_window_get_deletable(GTK_WINDOW(window_)));
  userClose();
  // A blocked user close is not even reported, although prevention is on.
  EXPECT_EQ(closeEvents(), 0);
  await(app_.invokeMethod("close"));  // the program's own request still gets through
  ASSERT_TRUE(runUntil([&] { return closeEvents() == 1; }));

  await(app_.invokeMethod("setClosable", true));
  userClose();
  EXPECT_TRUE(runUntil([&] { return closeEvents() == 2; }));

  // With prevention off, the program's close destroys the window although the user still may not
  // close it.
  await(app_.invokeMethod("setPreventClose", false));
  await(app_.invokeMethod("setClosable", false));
  await(app_.invokeMethod("close"));
  EXPECT_EQ(window_, nullptr);
}

TEST_F(WindowControlTest, TitleAndBadArguments) {
  await(app_.invokeMethod("setTitle", "Ornifel WSL"));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window_)), "Ornifel WSL");
  EXPECT_THROW(await(app_.invokeMethod("setClosable", "yes")), engine::PlatformException);
  EXPECT_THROW(await(app_.invokeMethod("maximize")), engine::MissingPluginException);
  // The refused "yes" has left the setting as it was.
  EXPECT_EQ(await(app_.invokeMethod("isClosable")), true);
}
