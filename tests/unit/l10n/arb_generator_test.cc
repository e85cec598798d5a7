// Runs the catalogue generator on small catalogues: a broken file must fail the build with a
// message that names the file and the key, and nothing may be generated.

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// "greeting" takes no argument and "title" takes one, which is enough for the translations below
// to lose, rename or wrongly add a placeholder.
constexpr const char* kTemplate = R"({
  "@@locale": "en",
  "greeting": "Hello",
  "@greeting": {"description": "A greeting."},
  "title": "Install for {name}",
  "@title": {"description": "A title.", "placeholders": {"name": {"type": "String"}}}
})";

// Status is reduced to 0 for success and 1 for any failure, so it is not the exit code itself. The
// output path is filled in even when the generator created nothing there.
struct GeneratorRun {
  int status;
  std::string errors;
  fs::path output;
};

// Gives each test its own temporary directory, with the output in "out" below it, so removing dir_
// clears both. Files stay between two generate() calls in one test; the tests that loop over cases
// empty the directory themselves.
class ArbGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // g_mkdtemp writes the final name into this buffer, so it has to be a writable array and is
    // copied to dir_ only afterwards.
    char pattern[] = "/tmp/arb_gen_test_XXXXXX";
    ASSERT_NE(g_mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the files (the English template unless given) and runs the generator on all of them.
  GeneratorRun generate(std::map<std::string, std::string> files) {
    // try_emplace leaves an "app_en.arb" from the caller alone, which is how a test supplies its
    // own template.
    files.try_emplace("app_en.arb", kTemplate);
    std::vector<std::string> args = {ORNIFEL_ARB_GEN, "--template", (dir_ / "app_en.arb").string(),
                                     "--output", (dir_ / "out").string()};
    // The template is in the map too, so it is passed twice: after --template and among the input
    // files.
    for (const auto& [name, content] : files) {
      // The temporary stream closes at the end of the statement, so the content is on disk before
      // the generator starts.
      std::ofstream(dir_ / name) << content;
      args.push_back((dir_ / name).string());
    }
    // The pointers lead into the strings of args, so args must not change or go away before the
    // spawn returns. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    // Waits for the generator to end, drops its standard output and collects its standard error in
    // err. The program is not searched in PATH, so ORNIFEL_ARB_GEN must be a path.
    const bool spawned = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr,
                                      nullptr, nullptr, &err, &status, &error);
    // If the start fails, status keeps its initial 0, which reads as success below; this check is
    // what fails the test in that case.
    EXPECT_TRUE(spawned) << (error ? error->message : "");
    if (error) g_error_free(error);
    // The wait status is in the platform's encoding. The GLib check accepts only a normal exit
    // with code 0, so a generator killed by a signal counts as failed too.
    GeneratorRun run{g_spawn_check_wait_status(status, nullptr) ? 0 : 1, err ? err : "", dir_ / "out"};
    g_free(err);
    return run;
  }

  // A file that can't be opened gives an empty string, so a search for expected text then fails
  // and shows up in the test.
  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

TEST_F(ArbGeneratorTest, BrokenTranslationsFailWithFileAndKey) {
  struct Case {
    const char* what;
    const char* file;
    const char* content;
    const char* message;
  };
  // Each case breaks one rule in one file, and the message is the part of the error output that
  // must appear. More may be reported: "Für {nom}" both loses {name} and brings in {nom}, but only
  // the second is looked for. The last case fails because the class for pt_BR derives from the one
  // for pt.
  const Case cases[] = {
      {"unknown key", "app_de.arb", R"({"@@locale": "de", "farewell": "Tschüss"})",
       "app_de.arb: key \"farewell\" is not a key of the English template"},
      {"metadata of an unknown key", "app_de.arb", R"({"@@locale": "de", "@farewell": {}})",
       "app_de.arb: key \"@farewell\" is not a key"},
      {"lost placeholder", "app_de.arb", R"({"@@locale": "de", "title": "Installieren"})",
       "app_de.arb: key \"title\" lost the placeholder {name}"},
      {"renamed placeholder", "app_de.arb", R"({"@@locale": "de", "title": "Für {nom}"})",
       "key \"title\" has the unknown placeholder {nom}"},
      {"placeholder in a plain text", "app_de.arb", R"({"@@locale": "de", "greeting": "Hallo {name}"})",
       "key \"greeting\" has the unknown placeholder {name}"},
      {"stray brace", "app_de.arb", R"({"@@locale": "de", "greeting": "Hallo {"})",
       "key \"greeting\" has a \"{\" that does not start a placeholder"},
      {"empty text", "app_de.arb", R"({"@@locale": "de", "greeting": ""})",
       "key \"greeting\" has an empty text"},
      {"blank text", "app_de.arb", R"({"@@locale": "de", "greeting": " \n "})",
       "key \"greeting\" has an empty text"},
      {"not a text", "app_de.arb", R"({"@@locale": "de", "greeting": 3})", "key \"greeting\" must be a text"},
      {"invalid JSON", "app_de.arb", R"({"@@locale": "de", "greeting": "Hallo",})",
       "app_de.arb: is not valid JSON"},
      {"not an object", "app_de.arb", R"(["de"])", "app_de.arb: must hold one JSON object"},
      {"duplicate key", "app_de.arb", R"({"@@locale": "de", "greeting": "Hallo", "greeting": "Tag"})",
       "key \"greeting\" appears more than once"},
      {"wrong locale", "app_de.arb", R"({"@@locale": "fr"})",
       "app_de.arb: key \"@@locale\" is \"fr\" but the file name says \"de\""},
      {"missing locale", "app_de.arb", R"({"greeting": "Hallo"})", "app_de.arb: key \"@@locale\" is missing"},
      {"bad file name", "app_german.arb", R"({"@@locale": "german"})",
       "app_german.arb: the file name must be"},
      {"region without its language", "app_pt_BR.arb", R"({"@@locale": "pt_BR"})",
       "app_pt_BR.arb: needs app_pt.arb"},
  };
  for (const auto& c : cases) {
    const GeneratorRun run = generate({{c.file, c.content}});
    EXPECT_NE(run.status, 0) << c.what;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << ":\n" << run.errors;
    // Even the output directory must be absent, so the generator has to finish checking before it
    // creates anything.
    EXPECT_FALSE(fs::exists(run.output)) << c.what;
    // A leftover "out" would make the next case fail its exists() check. The directory is created
    // again because ofstream does not create it.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
}

TEST_F(ArbGeneratorTest, BrokenTemplateFails) {
  struct Case {
    const char* content;
    const char* message;
  };
  // The three cases are a text without its metadata, a {name} that the metadata does not declare,
  // and a key called like the localeName() method that the catalogue classes have.
  const Case cases[] = {
      {R"({"@@locale": "en", "greeting": "Hello"})",
       "key \"greeting\" needs \"@greeting\" with a \"description\""},
      {R"({"@@locale": "en", "title": "For {name}", "@title": {"description": "d"}})",
       "key \"title\" the placeholders in the text differ"},
      {R"({"@@locale": "en", "localeName": "x", "@localeName": {"description": "d"}})",
       "key \"localeName\" is not a usable key name"},
  };
  for (const auto& c : cases) {
    const GeneratorRun run = generate({{"app_en.arb", c.content}});
    EXPECT_NE(run.status, 0) << c.content;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
}

TEST_F(ArbGeneratorTest, EveryProblemIsReportedAtOnce) {
  // The German file has two problems, an unknown key and an empty text, and the French one has
  // lost {name}. That makes the 3 in the summary, so the checks must go on past the first problem
  // and past the first file.
  const GeneratorRun run = generate({{"app_de.arb", R"({"@@locale": "de", "farewell": "x", "greeting": ""})"},
                                     {"app_fr.arb", R"({"@@locale": "fr", "title": "Installer"})"}});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.errors.find("key \"farewell\""), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("key \"greeting\""), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("app_fr.arb: key \"title\""), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("3 problems"), std::string::npos) << run.errors;
}

TEST_F(ArbGeneratorTest, GeneratesOneClassPerLocaleWithEnglishFallback) {
  // Each file leaves a different gap: German lacks "greeting", Portuguese lacks "title", and
  // Brazilian Portuguese has only "title" and takes the greeting from Portuguese.
  const GeneratorRun run =
      generate({{"app_de.arb", R"({"@@locale": "de", "title": "Für {name} \"installieren\"\n"})"},
                {"app_pt.arb", R"({"@@locale": "pt", "greeting": "Olá"})"},
                {"app_pt_BR.arb", R"({"@@locale": "pt_BR", "title": "{name}"})"}});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string de = read(run.output / "app_localizations_de.cc");
  // The JSON escapes are decoded on reading and must be escaped again in the C++ literal. The text
  // is split at {name}, giving "Für ", the parameter and the rest.
  EXPECT_NE(de.find(R"(return std::string("Für ") + name + " \"installieren\"\n";)"), std::string::npos)
      << de;
  EXPECT_NE(de.find(R"(return std::string("Hello");)"), std::string::npos) << de;  // English fallback

  const std::string ptBr = read(run.output / "app_localizations_pt_BR.cc");
  // A text that is nothing but the placeholder returns the parameter directly, without empty
  // literals around it.
  EXPECT_NE(ptBr.find("AppLocalizationsPtBr::title(const std::string& name) const {\n  return name;"),
            std::string::npos)
      << ptBr;
  // Writing the English fallback here would hide the Portuguese "Olá" that the base class
  // provides.
  EXPECT_EQ(ptBr.find("greeting"), std::string::npos) << "pt_BR inherits what it does not translate";

  const std::string languages = read(run.output / "app_localizations_languages.h");
  // Portuguese must not be final, since the Brazilian class derives from it.
  EXPECT_NE(languages.find("class AppLocalizationsPt : public AppLocalizations {"), std::string::npos);
  EXPECT_NE(languages.find("class AppLocalizationsPtBr final : public AppLocalizationsPt {"),
            std::string::npos);
  const std::string header = read(run.output / "app_localizations.h");
  EXPECT_NE(header.find("virtual std::string title(const std::string& name) const = 0;"), std::string::npos);
  const std::string table = read(run.output / "app_localizations_table.cc");
  // The closing quote and comma in the search text keep the "pt" search from matching the "pt_BR"
  // row.
  EXPECT_LT(table.find("{\"pt\","), table.find("{\"pt_BR\","));
}

}  // namespace
