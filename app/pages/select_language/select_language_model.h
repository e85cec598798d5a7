#pragma once
// The language page's state: the offered languages under their display names, the chosen one,
// and whether language support packages are to be installed.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/services/language_fallback.h"
#include "client/client.h"
#include "engine/future.h"
#include "localizations/localized_language.h"
#include "wizard/page_model.h"

namespace setup_app {

class SelectLanguageModel : public ornifel_wizard::PageModel {
 public:
  using Locale = ornifel_localizations::Locale;

  SelectLanguageModel(std::shared_ptr<pendrel_client::PendrelClient> client,
                      std::shared_ptr<LanguageFallbackService> fallback);

  // Builds the list, sorted by display name, and notifies.
  engine::Future<void> loadLanguages();

  std::size_t languageCount() const { return languages_.size(); }
  // The display name of the entry; empty for an index outside the list (while it is empty).
  std::string language(std::size_t index) const;
  // The entry's locale, always with a region. Throws engine::ArgumentError outside the list.
  const Locale& locale(std::size_t index) const;
  // The locale to show the window in for the entry: en_US where the entry's is blocked.
  Locale uiLocale(std::size_t index) const;

  std::size_t selectedLanguageIndex() const { return selectedLanguageIndex_; }
  // Notifies when the index changes.
  void setSelectedLanguageIndex(std::size_t index);
  // Selects the best match for `locale` without notifying; the list must be loaded.
  void selectLocale(const Locale& locale);

  bool installLanguagePacks() const { return installLanguagePacks_; }
  // Takes the server's value, unless the user has already set the flag (a late answer must not
  // undo their choice); the flag keeps its value when the request fails.
  engine::Future<void> getInstallLanguagePacks();
  // The user's choice.
  void setInstallLanguagePacks(bool value);

  engine::Future<void> applyInstallLanguagePacks();
  // Sends "<language>_<REGION>.UTF-8".
  engine::Future<void> applyLocale(const Locale& locale);
  // What Next sends: the options, then the locale of the selected language, the second started
  // right after the first without waiting for its answer. Completes once both are answered; a
  // failure of either is reported as uncaught.
  engine::Future<void> applySelection();

 private:
  std::shared_ptr<pendrel_client::PendrelClient> client_;
  std::shared_ptr<LanguageFallbackService> fallback_;
  bool installLanguagePacks_ = true;
  bool installLanguagePacksChosen_ = false;
  std::size_t selectedLanguageIndex_ = 0;
  std::vector<ornifel_localizations::LocalizedLanguage> languages_;
};

// The text the server is given for a locale: "pt_BR.UTF-8". The codes are already the current
// ones (Locale replaces deprecated codes when it reads them).
std::string posixLocaleText(const ornifel_localizations::Locale& locale);

}  // namespace setup_app
