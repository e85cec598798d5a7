#pragma once
// Per-language listing names and whether the window may be shown in a language.

#include <map>
#include <string>

#include "localizations/localized_language.h"

namespace setup_app {

class LanguageFallbackService {
 public:
  // Language code -> the text to list that language under; a listed language is blocked.
  explicit LanguageFallbackService(std::map<std::string, std::string> fallbackNames = {});

  // The service of this system: every language under its own name, none blocked.
  static LanguageFallbackService win();

  std::string displayNameFor(const ornifel_localizations::LocalizedLanguage& language) const;
  bool isLocaleBlocked(const ornifel_localizations::Locale& locale) const;

 private:
  std::map<std::string, std::string> fallbackNames_;
};

}  // namespace setup_app
