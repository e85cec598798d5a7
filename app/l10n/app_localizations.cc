// Catalogue lookup over the generated catalogues (see generator/ and l10n.cmake).

#include "app/l10n/app_localizations.h"

#include "localizations/ornifel_localizations.h"

#include <algorithm>

#include "engine/error.h"

namespace setup_app {
namespace {

using ornifel_localizations::Locale;

// Binary search, so the table has to be sorted by tag; the generator gets that order from its
// std::map. The match is exact: "pt" does not find "pt_BR", and nullptr means there is no such
// catalogue.
const detail::CatalogueEntry* find(std::string_view tag) {
  const auto& all = detail::catalogues();
  auto it = std::lower_bound(
      all.begin(), all.end(), tag,
      [](const detail::CatalogueEntry& entry, std::string_view key) { return entry.tag < key; });
  return it != all.end() && it->tag == tag ? &*it : nullptr;
}

}  // namespace

const std::vector<Locale>& AppLocalizations::supportedLocales() {
  // Built on the first call and kept in the table's order.
  static const std::vector<Locale> locales = [] {
    std::vector<Locale> result;
    for (const auto& entry : detail::catalogues()) result.push_back(Locale::fromTag(entry.tag));
    return result;
  }();
  return locales;
}

// The region is not looked at: pt_PT counts as supported as soon as "pt" exists.
bool AppLocalizations::isSupported(const Locale& locale) { return find(locale.languageCode()) != nullptr; }

const AppLocalizations& lookupAppLocalizations(const Locale& locale) {
  // Only a catalogue of its own wins over the language's; the script never matters.
  if (locale.countryCode()) {
    if (const auto* entry = find(locale.languageCode() + "_" + *locale.countryCode()))
      return entry->instance();
  }
  // A region without its own catalogue ends here, so de_AT gets "de".
  if (const auto* entry = find(locale.languageCode())) return entry->instance();
  throw engine::ArgumentError(ornifel_localizations::unsupportedLocaleMessage("AppLocalizations", locale));
}

}  // namespace setup_app
