#pragma once
// What the application module sees of the engine: its arguments and assets, the view that
// shows its root widget, the host window, and the handler of errors thrown by widgets.

#include <gtkmm.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Binding {
 public:
  static Binding& instance();
  // Makes sure the binding exists (idempotent); must precede any channel use.
  static Binding& ensureInitialized();

  const std::vector<std::string>& entryArguments() const { return arguments_; }
  // The absolute path of an asset, given its path relative to the assets folder ("assets/x.gif").
  std::string assetPath(const std::string& relative) const;
  // Where a picture's twin for screens of scale 2 lies: "dir/name@2x.ext" for "dir/name.ext".
  static std::string doubleScalePath(const std::string& path);

  // Shows `root` as the view's only child (replacing any earlier root) and moves the focus into it.
  void runApp(Gtk::Widget& root);
  // The view and its top-level window; null while there is no view (e.g. in unit tests).
  GtkWidget* view() const { return view_; }
  GtkWindow* window() const;

  // Errors thrown by signal handlers while building, laying out and painting widgets.
  using WidgetErrorHandler = std::function<void(std::exception_ptr)>;
  void setWidgetErrorHandler(WidgetErrorHandler handler);

  // Used by the embedding, and by tests that host widgets in a window of their own.
  void attach(GtkWidget* view, std::vector<std::string> arguments, std::string assetsDir);

 private:
  Binding();
  GtkWidget* view_ = nullptr;
  std::vector<std::string> arguments_;
  std::string assetsDir_;
  WidgetErrorHandler widgetErrorHandler_;
};

}  // namespace engine
