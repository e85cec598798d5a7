/*
 * Checks how locale names become Locale values and how the process environment picks the UI
 * language. The first tests cover Locale alone: replaced codes, text form, equality, hash and
 * rejected tags. The later ones follow a raw name from LC_ALL or LANG through platformLocale() to
 * resolveSupportedLocale(). Those tests change environment variables that the whole process
 * shares, so they put the old values back at the end.
 */
#include "localizations/locale.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "engine/error.h"
#include "localizations/supported_locales.h"
#include "localizations/system_locale.h"

namespace ornifel_localizations {
namespace {

TEST(LocaleTest, DeprecatedCodesAreReplacedWhereverTheyAreRead) {
  struct Case {
    const char* language;
    const char* region;
    const char* expected;
  };
  // Language and region are replaced independently: "my" with "BU" changes only the region, "iw"
  // with "IL" only the language. "sh_YU" shows that both codes are kept where no replacement
  // applies.
  const Case cases[] = {
      {"in", "ID", "id_ID"}, {"iw", "IL", "he_IL"},   {"ji", nullptr, "yi"},   {"jw", "ID", "jv_ID"},
      {"mo", "MD", "ro_MD"}, {"drw", "AF", "prs_AF"}, {"tmp", nullptr, "tyj"}, {"adp", "BT", "dz_BT"},
      {"my", "BU", "my_MM"}, {"de", "DD", "de_DE"},   {"fr", "FX", "fr_FR"},   {"pt", "TP", "pt_TL"},
      {"ar", "YD", "ar_YE"}, {"fr", "ZR", "fr_CD"},   {"de", "DE", "de_DE"},   {"sh", "YU", "sh_YU"},
  };
  for (const auto& c : cases) {
    // A null region has to become nullopt, because a string_view can't be built from a null
    // pointer.
    const Locale locale(c.language, std::nullopt,
                        c.region ? std::optional<std::string_view>(c.region) : std::nullopt);
    EXPECT_EQ(locale.toString(), c.expected) << c.language;
  }
  EXPECT_EQ(Locale("iw", std::nullopt, "IL"), Locale("he", std::nullopt, "IL"));
  // Both "_" and "-" separate the parts of a tag.
  EXPECT_EQ(Locale::fromTag("in_ID"), Locale::fromTag("id-ID"));
  // Regions are not languages: "IN" (India) stays.
  EXPECT_EQ(replaceDeprecatedRegionCode("IN"), "IN");
  EXPECT_EQ(replaceDeprecatedLanguageCode("he"), "he");
}

TEST(LocaleTest, TextFormNeutralAndParent) {
  const Locale locale = Locale::fromTag("zh_Hans_CN");
  EXPECT_EQ(locale.languageCode(), "zh");
  EXPECT_EQ(locale.scriptCode(), "Hans");
  EXPECT_EQ(locale.countryCode(), "CN");
  EXPECT_EQ(locale.toString(), "zh_Hans_CN");
  // neutral() drops the script but keeps the region, while parent() leaves just the language.
  EXPECT_EQ(locale.neutral(), Locale::fromTag("zh_CN"));
  EXPECT_EQ(locale.parent(), Locale("zh"));
  EXPECT_NE(locale, locale.neutral());
  EXPECT_EQ(Locale("pt", "", "").toString(), "pt");  // empty parts count as absent
  EXPECT_EQ(Locale::fromTag("es_419").countryCode(), "419");
  // Equal locales must have equal hashes to work as keys in unordered containers, however they
  // were built.
  EXPECT_EQ(std::hash<Locale>()(Locale::fromTag("pt_BR")),
            std::hash<Locale>()(Locale("pt", std::nullopt, "BR")));
}

TEST(LocaleTest, MalformedTagsAreRejected) {
  // In turn: no text, a language too short, one too long, a part too many, an empty part, a region
  // of one letter, and a digit in the language.
  for (const char* tag : {"", "d", "deutsch", "de_DE_x", "de__DE", "de_D", "1a"}) {
    EXPECT_THROW(Locale::fromTag(tag), engine::ArgumentError) << tag;
  }
}

TEST(SystemLocaleTest, LocaleNamesAreBroughtIntoNormalForm) {
  struct Case {
    const char* name;
    const char* expected;
  };
  // The encoding after "." is dropped. Of the modifiers, "@latin" turns into the script, placed
  // before the region, and "@euro" disappears. An empty name, "C" and "POSIX" all become en_US.
  const Case cases[] = {
      {"de_DE.UTF-8", "de_DE"},
      {"en-us", "en_US"},
      {"pt_BR", "pt_BR"},
      {"C", "en_US"},
      {"POSIX", "en_US"},
      {"C.UTF-8", "en_US"},
      {"", "en_US"},
      {"sr_RS@latin", "sr_Latn_RS"},
      {"zh_hans_cn", "zh_Hans_CN"},
      {"fr_FR.ISO-8859-15@euro", "fr_FR"},
  };
  for (const auto& c : cases) EXPECT_EQ(canonicalizeLocaleName(c.name), c.expected) << c.name;
}

TEST(SystemLocaleTest, SetupMakesTheSystemLocaleTheDefault) {
  const char* saved = g_getenv("LC_ALL");
  // Copied because the pointer from g_getenv may no longer be valid after g_setenv.
  const std::string savedValue = saved ? saved : "";
  g_setenv("LC_ALL", "nb_NO.UTF-8", TRUE);
  auto done = setupAppLocalizations();
  // The setup has to be complete on return, since nothing here waits for it.
  EXPECT_TRUE(done.isCompleted());
  EXPECT_EQ(systemLocale(), "nb_NO");
  EXPECT_EQ(defaultLocale(), "nb_NO");
  EXPECT_EQ(platformLocale(), Locale::fromTag("nb_NO"));
  // A variable that was unset is removed again rather than set to an empty text.
  if (saved)
    g_setenv("LC_ALL", savedValue.c_str(), TRUE);
  else
    g_unsetenv("LC_ALL");
}

// The C library need not have the locale: the UI language is chosen from the name alone.
TEST(SystemLocaleTest, ALangWithoutInstalledLocaleStillPicksTheUiLanguage) {
  struct Case {
    const char* lang;
    const char* platform;
    const char* ui;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "de_DE", "de"},  // a language we offer, whether generated or not
      {"xx_YY.UTF-8", "xx_YY", "en"},  // a language we do not offer
      {"garbage", "en_US", "en"},      // no locale name at all
      {"de_DE.UTF-8@garbage!", "de_DE", "de"},
  };
  // The optional keeps an unset variable apart from an empty one.
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = g_getenv(name);
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  // Both variables take precedence over LANG and would hide the values set in the loop.
  g_unsetenv("LC_ALL");
  g_unsetenv("LC_MESSAGES");
  for (const auto& c : cases) {
    g_setenv("LANG", c.lang, TRUE);
    // LANG changes in each round, so platformLocale() must read the environment anew; a result
    // kept from the first call would fail at "xx_YY".
    EXPECT_EQ(platformLocale().toString(), c.platform) << c.lang;
    EXPECT_EQ(resolveSupportedLocale(platformLocale()).toString(), c.ui) << c.lang;
  }
  for (const auto& [name, value] : saved) {
    if (value)
      g_setenv(name.c_str(), value->c_str(), TRUE);
    else
      g_unsetenv(name.c_str());
  }
}

}  // namespace
}  // namespace ornifel_localizations
