#pragma once
// Frame-clock callbacks of a widget, for steps that must wait until something has been drawn.

#include <gtk/gtk.h>

#include "engine/future.h"

namespace engine {

// Completes once the widget's next frame has been drawn (or soon, when it is not mapped).
Future<void> afterNextFrame(GtkWidget* widget);

}  // namespace engine
