// Checks the message catalogue's ARB files and turns them into C++ classes.
//
//   ornifel_arb_gen --template app_en.arb --output DIR app_am.arb app_ar.arb ...
//
// The template defines the keys, their English texts and their placeholders. Every other file
// may translate any of those keys; a broken file (invalid JSON, unknown key, lost placeholder,
// empty text, wrong "@@locale") is reported with file and key, and nothing is written.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Problems are collected instead of thrown, so one run can name faults in several files and keys;
// a single entry is enough to keep write() from generating anything.
struct Problem {
  std::string file;
  std::string key;  // empty for problems of the whole file
  std::string message;
};

// A text split into literal pieces and placeholder names.
struct Piece {
  bool placeholder;
  std::string text;
};

struct Message {
  std::string key;
  std::string text;
  // What source() turns into the return expression; "Hi {name}!" is held as "Hi ", name and "!".
  std::vector<Piece> pieces;
};

struct Catalogue {
  std::string file;
  std::string tag;        // "de", "pt_BR"
  std::string className;  // "AppLocalizationsPtBr"
  std::string parentTag;  // "pt" for "pt_BR", empty for a language
  // Holds just the keys this file translates itself. What a missing key shows is settled by the
  // writers: English for a language, the parent's text for a region.
  std::map<std::string, Message> messages;
};

struct KeyInfo {
  std::string english;
  std::string description;
  std::vector<std::string> placeholders;  // in declaration order
};

// Call loadTemplate() first, then loadTranslation() for each other file, then write().
// Translations are checked against the template's keys and placeholders, and the parents of
// regional catalogues can be checked once all files are in. The load methods go on after a faulty
// key, so ok() has to be asked before the results are used.
class Generator {
 public:
  bool loadTemplate(const fs::path& path);
  void loadTranslation(const fs::path& path);
  bool ok() const { return problems_.empty(); }
  void reportProblems() const;
  bool write(const fs::path& outputDir);

 private:
  std::optional<Json> readJson(const fs::path& path);
  std::optional<std::string> tagOf(const fs::path& path);
  bool checkLocale(const Json& json, const fs::path& path, const std::string& tag);
  std::optional<std::vector<Piece>> parsePieces(const std::string& file, const std::string& key,
                                                const std::string& text);
  void problem(const fs::path& file, std::string key, std::string message) {
    problems_.push_back({file.string(), std::move(key), std::move(message)});
  }

  std::string header() const;
  std::string languagesHeader() const;
  std::string source(const Catalogue& catalogue) const;
  std::string table() const;

  fs::path templatePath_;
  std::string templateTag_;
  std::vector<std::string> keys_;  // template order
  std::map<std::string, KeyInfo> info_;
  std::map<std::string, Catalogue> catalogues_;  // by tag, so "pt" sorts before "pt_BR"
  std::vector<Problem> problems_;
};

// An empty string counts as blank too, since all_of is true for no characters. Only ASCII white
// space is recognised, not a UTF-8 no-break space.
bool isBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(),
                     [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// Gives the tail of the class name: "pt_BR" becomes "PtBr" and "es_419" becomes "Es419".
// Underscores are dropped, each part starts in upper case and the rest of it is lowered.
std::string capitalised(const std::string& tag) {
  std::string name;
  bool upper = true;
  for (char c : tag) {
    if (c == '_') {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                  : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    upper = false;
  }
  return name;
}

// A C++ string literal; UTF-8 is kept as it is, control characters are escaped.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // Three octal digits are the longest octal escape C++ reads, so a digit that follows in
        // the text cannot be drawn into it: byte 1 before "2" gives \0012, which is read back as
        // byte 1 and "2".
        if (c < 0x20 || c == 0x7f) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\%03o", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The same string goes into the header's declaration and the source's definition, so the two
// signatures agree. Placeholders a and b give "const std::string& a, const std::string& b"; no
// placeholders give an empty list.
std::string parameters(const KeyInfo& info) {
  std::string out;
  for (const auto& name : info.placeholders)
    out += (out.empty() ? "" : ", ") + std::string("const std::string& ") + name;
  return out;
}

// A line break would end the generated // comment and leave the rest of the text as code, so it
// becomes a space.
std::string comment(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? ' ' : c;
  return out;
}

// Duplicate keys are recorded but the object is still returned, so the caller's checks can add
// their findings. Each nullopt comes with a problem recorded.
std::optional<Json> Generator::readJson(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem(path, "", "cannot be read");
    return std::nullopt;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  // nlohmann keeps the last of two equal keys; a translator's duplicate would silently lose a text.
  std::vector<std::set<std::string>> seen;
  std::vector<std::string> duplicates;
  // One set of names per open object, the innermost last. The same name in two different objects
  // is therefore fine: every "@key" may have its own "description".
  auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) seen.emplace_back();
    if (event == Json::parse_event_t::object_end && !seen.empty()) seen.pop_back();
    if (event == Json::parse_event_t::key && !seen.empty() &&
        !seen.back().insert(parsed.get<std::string>()).second)
      duplicates.push_back(parsed.get<std::string>());
    return true;
  };
  try {
    Json json = Json::parse(buffer.str(), callback);
    for (const auto& key : duplicates) problem(path, key, "appears more than once");
    if (!json.is_object()) {
      problem(path, "", "must hold one JSON object");
      return std::nullopt;
    }
    return json;
  } catch (const Json::exception& e) {
    problem(path, "", std::string("is not valid JSON: ") + e.what());
    return std::nullopt;
  }
}

// The whole file name has to match, with a language, then an optional four-letter script, then an
// optional region of two capitals or three digits. app_zh_Hant.arb gives "zh_Hant" and
// app_es_419.arb "es_419", while app_pt-BR.arb is refused.
std::optional<std::string> Generator::tagOf(const fs::path& path) {
  static const std::regex pattern("app_([a-z]{2,3}(_[A-Z][a-z]{3})?(_([A-Z]{2}|[0-9]{3}))?)\\.arb");
  std::smatch match;
  const std::string name = path.filename().string();
  if (!std::regex_match(name, match, pattern)) {
    problem(path, "", "the file name must be app_<locale>.arb, e.g. app_de.arb or app_pt_BR.arb");
    return std::nullopt;
  }
  return match[1].str();
}

// The file name is the authority; "@@locale" has to repeat it exactly, so a file copied for a new
// language and not adapted is noticed.
bool Generator::checkLocale(const Json& json, const fs::path& path, const std::string& tag) {
  auto it = json.find("@@locale");
  if (it == json.end()) {
    problem(path, "@@locale", "is missing; it must be \"" + tag + "\"");
    return false;
  }
  if (!it->is_string() || it->get<std::string>() != tag) {
    problem(path, "@@locale", "is " + it->dump() + " but the file name says \"" + tag + "\"");
    return false;
  }
  return true;
}

// Splits at braces in one pass. There is no escape for a literal brace: each "{" must open a
// placeholder, and a "}" met outside one is a problem. The first fault in a text ends the parse
// with nullopt and a recorded problem.
std::optional<std::vector<Piece>> Generator::parsePieces(const std::string& file, const std::string& key,
                                                         const std::string& text) {
  static const std::regex identifier("[A-Za-z_][A-Za-z0-9_]*");
  std::vector<Piece> pieces;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '}') {
      problem(file, key, "has a \"}\" without its \"{\"");
      return std::nullopt;
    }
    if (text[i] != '{') {
      current += text[i];
      continue;
    }
    const std::size_t end = text.find('}', i);
    // With "{a{b}" the first "}" ends the name, which is then "a{b" and fails the identifier test.
    // The name must be an identifier because it becomes a C++ parameter name.
    const std::string name = end == std::string::npos ? "" : text.substr(i + 1, end - i - 1);
    if (end == std::string::npos || !std::regex_match(name, identifier)) {
      problem(file, key, "has a \"{\" that does not start a placeholder such as {name}");
      return std::nullopt;
    }
    // Empty literals are left out, so "{a}{b}" gives two pieces and two literals never stand side
    // by side.
    if (!current.empty()) pieces.push_back({false, std::move(current)});
    current.clear();
    pieces.push_back({true, name});
    // The loop's ++i then steps past the "}", which would otherwise be reported as unmatched.
    i = end;
  }
  if (!current.empty()) pieces.push_back({false, std::move(current)});
  return pieces;
}

bool Generator::loadTemplate(const fs::path& path) {
  // Both calls run before the test so that a bad file name and bad JSON are reported together.
  auto tag = tagOf(path);
  auto json = readJson(path);
  if (!tag || !json || !checkLocale(*json, path, *tag)) return false;
  templatePath_ = path;
  templateTag_ = *tag;
  static const std::regex keyPattern("[a-z][A-Za-z0-9]*");
  for (const auto& [key, value] : json->items()) {
    if (key.starts_with("@")) continue;
    if (!std::regex_match(key, keyPattern) || key == "localeName") {
      problem(path, key, "is not a usable key name (lower camel case, not localeName)");
      continue;
    }
    if (!value.is_string() || isBlank(value.get<std::string>())) {
      problem(path, key, "must have a text that is not empty");
      continue;
    }
    KeyInfo info;
    info.english = value.get<std::string>();
    auto meta = json->find("@" + key);
    if (meta == json->end() || !meta->is_object() || !meta->contains("description") ||
        !(*meta)["description"].is_string()) {
      problem(path, key, "needs \"@" + key + "\" with a \"description\" for the translators");
      continue;
    }
    info.description = (*meta)["description"].get<std::string>();
    if (auto declared = meta->find("placeholders"); declared != meta->end()) {
      if (!declared->is_object()) {
        problem(path, key, "\"placeholders\" must be an object");
        continue;
      }
      for (const auto& [name, unused] : declared->items()) info.placeholders.push_back(name);
    }
    auto pieces = parsePieces(path.string(), key, info.english);
    if (!pieces) continue;
    std::set<std::string> used;
    for (const auto& piece : *pieces)
      if (piece.placeholder) used.insert(piece.text);
    const std::set<std::string> declared(info.placeholders.begin(), info.placeholders.end());
    // Compared as sets, so the order does not matter and a text may use a placeholder twice. It
    // fails in both directions: one declared but not used, and one used but not declared.
    if (used != declared) {
      problem(path, key, "the placeholders in the text differ from those declared in \"@" + key + "\"");
      continue;
    }
    keys_.push_back(key);
    info_[key] = std::move(info);
  }
  for (const auto& [key, value] : json->items()) {
    if (key.starts_with("@") && !key.starts_with("@@") && !json->contains(key.substr(1)))
      problem(path, key, "describes a key that does not exist");
  }
  if (!ok()) return false;
  Catalogue english{path.string(), *tag, "AppLocalizations" + capitalised(*tag), "", {}};
  // Parsing again cannot fail here, as keys_ holds only keys whose text already passed
  // parsePieces().
  for (const auto& key : keys_) {
    english.messages[key] = {key, info_[key].english, *parsePieces(path.string(), key, info_[key].english)};
  }
  catalogues_[*tag] = std::move(english);
  return true;
}

void Generator::loadTranslation(const fs::path& path) {
  auto tag = tagOf(path);
  if (!tag) return;
  // The template itself may be among the inputs and is passed over. Any other file with a tag
  // already loaded is a problem, since one of the two would replace the other.
  if (catalogues_.count(*tag)) {
    std::error_code error;
    if (*tag == templateTag_ && fs::equivalent(path, templatePath_, error)) return;  // the template itself
    problem(path, "", "a second file for locale " + *tag);
    return;
  }
  auto json = readJson(path);
  if (!json) return;
  // The result is not needed: a mismatch is already recorded and blocks the output, while the keys
  // below are still checked.
  checkLocale(*json, path, *tag);
  Catalogue catalogue{path.string(), *tag, "AppLocalizations" + capitalised(*tag), "", {}};
  // Cut at the first underscore, so the parent is always the bare language: "zh_Hant_TW" gives
  // "zh", not "zh_Hant".
  if (auto sep = tag->find('_'); sep != std::string::npos) catalogue.parentTag = tag->substr(0, sep);
  for (const auto& [key, value] : json->items()) {
    if (key.starts_with("@@")) continue;
    const bool metadata = key.starts_with("@");
    const std::string name = metadata ? key.substr(1) : key;
    if (!info_.count(name)) {
      problem(path, key, "is not a key of the English template");
      continue;
    }
    if (metadata) continue;
    if (!value.is_string()) {
      problem(path, key, "must be a text (a JSON string)");
      continue;
    }
    const std::string text = value.get<std::string>();
    if (isBlank(text)) {
      problem(path, key, "has an empty text; leave the key out to show the English text");
      continue;
    }
    auto pieces = parsePieces(path.string(), key, text);
    if (!pieces) continue;
    std::set<std::string> used;
    for (const auto& piece : *pieces)
      if (piece.placeholder) used.insert(piece.text);
    for (const auto& placeholder : info_[key].placeholders) {
      // erase() returns how many names it removed, so 0 means the translation lacks this one, and
      // what is left in the set afterwards is unknown to the template. With "name" declared, the
      // text "{nom}" gives both problems: lost {name} and unknown {nom}.
      if (!used.erase(placeholder)) problem(path, key, "lost the placeholder {" + placeholder + "}");
    }
    for (const auto& unknown : used) problem(path, key, "has the unknown placeholder {" + unknown + "}");
    catalogue.messages[key] = {key, text, std::move(*pieces)};
  }
  catalogues_[*tag] = std::move(catalogue);
}

void Generator::reportProblems() const {
  for (const auto& p : problems_) {
    std::cerr << p.file << ": ";
    if (!p.key.empty()) std::cerr << "key \"" << p.key << "\" ";
    std::cerr << p.message << "\n";
  }
  std::cerr << "The message catalogue has " << problems_.size()
            << (problems_.size() == 1 ? " problem" : " problems") << "; nothing was generated.\n";
}

std::string Generator::header() const {
  std::ostringstream out;
  out << "#pragma once\n"
         "// Generated by ornifel_arb_gen from the English template; edit the ARB files, not this one.\n\n"
         "#include <string>\n#include <string_view>\n#include <vector>\n\n"
         "#include \"localizations/locale.h\"\n\n"
         "namespace setup_app {\n\n"
         "// The application's message catalogue: one text per key, one subclass per language\n"
         "// (app_localizations_languages.h). A key without a translation gives the English text.\n"
         "class AppLocalizations {\n"
         " public:\n"
         "  virtual ~AppLocalizations() = default;\n\n"
         "  // The locale the catalogue was written for (\"de\", \"pt_BR\").\n"
         "  virtual std::string localeName() const = 0;\n";
  for (const auto& key : keys_) {
    const KeyInfo& info = info_.at(key);
    // literal() runs first, so a line break in the English text shows as \n in the comment;
    // comment() alone would make it a space.
    out << "\n  // " << comment(info.description) << "\n  // English: " << comment(literal(info.english))
        << "\n"
        << "  virtual std::string " << key << "(" << parameters(info) << ") const = 0;\n";
  }
  out << "\n  // The catalogues' locales, sorted by their text form (\"pt\" before \"pt_BR\").\n"
         "  static const std::vector<ornifel_localizations::Locale>& supportedLocales();\n"
         "  // Whether a catalogue exists for the locale's language (the loader's support test).\n"
         "  static bool isSupported(const ornifel_localizations::Locale& locale);\n"
         "};\n\n"
         "// The catalogue for a locale: one for its language and region if there is one (pt_BR), else\n"
         "// its language's. Throws engine::ArgumentError for a language without a catalogue.\n"
         "const AppLocalizations& lookupAppLocalizations(const ornifel_localizations::Locale& locale);\n\n"
         "namespace detail {\n"
         "struct CatalogueEntry {\n"
         "  std::string_view tag;\n"
         "  const AppLocalizations& (*instance)();\n"
         "};\n"
         "// Every catalogue, sorted by tag.\n"
         "const std::vector<CatalogueEntry>& catalogues();\n"
         "}  // namespace detail\n\n"
         "}  // namespace setup_app\n";
  return out.str();
}

// Classes come out in tag order, which puts a parent before its region ("pt" before "pt_BR"), as
// C++ needs the base class complete first. at() throws for an absent parent, so write() checks the
// parents before it calls this.
std::string Generator::languagesHeader() const {
  std::set<std::string> parents;
  for (const auto& [tag, catalogue] : catalogues_)
    if (!catalogue.parentTag.empty()) parents.insert(catalogue.parentTag);
  std::ostringstream out;
  out << "#pragma once\n"
         "// Generated by ornifel_arb_gen from app/l10n/app_*.arb; edit the ARB files, not this one.\n\n"
         "#include \"app/l10n/app_localizations.h\"\n\n"
         "namespace setup_app {\n";
  for (const auto& [tag, catalogue] : catalogues_) {
    const bool region = !catalogue.parentTag.empty();
    const std::string base = region ? catalogues_.at(catalogue.parentTag).className : "AppLocalizations";
    out << "\nclass " << catalogue.className << (parents.count(tag) ? "" : " final") << " : public " << base
        << " {\n public:\n  std::string localeName() const override;\n";
    for (const auto& key : keys_) {
      // A region declares only its own texts and inherits the rest. A language declares every key,
      // because the base's methods are pure virtual and the class could not be instantiated
      // otherwise.
      if (region && !catalogue.messages.count(key)) continue;
      out << "  std::string " << key << "(" << parameters(info_.at(key)) << ") const override;\n";
    }
    out << "};\n";
  }
  out << "\n}  // namespace setup_app\n";
  return out.str();
}

std::string Generator::source(const Catalogue& catalogue) const {
  const bool region = !catalogue.parentTag.empty();
  const Catalogue& english = catalogues_.at(templateTag_);
  std::ostringstream out;
  out << "// Generated by ornifel_arb_gen from " << fs::path(catalogue.file).filename().string()
      << "; edit the ARB file, not this one.\n\n"
         "#include \"app/l10n/app_localizations_languages.h\"\n\n"
         "namespace setup_app {\n\n"
      << "std::string " << catalogue.className << "::localeName() const { return " << literal(catalogue.tag)
      << "; }\n";
  for (const auto& key : keys_) {
    auto own = catalogue.messages.find(key);
    if (region && own == catalogue.messages.end()) continue;
    // A language's gap is filled with the English pieces: if "de" lacks a key, its method returns
    // the English text.
    const Message& message = own != catalogue.messages.end() ? own->second : english.messages.at(key);
    std::string expression;
    for (const auto& piece : message.pieces) {
      // Starting with a std::string makes the result one even for a lone literal, and gives the +
      // operators a string to work on. "Hi {name}!" becomes std::string("Hi ") + name + "!".
      if (expression.empty())
        expression = piece.placeholder ? piece.text : "std::string(" + literal(piece.text) + ")";
      else
        expression += " + " + (piece.placeholder ? piece.text : literal(piece.text));
    }
    out << "\nstd::string " << catalogue.className << "::" << key << "(" << parameters(info_.at(key))
        << ") const {\n  return " << expression << ";\n}\n";
  }
  out << "\n}  // namespace setup_app\n";
  return out.str();
}

std::string Generator::table() const {
  std::ostringstream out;
  out << "// Generated by ornifel_arb_gen from app/l10n/app_*.arb.\n\n"
         "#include \"app/l10n/app_localizations_languages.h\"\n\n"
         "namespace setup_app::detail {\nnamespace {\n\n"
         "template <class Catalogue>\nconst AppLocalizations& instance() {\n"
         "  static const Catalogue catalogue;\n  return catalogue;\n}\n\n"
         "}  // namespace\n\n"
         "const std::vector<CatalogueEntry>& catalogues() {\n"
         "  static const std::vector<CatalogueEntry> all = {\n";
  // The map's order is the sorted order that find() in app_localizations.cc needs for its binary
  // search. The tags are string literals, so the string_view in each entry stays valid for the
  // whole run.
  for (const auto& [tag, catalogue] : catalogues_)
    out << "      {" << literal(tag) << ", &instance<" << catalogue.className << ">},\n";
  out << "  };\n  return all;\n}\n\n}  // namespace setup_app::detail\n";
  return out.str();
}

// Leaves an unchanged file alone so that nothing that includes it is rebuilt.
bool writeIfChanged(const fs::path& path, const std::string& content) {
  {
    // The block closes this stream before the file is opened again for writing. Binary mode on
    // both sides keeps the comparison byte for byte.
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::stringstream old;
      old << in.rdbuf();
      if (old.str() == content) return true;
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

bool Generator::write(const fs::path& outputDir) {
  // Parents are checked here and not while loading, since app_pt_BR.arb may come before app_pt.arb
  // on the command line.
  for (const auto& [tag, catalogue] : catalogues_) {
    if (!catalogue.parentTag.empty() && !catalogues_.count(catalogue.parentTag))
      problem(catalogue.file, "", "needs app_" + catalogue.parentTag + ".arb, which it inherits from");
  }
  if (!ok()) return false;
  std::error_code error;
  fs::create_directories(outputDir, error);
  // create_directories() returns false for a directory that already exists, so success is read
  // from the error code.
  bool written = !error;
  written = written && writeIfChanged(outputDir / "app_localizations.h", header());
  written = written && writeIfChanged(outputDir / "app_localizations_languages.h", languagesHeader());
  written = written && writeIfChanged(outputDir / "app_localizations_table.cc", table());
  for (const auto& [tag, catalogue] : catalogues_)
    written = written && writeIfChanged(outputDir / ("app_localizations_" + tag + ".cc"), source(catalogue));
  if (!written) std::cerr << outputDir.string() << ": cannot write the generated files\n";
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<fs::path> templatePath;
  std::optional<fs::path> outputDir;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--template" && i + 1 < argc)
      templatePath = argv[++i];
    else if (arg == "--output" && i + 1 < argc)
      outputDir = argv[++i];
    else
      inputs.emplace_back(arg);
  }
  if (!templatePath || !outputDir) {
    std::cerr << "usage: ornifel_arb_gen --template app_en.arb --output DIR [app_xx.arb ...]\n";
    return 2;
  }
  Generator generator;
  // Without the template's keys every key of a translation would look unknown, so translations
  // wait for a loaded template. A false return has always recorded a problem, which ok() picks up
  // below.
  if (generator.loadTemplate(*templatePath)) {
    for (const auto& input : inputs) generator.loadTranslation(input);
  }
  if (!generator.ok()) {
    generator.reportProblems();
    return 1;
  }
  if (!generator.write(*outputDir)) {
    if (!generator.ok()) generator.reportProblems();
    return 1;
  }
  return 0;
}
