/*
 * Turns a locale into one catalogue of texts and reads single texts out of it. A sorted table maps
 * each language code to a function that builds its catalogue on first use, so nothing is
 * constructed for languages nobody asks for. Lookup checks pt_BR first, then searches the table by
 * language alone, and throws when nothing matches. The accessors all go through text(), which
 * tries the catalogue's own table, then the inherited one, then English.
 */
#include "localizations/ornifel_localizations.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/error.h"

namespace ornifel_localizations {
namespace {

// Hands out the one shared object of a catalogue class. Taking the address of an instantiation
// builds nothing, so kCatalogues can be constexpr while the objects wait for the first call.
template <class Catalogue>
const OrnifelLocalizations& instance() {
  // A function-local static is initialized once even when threads race here, and the reference
  // stays valid until static destruction at exit.
  static const Catalogue catalogue;
  return catalogue;
}

using Entry = std::pair<std::string_view, const OrnifelLocalizations& (*)()>;

// Sorted by language code; pt_BR is not here, lookup picks it by region.
constexpr auto kCatalogues = std::to_array<Entry>({
    {"am", instance<OrnifelLocalizationsAm>}, {"ar", instance<OrnifelLocalizationsAr>},
    {"be", instance<OrnifelLocalizationsBe>}, {"bg", instance<OrnifelLocalizationsBg>},
    {"bn", instance<OrnifelLocalizationsBn>}, {"bo", instance<OrnifelLocalizationsBo>},
    {"bs", instance<OrnifelLocalizationsBs>}, {"ca", instance<OrnifelLocalizationsCa>},
    {"cs", instance<OrnifelLocalizationsCs>}, {"cy", instance<OrnifelLocalizationsCy>},
    {"da", instance<OrnifelLocalizationsDa>}, {"de", instance<OrnifelLocalizationsDe>},
    {"dz", instance<OrnifelLocalizationsDz>}, {"el", instance<OrnifelLocalizationsEl>},
    {"en", instance<OrnifelLocalizationsEn>}, {"eo", instance<OrnifelLocalizationsEo>},
    {"es", instance<OrnifelLocalizationsEs>}, {"et", instance<OrnifelLocalizationsEt>},
    {"eu", instance<OrnifelLocalizationsEu>}, {"fa", instance<OrnifelLocalizationsFa>},
    {"fi", instance<OrnifelLocalizationsFi>}, {"fr", instance<OrnifelLocalizationsFr>},
    {"ga", instance<OrnifelLocalizationsGa>}, {"gl", instance<OrnifelLocalizationsGl>},
    {"gu", instance<OrnifelLocalizationsGu>}, {"he", instance<OrnifelLocalizationsHe>},
    {"hi", instance<OrnifelLocalizationsHi>}, {"hr", instance<OrnifelLocalizationsHr>},
    {"hu", instance<OrnifelLocalizationsHu>}, {"id", instance<OrnifelLocalizationsId>},
    {"is", instance<OrnifelLocalizationsIs>}, {"it", instance<OrnifelLocalizationsIt>},
    {"ja", instance<OrnifelLocalizationsJa>}, {"ka", instance<OrnifelLocalizationsKa>},
    {"kk", instance<OrnifelLocalizationsKk>}, {"km", instance<OrnifelLocalizationsKm>},
    {"kn", instance<OrnifelLocalizationsKn>}, {"ko", instance<OrnifelLocalizationsKo>},
    {"ku", instance<OrnifelLocalizationsKu>}, {"lo", instance<OrnifelLocalizationsLo>},
    {"lt", instance<OrnifelLocalizationsLt>}, {"lv", instance<OrnifelLocalizationsLv>},
    {"mk", instance<OrnifelLocalizationsMk>}, {"ml", instance<OrnifelLocalizationsMl>},
    {"mr", instance<OrnifelLocalizationsMr>}, {"my", instance<OrnifelLocalizationsMy>},
    {"nb", instance<OrnifelLocalizationsNb>}, {"ne", instance<OrnifelLocalizationsNe>},
    {"nl", instance<OrnifelLocalizationsNl>}, {"nn", instance<OrnifelLocalizationsNn>},
    {"oc", instance<OrnifelLocalizationsOc>}, {"pa", instance<OrnifelLocalizationsPa>},
    {"pl", instance<OrnifelLocalizationsPl>}, {"pt", instance<OrnifelLocalizationsPt>},
    {"ro", instance<OrnifelLocalizationsRo>}, {"ru", instance<OrnifelLocalizationsRu>},
    {"se", instance<OrnifelLocalizationsSe>}, {"si", instance<OrnifelLocalizationsSi>},
    {"sk", instance<OrnifelLocalizationsSk>}, {"sl", instance<OrnifelLocalizationsSl>},
    {"sq", instance<OrnifelLocalizationsSq>}, {"sr", instance<OrnifelLocalizationsSr>},
    {"sv", instance<OrnifelLocalizationsSv>}, {"ta", instance<OrnifelLocalizationsTa>},
    {"te", instance<OrnifelLocalizationsTe>}, {"tg", instance<OrnifelLocalizationsTg>},
    {"th", instance<OrnifelLocalizationsTh>}, {"tl", instance<OrnifelLocalizationsTl>},
    {"tr", instance<OrnifelLocalizationsTr>}, {"ug", instance<OrnifelLocalizationsUg>},
    {"uk", instance<OrnifelLocalizationsUk>}, {"vi", instance<OrnifelLocalizationsVi>},
    {"zh", instance<OrnifelLocalizationsZh>},
});
// Adding or removing a language means changing this count too; pt_BR is not part of it.
static_assert(kCatalogues.size() == 73);
// find() is a binary search, so a misplaced entry could make a language unfindable; this stops the
// build instead. Duplicate codes would still pass, since is_sorted accepts equal neighbours.
static_assert(std::is_sorted(kCatalogues.begin(), kCatalogues.end(),
                             [](const Entry& a, const Entry& b) { return a.first < b.first; }));

const Entry* find(std::string_view language) {
  // Gives the first code not less than the key: "no" lands on "oc" and "zz" on end(), so both must
  // be ruled out before it counts as a hit.
  auto it = std::lower_bound(kCatalogues.begin(), kCatalogues.end(), language,
                             [](const Entry& entry, std::string_view key) { return entry.first < key; });
  return it != kCatalogues.end() && it->first == language ? &*it : nullptr;
}

}  // namespace

OrnifelLocalizations::OrnifelLocalizations(std::string_view localeName, const Texts& texts,
                                           const Texts* inherited)
    : localeName_(localeName), texts_(texts), inherited_(inherited) {}

// The pointer to member picks the same field in each table, so one fallback chain serves all the
// accessors. Only null falls through; an empty string counts as a text. For pt_BR, weakPassword
// stops at "Senha fraca" while backAction goes on to the Portuguese "Voltar".
std::string OrnifelLocalizations::text(const char* Texts::*field) const {
  if (const char* own = texts_.*field) return own;
  if (inherited_ && inherited_->*field) return inherited_->*field;
  // Last stop: a std::string must not be built from null, so the English table has to fill every
  // field.
  return static_cast<const OrnifelLocalizations&>(instance<OrnifelLocalizationsEn>()).texts_.*field;
}

std::string OrnifelLocalizations::languageName() const { return text(&Texts::languageName); }
std::string OrnifelLocalizations::countryCode() const { return text(&Texts::countryCode); }
std::string OrnifelLocalizations::continueAction() const { return text(&Texts::continueAction); }
std::string OrnifelLocalizations::backAction() const { return text(&Texts::backAction); }
std::string OrnifelLocalizations::weakPassword() const { return text(&Texts::weakPassword); }
std::string OrnifelLocalizations::fairPassword() const { return text(&Texts::fairPassword); }
std::string OrnifelLocalizations::goodPassword() const { return text(&Texts::goodPassword); }
std::string OrnifelLocalizations::strongPassword() const { return text(&Texts::strongPassword); }

bool OrnifelLocalizations::isSupported(const Locale& locale) {
  // Ignores the country, since pt_BR is covered by the "pt" entry; the lookup below uses the same
  // search.
  return find(locale.languageCode()) != nullptr;
}

const OrnifelLocalizations& lookupOrnifelLocalizations(const Locale& locale) {
  // Must come before the table search, where "pt" would match and give pt_BR the texts of plain
  // Portuguese. pt with another country, such as PT, goes on to that search.
  if (locale.languageCode() == "pt" && locale.countryCode() == "BR")
    return instance<OrnifelLocalizationsPtBr>();
  if (const Entry* entry = find(locale.languageCode())) return entry->second();
  throw engine::ArgumentError(unsupportedLocaleMessage("OrnifelLocalizations", locale));
}

std::string unsupportedLocaleMessage(std::string_view catalogue, const Locale& locale) {
  return std::string(catalogue) + ".delegate failed to load unsupported locale \"" + locale.toString() +
         "\". This is likely an issue with the localizations generation tool. Please file an issue with a "
         "reproducible sample app and the localizations generator configuration that was used.";
}

}  // namespace ornifel_localizations
