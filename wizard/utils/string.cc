#include "wizard/utils/string.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "wizard/utils/icu_transliterator.h"

namespace ornifel_wizard {
namespace {

// A proposal needs no more of a name than this; a pasted novel is not transliterated whole.
constexpr std::size_t kMaxNameBytes = 1024;

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};

std::string glibAscii(const std::string& text, const std::string& locale) {
  std::unique_ptr<gchar, GFreeDeleter> ascii(g_str_to_ascii(text.c_str(), locale.empty() ? nullptr : locale.c_str()));
  return ascii ? std::string(ascii.get()) : std::string();
}

std::size_t count(const std::string& text, char c) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), c)); }

}  // namespace

std::string sanitize(std::string_view text) {
  // Working on bytes rather than characters gives the same result: every byte of a multi-byte
  // UTF-8 character becomes "-", and the run collapses to one "-" like a single replacement.
  std::string out;
  out.reserve(text.size());
  bool pendingDash = false;
  for (const char c : text) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!kept) {
      pendingDash = !out.empty();  // leading dashes are dropped, trailing ones never written
      continue;
    }
    if (pendingDash) out.push_back('-');
    pendingDash = false;
    out.push_back(c);
  }
  return out;
}

std::string toAscii(std::string_view text, const std::string& locale) {
  std::string name(text.substr(0, kMaxNameBytes));
  const char* end = nullptr;
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), &end)) name.resize(static_cast<std::size_t>(end - name.data()));
  std::string ascii = glibAscii(name, locale);
  // GLib knows Latin letters (and not all of them: "ı"); what it leaves as "?" goes to ICU, which
  // is loaded only then.
  if (count(ascii, '?') == count(name, '?')) return ascii;
  if (std::optional<std::string> latin = IcuTransliterator::toLatinAscii(name)) return glibAscii(*latin, locale);
  return ascii;
}

std::string proposeUsername(std::string_view realname, const std::string& locale) {
  std::string name = sanitize(toAscii(realname, locale));
  for (char& c : name) c = static_cast<char>(g_ascii_tolower(c));
  const std::size_t firstLetter = name.find_first_of("abcdefghijklmnopqrstuvwxyz");
  if (firstLetter == std::string::npos) return "";
  name.erase(0, firstLetter);
  if (name.size() > kMaxProposedUsername) {
    // At the end of the last whole word that fits, if any; "-" is never the first character.
    const std::size_t dash = name.rfind('-', kMaxProposedUsername);
    name.resize(dash != std::string::npos ? dash : kMaxProposedUsername);
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  return name;
}

}  // namespace ornifel_wizard
