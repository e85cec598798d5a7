/*
 * Splits a POSIX locale text into parts and tells language from region by letter case; the check
 * of the server's locale uses the same parser.
 */
#include "wizard/utils/locale.h"

#include <glib.h>

#include <optional>
#include <string>
#include <vector>

namespace ornifel_wizard {

ornifel_localizations::Locale parseLocale(std::string_view text) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    // Only two or three characters pass: "en_US.UTF-8" gives "en" and "US", while "C" is dropped
    // and comes back as the fallback language.
    if (part.size() == 2 || part.size() == 3) parts.push_back(part);
    part.clear();
  };
  for (char c : text) {
    if (c == '_' || c == '.' || c == '@')
      flush();
    else
      part += c;
  }
  flush();

  auto lower = [](const std::string& s) {
    g_autofree char* l = g_ascii_strdown(s.c_str(), -1);
    return std::string(l);
  };
  auto upper = [](const std::string& s) {
    g_autofree char* u = g_ascii_strup(s.c_str(), -1);
    return std::string(u);
  };
  std::optional<std::string> language, region;
  for (const auto& p : parts)
    if (!language && p == lower(p)) language = p;
  for (const auto& p : parts)
    if (!region && p == upper(p)) region = p;
  return ornifel_localizations::Locale(language.value_or("C"), std::nullopt,
                                       region ? std::optional<std::string_view>(*region) : std::nullopt);
}

// The coroutine holds its own copy of the pointer, so the client lives until the answer has come.
engine::Future<bool> isLocaleSet(std::shared_ptr<pendrel_client::PendrelClient> client) {
  auto answered = client->locale();
  const std::string text = co_await answered;
  co_return parseLocale(text).languageCode() != "C";
}

}  // namespace ornifel_wizard
