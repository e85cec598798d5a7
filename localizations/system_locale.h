#pragma once
// The system locale and the default locale of date and number formatting.

#include <string>
#include <string_view>

#include "engine/future.h"
#include "localizations/locale.h"

namespace ornifel_localizations {

// The platform's locale name as the environment gives it (LC_ALL, else LC_MESSAGES, else LANG),
// for example "de_DE.UTF-8"; "C" when none is set.
std::string platformLocaleName();

// The normal form of a POSIX or BCP 47 locale name: "de_DE.UTF-8" gives "de_DE", "sr_RS@latin" gives
// "sr_Latn_RS", "en-us" gives "en_US"; "C", "POSIX" and the empty name give "en_US".
std::string canonicalizeLocaleName(std::string_view name);

// The platform's locale as a locale value (en_US when its name cannot be read).
Locale platformLocale();

// The system locale recorded by setupAppLocalizations (empty before).
std::string systemLocale();
// The locale that formatting uses when it is given none ("en_US" until set).
std::string defaultLocale();
void setDefaultLocale(std::string_view name);

// Finds the system locale, records it and makes it the default locale; completes when done.
engine::Future<void> setupAppLocalizations();

}  // namespace ornifel_localizations
