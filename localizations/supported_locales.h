#pragma once

#include <vector>

#include "localizations/locale.h"

namespace ornifel_localizations {

// The 73 locales the wizard offers: English first, then the message catalogue's locales.
const std::vector<Locale>& supportedLocales();

// The supported locale the UI is shown in for `locale`: the same language and region if offered,
// else the same language, else English.
const Locale& resolveSupportedLocale(const Locale& locale);

}  // namespace ornifel_localizations
