// The window-theming plug-in follows the desktop's own preference: GSettings' color-scheme (in
// memory here) or a stand-in XDG desktop portal on a session bus of the test's own; and the root view applies
// what it reports without the plug-in reading that back.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/channel.h"
#include "engine/embedding.h"
#include "plugins/window_theming/window_theming_plugin.h"
#include "support/main_loop.h"
#include "support/test_session_bus.h"

using engine::Json;
using testing_support::await;
using testing_support::pumpFor;
using testing_support::runUntil;

namespace {

// Runs before main: never the real desktop's settings, also when the program is run by hand.
bool isolateFromTheDesktop() {
  // GTK_THEME would override the theme settings these tests switch. The backend must be chosen
  // before GIO creates its default one, because that choice then holds for the whole process.
  g_unsetenv("GTK_THEME");
  return g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
}
// A namespace-scope initializer runs before main; SetUp asserts the result, so a failed g_setenv
// fails the tests.
const bool kIsolated = isolateFromTheDesktop();

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kAppearance[] = "org.freedesktop.appearance";

// Serves org.freedesktop.portal.Settings under the portal's name, on a connection of its own to
// the test's private session bus; the name goes with it.
class FakePortal {
 public:
  // Without `colorScheme` the portal does not know the setting.
  explicit FakePortal(std::optional<guint32> colorScheme) : colorScheme_(colorScheme) {
    static const char kXml[] =
        "<node><interface name='org.freedesktop.portal.Settings'>"
        "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='v' direction='out'/></method>"
        "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
        "</interface></node>";
    // Parsed once and kept for the life of the process, so interfaces[0] stays valid for each
    // portal a test creates.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable{&FakePortal::onCall, nullptr, nullptr, {}};
    // Without a connection object_ stays 0, which the destructor takes as nothing to unregister.
    if (bus_.connection())
      object_ = g_dbus_connection_register_object(bus_.connection(), kPortalPath, node->interfaces[0],
                                                  &vtable, this, nullptr, nullptr);
  }

  ~FakePortal() {
    // The registration holds a bare pointer to this object, so it has to end first. bus_ is still
    // alive here, as members are destroyed after the destructor's body.
    if (object_) g_dbus_connection_unregister_object(bus_.connection(), object_);
  }

  // Takes the portal's name; the failure says who holds it instead.
  ::testing::AssertionResult start() { return bus_.own(kPortalName); }

  void settingChanged(const char* ns, const char* key, GVariant* value) {
    // The null destination broadcasts the signal. The format's "v" boxes the value once and takes
    // over its floating reference, so callers pass a new variant and do not free it.
    g_dbus_connection_emit_signal(bus_.connection(), nullptr, kPortalPath, "org.freedesktop.portal.Settings",
                                  "SettingChanged", g_variant_new("(ssv)", ns, key, value), nullptr);
  }

 private:
  static void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakePortal*>(data);
    const char* ns = nullptr;
    const char* key = nullptr;
    // "&s" borrows the strings from parameters, so they are not freed and are valid only during
    // this call.
    g_variant_get(parameters, "(&s&s)", &ns, &key);
    if (std::string(method) == "Read" && self->colorScheme_ && std::string(ns) == kAppearance &&
        std::string(key) == "color-scheme") {
      // Read answers the value boxed once more than SettingChanged carries it.
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(v)", g_variant_new("v", g_variant_new_uint32(*self->colorScheme_))));
      // The reply has used up the invocation; going on to the error below would answer the same
      // call twice.
      return;
    }
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found");
  }

  testing_support::TestSessionBus bus_;
  guint object_ = 0;
  std::optional<guint32> colorScheme_;
};

// A test usually sets the desktop's scheme, calls startPlugin() and listen(), then changes the
// scheme and waits with reported(). GSettings and GtkSettings are shared by the whole process, so
// SetUp puts both back to light.
class WindowThemingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kIsolated);
    // Also the cases without a stand-in: the plug-in asks the portal first, and a real one
    // must not answer.
    ASSERT_TRUE(testing_support::TestSessionBus().isPrivate());
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    // Looked up first because g_settings_new aborts the whole program when the schema is missing,
    // while the assertion fails just this test.
    g_autoptr(GSettingsSchema) schema = g_settings_schema_source_lookup(
        g_settings_schema_source_get_default(), "org.gnome.desktop.interface", TRUE);
    ASSERT_TRUE(schema) << "the schema comes from gsettings-desktop-schemas (tools/install-deps)";
    desktop_ = g_settings_new("org.gnome.desktop.interface");
    setScheme("default");
    setAppPrefersDark(false);
  }

  void TearDown() override {
    // The handler captures this fixture, so it is removed before the fixture goes.
    app_.setMethodCallHandler({});
    windowControl_.setMethodCallHandler({});
    if (window_) gtk_widget_destroy(window_);
    // TearDown also runs after a skip or a failed SetUp, so each step here copes with a null
    // window, settings object or desktop_.
    setAppPrefersDark(false);
    g_clear_object(&desktop_);
  }

  void setScheme(const char* scheme) { g_settings_set_string(desktop_, "color-scheme", scheme); }

  static void setAppPrefersDark(bool dark) {
    if (GtkSettings* settings = gtk_settings_get_default())
      g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  }
  static bool appPrefersDark() {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark;
  }

  // A window with an engine view and the plug-in registered on it, as the host does.
  GtkWidget* startPlugin() {
    // The window is not shown here; a test that needs it visible adds its content to the returned
    // view and shows it itself.
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    EngineProject* project = engine_project_new();
    GtkWidget* view = engine_view_new_without_module(project);
    engine_project_unref(project);
    gtk_container_add(GTK_CONTAINER(window_), view);
    EnginePluginRegistrar* registrar =
        engine_plugin_registry_get_registrar_for_plugin(view, "WindowThemingPlugin");
    window_theming_plugin_register_with_registrar(registrar);
    engine_plugin_registrar_unref(registrar);
    return view;
  }

  // Plays the application side of the channel, recording every report.
  void listen() {
    app_.setMethodCallHandler([this](const engine::MethodCall& call) {
      if (call.method == "onThemeChanged") reports_.push_back(call.arguments.get<std::string>());
      return engine::Future<Json>::value(nullptr);
    });
  }

  std::string themeMode() { return await(app_.invokeMethod("getThemeMode")).get<std::string>(); }

  // Waits for at least count reports, then demands exactly that many. If one change has produced
  // two reports by then, reported(1) sees a size of 2 and fails.
  bool reported(size_t count) {
    return runUntil([&] { return reports_.size() >= count; }) && reports_.size() == count;
  }

  GSettings* desktop_ = nullptr;
  GtkWidget* window_ = nullptr;
  engine::MethodChannel app_{"ornifel/window_theming"};
  // The platform end of the channel: here the test answers the calls that the window-control
  // plug-in would otherwise get.
  engine::MethodChannel windowControl_{"ornifel/window_control", engine::ChannelSide::platform};
  std::vector<std::string> reports_;
};

}  // namespace

TEST_F(WindowThemingTest, EachChangeOfTheDesktopColorSchemeIsReported) {
  startPlugin();
  listen();
  EXPECT_EQ(themeMode(), "light");
  // Starting from light, each step flips the mode, so each owes exactly one report. "default" and
  // "prefer-light" both mean light and are therefore kept apart by a dark step.
  const struct {
    const char* scheme;
    const char* mode;
  } steps[] = {
      {"prefer-dark", "dark"}, {"default", "light"}, {"prefer-dark", "dark"}, {"prefer-light", "light"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.scheme);
    const size_t before = reports_.size();
    setScheme(step.scheme);
    ASSERT_TRUE(reported(before + 1));
    EXPECT_EQ(reports_.back(), step.mode);
    EXPECT_EQ(themeMode(), step.mode);
  }
}

TEST_F(WindowThemingTest, TheApplicationsOwnDarkSettingIsNotTakenForTheDesktops) {
  startPlugin();
  listen();
  EXPECT_EQ(themeMode(), "light");
  setScheme("prefer-dark");
  ASSERT_TRUE(reported(1));
  setAppPrefersDark(true);  // what the application does on "dark"
  setScheme("default");
  ASSERT_TRUE(reported(2));
  // The application's own setting is still dark here, so a plug-in that read it back would have
  // said "dark".
  EXPECT_EQ(reports_.back(), "light");

  setAppPrefersDark(true);
  // No report is expected, so there is no condition to wait for; the loop runs for a while and the
  // count must still be 2.
  pumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(reports_.size(), 2u);
  EXPECT_EQ(themeMode(), "light");
}

TEST_F(WindowThemingTest, TheRootViewFollowsTheDesktopFromDarkToLightAndBack) {
  // Answers null to whatever the root view asks of window control, as that plug-in is not
  // registered in this test.
  windowControl_.setMethodCallHandler(
      [](const engine::MethodCall&) { return engine::Future<Json>::value(nullptr); });
  GtkWidget* view = startPlugin();
  auto holder = std::make_shared<setup_app::AppModelHolder>(setup_app::AppModel{});
  gtk_container_add(GTK_CONTAINER(view),
                    GTK_WIDGET(Gtk::make_managed<setup_app::OrnifelWslSetupApp>(holder)->gobj()));
  gtk_widget_show_all(window_);
  // Nothing in this test writes the GTK setting itself, so a match shows that the desktop's change
  // went through the plug-in and the view. The last round proves that following still works after
  // the view has written both values.
  for (bool dark : {true, false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    setScheme(dark ? "prefer-dark" : "default");
    EXPECT_TRUE(runUntil([&] { return appPrefersDark() == dark; }));
  }
}

TEST_F(WindowThemingTest, ThePortalWinsOverGSettingsAndReportsItsChanges) {
  // The portal says 1, dark, while GSettings says light, so "dark" below can come only from the
  // portal. It takes its name before the plug-in is registered, to be there for the first
  // question.
  FakePortal portal(1);
  ASSERT_TRUE(portal.start());
  setScheme("prefer-light");
  startPlugin();
  listen();
  EXPECT_EQ(themeMode(), "dark");

  setScheme("default");  // GSettings is not the source while the portal answers
  // Each of these signals is wrong in one point: the key, the namespace, then the value's type.
  // The current mode is dark and the values stand for light, so taking one by mistake would show
  // up as a report.
  portal.settingChanged(kAppearance, "accent-color", g_variant_new_uint32(2));
  portal.settingChanged("org.example.other", "color-scheme", g_variant_new_uint32(2));
  portal.settingChanged(kAppearance, "color-scheme", g_variant_new_string("prefer-light"));
  pumpFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(reports_.empty());

  // Begins from dark and flips each time: 2 gives light, 1 dark and 0, no preference, light again.
  const struct {
    guint32 value;
    const char* mode;
  } steps[] = {{2, "light"}, {1, "dark"}, {0, "light"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.value);
    const size_t before = reports_.size();
    portal.settingChanged(kAppearance, "color-scheme", g_variant_new_uint32(step.value));
    ASSERT_TRUE(reported(before + 1));
    EXPECT_EQ(reports_.back(), step.mode);
  }
}

TEST_F(WindowThemingTest, APortalWithoutTheAppearanceSettingLeavesGSettingsInCharge) {
  // The name is owned but Read answers NotFound, which is a different case from no portal on the
  // bus.
  FakePortal portal(std::nullopt);
  ASSERT_TRUE(portal.start());
  // Dark differs from the scheme SetUp leaves, so the first answer shows that GSettings was really
  // read.
  setScheme("prefer-dark");
  startPlugin();
  listen();
  EXPECT_EQ(themeMode(), "dark");
  // Changes must be followed too, not just the first value.
  setScheme("default");
  ASSERT_TRUE(reported(1));
  EXPECT_EQ(reports_.back(), "light");
}
