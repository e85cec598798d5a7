#include "engine/binding.h"

#include "engine/microtask.h"

namespace engine {

Binding::Binding() {
  Gtk::Main::init_gtkmm_internals();
  // gtkmm catches exceptions that escape signal handlers and hands them here.
  Glib::add_exception_handler([this] {
    auto error = std::current_exception();
    if (widgetErrorHandler_)
      widgetErrorHandler_(error);
    else
      reportUncaughtError(error);
  });
}

Binding& Binding::instance() {
  static Binding* binding = new Binding();  // lives as long as the process
  return *binding;
}

Binding& Binding::ensureInitialized() { return instance(); }

std::string Binding::doubleScalePath(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "@2x";
  return path.substr(0, dot) + "@2x" + path.substr(dot);
}

std::string Binding::assetPath(const std::string& relative) const {
  return Glib::build_filename(assetsDir_, relative);
}

void Binding::attach(GtkWidget* view, std::vector<std::string> arguments, std::string assetsDir) {
  view_ = view;
  arguments_ = std::move(arguments);
  assetsDir_ = std::move(assetsDir);
}

GtkWindow* Binding::window() const {
  if (!view_) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(view_);
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

void Binding::runApp(Gtk::Widget& root) {
  if (!view_) return;
  GtkContainer* container = GTK_CONTAINER(view_);
  GList* children = gtk_container_get_children(container);
  for (GList* c = children; c; c = c->next) gtk_container_remove(container, GTK_WIDGET(c->data));
  g_list_free(children);
  gtk_box_pack_start(GTK_BOX(view_), root.gobj(), TRUE, TRUE, 0);
  root.show();
  const bool focusHere = !window() || !gtk_window_get_focus(window()) || gtk_window_get_focus(window()) == view_;
  // The view holds the focus only until a root arrives: a focusable container keeps Tab on
  // itself and would never let it reach the root's controls.
  gtk_widget_set_can_focus(view_, FALSE);
  if (focusHere) gtk_widget_child_focus(view_, GTK_DIR_TAB_FORWARD);
}

void Binding::setWidgetErrorHandler(WidgetErrorHandler handler) { widgetErrorHandler_ = std::move(handler); }

}  // namespace engine
