#pragma once
// The locale value of the UI: a language, an optional script and an optional region.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ornifel_localizations {

// Deprecated codes of the IANA language subtag registry are replaced by their preferred values
// as soon as they are read, so every comparison sees current codes ("iw" is "he").
class Locale {
 public:
  explicit Locale(std::string_view languageCode, std::optional<std::string_view> scriptCode = std::nullopt,
                  std::optional<std::string_view> countryCode = std::nullopt);

  // Reads "de", "pt_BR", "zh_Hans_CN" or the same with "-": a four-letter second subtag is the
  // script, a two-letter or three-digit one the region. Codes are taken as written.
  static Locale fromTag(std::string_view tag);

  const std::string& languageCode() const { return language_; }
  const std::optional<std::string>& scriptCode() const { return script_; }
  const std::optional<std::string>& countryCode() const { return country_; }

  // The same language and region without a script.
  Locale neutral() const;
  // The language alone.
  Locale parent() const;

  // "pt_BR", "zh_Hans_CN".
  std::string toString() const;

  bool operator==(const Locale& other) const = default;

 private:
  std::string language_;
  std::optional<std::string> script_;
  std::optional<std::string> country_;
};

// The preferred value of a deprecated language code, or the code itself.
std::string replaceDeprecatedLanguageCode(std::string_view code);
// The preferred value of a deprecated region code, or the code itself.
std::string replaceDeprecatedRegionCode(std::string_view code);

}  // namespace ornifel_localizations

template <>
struct std::hash<ornifel_localizations::Locale> {
  std::size_t operator()(const ornifel_localizations::Locale& locale) const noexcept;
};
