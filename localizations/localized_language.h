#pragma once
// The offered languages under their own names, sorted for the language list, and the search for
// the entry that best fits a locale.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/future.h"
#include "localizations/locale.h"

namespace ornifel_localizations {

class LocalizedLanguage {
 public:
  LocalizedLanguage(std::string name, Locale locale) : name_(std::move(name)), locale_(std::move(locale)) {}

  // The display name.
  const std::string& name() const { return name_; }
  // Always carries a region.
  const Locale& locale() const { return locale_; }

  // "Language(Deutsch, de_DE)".
  std::string toString() const;

  bool operator==(const LocalizedLanguage& other) const = default;

 private:
  std::string name_;
  Locale locale_;
};

// The language of each locale under its catalogue's own name, with the catalogue's region where the
// locale has none, sorted by compareLanguageNames. Locales whose catalogue has no name are left out.
engine::Future<std::vector<LocalizedLanguage>> loadLocalizedLanguages(std::vector<Locale> locales);

// The name with accent marks removed from Latin letters ("Čeština" gives "Cestina").
std::string removeLatinAccents(std::string_view name);

// Negative, zero or positive: orders the accent-free names by their UTF-16 code units.
int compareLanguageNames(std::string_view a, std::string_view b);

// Sorts by name with compareLanguageNames; equal names keep their order.
void sortLanguagesByName(std::vector<LocalizedLanguage>& languages);

// The index of the entry for `locale`: the exact locale, else its neutral, else its parent,
// else en_US. Throws engine::StateError when none of these is in the list.
std::size_t findBestMatch(const std::vector<LocalizedLanguage>& languages, const Locale& locale);

}  // namespace ornifel_localizations

template <>
struct std::hash<ornifel_localizations::LocalizedLanguage> {
  std::size_t operator()(const ornifel_localizations::LocalizedLanguage& language) const noexcept;
};
