/*
 * Looks up language names, optionally with a region, in the ISO code tables (JSON) and their
 * gettext catalogues. A code leads to the English name, and that English name is in turn the
 * message id under which the translation is found. Tables and catalogues are read on first use and
 * kept, and a failed read is kept as an empty map, so it is not tried again by the same object.
 * Missing data shows up as an empty or shorter name, not as an error.
 */
#include "app/pages/select_language/iso_language_names.h"

#include <glib.h>

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

namespace setup_app {
namespace {

// The largest of these files is under 1 MiB; anything far beyond is not one of them.
constexpr std::streamoff kMaxFileSize = 8 << 20;

// Gives nothing when the file cannot be opened, measured or read in full, or exceeds the limit; an
// empty file gives an empty string.
std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxFileSize) return std::nullopt;
  in.seekg(0);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) return std::nullopt;
  return bytes;
}

}  // namespace

// Parses a compiled gettext catalogue. The 28-byte header holds the string count and the offsets
// of two parallel tables, originals and translations, matched by index. An unusable file gives an
// empty map.
std::map<std::string, std::string, std::less<>> readMoFile(const std::string& path) {
  std::map<std::string, std::string, std::less<>> messages;
  const std::optional<std::string> file = readFile(path);
  if (!file || file->size() < 28) return messages;
  const auto* bytes = reinterpret_cast<const unsigned char*>(file->data());
  const std::size_t size = file->size();
  // Put together low byte first whatever the host's byte order, so a big-endian file shows the
  // magic number reversed. The cast keeps the top byte from being shifted into the sign bit of an
  // int.
  const std::uint32_t magic = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  bool little;
  if (magic == 0x950412de)
    little = true;
  else if (magic == 0xde120495)
    little = false;
  else
    return messages;
  auto word = [&](std::size_t at) -> std::optional<std::uint32_t> {
    // Subtracting after the first test cannot wrap around. In a 100-byte file the last readable
    // word starts at 96.
    if (at > size || size - at < 4) return std::nullopt;
    const unsigned char* p = bytes + at;
    return little ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24)
                  : (p[3] | p[2] << 8 | p[1] << 16 | static_cast<std::uint32_t>(p[0]) << 24);
  };
  // A string table entry: length, then offset.
  auto text = [&](std::uint32_t table, std::uint32_t index) -> std::optional<std::string> {
    // The 8ull makes the sum 64 bits wide, so a huge table offset cannot wrap. With the table at
    // 28, entry 3 has its length at 52 and its offset at 56.
    const auto length = word(table + 8ull * index), offset = word(table + 8ull * index + 4);
    if (!length || !offset || *offset > size || size - *offset < *length) return std::nullopt;
    // Built with an explicit length so that embedded NULs survive; the loop below recognises
    // plural forms by them.
    return std::string(file->data() + *offset, *length);
  };
  const auto count = word(8), originals = word(12), translated = word(16);
  // Each table entry takes 8 bytes, so an 800-byte file can hold at most 100; this bounds the loop
  // against a damaged count.
  if (!count || !originals || !translated || *count > size / 8) return messages;
  for (std::uint32_t i = 0; i < *count; ++i) {
    std::optional<std::string> id = text(*originals, i), value = text(*translated, i);
    // One entry out of bounds discards the whole catalogue, whereas text that is not UTF-8 costs
    // only its own entry.
    if (!id || !value) return {};
    // Plural forms and contexts are not used by these catalogues; the header has the empty id.
    if (id->empty() || id->find('\0') != std::string::npos) continue;
    if (!g_utf8_validate(value->data(), static_cast<gssize>(value->size()), nullptr)) continue;
    messages.emplace(std::move(*id), std::move(*value));
  }
  return messages;
}

IsoLanguageNames::IsoLanguageNames() : IsoLanguageNames(Paths{}) {}

IsoLanguageNames::IsoLanguageNames(Paths paths) : paths_(std::move(paths)) {}

IsoLanguageNames::~IsoLanguageNames() = default;

// The cache is keyed by the file alone, so a file must be asked for with the same list and key
// every time.
const IsoLanguageNames::Catalog& IsoLanguageNames::names(const std::string& file, const char* list, const char* key) {
  auto [at, inserted] = tables_.try_emplace(file);
  if (!inserted) return at->second;
  const std::optional<std::string> text = readFile(paths_.json + "/" + file);
  if (!text) return at->second;
  // With exceptions off, malformed JSON yields a discarded value, which fails the is_object()
  // test.
  const nlohmann::json table = nlohmann::json::parse(*text, nullptr, false);
  if (!table.is_object() || !table.contains(list) || !table[list].is_array()) return at->second;
  for (const nlohmann::json& entry : table[list]) {
    if (!entry.is_object()) continue;
    auto code = entry.find(key), name = entry.find("name");
    // Entries lacking the wanted code or a name are passed over; for a repeated code the first
    // entry wins.
    if (code == entry.end() || name == entry.end() || !code->is_string() || !name->is_string()) continue;
    at->second.emplace(code->get<std::string>(), name->get<std::string>());
  }
  return at->second;
}

const IsoLanguageNames::Catalog& IsoLanguageNames::translations(const std::string& domain,
                                                                const ornifel_localizations::Locale& uiLanguage) {
  const std::string key = domain + "/" + uiLanguage.toString();
  auto [at, inserted] = translations_.try_emplace(key);
  if (!inserted) return at->second;
  // The most precise catalogue there is: pt_BR before pt; Chinese is kept by region only.
  std::vector<std::string> folders;
  const std::string& language = uiLanguage.languageCode();
  if (uiLanguage.countryCode()) folders.push_back(language + "_" + *uiLanguage.countryCode());
  folders.push_back(language);
  if (language == "zh") folders.push_back("zh_CN");
  // For zh_TW the order is zh_TW, zh, zh_CN. An empty result, whether the file is absent or
  // broken, moves on to the next folder.
  for (const std::string& folder : folders) {
    at->second = readMoFile(paths_.locale + "/" + folder + "/LC_MESSAGES/" + domain + ".mo");
    if (!at->second.empty()) break;
  }
  return at->second;
}

// For pt_BR with the region this gives "Portuguese (Brazil)". An unknown language gives an empty
// string, an unknown country just the language name.
std::string IsoLanguageNames::englishName(const ornifel_localizations::Locale& language, bool withRegion) {
  const Catalog& languages = names("iso_639-2.json", "639-2", "alpha_2");
  auto name = languages.find(language.languageCode());
  if (name == languages.end()) return "";
  if (!withRegion || !language.countryCode()) return name->second;
  const Catalog& countries = names("iso_3166-1.json", "3166-1", "alpha_2");
  auto country = countries.find(*language.countryCode());
  return country == countries.end() ? name->second : name->second + " (" + country->second + ")";
}

// An untranslated language gives an empty string, leaving the fallback to the caller.
std::string IsoLanguageNames::translatedName(const ornifel_localizations::Locale& language, bool withRegion,
                                             const ornifel_localizations::Locale& uiLanguage) {
  const Catalog& languages = names("iso_639-2.json", "639-2", "alpha_2");
  auto english = languages.find(language.languageCode());
  if (english == languages.end()) return "";
  const Catalog& languageNames = translations("iso_639-2", uiLanguage);
  auto name = languageNames.find(english->second);
  if (name == languageNames.end()) return "";
  if (!withRegion || !language.countryCode()) return name->second;
  const Catalog& countries = names("iso_3166-1.json", "3166-1", "alpha_2");
  auto country = countries.find(*language.countryCode());
  if (country == countries.end()) return name->second;
  const Catalog& countryNames = translations("iso_3166-1", uiLanguage);
  auto translatedCountry = countryNames.find(country->second);
  // Here an untranslated country falls back to its English name, so the two languages can mix
  // within one result.
  return name->second + " (" + (translatedCountry != countryNames.end() ? translatedCountry->second : country->second) + ")";
}

}  // namespace setup_app
