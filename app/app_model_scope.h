#pragma once
// The application model of a widget tree: the root provides the observable holder, and any
// widget below it can follow the model as start-up replaces it.

#include <gtkmm.h>

#include <functional>
#include <memory>

#include "app/app_model.h"

namespace setup_app {

// Makes `holder` the application model of `root` and everything below it.
void provideAppModel(Gtk::Widget& root, std::shared_ptr<AppModelHolder> holder);
// The holder above `widget`, or null while the widget is in no tree that provides one.
std::shared_ptr<AppModelHolder> appModelHolderOf(Gtk::Widget& widget);

// Runs `apply` with the model as soon as the widget is in a tree that provides one, and again
// each time the model is replaced, for as long as the widget lives.
void onAppModel(Gtk::Widget& widget, std::function<void(const AppModel&)> apply);

}  // namespace setup_app
