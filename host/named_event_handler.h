#pragma once

#include <gtk/gtk.h>

// Installs the native side of the channel "ornifelWslSetupChannel" for the view: each
// "addListenerFor" watches the event's file, and "onEventSet" is sent once it appears.
void named_event_handler_register(GtkWidget* view);
