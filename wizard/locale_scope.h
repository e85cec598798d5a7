#pragma once
// The UI locale of a widget tree: the root provides an observable locale, and any widget below
// it can read it and re-read its texts whenever it changes.

#include <gtkmm.h>

#include <functional>
#include <memory>

#include "engine/value_notifier.h"
#include "localizations/locale.h"

namespace ornifel_wizard {

using Locale = ornifel_localizations::Locale;
using LocaleHolder = engine::ValueNotifier<Locale>;

// Makes `holder` the locale of `root` and everything below it.
void provideLocale(Gtk::Widget& root, std::shared_ptr<LocaleHolder> holder);
// The holder above `widget`, or null while the widget is in no tree that provides one.
std::shared_ptr<LocaleHolder> localeHolderOf(Gtk::Widget& widget);
// The locale above `widget`; English (United States) when none is provided.
Locale localeOf(Gtk::Widget& widget);

// The offered locale that the texts under `widget` come from: the widget's locale resolved to a
// supported one (English for a language that is not offered).
Locale textLocaleOf(Gtk::Widget& widget);

// Runs `apply` with the widget's locale as soon as the widget is in a tree that provides one,
// and again at every change of it, for as long as the widget lives. The single place where a
// widget sets its texts.
void onLocale(Gtk::Widget& widget, std::function<void(const Locale&)> apply);

}  // namespace ornifel_wizard
