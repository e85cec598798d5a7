#pragma once
// A text of a slide, named by its key in the catalogue so that it follows the UI locale.

#include <string>
#include <utility>

#include "app/l10n/app_localizations.h"

namespace setup_app {

// A catalogue text by its key.
using TextKey = std::string (AppLocalizations::*)() const;

// A text of a slide: from the catalogue, or fixed where it is not translated.
struct SlideText {
  SlideText(TextKey key) : key(key) {}                        // NOLINT: implicit
  SlideText(const char* fixed) : fixed(fixed) {}               // NOLINT: implicit
  SlideText(std::string fixed) : fixed(std::move(fixed)) {}    // NOLINT: implicit
  std::string resolve(const AppLocalizations& l10n) const { return key ? (l10n.*key)() : fixed; }

  TextKey key = nullptr;
  std::string fixed = {};
};

}  // namespace setup_app
