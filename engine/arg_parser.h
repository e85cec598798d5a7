// A small command-line parser: flags and single-value options with long names, optional
// one-letter forms, negation with "no-", and a three-column usage text.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// Bad command line; the message is meant for the user.
class FormatException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ArgParser;
class ArgResults;

// Settings of a declared flag, chained: parser.addFlag("help").abbr("h").negatable(false).
class FlagDeclaration {
 public:
  FlagDeclaration& abbr(const std::string& letter);
  FlagDeclaration& help(const std::string& text);
  FlagDeclaration& defaultsTo(bool value);
  FlagDeclaration& defaultsTo(const char*) = delete;  // a text would silently become true
  FlagDeclaration& negatable(bool value);             // on unless switched off
  FlagDeclaration& hide(bool value = true);

 private:
  friend class ArgParser;
  FlagDeclaration(ArgParser& parser, std::size_t index) : parser_(parser), index_(index) {}
  ArgParser& parser_;
  std::size_t index_;
};

// Settings of a declared single-value option.
class OptionDeclaration {
 public:
  OptionDeclaration& abbr(const std::string& letter);
  OptionDeclaration& help(const std::string& text);
  OptionDeclaration& valueHelp(const std::string& text);
  OptionDeclaration& defaultsTo(std::optional<std::string> value);
  OptionDeclaration& hide(bool value = true);

 private:
  friend class ArgParser;
  OptionDeclaration(ArgParser& parser, std::size_t index) : parser_(parser), index_(index) {}
  ArgParser& parser_;
  std::size_t index_;
};

class ArgParser {
 public:
  // Declaring a name or letter twice, or an abbreviation that is not one letter or digit,
  // is a programming error: std::invalid_argument.
  FlagDeclaration addFlag(const std::string& name);
  OptionDeclaration addOption(const std::string& name);

  // Throws FormatException at the first argument that cannot be read.
  ArgResults parse(const std::vector<std::string>& args) const;

  // One entry per visible option in declaration order, no trailing line break.
  std::string usage() const;

 private:
  friend class ArgResults;
  friend class FlagDeclaration;
  friend class OptionDeclaration;
  struct Declared {
    std::string name;
    bool isFlag = false;
    std::string abbr;
    std::string help;
    std::string valueHelp;
    bool flagDefault = false;
    std::optional<std::string> optionDefault;
    bool negatable = false;
    bool hide = false;
  };

  std::size_t declare(const std::string& name, bool isFlag);
  void setAbbr(std::size_t index, const std::string& letter);
  const Declared* findByName(const std::string& name) const;
  const Declared* findByAbbr(char letter) const;

  std::vector<Declared> declared_;
};

class ArgResults {
 public:
  // The value given on the command line, else the default. Asking for a name that was not
  // declared as that kind is a programming error: std::invalid_argument.
  bool flag(const std::string& name) const;
  std::optional<std::string> option(const std::string& name) const;

  // Whether the command line named the option (also as "--no-NAME").
  bool wasParsed(const std::string& name) const;

  // Positional arguments, in order.
  const std::vector<std::string>& rest() const { return rest_; }

 private:
  friend class ArgParser;
  const ArgParser::Declared& declared(const std::string& name) const;

  std::vector<ArgParser::Declared> declared_;
  std::map<std::string, bool> flags_;
  std::map<std::string, std::string> options_;
  std::vector<std::string> rest_;
};

}  // namespace engine
