/*
 * Checks how the UI locale is carried over to GTK. toolkitLanguages() turns a locale into the
 * colon-separated list of catalogues to try, and applyToolkitLocale() makes GTK's texts and
 * default text direction follow the locale while the program runs. These settings belong to the
 * whole process, so the fixture puts them back after each test. The translated texts are read from
 * GTK's own catalogues, which must be installed for those checks.
 */
#include "localizations/toolkit_locale.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/main_loop.h"

namespace ornifel_localizations {
namespace {

// GTK's own catalogue, as GTK's widgets look their texts up.
std::string gtkText(const char* msgid) { return g_dgettext("gtk30", msgid); }

class ToolkitLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* language = g_getenv("LANGUAGE");
    // Copied, because the pointer from g_getenv() may become invalid once the environment changes.
    // An unset variable stays apart from an empty one, so that TearDown() can unset it again.
    savedLanguage_ = language ? std::optional<std::string>(language) : std::nullopt;
  }
  void TearDown() override {
    // Comes before LANGUAGE is restored, so that the old value is what remains, whatever this call
    // sets.
    applyToolkitLocale(Locale("en", std::nullopt, "US"));
    if (savedLanguage_)
      g_setenv("LANGUAGE", savedLanguage_->c_str(), TRUE);
    else
      g_unsetenv("LANGUAGE");
  }

 private:
  std::optional<std::string> savedLanguage_;
};

TEST(ToolkitLanguagesTest, CatalogueChainPerLocale) {
  struct Case {
    const char* locale;
    const char* languages;
  };
  // The names are tried from left to right. de_AT needs no "de" after it, as gettext itself goes
  // on to the name without the region. Chinese is given a region even when the locale has none,
  // Hans leading to zh_CN and Hant to zh_TW, and the Latin script of Serbian becomes the modifier
  // "@latin".
  const Case cases[] = {
      {"de", "de"},
      {"de_AT", "de_AT"},
      {"pt_BR", "pt_BR"},
      {"nn", "nn:nb"},
      {"nn_NO", "nn_NO:nb"},
      {"oc_FR", "oc_FR:ca"},
      {"bo_IN", "bo_IN"},
      {"zh", "zh_CN"},
      {"zh_Hans_CN", "zh_CN"},
      {"zh_Hant_TW", "zh_TW"},
      {"zh_HK", "zh_HK:zh_TW"},
      {"sr_Latn_RS", "sr_RS@latin"},
      {"iw_IL", "he_IL"},
  };
  for (const auto& c : cases) EXPECT_EQ(toolkitLanguages(Locale::fromTag(c.locale)), c.languages) << c.locale;
}

TEST_F(ToolkitLocaleTest, GtkTextsFollowTheUiLanguageAtOnce) {
  // The same text is asked for after each of three switches in one process, so a translation found
  // earlier must not stay in use.
  applyToolkitLocale(Locale::fromTag("de_DE"));
  EXPECT_EQ(gtkText("_Cancel"), "_Abbrechen");
  // Texts that GTK builds on each call, such as accelerator labels, follow too.
  EXPECT_STREQ(gtk_accelerator_get_label(GDK_KEY_space, GdkModifierType(0)), "Leertaste");

  applyToolkitLocale(Locale::fromTag("fr_FR"));
  EXPECT_EQ(gtkText("_Cancel"), "A_nnuler");

  applyToolkitLocale(Locale::fromTag("en_US"));
  // The msgid is itself the English text, so gettext can answer it without a catalogue.
  EXPECT_EQ(gtkText("_Cancel"), "_Cancel");
}

TEST_F(ToolkitLocaleTest, LanguagesGtkLacksFallBackToARelatedLanguageOrEnglish) {
  // Nynorsk's own catalogue has "Space" but not "Select _All", which comes from Bokmål.
  applyToolkitLocale(Locale::fromTag("nn_NO"));
  EXPECT_EQ(gtkText("Select _All"), "Velg _alt");

  applyToolkitLocale(Locale::fromTag("oc_FR"));
  // Catalan, from the "ca" that follows oc_FR in the chain.
  EXPECT_EQ(gtkText("Select _All"), "Seleccionar _tot");

  // Tibetan and Northern Sami have no GTK catalogue: English, not Norwegian.
  for (const char* tag : {"bo_IN", "se_NO", "dz_BT"}) {
    // oc_FR was applied just before the loop, so a Catalan text here would mean that the old
    // catalogue is still in use.
    applyToolkitLocale(Locale::fromTag(tag));
    EXPECT_EQ(gtkText("Select _All"), "Select _All") << tag;
    EXPECT_EQ(gtkText("_Cancel"), "_Cancel") << tag;
  }
}

TEST_F(ToolkitLocaleTest, TextDirectionFollowsTheLanguage) {
  // The plain iw shows that neither a region nor the current code for Hebrew is needed.
  for (const char* tag : {"he_IL", "ar_EG", "fa_IR", "ug_CN", "iw"}) {
    applyToolkitLocale(Locale::fromTag(tag));
    EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_RTL) << tag;
  }
  applyToolkitLocale(Locale::fromTag("de_DE"));
  // The direction has to be set for left-to-right languages too, or the one from the loop would
  // remain.
  EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_LTR);
}

// The context menu of a text entry, built by GTK when it opens, is in the UI language.
TEST_F(ToolkitLocaleTest, EntryContextMenuIsInTheUiLanguage) {
  // GTEST_SKIP() returns from the test, so no widget is made without a display.
  if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* entry = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(window), entry);
  gtk_widget_show_all(window);
  gtk_widget_realize(entry);

  std::vector<std::string> labels;
  // The plus turns the lambda into the function pointer that G_CALLBACK needs. That rules out
  // captures, so `labels` comes in through the data pointer and has to live as long as the
  // connection.
  g_signal_connect(entry, "populate-popup", G_CALLBACK(+[](GtkEntry*, GtkWidget* menu, gpointer data) {
                     auto* out = static_cast<std::vector<std::string>*>(data);
                     GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
                     for (GList* item = items; item; item = item->next) {
                       if (GTK_IS_MENU_ITEM(item->data)) {
                         // May be null, and a std::string must not be built from that.
                         const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item->data));
                         if (label) out->push_back(label);
                       }
                     }
                     // Frees the list alone; the items still belong to the menu.
                     g_list_free(items);
                   }),
                   &labels);

  // Applied after the entry was made but before its menu, so the labels show the language in use
  // when the menu opens.
  applyToolkitLocale(Locale::fromTag("de_DE"));
  gboolean handled = FALSE;
  g_signal_emit_by_name(entry, "popup-menu", &handled);
  // The menu may be filled only when the main loop runs, so the test waits for the first labels.
  ASSERT_TRUE(testing_support::runUntil([&] { return !labels.empty(); }, std::chrono::seconds(5)));
  EXPECT_NE(std::find(labels.begin(), labels.end(), "_Alles auswählen"), labels.end());
  EXPECT_EQ(gtk_widget_get_direction(entry), GTK_TEXT_DIR_LTR);

  applyToolkitLocale(Locale::fromTag("he_IL"));
  // The entry has no direction of its own, so it follows the new default although it already
  // exists.
  EXPECT_EQ(gtk_widget_get_direction(entry), GTK_TEXT_DIR_RTL);
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace ornifel_localizations
