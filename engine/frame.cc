#include "engine/frame.h"

namespace engine {

Future<void> afterNextFrame(GtkWidget* widget) {
  auto* completer = new Completer<void>();
  auto future = completer->future();
  if (widget && gtk_widget_get_mapped(widget)) {
    gtk_widget_add_tick_callback(
        widget,
        [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
          static_cast<Completer<void>*>(data)->complete();
          return G_SOURCE_REMOVE;
        },
        completer, [](gpointer data) {
          auto* c = static_cast<Completer<void>*>(data);
          // A widget destroyed before its frame still lets the waiter go on.
          if (!c->isCompleted()) c->complete();
          delete c;
        });
  } else {
    g_idle_add_full(
        GDK_PRIORITY_REDRAW + 10,
        [](gpointer data) -> gboolean {
          static_cast<Completer<void>*>(data)->complete();
          return G_SOURCE_REMOVE;
        },
        completer, [](gpointer data) { delete static_cast<Completer<void>*>(data); });
  }
  return future;
}

}  // namespace engine
