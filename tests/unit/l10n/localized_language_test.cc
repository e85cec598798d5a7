/*
 * Checks the list of languages offered to the user: the locales behind it, the order of the names
 * and the choice of an entry for a UI locale. supportedLocales() goes through
 * loadLocalizedLanguages(), whose future gives the sorted LocalizedLanguage entries, and
 * findBestMatch() answers an index into such a list. The order ignores accents on Latin letters,
 * so removeLatinAccents() and compareLanguageNames() are also tested on their own.
 * resolveSupportedLocale() needs no list of entries and works on locales alone.
 */
#include "localizations/localized_language.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/error.h"
#include "localizations/ornifel_localizations.h"
#include "localizations/supported_locales.h"

namespace ornifel_localizations {
namespace {

// The future has to be complete on return, as no event loop runs here that could finish it before
// get().
std::vector<LocalizedLanguage> loadSupported() {
  auto future = loadLocalizedLanguages(supportedLocales());
  EXPECT_TRUE(future.isCompleted());
  return future.get();
}

TEST(SupportedLocalesTest, SeventyThreeLocalesEnglishFirst) {
  const auto& locales = supportedLocales();
  // Fatal, because the fixed indexes below would read outside a shorter list.
  ASSERT_EQ(locales.size(), 73u);
  EXPECT_EQ(locales.front(), Locale("en"));
  EXPECT_EQ(locales[1], Locale("am"));
  EXPECT_EQ(locales[53], Locale("pt", std::nullopt, "BR"));
  EXPECT_EQ(locales.back(), Locale("zh"));
  std::set<std::string> unique;
  for (const auto& locale : locales) {
    unique.insert(locale.toString());
    EXPECT_FALSE(locale.scriptCode());
    // pt_BR is the one entry with a country; for the other locales both sides must be false.
    EXPECT_EQ(locale.countryCode().has_value(), locale.toString() == "pt_BR");
    EXPECT_TRUE(OrnifelLocalizations::isSupported(locale)) << locale.toString();
  }
  EXPECT_EQ(unique.size(), 73u);
}

TEST(SupportedLocalesTest, UiLocaleResolvesToASupportedOne) {
  struct Case {
    const char* locale;
    const char* resolved;
  };
  // A region is dropped when only its language is supported, so de_AT gives de, while pt_BR is
  // supported as it is. iw is the older code for Hebrew and gives he; gn is not supported at all
  // and ends at en.
  const Case cases[] = {{"pt_BR", "pt_BR"}, {"pt_PT", "pt"}, {"pt", "pt"},    {"de_AT", "de"},
                        {"en_GB", "en"},    {"iw_IL", "he"}, {"gn_BR", "en"}, {"zh_Hant_TW", "zh"}};
  for (const auto& c : cases) {
    EXPECT_EQ(resolveSupportedLocale(Locale::fromTag(c.locale)).toString(), c.resolved) << c.locale;
  }
}

TEST(LocalizedLanguagesTest, SortedListOfSupportedLocales) {
  const auto languages = loadSupported();
  ASSERT_EQ(languages.size(), 73u);
  for (const auto& language : languages) {
    // Loading fills in the region: apart from pt_BR, the locales passed in have none.
    EXPECT_TRUE(language.locale().countryCode()) << language.toString();
    EXPECT_FALSE(language.locale().scriptCode()) << language.toString();
    EXPECT_NE(language.locale().languageCode(), "oc");
  }
  for (std::size_t i = 1; i < languages.size(); ++i) {
    // Zero is allowed, since names that differ only in Latin accents compare as equal.
    EXPECT_LE(compareLanguageNames(languages[i - 1].name(), languages[i].name()), 0)
        << languages[i - 1].toString() << " before " << languages[i].toString();
  }
  // The three names that begin with U+FEFF come last.
  std::set<std::string> last;
  // Compared as a set, so the order of these three among themselves is left open.
  for (std::size_t i = 70; i < 73; ++i) last.insert(languages[i].locale().languageCode());
  EXPECT_EQ(last, (std::set<std::string>{"km", "lo", "my"}));
  EXPECT_EQ(languages.front().name(), "Bahasa Indonesia");

  // A missing name fails the test but still answers 0, which keeps later uses as an index inside
  // the list.
  auto indexOf = [&](const std::string& name) {
    for (std::size_t i = 0; i < languages.size(); ++i)
      if (languages[i].name() == name) return i;
    ADD_FAILURE() << name << " not listed";
    return std::size_t{0};
  };
  // Accents are ignored: Čeština sorts as Cestina, between Català and Cymraeg; Íslenska before Italiano.
  EXPECT_LT(indexOf("Català"), indexOf("Čeština"));
  // With its accent Č (U+010C) would sort after all ASCII letters and so behind Cymraeg.
  EXPECT_LT(indexOf("Čeština"), indexOf("Cymraeg"));
  EXPECT_LT(indexOf("Íslenska"), indexOf("Italiano"));
  // Decided at the fourth letter, a before e.
  EXPECT_LT(indexOf("Español"), indexOf("Esperanto"));
  // Latin before Greek before Cyrillic.
  EXPECT_LT(indexOf("Türkçe"), indexOf("Ελληνικά"));
  EXPECT_LT(indexOf("Ελληνικά"), indexOf("Русский"));

  struct Expected {
    const char* name;
    const char* locale;
  };
  // The blank at the end of the Hindi name belongs to it; indexOf() compares whole strings and
  // would not find the name without it.
  for (const auto& e : {Expected{"English", "en_US"}, Expected{"Deutsch", "de_DE"},
                        Expected{"Português", "pt_PT"}, Expected{"Português do Brasil", "pt_BR"},
                        Expected{"Esperanto", "eo_AQ"}, Expected{"हिन्दी ", "hi_IN"}}) {
    EXPECT_EQ(languages[indexOf(e.name)].locale().toString(), e.locale) << e.name;
  }
}

TEST(LocalizedLanguagesTest, OwnRegionIsKeptAndUnsupportedLocalesFail) {
  // de_AT brings its own region and keeps it, while iw has none and becomes he_IL.
  auto languages = loadLocalizedLanguages({Locale::fromTag("de_AT"), Locale::fromTag("iw")}).get();
  ASSERT_EQ(languages.size(), 2u);
  EXPECT_EQ(languages[0], LocalizedLanguage("Deutsch", Locale::fromTag("de_AT")));
  EXPECT_EQ(languages[1], LocalizedLanguage("עברית", Locale::fromTag("he_IL")));
  EXPECT_EQ(languages[0].toString(), "Language(Deutsch, de_AT)");

  // The failure travels inside the future: the call returns normally and get() throws.
  auto failed = loadLocalizedLanguages({Locale("xx")});
  ASSERT_TRUE(failed.hasError());
  EXPECT_THROW(failed.get(), engine::ArgumentError);
}

TEST(LocalizedLanguagesTest, AccentRemovalTouchesOnlyLatinLetters) {
  struct Case {
    const char* in;
    const char* out;
  };
  // An accent goes whether it is part of the letter, as in Č, or follows it as U+0301. The Greek ά
  // keeps its accent and the Hindi vowel signs stay.
  const Case cases[] = {
      {"Čeština", "Cestina"},           {"Íslenska", "Islenska"}, {"Tiếng Việt", "Tieng Viet"},
      {"Norsk bokmål", "Norsk bokmal"}, {"Cafe\u0301", "Cafe"},  // a separate combining accent
      {"Ελληνικά", "Ελληνικά"},         {"Русский", "Русский"},   {"हिन्दी ", "हिन्दी "},
      {"\uFEFFລາວ", "\uFEFFລາວ"},
  };
  for (const auto& c : cases) EXPECT_EQ(removeLatinAccents(c.in), c.out) << c.in;
  EXPECT_LT(compareLanguageNames("Zulu", "a"), 0);  // code-unit order: upper case first
  EXPECT_EQ(compareLanguageNames("Čeština", "Cestina"), 0);
}

TEST(FindBestMatchTest, ExactThenNeutralThenParentThenEnglish) {
  const auto languages = loadSupported();
  struct Case {
    const char* locale;
    const char* expectedName;
  };
  // The loaded entries all have a region, so plain pt matches none of them and ends at English.
  // sr_Latn_RS reaches the Serbian entry, sr_RS, once its script is dropped.
  const Case cases[] = {
      {"de_DE", "Deutsch"},
      {"de_AT", "English"},  // no entry is de_AT or plain de
      {"pt_BR", "Português do Brasil"},
      {"pt_PT", "Português"},
      {"pt", "English"},
      {"zh_Hans_CN", "中文（简体）"},  // through its neutral zh_CN
      {"iw_IL", "עברית"},
      {"sr_Latn_RS", "Српски"},
      {"xx_YY", "English"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(languages[findBestMatch(languages, Locale::fromTag(c.locale))].name(), c.expectedName)
        << c.locale;
  }

  // The parent step matters for lists whose entries have no region.
  const std::vector<LocalizedLanguage> plain = {LocalizedLanguage("English", Locale::fromTag("en_US")),
                                                LocalizedLanguage("Deutsch", Locale("de"))};
  // de_AT itself is not listed, but its parent de is, at index 1; without that step the answer
  // would be 0, the English entry.
  EXPECT_EQ(findBestMatch(plain, Locale::fromTag("de_AT")), 1u);
  // With no match and no English entry to fall back on there is no index to answer, so an empty
  // list and a list of German alone both throw.
  EXPECT_THROW(findBestMatch({}, Locale("de")), engine::StateError);
  EXPECT_THROW(findBestMatch({LocalizedLanguage("Deutsch", Locale::fromTag("de_DE"))}, Locale("fr")),
               engine::StateError);
}

TEST(LocalizedLanguageTest, EqualityAndHash) {
  const LocalizedLanguage a("Deutsch", Locale::fromTag("de_DE"));
  // DD is a withdrawn region code that counts as its replacement DE, so the entries are equal.
  EXPECT_EQ(a, LocalizedLanguage("Deutsch", Locale::fromTag("de_DD")));
  EXPECT_NE(a, LocalizedLanguage("Deutsch", Locale::fromTag("de_AT")));
  EXPECT_NE(a, LocalizedLanguage("German", Locale::fromTag("de_DE")));
  // Equal entries must have equal hashes, or unordered containers would not find them.
  EXPECT_EQ(std::hash<LocalizedLanguage>()(a),
            std::hash<LocalizedLanguage>()(LocalizedLanguage("Deutsch", Locale::fromTag("de_DE"))));
}

}  // namespace
}  // namespace ornifel_localizations
