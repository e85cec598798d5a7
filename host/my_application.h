#pragma once

#include <gtk/gtk.h>

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// The application id; its last component names the program.
#define MY_APPLICATION_ID "org.ornifel.ornifel_wsl_setup"

MyApplication* my_application_new();
