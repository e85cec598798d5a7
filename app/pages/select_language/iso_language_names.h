#pragma once
// Languages' names in English and in other languages, from the desktop's own tables: iso-codes'
// list of languages (and of countries, for a language offered for one region) and its
// translations, the iso_639-2 and iso_3166-1 gettext catalogues. Read when first asked, so the
// language page costs nothing at start-up; a missing table or translation gives no name.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "localizations/locale.h"

namespace setup_app {

class IsoLanguageNames {
 public:
  // Where iso-codes keeps its files; tests point these elsewhere.
  struct Paths {
    std::string json = "/usr/share/iso-codes/json";
    std::string locale = "/usr/share/locale";
  };

  IsoLanguageNames();
  explicit IsoLanguageNames(Paths paths);
  ~IsoLanguageNames();

  // "German", "Portuguese (Brazil)" for pt_BR when `withRegion`; empty when iso-codes has none.
  std::string englishName(const ornifel_localizations::Locale& language, bool withRegion);
  // The same name translated into `uiLanguage` ("Deutsch" in German, "Allemand" in French); empty
  // without a translation.
  std::string translatedName(const ornifel_localizations::Locale& language, bool withRegion,
                             const ornifel_localizations::Locale& uiLanguage);

 private:
  using Catalog = std::map<std::string, std::string, std::less<>>;
  const Catalog& names(const std::string& file, const char* list, const char* key);
  const Catalog& translations(const std::string& domain, const ornifel_localizations::Locale& uiLanguage);

  Paths paths_;
  std::map<std::string, Catalog> tables_;        // by file: code -> English name
  std::map<std::string, Catalog> translations_;  // by domain and language: English -> translated
};

// The messages of a gettext catalogue file (.mo), both byte orders; empty when the file cannot be
// read, is larger than a few MiB or is not a catalogue.
std::map<std::string, std::string, std::less<>> readMoFile(const std::string& path);

}  // namespace setup_app
