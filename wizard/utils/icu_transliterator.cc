#include "wizard/utils/icu_transliterator.h"

#include <dlfcn.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "logger/logger.h"

namespace ornifel_wizard {
namespace {

// The C API's entry points carry the library's major version (utrans_openU_72); the build
// records the version it was configured against.
#define ORNIFEL_ICU_SYMBOL(name) name "_" ORNIFEL_ICU_MAJOR

using OpenFunction = void* (*)(const char16_t* id, std::int32_t idLength, int direction, const char16_t* rules,
                               std::int32_t rulesLength, void* parseError, int* status);
using TransliterateFunction = void (*)(const void* transliterator, char16_t* text, std::int32_t* textLength,
                                       std::int32_t textCapacity, std::int32_t start, std::int32_t* limit,
                                       int* status);

constexpr int kForward = 0;
// A name longer than this is cut before it is transliterated: a proposal has 32 characters at most.
constexpr glong kMaxUnits = 512;

struct Loaded {
  void* transliterator = nullptr;
  TransliterateFunction transliterate = nullptr;
};

const Loaded* loadOnce() {
  static const Loaded* loaded = [] () -> const Loaded* {
    const ornifel_logger::Logger log("IcuTransliterator");
    void* library = dlopen("libicui18n.so." ORNIFEL_ICU_MAJOR, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
      log.warning(std::string("No transliteration for names in other scripts: ") + dlerror());
      return nullptr;
    }
    auto open = reinterpret_cast<OpenFunction>(dlsym(library, ORNIFEL_ICU_SYMBOL("utrans_openU")));
    auto transliterate =
        reinterpret_cast<TransliterateFunction>(dlsym(library, ORNIFEL_ICU_SYMBOL("utrans_transUChars")));
    if (!open || !transliterate) {
      log.warning("No transliteration for names in other scripts: the ICU library lacks its functions");
      return nullptr;
    }
    const std::u16string id = u"Any-Latin; Latin-ASCII";
    int status = 0;
    void* transliterator =
        open(id.data(), static_cast<std::int32_t>(id.size()), kForward, nullptr, 0, nullptr, &status);
    if (status > 0 || !transliterator) {
      log.warning("No transliteration for names in other scripts: ICU error " + std::to_string(status));
      return nullptr;
    }
    // Kept for the rest of the run; it is made once.
    return new Loaded{transliterator, transliterate};
  }();
  return loaded;
}

bool loadedFlag = false;

}  // namespace

std::optional<std::string> IcuTransliterator::toLatinAscii(std::string_view text) {
  loadedFlag = true;
  const Loaded* icu = loadOnce();
  if (!icu) return std::nullopt;
  glong units = 0;
  gunichar2* utf16 = g_utf8_to_utf16(text.data(), static_cast<glong>(text.size()), nullptr, &units, nullptr);
  if (!utf16) return std::nullopt;
  units = std::min(units, kMaxUnits);
  if (units > 0 && utf16[units - 1] >= 0xD800 && utf16[units - 1] < 0xDC00) --units;  // not half a character
  // One CJK character gives a syllable of up to six letters and a blank.
  std::vector<char16_t> buffer(static_cast<std::size_t>(units) * 8 + 16);
  std::copy(utf16, utf16 + units, buffer.begin());
  g_free(utf16);
  auto length = static_cast<std::int32_t>(units);
  std::int32_t limit = length;
  int status = 0;
  icu->transliterate(icu->transliterator, buffer.data(), &length, static_cast<std::int32_t>(buffer.size()), 0,
                     &limit, &status);
  if (status > 0 || length < 0 || static_cast<std::size_t>(length) > buffer.size()) return std::nullopt;
  gchar* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(buffer.data()), length, nullptr, nullptr, nullptr);
  if (!utf8) return std::nullopt;
  std::string out(utf8);
  g_free(utf8);
  return out;
}

bool IcuTransliterator::isLoaded() { return loadedFlag; }

}  // namespace ornifel_wizard
