/*
 * Exercises ArgParser by itself: defaults and lookups, short forms, the usage layout and wrong
 * declarations. Several tests start from the parser that sampleParser declares and feed it
 * argument lists without a program name. A bad command line surfaces as a FormatException, whose
 * text parseError hands back for comparison, while a wrong declaration or lookup is a
 * std::invalid_argument.
 */
#include "engine/arg_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

ArgParser sampleParser() {
  ArgParser parser;
  parser.addFlag("all").abbr("a").help("Everything").negatable(false);
  parser.addFlag("brief").abbr("b").defaultsTo(true);
  parser.addOption("output").abbr("o").valueHelp("file");
  parser.addOption("mode").defaultsTo("fast");
  parser.addFlag("secret").hide();
  return parser;
}

// Returns a fixed text when parsing succeeds, so a missing error shows up as a plain mismatch.
std::string parseError(const ArgParser& parser, const std::vector<std::string>& args) {
  try {
    parser.parse(args);
  } catch (const FormatException& e) {
    return e.what();
  }
  return "(parsed)";
}

TEST(ArgParserTest, ValuesFallBackToDefaultsAndRecordWhatWasGiven) {
  auto parser = sampleParser();
  auto none = parser.parse({});
  EXPECT_FALSE(none.flag("all"));
  EXPECT_TRUE(none.flag("brief"));
  EXPECT_EQ(none.option("output"), std::nullopt);
  EXPECT_EQ(none.option("mode"), "fast");
  EXPECT_FALSE(none.wasParsed("brief"));
  EXPECT_FALSE(none.wasParsed("mode"));

  // The later --mode wins although its value is empty. After the bare -- the arguments are
  // positional, so --all lands in rest() and the flag stays false.
  auto given = parser.parse({"--no-brief", "--mode=slow", "--mode", "", "--secret", "x", "--", "--all"});
  EXPECT_FALSE(given.flag("brief"));
  EXPECT_TRUE(given.wasParsed("brief"));
  EXPECT_EQ(given.option("mode"), "");
  EXPECT_TRUE(given.flag("secret"));
  EXPECT_FALSE(given.flag("all"));
  EXPECT_EQ(given.rest(), (std::vector<std::string>{"x", "--all"}));

  EXPECT_TRUE(parser.parse({"--no-brief", "--brief"}).flag("brief"));
}

TEST(ArgParserTest, ShortForms) {
  auto parser = sampleParser();
  auto grouped = parser.parse({"-ab"});
  EXPECT_TRUE(grouped.flag("all"));
  EXPECT_TRUE(grouped.wasParsed("brief"));
  EXPECT_EQ(parser.parse({"-o", "out.txt"}).option("output"), "out.txt");
  EXPECT_EQ(parser.parse({"-oout.txt"}).option("output"), "out.txt");

  // In -ao the leading -a is a flag, which makes the word a group of flags, and -o needs a value.
  // With -o in front, the rest of the word is its value, as in -oout.txt.
  EXPECT_EQ(parseError(parser, {"-ao"}), "Option \"-o\" must be a flag to be in a collapsed \"-\".");
  // The option is named as it was written.
  EXPECT_EQ(parseError(parser, {"-o"}), "Missing argument for \"-o\".");
  EXPECT_EQ(parseError(parser, {"-a", "--output"}), "Missing argument for \"output\".");
  // An undeclared letter alone, then as the first of a group.
  EXPECT_EQ(parseError(parser, {"-x"}), "Could not find an option or flag \"-x\".");
  EXPECT_EQ(parseError(parser, {"-x=1"}), "Could not find an option or flag \"-x\".");
  EXPECT_EQ(parseError(parser, {"-xa"}), "Could not find an option with short name \"-x\".");
  EXPECT_EQ(parseError(parser, {"-ax"}), "Could not find an option with short name \"-x\".");
}

TEST(ArgParserTest, UsageLaysOutThreeColumns) {
  ArgParser parser;
  parser.addFlag("verbose").abbr("v").help("\n  \nTalk more.  \n\nReally.\n\n");
  parser.addOption("name").valueHelp("text").defaultsTo("x");
  parser.addOption("very-long-hidden-option-name").hide();
  parser.addFlag("quiet").negatable(false);
  // The widest visible left part, "-v, --[no-]verbose", has 18 characters, and four blanks bring
  // the help column to 22. The hidden option does not widen it. Blank lines around the help text
  // go, the inner one stays and is padded.
  EXPECT_EQ(parser.usage(),
            "-v, --[no-]verbose    Talk more.\n"
            "                      \n"
            "                      Really.\n"
            "    --name=<text>     (defaults to \"x\")\n"
            "    --quiet           ");

  ArgParser noShortForms;
  noShortForms.addOption("a").help("A");
  // With no short form declared, the four characters reserved for one disappear from the layout.
  EXPECT_EQ(noShortForms.usage(), "--a    A");
  EXPECT_EQ(ArgParser().usage(), "");
}

TEST(ArgParserTest, DeclarationMistakesAreProgrammingErrors) {
  auto parser = sampleParser();
  EXPECT_THROW(parser.addFlag("all"), std::invalid_argument);
  EXPECT_THROW(parser.addOption("other").abbr("a"), std::invalid_argument);
  EXPECT_THROW(parser.addOption("other2").abbr("ab"), std::invalid_argument);
  EXPECT_THROW(parser.addOption("other3").abbr("-"), std::invalid_argument);
  auto results = parser.parse({});
  // A flag cannot be read as an option, nor an option as a flag, and an undeclared name is refused
  // too.
  EXPECT_THROW(results.flag("mode"), std::invalid_argument);
  EXPECT_THROW(results.option("all"), std::invalid_argument);
  EXPECT_THROW(results.wasParsed("unknown"), std::invalid_argument);
}

}  // namespace
}  // namespace engine
