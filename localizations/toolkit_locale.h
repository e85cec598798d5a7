#pragma once
// GTK's own texts (context menus, dialog buttons) and the text direction follow the UI locale.

#include <string>

#include "localizations/locale.h"

namespace ornifel_localizations {

// The gettext language list for GTK's catalogues, most wanted first ("de_DE", "nn_NO:nb",
// "zh_CN"). Where GTK has no text of its own, nn takes Norwegian Bokmål, oc Catalan and every
// other language English, the untranslated text.
std::string toolkitLanguages(const Locale& locale);

// Arabic, Persian, Hebrew and Uyghur are written right to left.
bool isRightToLeft(const Locale& locale);

// Switches GTK's built-in texts and the default text direction to `locale`; widgets built
// afterwards (a context menu, a dialog) show the new language at once.
void applyToolkitLocale(const Locale& locale);

}  // namespace ornifel_localizations
