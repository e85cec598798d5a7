// Every style sheet of the tree is in the program's resources, as it stands in its file, and
// GTK reads it without a complaint; the widgets that use one get its rules.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "wizard/controls/password_strength_label.h"
#include "wizard/utils/style_sheet.h"

namespace {

std::string sourceDir() {
  const char* dir = g_getenv("ORNIFEL_SOURCE_DIR");
  return dir ? dir : ".";
}

// The .css files of the packages that compile style sheets, relative to the source root.
std::vector<std::string> styleSheetFiles() {
  std::vector<std::string> files;
  for (const char* package : {"wizard", "app"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceDir() + "/" + package)) {
      if (entry.path().extension() == ".css")
        files.push_back(std::filesystem::relative(entry.path(), sourceDir()).string());
    }
  }
  return files;
}

std::string fileText(const std::string& path) {
  std::ifstream in(sourceDir() + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(StyleSheets, EveryFileIsInTheResourcesAndParses) {
  const auto files = styleSheetFiles();
  ASSERT_GE(files.size(), 6u);
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    GError* error = nullptr;
    GBytes* bytes = g_resources_lookup_data(("/org/ornifel/wsl_setup/" + path).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE,
                                            &error);
    ASSERT_NE(bytes, nullptr) << (error ? error->message : "");
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    EXPECT_EQ(std::string(data, size), fileText(path));
    g_bytes_unref(bytes);

    // The same text through a provider of its own, so that a complaint is seen here.
    auto provider = Gtk::CssProvider::create();
    std::vector<std::string> complaints;
    provider->signal_parsing_error().connect(
        [&](const Glib::RefPtr<const Gtk::CssSection>&, const Glib::Error& e) { complaints.push_back(e.what()); });
    provider->load_from_resource("/org/ornifel/wsl_setup/" + path);
    EXPECT_TRUE(complaints.empty()) << complaints.front();
    EXPECT_EQ(provider->to_string().empty(), false);
  }
}

TEST(StyleSheets, AreSharedAndAMissingOneIsEmpty) {
  EXPECT_EQ(ornifel_wizard::styleSheet("wizard/controls/html_label.css"),
            ornifel_wizard::styleSheet("wizard/controls/html_label.css"));
  EXPECT_EQ(ornifel_wizard::styleSheet("wizard/controls/none.css")->to_string(), "");
}

TEST(StyleSheets, TheStrengthLabelGetsItsGreen) {
  ornifel_wizard::PasswordStrengthLabel label(ornifel_wizard::PasswordStrength::strong, {});
  Gtk::Window window;
  window.add(label);
  window.show_all();
  label.get_style_context()->add_class("strong-password");
  const Gdk::RGBA colour = label.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
  EXPECT_NEAR(colour.get_red(), 0x0e / 255.0, 0.002);
  EXPECT_NEAR(colour.get_green(), 0x84 / 255.0, 0.002);
  EXPECT_NEAR(colour.get_blue(), 0x20 / 255.0, 0.002);
}

}  // namespace
