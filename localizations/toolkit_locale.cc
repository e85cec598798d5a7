#include "localizations/toolkit_locale.h"

#include <gtk/gtk.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#ifdef __GLIBC__
// gettext keeps looked-up texts until this counter moves; a change of LANGUAGE alone does not move it.
extern "C" int _nl_msg_cat_cntr;
#endif

namespace ornifel_localizations {
namespace {

// The gettext name of the catalogue GTK has for the language, script and region.
std::string catalogueName(const Locale& locale) {
  const std::string& language = locale.languageCode();
  const std::string script = locale.scriptCode().value_or("");
  const std::string region = locale.countryCode().value_or("");
  if (language == "zh") {
    if (region == "HK") return "zh_HK:zh_TW";
    if (script == "Hant" || region == "TW" || region == "MO") return "zh_TW";
    return "zh_CN";
  }
  std::string name = language;
  if (!region.empty()) name += "_" + region;
  if (language == "sr" && script == "Latn") name += "@latin";
  return name;
}

}  // namespace

std::string toolkitLanguages(const Locale& locale) {
  std::string languages = catalogueName(locale);
  // gettext tries each entry, and within it the entry without region, for every text in turn.
  if (locale.languageCode() == "nn") languages += ":nb";
  if (locale.languageCode() == "oc") languages += ":ca";
  return languages;
}

bool isRightToLeft(const Locale& locale) {
  const std::string& language = locale.languageCode();
  return language == "ar" || language == "fa" || language == "he" || language == "ug";
}

void applyToolkitLocale(const Locale& locale) {
  // gettext ignores LANGUAGE in the C locale; C.UTF-8 keeps untranslated behaviour otherwise.
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  if (messages && (std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0))
    std::setlocale(LC_MESSAGES, "C.UTF-8");
  bind_textdomain_codeset("gtk30", "UTF-8");
  g_setenv("LANGUAGE", toolkitLanguages(locale).c_str(), TRUE);
#ifdef __GLIBC__
  ++_nl_msg_cat_cntr;
#endif
  gtk_widget_set_default_direction(isRightToLeft(locale) ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
}

}  // namespace ornifel_localizations
