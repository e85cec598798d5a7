/*
 * Builds the table of offered locales once and maps a requested locale onto one of its entries.
 * Matching goes from exact to loose: language with region, then language alone, then the first
 * entry. Results are references into that function-local static table, not copies.
 */
#include "localizations/supported_locales.h"

#include <string_view>

namespace ornifel_localizations {

const std::vector<Locale>& supportedLocales() {
  static const std::vector<Locale> locales = [] {
    constexpr std::string_view kTags[] = {
        "en", "am", "ar", "be", "bg", "bn", "bo", "bs", "ca",    "cs", "cy", "da", "de", "dz", "el",
        "eo", "es", "et", "eu", "fa", "fi", "fr", "ga", "gl",    "gu", "he", "hi", "hr", "hu", "id",
        "is", "it", "ja", "ka", "kk", "km", "kn", "ko", "ku",    "lo", "lt", "lv", "mk", "ml", "mr",
        "my", "nb", "ne", "nl", "nn", "pa", "pl", "pt", "pt_BR", "ro", "ru", "se", "si", "sk", "sl",
        "sq", "sr", "sv", "ta", "te", "tg", "th", "tl", "tr",    "ug", "uk", "vi", "zh",
    };
    std::vector<Locale> result;
    for (std::string_view tag : kTags) result.push_back(Locale::fromTag(tag));
    return result;
  }();
  return locales;
}

const Locale& resolveSupportedLocale(const Locale& locale) {
  const auto& locales = supportedLocales();
  for (const Locale& candidate : locales) {
    if (candidate.languageCode() == locale.languageCode() && candidate.countryCode() &&
        candidate.countryCode() == locale.countryCode())
      return candidate;
  }
  // Takes the first entry of the language, so "pt" must stay ahead of "pt_BR" in kTags: pt_PT then
  // resolves to pt.
  for (const Locale& candidate : locales) {
    if (candidate.languageCode() == locale.languageCode()) return candidate;
  }
  // Relies on "en" being the first tag.
  return locales.front();
}

}  // namespace ornifel_localizations
