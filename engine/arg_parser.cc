#include "engine/arg_parser.h"

#include <algorithm>
#include <cstddef>

namespace engine {
namespace {

// ASCII only: arguments are bytes, and a locale-dependent test would split UTF-8 sequences.
bool isLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string trimRight(std::string line) {
  auto end = line.find_last_not_of(" \t\r");
  line.erase(end == std::string::npos ? 0 : end + 1);
  return line;
}

std::vector<std::string> helpLines(const std::string& help) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= help.size()) {
    auto end = help.find('\n', start);
    if (end == std::string::npos) end = help.size();
    lines.push_back(trimRight(help.substr(start, end - start)));
    start = end + 1;
  }
  auto first = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return !l.empty(); });
  lines.erase(lines.begin(), first);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::size_t ArgParser::declare(const std::string& name, bool isFlag) {
  if (name.empty()) throw std::invalid_argument("option name must not be empty");
  if (findByName(name)) throw std::invalid_argument("option declared twice: " + name);
  Declared declared;
  declared.name = name;
  declared.isFlag = isFlag;
  declared.negatable = isFlag;
  declared_.push_back(std::move(declared));
  return declared_.size() - 1;
}

void ArgParser::setAbbr(std::size_t index, const std::string& letter) {
  if (letter.size() != 1 || !isLetterOrDigit(letter[0])) {
    throw std::invalid_argument("abbreviation must be one letter or digit: " + letter);
  }
  const Declared* other = findByAbbr(letter[0]);
  if (other && other != &declared_[index])
    throw std::invalid_argument("abbreviation declared twice: " + letter);
  declared_[index].abbr = letter;
}

FlagDeclaration ArgParser::addFlag(const std::string& name) { return {*this, declare(name, true)}; }

OptionDeclaration ArgParser::addOption(const std::string& name) { return {*this, declare(name, false)}; }

FlagDeclaration& FlagDeclaration::abbr(const std::string& letter) {
  parser_.setAbbr(index_, letter);
  return *this;
}

FlagDeclaration& FlagDeclaration::help(const std::string& text) {
  parser_.declared_[index_].help = text;
  return *this;
}

FlagDeclaration& FlagDeclaration::defaultsTo(bool value) {
  parser_.declared_[index_].flagDefault = value;
  return *this;
}

FlagDeclaration& FlagDeclaration::negatable(bool value) {
  parser_.declared_[index_].negatable = value;
  return *this;
}

FlagDeclaration& FlagDeclaration::hide(bool value) {
  parser_.declared_[index_].hide = value;
  return *this;
}

OptionDeclaration& OptionDeclaration::abbr(const std::string& letter) {
  parser_.setAbbr(index_, letter);
  return *this;
}

OptionDeclaration& OptionDeclaration::help(const std::string& text) {
  parser_.declared_[index_].help = text;
  return *this;
}

OptionDeclaration& OptionDeclaration::valueHelp(const std::string& text) {
  parser_.declared_[index_].valueHelp = text;
  return *this;
}

OptionDeclaration& OptionDeclaration::defaultsTo(std::optional<std::string> value) {
  parser_.declared_[index_].optionDefault = std::move(value);
  return *this;
}

OptionDeclaration& OptionDeclaration::hide(bool value) {
  parser_.declared_[index_].hide = value;
  return *this;
}

const ArgParser::Declared* ArgParser::findByName(const std::string& name) const {
  auto it = std::find_if(declared_.begin(), declared_.end(), [&](const auto& d) { return d.name == name; });
  return it == declared_.end() ? nullptr : &*it;
}

const ArgParser::Declared* ArgParser::findByAbbr(char letter) const {
  auto it = std::find_if(declared_.begin(), declared_.end(),
                         [&](const auto& d) { return d.abbr.size() == 1 && d.abbr[0] == letter; });
  return it == declared_.end() ? nullptr : &*it;
}

ArgResults ArgParser::parse(const std::vector<std::string>& args) const {
  ArgResults results;
  results.declared_ = declared_;

  std::size_t i = 0;
  // The value of an option written without "=": the next argument, whatever it looks like.
  // `written` names the option as the user wrote it ("name" or "-x").
  auto nextValue = [&](const std::string& written) -> std::string {
    if (i + 1 >= args.size()) throw FormatException("Missing argument for " + quoted(written) + ".");
    return args[++i];
  };

  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      results.rest_.insert(results.rest_.end(), args.begin() + i + 1, args.end());
      break;
    }

    if (arg.starts_with("--")) {
      std::string body = arg.substr(2);
      auto eq = body.find('=');
      std::string name = body.substr(0, eq);
      std::optional<std::string> value;
      if (eq != std::string::npos) value = body.substr(eq + 1);

      if (const Declared* option = findByName(name)) {
        if (option->isFlag) {
          if (value) throw FormatException("Flag option " + quoted(name) + " should not be given a value.");
          results.flags_[name] = true;
        } else {
          results.options_[name] = value ? *value : nextValue(name);
        }
        continue;
      }
      if (name.starts_with("no-")) {
        const Declared* option = findByName(name.substr(3));
        if (!option) throw FormatException("Could not find an option named " + quoted(name) + ".");
        if (!option->isFlag) throw FormatException("Cannot negate non-flag option " + quoted(name) + ".");
        if (!option->negatable) throw FormatException("Cannot negate option " + quoted(name) + ".");
        if (value) throw FormatException("Flag option " + quoted(name) + " should not be given a value.");
        results.flags_[option->name] = false;
        continue;
      }
      throw FormatException("Could not find an option named " + quoted(name) + ".");
    }

    if (arg.size() >= 2 && arg[0] == '-' && isLetterOrDigit(arg[1])) {
      const std::string letter = "-" + arg.substr(1, 1);
      std::size_t lettersEnd = 1;
      while (lettersEnd < arg.size() && isLetterOrDigit(arg[lettersEnd])) ++lettersEnd;
      const Declared* first = findByAbbr(arg[1]);
      if (!first) {
        // A letter on its own is "an option or flag"; the first of a group is a short name like the rest.
        if (lettersEnd > 2)
          throw FormatException("Could not find an option with short name " + quoted(letter) + ".");
        throw FormatException("Could not find an option or flag " + quoted(letter) + ".");
      }
      if (!first->isFlag) {
        // "-x value" or "-xvalue".
        results.options_[first->name] = arg.size() == 2 ? nextValue(letter) : arg.substr(2);
        continue;
      }
      if (lettersEnd != arg.size()) {
        throw FormatException("Option " + quoted(letter) + " is a flag and cannot handle value " +
                              quoted(arg.substr(2)) + ".");
      }
      for (std::size_t k = 1; k < lettersEnd; ++k) {
        const std::string each = "-" + arg.substr(k, 1);
        const Declared* option = findByAbbr(arg[k]);
        if (!option) throw FormatException("Could not find an option with short name " + quoted(each) + ".");
        if (!option->isFlag) {
          throw FormatException("Option " + quoted(each) + " must be a flag to be in a collapsed \"-\".");
        }
        results.flags_[option->name] = true;
      }
      continue;
    }

    // Includes a lone "-" and anything that starts with "-" but not with a letter or digit.
    results.rest_.push_back(arg);
  }
  return results;
}

std::string ArgParser::usage() const {
  struct Row {
    std::string names;
    std::string longForm;
    std::vector<std::string> lines;
  };
  std::vector<Row> rows;
  std::size_t abbrWidth = 0;
  std::size_t longWidth = 0;
  for (const auto& d : declared_) {
    if (d.hide) continue;
    Row row;
    if (!d.abbr.empty()) row.names = "-" + d.abbr + ", ";
    row.longForm = "--" + std::string(d.isFlag && d.negatable ? "[no-]" : "") + d.name;
    if (!d.isFlag && !d.valueHelp.empty()) row.longForm += "=<" + d.valueHelp + ">";
    row.lines = helpLines(d.help);
    if (d.isFlag && d.flagDefault) row.lines.push_back("(defaults to on)");
    if (!d.isFlag && d.optionDefault) row.lines.push_back("(defaults to " + quoted(*d.optionDefault) + ")");
    abbrWidth = std::max(abbrWidth, row.names.size());
    longWidth = std::max(longWidth, row.longForm.size());
    rows.push_back(std::move(row));
  }
  longWidth += 4;

  std::string text;
  for (const auto& row : rows) {
    if (!text.empty()) text += '\n';
    text += padded(row.names, abbrWidth) + padded(row.longForm, longWidth);
    for (std::size_t k = 0; k < row.lines.size(); ++k) {
      if (k > 0) text += '\n' + std::string(abbrWidth + longWidth, ' ');
      text += row.lines[k];
    }
  }
  return text;
}

const ArgParser::Declared& ArgResults::declared(const std::string& name) const {
  auto it = std::find_if(declared_.begin(), declared_.end(), [&](const auto& d) { return d.name == name; });
  if (it == declared_.end()) throw std::invalid_argument("no option named " + name);
  return *it;
}

bool ArgResults::flag(const std::string& name) const {
  const auto& d = declared(name);
  if (!d.isFlag) throw std::invalid_argument(name + " is not a flag");
  auto it = flags_.find(name);
  return it == flags_.end() ? d.flagDefault : it->second;
}

std::optional<std::string> ArgResults::option(const std::string& name) const {
  const auto& d = declared(name);
  if (d.isFlag) throw std::invalid_argument(name + " is a flag");
  auto it = options_.find(name);
  return it == options_.end() ? d.optionDefault : std::optional<std::string>(it->second);
}

bool ArgResults::wasParsed(const std::string& name) const {
  declared(name);
  return flags_.contains(name) || options_.contains(name);
}

}  // namespace engine
