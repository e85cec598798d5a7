#pragma once
// ICU's "Any-Latin; Latin-ASCII" transliterator, for names in scripts GLib cannot turn into ASCII
// (Cyrillic, Greek, CJK, ...). The library is opened with dlopen on first use, so that a run which
// never needs it pays nothing for it at start-up; where it cannot be loaded, there is no result.

#include <optional>
#include <string>
#include <string_view>

namespace ornifel_wizard {

class IcuTransliterator {
 public:
  // The text in Latin letters, mostly ASCII (what the transliterator leaves is left to the caller);
  // nothing when ICU is not available or fails on the text. `text` must be valid UTF-8.
  static std::optional<std::string> toLatinAscii(std::string_view text);

  // Whether the library has been loaded (by an earlier toLatinAscii); for the start-up check.
  static bool isLoaded();
};

}  // namespace ornifel_wizard
