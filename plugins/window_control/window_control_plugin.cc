// Window control: title, closability, prevent-close with close-requested events, close and
// destroy of the host's top-level window, over the channel "ornifel/window_control".
//
// A user's close request (close button, keyboard, window manager) arrives as delete-event:
// it is dropped while the window is not closable, turned into a "close" event while
// prevent-close is on, and let through otherwise. A close asked for by the program ("close")
// ignores closability.
#include "plugins/window_control/window_control_plugin.h"

#include "engine/channel.h"

namespace {

constexpr char kChannel[] = "ornifel/window_control";

// Belongs to the view it controls and is deleted along with the view's object data. The window is
// only borrowed: its pointer is cleared when GTK destroys it.
class WindowControl {
 public:
  explicit WindowControl(GtkWidget* view) : view_(view), channel_(kChannel, engine::ChannelSide::platform) {
    channel_.setMethodCallHandler([this](const engine::MethodCall& call) { return handle(call); });
  }

  ~WindowControl() {
    // The handler captures this, so it is removed before the members go.
    channel_.setMethodCallHandler({});
    // A window that outlives the view would otherwise call back into freed memory.
    if (window_) g_signal_handlers_disconnect_by_data(window_, this);
  }

 private:
  GtkWindow* window() {
    // The cached pointer also guarantees that the signals are connected once per window.
    if (window_) return window_;
    GtkWidget* top = gtk_widget_get_toplevel(view_);
    // For a view not yet placed in a window, GTK returns the topmost widget, possibly the view
    // itself. Nothing is cached then, so a later call tries again.
    if (!GTK_IS_WINDOW(top)) return nullptr;
    window_ = GTK_WINDOW(top);
    g_signal_connect(window_, "delete-event", G_CALLBACK(&WindowControl::onDelete), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(&WindowControl::onFocusIn), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(&WindowControl::onFocusOut), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&WindowControl::onDestroyed), this);
    return window_;
  }

  engine::Future<engine::Json> handle(const engine::MethodCall& call) {
    using engine::Json;
    // Runs before the method name is looked at, so the first call of whatever kind connects the
    // signals. Until then close requests take GTK's default course.
    GtkWindow* w = window();
    if (!w) throw engine::PlatformException("no-window", "the view has no window");
    const std::string& m = call.method;
    if (m == "ensureInitialized") return ok();
    if (m == "setPreventClose") {
      preventClose_ = boolArgument(call);
      return ok();
    }
    if (m == "isPreventClose") return engine::Future<Json>::value(preventClose_);
    if (m == "setClosable") {
      closable_ = boolArgument(call);
      // This is only a hint to the window manager about the close button; onDelete() enforces
      // closable_ for requests that still arrive.
      gtk_window_set_deletable(w, closable_);
      return ok();
    }
    if (m == "isClosable") return engine::Future<Json>::value(closable_);
    if (m == "setTitle") {
      if (!call.arguments.is_string()) throw engine::PlatformException("bad-argument", "setTitle expects a text");
      gtk_window_set_title(w, call.arguments.get<std::string>().c_str());
      return ok();
    }
    if (m == "close") {
      // With prevent-close on, the application is asked through the event and can answer with
      // "destroy".
      if (preventClose_)
        emit("close");
      else
        gtk_widget_destroy(GTK_WIDGET(w));
      return ok();
    }
    if (m == "destroy") {
      // Ignores both flags: destroying a widget emits no delete-event, so onDelete() is not
      // consulted. onDestroyed() then clears window_.
      gtk_widget_destroy(GTK_WIDGET(w));
      return ok();
    }
    throw engine::MethodNotImplemented{};
  }

  static engine::Future<engine::Json> ok() { return engine::Future<engine::Json>::value(nullptr); }

  static bool boolArgument(const engine::MethodCall& call) {
    // Strict about the type: 1 or "true" is refused, and the flag keeps its old value.
    if (!call.arguments.is_boolean())
      throw engine::PlatformException("bad-argument", call.method + " expects a truth value");
    return call.arguments.get<bool>();
  }

  void emit(const char* eventName) {
    channel_.invokeMethod("onEvent", engine::Json{{"eventName", eventName}})
        .onComplete([](const engine::Future<engine::Json>& f) {
          // Nobody listening on the application side is fine.
          (void)f.errorPtr();
        });
  }

  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<WindowControl*>(data);
    // Checked first, so a window that is not closable sends no event even with prevent-close on.
    // TRUE stops GTK's default handling, which would destroy the window.
    if (!self->closable_) return TRUE;
    if (self->preventClose_) {
      self->emit("close");
      return TRUE;
    }
    return FALSE;
  }

  static gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<WindowControl*>(data)->emit("focus");
    // FALSE lets GTK go on with its own focus handling.
    return FALSE;
  }

  static gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<WindowControl*>(data)->emit("blur");
    return FALSE;
  }

  // Keeps the destructor and later calls from using a dead window.
  static void onDestroyed(GtkWidget*, gpointer data) { static_cast<WindowControl*>(data)->window_ = nullptr; }

  GtkWidget* view_;
  GtkWindow* window_ = nullptr;
  engine::MethodChannel channel_;
  bool preventClose_ = false;
  bool closable_ = true;
};

}  // namespace

void window_control_plugin_register_with_registrar(EnginePluginRegistrar* registrar) {
  GtkWidget* view = engine_plugin_registrar_get_view(registrar);
  // The view owns the object from here on; storing another under the same key deletes the earlier
  // one.
  g_object_set_data_full(G_OBJECT(view), "window-control-plugin", new WindowControl(view),
                         [](gpointer p) { delete static_cast<WindowControl*>(p); });
}
