/*
 * Builds the list of languages under their own names and finds the entry for a locale. Loading
 * takes name and region from each locale's catalogue, then sorts by a key with the Latin accents
 * stripped. The stripped text serves only for comparing; the entries keep their full names. The
 * search compares whole locales, so it relies on the form in which loading stores them.
 */
#include "localizations/localized_language.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "engine/error.h"
#include "localizations/ornifel_localizations.h"

namespace ornifel_localizations {
namespace {

bool isMark(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

// The buffer holds the longest sequence GLib writes; no terminator is added, so the returned
// length is what counts.
void appendUtf8(std::string& out, gunichar c) {
  char buffer[6];
  out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
}

std::u16string toUtf16(std::string_view text) {
  glong length = 0;
  std::unique_ptr<gunichar2, decltype(&g_free)> units(
      g_utf8_to_utf16(text.data(), static_cast<glong>(text.size()), nullptr, &length, nullptr), g_free);
  // Malformed UTF-8 gives an empty string. compareLanguageNames avoids this, as removeLatinAccents
  // repairs its input first.
  if (!units) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(units.get()), static_cast<std::size_t>(length));
}

}  // namespace

std::string LocalizedLanguage::toString() const {
  return "Language(" + name_ + ", " + locale_.toString() + ")";
}

std::string removeLatinAccents(std::string_view name) {
  std::unique_ptr<gchar, decltype(&g_free)> valid(
      g_utf8_make_valid(name.data(), static_cast<gssize>(name.size())), g_free);
  std::string out;
  out.reserve(name.size());
  // Remembers whether marks still belong to a Latin letter. Marks leave it set, so several in a
  // row are dropped, while a mark after a Cyrillic letter is kept.
  bool afterLatin = false;
  for (const gchar* p = valid.get(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (g_unichar_get_script(c) == G_UNICODE_SCRIPT_LATIN) {
      gunichar parts[G_UNICHAR_MAX_DECOMPOSITION_LENGTH];
      // Canonical decomposition: "č" becomes "c" and a caron, and the caron is dropped. A letter
      // that has none, such as "ø", passes unchanged.
      const gsize count = g_unichar_fully_decompose(c, FALSE, parts, G_N_ELEMENTS(parts));
      for (gsize i = 0; i < count; ++i) {
        if (!isMark(parts[i])) appendUtf8(out, parts[i]);
      }
      afterLatin = true;
    } else if (afterLatin && isMark(c)) {
      // A combining accent written apart from its Latin letter.
    } else {
      appendUtf8(out, c);
      afterLatin = false;
    }
  }
  return out;
}

// "Čeština" compares as "Cestina" and so comes before "Deutsch"; unstripped, its first letter
// would sort after "z". Case still counts: "Z" comes before "a".
int compareLanguageNames(std::string_view a, std::string_view b) {
  return toUtf16(removeLatinAccents(a)).compare(toUtf16(removeLatinAccents(b)));
}

void sortLanguagesByName(std::vector<LocalizedLanguage>& languages) {
  std::stable_sort(languages.begin(), languages.end(),
                   [](const LocalizedLanguage& a, const LocalizedLanguage& b) {
                     return compareLanguageNames(a.name(), b.name()) < 0;
                   });
}

// Takes the locales by value, so the coroutine owns them and does not depend on the caller's
// vector.
engine::Future<std::vector<LocalizedLanguage>> loadLocalizedLanguages(std::vector<Locale> locales) {
  std::vector<LocalizedLanguage> languages;
  languages.reserve(locales.size());
  for (const Locale& locale : locales) {
    const OrnifelLocalizations& catalogue = lookupOrnifelLocalizations(locale);
    std::string name = catalogue.languageName();
    if (name.empty()) continue;
    const std::string region = locale.countryCode().value_or(catalogue.countryCode());
    // The script is dropped: zh_Hans_CN is stored as zh_CN.
    languages.emplace_back(std::move(name), Locale(locale.languageCode(), std::nullopt, region));
  }
  sortLanguagesByName(languages);
  co_return languages;
}

std::size_t findBestMatch(const std::vector<LocalizedLanguage>& languages, const Locale& locale) {
  auto indexOf = [&](const Locale& wanted) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < languages.size(); ++i) {
      if (languages[i].locale() == wanted) return i;
    }
    return std::nullopt;
  };
  // Tried from closest to loosest. With a list holding zh_CN, a search for zh_Hans_CN fails on the
  // exact locale and succeeds on the neutral one. Among equal entries the first in the list wins.
  for (const Locale& wanted : {locale, locale.neutral(), locale.parent(), Locale("en", std::nullopt, "US")}) {
    if (auto index = indexOf(wanted)) return *index;
  }
  throw engine::StateError("No language matches " + locale.toString() + " and the list has no en_US entry");
}

}  // namespace ornifel_localizations

// Covers both fields that operator== compares, so equal entries hash alike.
std::size_t std::hash<ornifel_localizations::LocalizedLanguage>::operator()(
    const ornifel_localizations::LocalizedLanguage& language) const noexcept {
  return std::hash<std::string>()(language.name()) * 31 +
         std::hash<ornifel_localizations::Locale>()(language.locale());
}
