#pragma once
// The UI locale of the whole window: every text, GTK's own texts and the text direction follow it.

#include <gtkmm.h>

#include "app/l10n/app_localizations.h"
#include "wizard/locale_scope.h"

namespace setup_app {

class InheritedLocale {
 public:
  // The current locale above `widget` (readers that want changes use ornifel_wizard::onLocale).
  static ornifel_wizard::Locale of(Gtk::Widget& widget);
  // Shows the whole window in `locale` at once.
  static void apply(Gtk::Widget& widget, const ornifel_wizard::Locale& locale);
};

// The message catalogue for the texts under `widget` (English for a language not offered).
const AppLocalizations& appLocalizationsOf(Gtk::Widget& widget);

}  // namespace setup_app
