/*
 * One map from language code to listing text answers both questions: a code found there gives the
 * replacement name and also blocks the locale.
 */
#include "app/services/language_fallback.h"

namespace setup_app {

// emplace keeps the first of two codes that become equal: given both "he" and "iw", map order
// keeps the text of "he".
LanguageFallbackService::LanguageFallbackService(std::map<std::string, std::string> fallbackNames) {
  // Codes are compared in their current form ("iw" is "he").
  for (auto& [code, name] : fallbackNames)
    fallbackNames_.emplace(ornifel_localizations::replaceDeprecatedLanguageCode(code), std::move(name));
}

LanguageFallbackService LanguageFallbackService::win() { return LanguageFallbackService(); }

std::string LanguageFallbackService::displayNameFor(const ornifel_localizations::LocalizedLanguage& language) const {
  auto it = fallbackNames_.find(language.locale().languageCode());
  return it == fallbackNames_.end() ? language.name() : it->second;
}

bool LanguageFallbackService::isLocaleBlocked(const ornifel_localizations::Locale& locale) const {
  return fallbackNames_.count(locale.languageCode()) > 0;
}

}  // namespace setup_app
