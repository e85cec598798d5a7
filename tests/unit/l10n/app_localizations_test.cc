/*
 * Holds the generated message classes against the .arb files they come from and against the list
 * of locales the app offers. Most checks go through lookupAppLocalizations, which turns a Locale
 * into a catalogue object whose class, locale name and texts are then compared. The others read
 * the .arb files as JSON, so they depend on where the source tree lies. The lookup tests fix the
 * fallback rules: a region without its own class gets the class of its language, and an
 * unsupported language throws.
 */
#include "app/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <typeinfo>

#include "app/l10n/app_localizations_languages.h"
#include "engine/error.h"
#include "localizations/ornifel_localizations.h"
#include "localizations/supported_locales.h"

namespace setup_app {
namespace {

using ornifel_localizations::Locale;
namespace fs = std::filesystem;

// Without ORNIFEL_SOURCE_DIR the path is relative, "./app/l10n", so the test must then run from
// the top of the source tree.
fs::path l10nDir() {
  const char* source = std::getenv("ORNIFEL_SOURCE_DIR");
  return fs::path(source ? source : ".") / "app" / "l10n";
}

// Takes the tag as it stands in the file name: "pt_BR" reads app_pt_BR.arb. A file that can't be
// opened is recorded as a failure but does not stop the test. With exceptions off, invalid JSON
// gives a discarded value instead of a throw.
nlohmann::json readArb(const std::string& tag) {
  std::ifstream in(l10nDir() / ("app_" + tag + ".arb"));
  EXPECT_TRUE(in) << tag;
  return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// Leaves out names that start with "@", which covers both "@@locale" and the "@key" metadata, so
// only message keys are compared. The set also keeps them sorted, which set_difference needs
// later.
std::set<std::string> keysOf(const nlohmann::json& arb) {
  std::set<std::string> keys;
  for (const auto& [key, value] : arb.items())
    if (!key.starts_with("@")) keys.insert(key);
  return keys;
}

TEST(AppLocalizationsTest, LookupByLanguageWithItsOwnBrazilianPortuguese) {
  struct Case {
    const char* locale;
    // A reference, since type_info can't be copied; the objects live until the program ends.
    const std::type_info& type;
  };
  // "pt_BR" has a class of its own while "pt_PT" falls back to the one for "pt". "iw_IL" reaches
  // Hebrew because Locale replaces the old code "iw" with "he" before the lookup.
  const Case cases[] = {
      {"pt_BR", typeid(AppLocalizationsPtBr)},    {"pt_PT", typeid(AppLocalizationsPt)},
      {"pt", typeid(AppLocalizationsPt)},         {"de_CH", typeid(AppLocalizationsDe)},
      {"de_AT", typeid(AppLocalizationsDe)},      {"nl_NL", typeid(AppLocalizationsNl)},
      {"zh_Hans_CN", typeid(AppLocalizationsZh)}, {"iw_IL", typeid(AppLocalizationsHe)},
      {"en_US", typeid(AppLocalizationsEn)},
  };
  for (const auto& c : cases) {
    // typeid on the returned reference gives the dynamic type, so the class must match exactly: a
    // Brazilian object would not pass for "pt_PT".
    EXPECT_EQ(typeid(lookupAppLocalizations(Locale::fromTag(c.locale))), c.type) << c.locale;
  }
  EXPECT_NE(dynamic_cast<const AppLocalizationsPt*>(&lookupAppLocalizations(Locale::fromTag("pt_BR"))),
            nullptr);

  // Dutch has no translations: every text is the English one.
  const auto& nl = lookupAppLocalizations(Locale::fromTag("nl_NL"));
  const auto& en = lookupAppLocalizations(Locale("en"));
  // The name stays "nl" although the texts are English, so the lookup can't simply hand out the
  // English object.
  EXPECT_EQ(nl.localeName(), "nl");
  EXPECT_EQ(nl.setupCompleteTitle(), en.setupCompleteTitle());
  EXPECT_EQ(nl.installationSlidesErrorText(), en.installationSlidesErrorText());
}

TEST(AppLocalizationsTest, UnsupportedLocaleFailsWithTheLoaderMessage) {
  EXPECT_FALSE(AppLocalizations::isSupported(Locale::fromTag("oc_FR")));
  // "in" is the old code for Indonesian and is read as "id", so the tag counts as supported.
  EXPECT_TRUE(AppLocalizations::isSupported(Locale::fromTag("in_ID")));
  try {
    lookupAppLocalizations(Locale::fromTag("oc_FR"));
    FAIL() << "no error";
  } catch (const engine::ArgumentError& e) {
    // The message quotes the full tag, region included, and only its beginning is compared, so the
    // text after it may change freely.
    EXPECT_TRUE(
        std::string(e.what()).starts_with("AppLocalizations.delegate failed to load unsupported locale "
                                          "\"oc_FR\". This is likely an issue with the "
                                          "localizations generation tool. Please file an issue"))
        << e.what();
  }
}

TEST(AppLocalizationsTest, EnglishTextsKeepTheirExactForm) {
  const auto& en = lookupAppLocalizations(Locale("en"));
  EXPECT_EQ(en.installLangPacksTitle("Deutsch"), "Install packages for better Deutsch language support");
  // The argument is inserted as it is: an empty name leaves the two spaces that stood around it.
  EXPECT_EQ(en.installLangPacksTitle(""), "Install packages for better  language support");
  EXPECT_EQ(en.applyingChanges(), "Applying changes\u2026");
  EXPECT_EQ(
      en.installationSlidesErrorText(),
      "\nAn irrecoverable error happened.\n\nPlease close this application, open Powershell or the command "
      "prompt and issue the following commands:\n");
  EXPECT_EQ(en.installationSlidesOrnifelWslEnterprisesText(),
            "Empower developers in a Windows\nenterprise ecosystem with a certified\nOrnifel LTS.");
  // The spaces at the edges belong to the texts: "Visit ", the link and " to find out more" read
  // as one sentence.
  EXPECT_EQ(en.installationSlidesFindOutMoreVisit(), "Visit ");
  EXPECT_TRUE(en.installationSlidesFindOutMoreText().starts_with(" to find out more"));
  EXPECT_EQ(en.installationSlidesFindOutMoreLink(), "https://ornifel.org/wsl");
  const std::string docs =
      "https://learn.microsoft.com/windows/wsl/setup/environment#set-up-your-linux-username-and-password";
  EXPECT_EQ(en.profileSetupHeader(),
            "Please create a default UNIX user account. For more information visit: <a href=\"" + docs +
                "\">" + docs + "</a>");
}

TEST(AppLocalizationsTest, InstallLangPacksTitleInGerman) {
  const std::string title = lookupAppLocalizations(Locale::fromTag("de_DE")).installLangPacksTitle("Deutsch");
  EXPECT_NE(title.find("Deutsch"), std::string::npos);
  EXPECT_NE(title, lookupAppLocalizations(Locale("en")).installLangPacksTitle("Deutsch"));
  // The German file's text with the name in place of its placeholder.
  std::string fromFile = readArb("de").value("installLangPacksTitle", "");
  const auto at = fromFile.find("{name}");
  // Must stop the test here, because replace() throws when given npos. The 6 below is the length
  // of "{name}".
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(title, fromFile.replace(at, 6, "Deutsch"));
}

TEST(AppLocalizationsTest, CataloguesCoverTheSupportedLocales) {
  // The offered locales are English followed by the catalogues' locales.
  std::vector<Locale> expected = {Locale("en")};
  // English is skipped as it already stands first. The vectors are compared in order, so the other
  // locales must keep the catalogues' sequence.
  for (const auto& locale : AppLocalizations::supportedLocales())
    if (locale != Locale("en")) expected.push_back(locale);
  EXPECT_EQ(expected, ornifel_localizations::supportedLocales());
  for (const auto& locale : ornifel_localizations::supportedLocales()) {
    // Each offered locale must find a catalogue of exactly its own name: "pt_BR" answered by the
    // "pt" catalogue would fail.
    EXPECT_EQ(lookupAppLocalizations(locale).localeName(), locale.toString());
    EXPECT_TRUE(ornifel_localizations::OrnifelLocalizations::isSupported(locale));
  }
}

TEST(AppLocalizationsTest, TranslatedCataloguesHaveEveryKey) {
  const auto english = keysOf(readArb("en"));
  // Adding or removing an English message means changing this number. It is an ASSERT because an
  // empty English set would let the loop below pass without comparing anything.
  ASSERT_EQ(english.size(), 97u);
  for (const char* tag : {"cs", "da", "de", "eo", "es", "fi", "fr", "he", "hi", "hu", "it", "ja", "ko", "lt",
                          "ml", "nb", "ne", "pl", "pt", "ru", "si", "sr", "sv", "tr", "uk", "vi", "zh"}) {
    const auto keys = keysOf(readArb(tag));
    std::vector<std::string> missing;
    // Finds only what English has and the translation lacks; a surplus key does not show up here.
    std::set_difference(english.begin(), english.end(), keys.begin(), keys.end(),
                        std::back_inserter(missing));
    EXPECT_TRUE(missing.empty()) << tag << " lacks " << testing::PrintToString(missing);
  }
  // Brazilian Portuguese takes from Portuguese what it does not override.
  auto ptBr = keysOf(readArb("pt_BR"));
  EXPECT_FALSE(ptBr.empty());
  // The union must equal the English set, so this also catches a key that English does not have.
  ptBr.merge(keysOf(readArb("pt")));
  EXPECT_EQ(ptBr, english);
  // The languages without translations hold their locale alone.
  for (const char* tag : {"nl", "am", "tl", "ug"}) EXPECT_TRUE(keysOf(readArb(tag)).empty()) << tag;
}

}  // namespace
}  // namespace setup_app
