#pragma once

#include <gtk/gtk.h>

// Registers every plug-in with the view, which serves as the plug-in registry.
void register_plugins(GtkWidget* registry);
