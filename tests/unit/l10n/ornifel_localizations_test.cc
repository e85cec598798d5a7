/*
 * Checks the catalogues of UI texts: which class lookupOrnifelLocalizations() picks for a locale,
 * what its texts are and where missing ones come from. The lookup goes from a region to its
 * language but throws for an unknown language, while a known language without translations answers
 * in English. Two tests walk through all the catalogues, so a new locale changes the expected
 * counts and needs a row in the region table.
 */
#include "localizations/ornifel_localizations.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <typeinfo>

#include "engine/error.h"
#include "localizations/supported_locales.h"

namespace ornifel_localizations {
namespace {

// Every catalogue: the supported locales plus Occitan.
std::vector<Locale> allCatalogueLocales() {
  // `auto` makes a copy, so the entry added below does not reach the list that supportedLocales()
  // answers.
  auto locales = supportedLocales();
  locales.push_back(Locale("oc"));
  return locales;
}

TEST(OrnifelLocalizationsTest, LookupByLanguageWithItsOwnBrazilianPortuguese) {
  struct Case {
    const char* locale;
    // A reference, because std::type_info cannot be copied; the objects that typeid names last
    // until the program ends.
    const std::type_info& type;
  };
  // Portuguese is the one language here with a second class for a region. Elsewhere region and
  // script are ignored: de_CH gives the German class and zh_Hant_TW the Chinese one.
  const Case cases[] = {
      {"pt_BR", typeid(OrnifelLocalizationsPtBr)},    {"pt_PT", typeid(OrnifelLocalizationsPt)},
      {"pt", typeid(OrnifelLocalizationsPt)},         {"de_CH", typeid(OrnifelLocalizationsDe)},
      {"zh_Hant_TW", typeid(OrnifelLocalizationsZh)}, {"iw", typeid(OrnifelLocalizationsHe)},
      {"oc", typeid(OrnifelLocalizationsOc)},         {"en_GB", typeid(OrnifelLocalizationsEn)},
  };
  for (const auto& c : cases) {
    // For a reference to a polymorphic class typeid runs the call and gives the type of the object
    // behind it, so the derived catalogue is compared and not the declared return type.
    EXPECT_EQ(typeid(lookupOrnifelLocalizations(Locale::fromTag(c.locale))), c.type) << c.locale;
  }
}

TEST(OrnifelLocalizationsTest, UnsupportedLocaleFailsWithTheLoaderMessage) {
  EXPECT_FALSE(OrnifelLocalizations::isSupported(Locale::fromTag("xx_YY")));
  try {
    lookupOrnifelLocalizations(Locale::fromTag("xx_YY"));
    // Reached only when the lookup returns; without it a missing exception would go unnoticed.
    FAIL() << "no error";
  } catch (const engine::ArgumentError& e) {
    // Only the start is compared, so the message may go on after it.
    EXPECT_TRUE(std::string(e.what()).starts_with(
        "OrnifelLocalizations.delegate failed to load unsupported locale \"xx_YY\". This is likely an issue "
        "with the localizations generation tool. Please file an issue"))
        << e.what();
  }
}

TEST(OrnifelLocalizationsTest, EnglishTextsAndFallbacks) {
  const auto& en = lookupOrnifelLocalizations(Locale("en"));
  EXPECT_EQ(en.languageName(), "English");
  EXPECT_EQ(en.countryCode(), "US");
  EXPECT_EQ(en.continueAction(), "Continue");
  EXPECT_EQ(en.backAction(), "Go Back");
  EXPECT_EQ(en.weakPassword(), "Weak password");
  EXPECT_EQ(en.fairPassword(), "Fair password");
  EXPECT_EQ(en.goodPassword(), "Good password");
  EXPECT_EQ(en.strongPassword(), "Strong password");

  // Brazilian Portuguese inherits what it does not override from Portuguese.
  const auto& pt = lookupOrnifelLocalizations(Locale("pt"));
  const auto& ptBr = lookupOrnifelLocalizations(Locale::fromTag("pt_BR"));
  // The pointer form of dynamic_cast answers null for an unrelated type, where the reference form
  // would throw.
  EXPECT_NE(dynamic_cast<const OrnifelLocalizationsPt*>(&ptBr), nullptr);
  EXPECT_EQ(ptBr.localeName(), "pt_BR");
  EXPECT_EQ(ptBr.languageName(), "Português do Brasil");
  EXPECT_EQ(ptBr.countryCode(), "BR");
  // Not overridden, so both catalogues answer the same text. The weak password text is overridden
  // and differs: "Senha fraca" against "Palavra-passe fraca".
  EXPECT_EQ(ptBr.continueAction(), pt.continueAction());
  EXPECT_EQ(ptBr.weakPassword(), "Senha fraca");
  EXPECT_EQ(pt.weakPassword(), "Palavra-passe fraca");

  // A language without translations answers English.
  const auto& dz = lookupOrnifelLocalizations(Locale("dz"));
  // The fallback covers these texts but not the language's name, which may not be "English" for
  // any other language.
  EXPECT_EQ(dz.continueAction(), "Continue");
  EXPECT_EQ(dz.strongPassword(), "Strong password");
  // A translated language as the counterpart, to show that English is not simply what each lookup
  // answers.
  EXPECT_EQ(lookupOrnifelLocalizations(Locale("de")).continueAction(), "Weiter");
}

TEST(OrnifelLocalizationsTest, EveryLanguageHasItsOwnNameAndNoEmptyText) {
  std::set<std::string> names;
  for (const auto& locale : allCatalogueLocales()) {
    const auto& l10n = lookupOrnifelLocalizations(locale);
    EXPECT_EQ(l10n.localeName(), locale.toString());
    const std::string name = l10n.languageName();
    EXPECT_FALSE(name.empty()) << locale.toString();
    // Since untranslated texts come out in English, a forgotten name would show up as "English"
    // here.
    if (locale.languageCode() != "en") {
      EXPECT_NE(name, "English") << locale.toString();
    }
    names.insert(name);
    for (const std::string& text : {l10n.continueAction(), l10n.backAction(), l10n.weakPassword(),
                                    l10n.fairPassword(), l10n.goodPassword(), l10n.strongPassword()}) {
      // An English fallback passes this check; only an empty text fails it.
      EXPECT_FALSE(text.empty()) << locale.toString();
    }
  }
  // The 73 supported locales already include pt_BR, and Occitan makes 74. The set drops
  // duplicates, so the count also proves that no two catalogues share a name.
  EXPECT_EQ(names.size(), 74u);  // 73 languages and pt_BR

  const std::string bom = "\uFEFF";
  for (const char* code : {"km", "lo", "my"}) {
    // The mark is part of the stored name, three bytes in UTF-8, and must not be stripped: the
    // sorted language list places these names by it.
    EXPECT_TRUE(lookupOrnifelLocalizations(Locale(code)).languageName().starts_with(bom)) << code;
  }
  // The blank at the end is part of this name and the next; a trimmed name would no longer equal
  // it.
  EXPECT_EQ(lookupOrnifelLocalizations(Locale("hi")).languageName(), "हिन्दी ");
  EXPECT_EQ(lookupOrnifelLocalizations(Locale("ne")).languageName(), "नेपाली ");
  struct Name {
    const char* code;
    const char* name;
  };
  for (const auto& n : {Name{"de", "Deutsch"}, Name{"fr", "Français"}, Name{"pt", "Português"},
                        Name{"ja", "日本語"}, Name{"zh", "中文（简体）"}, Name{"vi", "Tiếng Việt"},
                        Name{"cs", "Čeština"}, Name{"is", "Íslenska"}}) {
    EXPECT_EQ(lookupOrnifelLocalizations(Locale(n.code)).languageName(), n.name);
  }
}

TEST(OrnifelLocalizationsTest, RegionOfEveryLanguage) {
  // The keys have the form that Locale::toString() gives, so pt and pt_BR are separate rows with
  // different regions.
  const std::map<std::string, std::string> regions = {
      {"am", "ET"}, {"ar", "EG"}, {"be", "BY"}, {"bg", "BG"}, {"bn", "BD"}, {"bo", "IN"},    {"bs", "BA"},
      {"ca", "ES"}, {"cs", "CZ"}, {"cy", "GB"}, {"da", "DK"}, {"de", "DE"}, {"dz", "BT"},    {"el", "GR"},
      {"en", "US"}, {"eo", "AQ"}, {"es", "ES"}, {"et", "EE"}, {"eu", "ES"}, {"fa", "IR"},    {"fi", "FI"},
      {"fr", "FR"}, {"ga", "IE"}, {"gl", "ES"}, {"gu", "IN"}, {"he", "IL"}, {"hi", "IN"},    {"hr", "HR"},
      {"hu", "HU"}, {"id", "ID"}, {"is", "IS"}, {"it", "IT"}, {"ja", "JP"}, {"ka", "GE"},    {"kk", "KZ"},
      {"km", "KH"}, {"kn", "IN"}, {"ko", "KR"}, {"ku", "TR"}, {"lo", "LA"}, {"lt", "LT"},    {"lv", "LV"},
      {"mk", "MK"}, {"ml", "IN"}, {"mr", "IN"}, {"my", "MM"}, {"nb", "NO"}, {"ne", "NP"},    {"nl", "NL"},
      {"nn", "NO"}, {"oc", "FR"}, {"pa", "IN"}, {"pl", "PL"}, {"pt", "PT"}, {"pt_BR", "BR"}, {"ro", "RO"},
      {"ru", "RU"}, {"se", "NO"}, {"si", "LK"}, {"sk", "SK"}, {"sl", "SI"}, {"sq", "AL"},    {"sr", "RS"},
      {"sv", "SE"}, {"ta", "IN"}, {"te", "IN"}, {"tg", "TJ"}, {"th", "TH"}, {"tl", "PH"},    {"tr", "TR"},
      {"ug", "CN"}, {"uk", "UA"}, {"vi", "VN"}, {"zh", "CN"},
  };
  // A map keeps one of two rows with the same key, so a row entered twice would show up as a
  // smaller count.
  ASSERT_EQ(regions.size(), 74u);
  for (const auto& locale : allCatalogueLocales()) {
    const auto it = regions.find(locale.toString());
    // Fatal, because `it->second` must not be read from the end iterator. As the table and the
    // list of locales have the same size, finding each locale also shows that no row is left over.
    ASSERT_NE(it, regions.end()) << locale.toString();
    EXPECT_EQ(lookupOrnifelLocalizations(locale).countryCode(), it->second) << locale.toString();
  }
}

}  // namespace
}  // namespace ornifel_localizations
