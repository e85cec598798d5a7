#include "app/locale.h"

#include "localizations/toolkit_locale.h"

namespace setup_app {

ornifel_wizard::Locale InheritedLocale::of(Gtk::Widget& widget) { return ornifel_wizard::localeOf(widget); }

void InheritedLocale::apply(Gtk::Widget& widget, const ornifel_wizard::Locale& locale) {
  auto holder = ornifel_wizard::localeHolderOf(widget);
  if (!holder) return;
  // GTK's texts and direction first, so the widgets rebuilt below pick them up.
  ornifel_localizations::applyToolkitLocale(locale);
  holder->setValue(locale);
}

const AppLocalizations& appLocalizationsOf(Gtk::Widget& widget) {
  return lookupAppLocalizations(ornifel_wizard::textLocaleOf(widget));
}

}  // namespace setup_app
