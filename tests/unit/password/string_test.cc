#include "wizard/utils/string.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>

#include "wizard/utils/icu_transliterator.h"

#include <gtest/gtest.h>

namespace {

TEST(Sanitize, Cases) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"--a  b--", "a-b"},
      {"Ana-María", "Ana-Mar-a"},
      {"", ""},
      {"John Smith", "John-Smith"},
      {"---", ""},
      {"日本語", ""},  // nothing but non-ASCII letters
      {"Zoë 😀 O'Neil", "Zo-O-Neil"},
      {"a_b.c", "a-b-c"},
      {"user42", "user42"},
      {"-x-", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ornifel_wizard::sanitize(c.input), c.expected) << c.input;
  }
}

}  // namespace

namespace {

using ornifel_wizard::proposeUsername;

bool passesThePagesCheck(const std::string& name) {
  static const GRegex* pattern = g_regex_new("^[a-z][a-z0-9-_]*$", G_REGEX_OPTIMIZE, GRegexMatchFlags(0), nullptr);
  return g_regex_match(pattern, name.c_str(), GRegexMatchFlags(0), nullptr) && name.size() <= 32;
}

TEST(ProposeUsername, LatinScriptsAreTransliteratedByTheUiLanguage) {
  const struct {
    const char* name;
    const char* locale;
    const char* expected;
  } cases[] = {
      {"Jürgen Groß", "de_DE", "juergen-gross"},
      {"Jürgen Groß", "en_US", "jurgen-gross"},
      {"Ana-María Núñez", "es_ES", "ana-maria-nunez"},
      {"François Lefèvre", "fr_FR", "francois-lefevre"},
      {"Łukasz Wróbel", "pl_PL", "lukasz-wrobel"},
      {"Ærøskøbing Åse", "da_DK", "aeroeskoebing-aase"},
      {"Nguyễn Văn An", "vi_VN", "nguyen-van-an"},
      {"Zoë O'Neil", "en_US", "zoe-o-neil"},
      {"John Smith", "", "john-smith"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(proposeUsername(c.name, c.locale), c.expected) << c.name << " in " << c.locale;
  }
}

// Latin names never load ICU: a process that proposed them has no ICU library mapped.
TEST(ProposeUsername, LatinNamesLeaveIcuUnloaded) {
  // A fresh process, not a fork of this one, which may have loaded ICU in another test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool proposed = proposeUsername("Jürgen Groß", "de_DE") == "juergen-gross" &&
                              proposeUsername("Łukasz Żółć", "pl_PL") == "lukasz-zolc";
        gchar* maps = nullptr;
        g_file_get_contents("/proc/self/maps", &maps, nullptr, nullptr);
        const bool icu = maps && std::strstr(maps, "libicui18n");
        g_free(maps);
        std::exit(proposed && !icu && !ornifel_wizard::IcuTransliterator::isLoaded() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ICU is on the build machine (the build reads its version), so these go through it.
TEST(ProposeUsername, OtherScriptsGoThroughIcu) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"Иван Петров", "ivan-petrov"},
      {"Γιώργος Παπαδόπουλος", "giorgos-papadopoulos"},
      {"王小明", "wang-xiao-ming"},
      {"김민준", "gimminjun"},
      {"Çağrı Yılmaz", "cagri-yilmaz"},  // "ı" is beyond GLib's table
      {"דוד כהן", "dwd-khn"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(proposeUsername(c.name, "en_US"), c.expected) << c.name;
  }
  EXPECT_TRUE(ornifel_wizard::IcuTransliterator::isLoaded());
}

TEST(ProposeUsername, StartsAtTheFirstLetterAndFitsIn32Characters) {
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {"2Pac Shakur", "pac-shakur"},
      {"007 James Bond", "james-bond"},
      {"-- 42 --", ""},
      {"😀", ""},
      {"", ""},
      {"R2-D2", "r2-d2"},
      // Cut at the last "-" within the first 32 characters.
      {"Maria Magdalena Wilhelmina von Hohenzollern", "maria-magdalena-wilhelmina-von"},
      // 32 characters that end a word are kept whole.
      {"Abcdefghijklmnopqrstuvwxyzabcdef Gh", "abcdefghijklmnopqrstuvwxyzabcdef"},
      // No "-" to cut at: 32 characters.
      {std::string(40, 'a'), std::string(32, 'a')},
      {"Wolfeschlegelsteinhausenbergerdorff Senior", "wolfeschlegelsteinhausenbergerdo"},
  };
  for (const auto& c : cases) {
    const std::string proposal = proposeUsername(c.name, "en_US");
    EXPECT_EQ(proposal, c.expected) << c.name;
    if (!proposal.empty()) {
      EXPECT_TRUE(passesThePagesCheck(proposal)) << proposal;
    }
  }
  // A pasted text of any size gives a proposal the page accepts, quickly.
  std::string huge;
  for (int i = 0; i < 20000; ++i) huge += "Ünïcödé ";
  EXPECT_TRUE(passesThePagesCheck(proposeUsername(huge, "de_DE")));
}

}  // namespace
