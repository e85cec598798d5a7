/*
 * Loads, sorts and holds the language list, tracks the selected index and the language-pack flag,
 * and sends both choices to the server. Display names and blocked locales come from the fallback
 * service, while the flag is read and written through the client. The index refers to the sorted
 * list, so selectLocale() has to follow loadLanguages(), as the page does. Changes reach the page
 * through notifyListeners(), except for selectLocale(), after which the caller refreshes itself.
 */
#include "app/pages/select_language/select_language_model.h"

#include <algorithm>

#include "localizations/supported_locales.h"

namespace setup_app {

using ornifel_localizations::LocalizedLanguage;

SelectLanguageModel::SelectLanguageModel(std::shared_ptr<pendrel_client::PendrelClient> client,
                                         std::shared_ptr<LanguageFallbackService> fallback)
    : client_(std::move(client)), fallback_(std::move(fallback)) {}

engine::Future<void> SelectLanguageModel::loadLanguages() {
  // Keeps the model alive while the coroutine is suspended, even if the page lets go of it.
  auto self = shared_from_this();
  engine::Future<std::vector<LocalizedLanguage>> loaded =
      ornifel_localizations::loadLocalizedLanguages(ornifel_localizations::supportedLocales());
  std::vector<LocalizedLanguage> languages = co_await loaded;
  // The fallback service may list a language under another name: sort by what is shown.
  std::vector<std::pair<std::string, LocalizedLanguage>> named;
  named.reserve(languages.size());
  // std::move is only a cast here: the language is moved inside emplace_back, after its name has
  // been computed.
  for (auto& language : languages) named.emplace_back(fallback_->displayNameFor(language), std::move(language));
  // Stable, so languages whose names compare equal keep the order in which they were loaded.
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
    return ornifel_localizations::compareLanguageNames(a.first, b.first) < 0;
  });
  languages_.clear();
  for (auto& [name, language] : named) languages_.push_back(std::move(language));
  notifyListeners();
}

std::string SelectLanguageModel::language(std::size_t index) const {
  // The page asks for the selected name before the list is loaded: index 0 of 0 entries gives an
  // empty string.
  return index < languages_.size() ? fallback_->displayNameFor(languages_[index]) : std::string();
}

const SelectLanguageModel::Locale& SelectLanguageModel::locale(std::size_t index) const {
  if (index >= languages_.size())
    throw engine::ArgumentError("No language at index " + std::to_string(index) + " of " +
                                std::to_string(languages_.size()));
  return languages_[index].locale();
}

SelectLanguageModel::Locale SelectLanguageModel::uiLocale(std::size_t index) const {
  // Throws for an index outside the list, so callers check it first, as the page's pick() does.
  const Locale& entry = locale(index);
  return fallback_->isLocaleBlocked(entry) ? Locale("en", std::nullopt, "US") : entry;
}

void SelectLanguageModel::setSelectedLanguageIndex(std::size_t index) {
  if (index == selectedLanguageIndex_) return;
  selectedLanguageIndex_ = index;
  notifyListeners();
}

void SelectLanguageModel::selectLocale(const Locale& locale) {
  selectedLanguageIndex_ = ornifel_localizations::findBestMatch(languages_, locale);
}

engine::Future<void> SelectLanguageModel::getInstallLanguagePacks() {
  auto self = shared_from_this();
  engine::Future<pendrel_client::WSLSetupOptions> asked = client_->wslSetupOptions();
  const pendrel_client::WSLSetupOptions options = co_await asked;
  // Tested after the await, because the user may set the flag while the request is under way.
  if (installLanguagePacksChosen_) co_return;
  installLanguagePacks_ = options.installLanguageSupportPackages();
  notifyListeners();
}

void SelectLanguageModel::setInstallLanguagePacks(bool value) {
  // Set before the comparison, so that choosing the current value counts too: with the flag at
  // true, setting true again still makes a late false ignored.
  installLanguagePacksChosen_ = true;
  if (value == installLanguagePacks_) return;
  installLanguagePacks_ = value;
  notifyListeners();
}

engine::Future<void> SelectLanguageModel::applyInstallLanguagePacks() {
  return client_->setWslSetupOptions(
      pendrel_client::WSLSetupOptions({.installLanguageSupportPackages = installLanguagePacks_}));
}

engine::Future<void> SelectLanguageModel::applyLocale(const Locale& locale) {
  return client_->setLocale(posixLocaleText(locale));
}

engine::Future<void> SelectLanguageModel::applySelection() {
  auto self = shared_from_this();
  std::vector<engine::Future<void>> sent{applyInstallLanguagePacks()};
  // With no languages loaded, locale(0) would throw, so only the options are sent.
  if (!languages_.empty()) sent.push_back(applyLocale(locale(selectedLanguageIndex_)));
  for (const engine::Future<void>& request : sent) {
    // Caught per request, so a failure of the first still lets the second be awaited.
    try {
      co_await request;
    } catch (...) {
      engine::reportUncaughtError(std::current_exception());
    }
  }
}

std::string posixLocaleText(const ornifel_localizations::Locale& locale) {
  return locale.languageCode() + "_" + locale.countryCode().value_or("") + ".UTF-8";
}

}  // namespace setup_app
