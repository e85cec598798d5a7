/*
 * Builds locale values whose codes are already normalised, so that equality and hashing can work
 * on plain strings. Text enters through fromTag, which splits and checks it, or straight through
 * the constructor, which does not check. Both ways end in the constructor, where two sorted tables
 * replace deprecated language and region codes and empty parts become absent ones. The derived
 * locales are built through the same constructor.
 */
#include "localizations/locale.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "engine/error.h"

namespace ornifel_localizations {
namespace {

using Replacement = std::pair<std::string_view, std::string_view>;

// Language subtags that the IANA registry marks deprecated and gives a Preferred-Value for.
// Kept sorted by the deprecated code.
constexpr auto kLanguageReplacements = std::to_array<Replacement>({
    {"aam", "aas"}, {"adp", "dz"},  {"agp", "apf"}, {"ajp", "apc"}, {"ajt", "aeb"}, {"asd", "snz"},
    {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bic", "bir"}, {"bjd", "drl"}, {"blg", "iba"},
    {"ccq", "rki"}, {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"},
    {"dap", "njz"}, {"dit", "dif"}, {"djl", "dze"}, {"drh", "khk"}, {"drr", "kzk"}, {"drw", "prs"},
    {"gav", "dev"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"gli", "kzk"}, {"gti", "nyc"}, {"guv", "duz"},
    {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"in", "id"},   {"iw", "he"},   {"jeg", "oyb"},
    {"ji", "yi"},   {"jw", "jv"},   {"kgc", "tdf"}, {"kgh", "kml"}, {"koj", "kwv"}, {"krm", "bmf"},
    {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"}, {"kxl", "kru"}, {"kzj", "dtp"},
    {"kzt", "dtp"}, {"lak", "ksp"}, {"lii", "raq"}, {"llo", "ngt"}, {"lmm", "rmx"}, {"meg", "cir"},
    {"mnt", "wnn"}, {"mo", "ro"},   {"mst", "mry"}, {"mwd", "dmw"}, {"mwj", "vaj"}, {"myt", "mry"},
    {"nad", "xny"}, {"nbf", "nru"}, {"ncp", "kdz"}, {"nlr", "nrk"}, {"nns", "nbr"}, {"nnx", "ngv"},
    {"nom", "cbr"}, {"nts", "pij"}, {"nxu", "bpp"}, {"oun", "vaj"}, {"pat", "kxr"}, {"pcr", "adx"},
    {"pmc", "huw"}, {"pmk", "crr"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"}, {"pry", "prt"},
    {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"sul", "sgd"}, {"tdu", "dtp"}, {"thc", "tpo"},
    {"thw", "ola"}, {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmk", "tdg"},
    {"tmp", "tyj"}, {"tne", "kak"}, {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"},
    {"xia", "acn"}, {"xkh", "waw"}, {"xrq", "dmw"}, {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"},
    {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"}, {"zir", "scv"}, {"zkb", "kjh"},
});

// Region subtags that the registry marks deprecated with a Preferred-Value (the others, such as
// CS, SU or YU, were split and have none).
constexpr auto kRegionReplacements = std::to_array<Replacement>({
    {"BU", "MM"},
    {"DD", "DE"},
    {"FX", "FR"},
    {"TP", "TL"},
    {"YD", "YE"},
    {"ZR", "CD"},
});

constexpr bool byCode(const Replacement& a, const Replacement& b) { return a.first < b.first; }
// The binary search in replace needs sorted tables, so an entry added out of order stops the build
// instead of being missed at run time.
static_assert(std::is_sorted(kLanguageReplacements.begin(), kLanguageReplacements.end(), byCode));
static_assert(std::is_sorted(kRegionReplacements.begin(), kRegionReplacements.end(), byCode));

// The search stops at the first entry not below the code. "iw" lands on its own entry and gives
// "he"; "de" lands on "dit", which differs, so "de" comes back unchanged. Matching is
// case-sensitive, and the result is not looked up again.
template <std::size_t N>
std::string replace(const std::array<Replacement, N>& table, std::string_view code) {
  auto it =
      std::lower_bound(table.begin(), table.end(), code,
                       [](const Replacement& entry, std::string_view key) { return entry.first < key; });
  if (it != table.end() && it->first == code) return std::string(it->second);
  return std::string(code);
}

// Treats an empty code as absent, so a locale made with an empty script equals one made without a
// script.
std::optional<std::string> present(std::optional<std::string_view> code) {
  if (!code || code->empty()) return std::nullopt;
  return std::string(*code);
}

// ASCII only, whatever the process locale. An empty string passes here and in isDigits, so callers
// test the size as well.
bool isAlpha(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

bool isDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string replaceDeprecatedLanguageCode(std::string_view code) {
  return replace(kLanguageReplacements, code);
}

std::string replaceDeprecatedRegionCode(std::string_view code) { return replace(kRegionReplacements, code); }

// Only language and region go through the tables; the script is stored as given. "iw" with an
// empty region becomes "he" with no region.
Locale::Locale(std::string_view languageCode, std::optional<std::string_view> scriptCode,
               std::optional<std::string_view> countryCode)
    : language_(replaceDeprecatedLanguageCode(languageCode)), script_(present(scriptCode)) {
  if (auto country = present(countryCode)) country_ = replaceDeprecatedRegionCode(*country);
}

Locale Locale::fromTag(std::string_view tag) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Empty pieces are kept, so "de_" splits into "de" and "" and is refused below. An empty tag
  // still yields one piece, which makes parts[0] valid.
  while (true) {
    const std::size_t end = tag.find_first_of("_-", start);
    parts.push_back(tag.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  auto invalid = [&] { return engine::ArgumentError("Invalid locale tag \"" + std::string(tag) + "\""); };
  const std::string_view language = parts[0];
  if (language.size() < 2 || language.size() > 3 || !isAlpha(language) || parts.size() > 3) throw invalid();
  std::optional<std::string_view> script;
  std::optional<std::string_view> region;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    // A script counts only directly after the language: "zh_Hans_CN" is read, while "pt_BR_Latn"
    // is refused at its last part.
    if (part.size() == 4 && isAlpha(part) && i == 1) {
      script = part;
    } else if (!region && ((part.size() == 2 && isAlpha(part)) || (part.size() == 3 && isDigits(part)))) {
      region = part;
    } else {
      throw invalid();
    }
  }
  // The parts are views into the tag; the constructor copies them into strings, so the result does
  // not depend on the caller's text.
  return Locale(language, script, region);
}

// Passing the stored codes through the tables again is harmless: no replacement value is itself a
// deprecated key.
Locale Locale::neutral() const { return Locale(language_, std::nullopt, country_); }

Locale Locale::parent() const { return Locale(language_); }

// Joins with "_" whichever separator was read, so "zh-Hans-CN" prints as "zh_Hans_CN".
std::string Locale::toString() const {
  std::string text = language_;
  if (script_) text += "_" + *script_;
  if (country_) text += "_" + *country_;
  return text;
}

}  // namespace ornifel_localizations

// Uses the same three fields as operator==, so equal locales hash alike. An absent part mixes in a
// fixed value instead of being skipped, and the multiplication makes the order of the parts count.
// A field added to the class belongs here too.
std::size_t std::hash<ornifel_localizations::Locale>::operator()(
    const ornifel_localizations::Locale& locale) const noexcept {
  std::size_t h = std::hash<std::string>()(locale.languageCode());
  auto mix = [&h](const std::optional<std::string>& part) {
    h = h * 31 + (part ? std::hash<std::string>()(*part) : 0x9e3779b9u);
  };
  mix(locale.scriptCode());
  mix(locale.countryCode());
  return h;
}
