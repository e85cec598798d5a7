/*
 * Derives the system locale name from the environment and keeps it, with the default formatting
 * locale, in two process-wide strings. Names pass through canonicalizeLocaleName before they are
 * stored, so readers get one spelling such as de_DE. The system name is empty until
 * setupAppLocalizations has run, while the default starts as en_US.
 */
#include "localizations/system_locale.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace ornifel_localizations {
namespace {

std::string& systemLocaleSlot() {
  static std::string name;
  return name;
}

std::string& defaultLocaleSlot() {
  static std::string name = "en_US";
  return name;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // std::tolower needs an unsigned char value; a negative char would be undefined behaviour.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string platformLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable set to an empty string counts as unset, so the next one is tried.
    if (value && *value) return value;
  }
  return "C";
}

std::string canonicalizeLocaleName(std::string_view name) {
  std::string_view modifier;
  // The modifier is cut off first because it follows the codeset: sr_RS.UTF-8@latin yields latin,
  // then sr_RS.
  if (auto at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  if (auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  if (name.empty() || name == "C" || name == "POSIX") return "en_US";

  std::vector<std::string_view> parts;
  // Pushes at least one part even without a separator, so parts[0] below exists.
  for (std::size_t start = 0;;) {
    const std::size_t end = name.find_first_of("_-", start);
    parts.push_back(name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::string language = lower(parts[0]);
  std::string script;
  std::string region;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    // A four-character part counts as the script only ahead of the region: zh-hant-tw gives
    // zh_Hant_TW. Parts after the region are dropped.
    if (parts[i].size() == 4 && script.empty() && region.empty()) {
      script = upper(parts[i].substr(0, 1)) + lower(parts[i].substr(1));
    } else if (region.empty()) {
      region = upper(parts[i]);
    }
  }
  // A script named in the tag itself wins over the modifier.
  if (script.empty() && modifier == "latin") script = "Latn";
  if (script.empty() && modifier == "cyrillic") script = "Cyrl";

  std::string result = language;
  if (!script.empty()) result += "_" + script;
  if (!region.empty()) result += "_" + region;
  return result;
}

Locale platformLocale() {
  try {
    return Locale::fromTag(canonicalizeLocaleName(platformLocaleName()));
  } catch (const std::exception&) {
    return Locale("en", std::nullopt, "US");
  }
}

std::string systemLocale() { return systemLocaleSlot(); }

std::string defaultLocale() { return defaultLocaleSlot(); }

void setDefaultLocale(std::string_view name) { defaultLocaleSlot() = canonicalizeLocaleName(name); }

engine::Future<void> setupAppLocalizations() {
  systemLocaleSlot() = canonicalizeLocaleName(platformLocaleName());
  setDefaultLocale(systemLocaleSlot());
  co_return;
}

}  // namespace ornifel_localizations
