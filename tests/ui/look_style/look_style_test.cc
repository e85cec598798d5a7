// Which look a theme is, and in each look (light, dark, high contrast, switched at run time as
// the desktop switches them) the colours the toolkit computes for error lines, the strength
// label, dimmed texts and the selected row keep WCAG AA contrast against their background, and
// the success mark 3:1.
#include "app/look_style.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/main_loop.h"
#include "wizard/controls/icons.h"

using setup_app::LookStyle;
using Look = LookStyle::Look;

namespace {

// Checks how a theme is sorted into a look, and then whether the colours GTK computes in that look
// are readable. The environment is fixed while the globals are set up, so neither a forced theme
// nor the desktop's stored settings can influence the results. The fixture shows one window with a
// widget for each style of interest; switchTo() changes the process-wide GTK settings and waits,
// and findings() reads the computed colours back and lists the pairs with too little contrast. The
// contrast tests differ in whether a LookStyle is alive while this happens.
bool isolateFromTheDesktop() {
  g_unsetenv("GTK_THEME");
  return g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
}
// The variable exists for its initialiser, which runs before the fixture asks GTK for its
// settings. Setting the environment inside a test could come too late.
const bool kIsolated = isolateFromTheDesktop();

TEST(LookStyle, KnowsTheLookOfATheme) {
  struct Case {
    const char* forced;
    const char* themeName;
    bool preferDark;
    Look look;
  };
  // With no forced theme, dark comes from either the preference or a "-dark" name, while both high
  // contrast themes map to one look whatever the preference. A forced theme hides both settings:
  // "Adwaita:light" wins over a HighContrast setting.
  const Case cases[] = {
      {"", "Adwaita", false, Look::light},
      {"", "Adwaita", true, Look::dark},
      {"", "Adwaita-dark", false, Look::dark},
      {"", "HighContrast", false, Look::highContrast},
      {"", "HighContrastInverse", true, Look::highContrast},
      // GTK_THEME overrides the settings, with its variant or without.
      {"Adwaita:dark", "Adwaita", false, Look::dark},
      {"Adwaita", "Adwaita", true, Look::light},
      {"HighContrast", "Adwaita", true, Look::highContrast},
      {"Adwaita:light", "HighContrast", false, Look::light},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.forced) + " / " + c.themeName + (c.preferDark ? " / dark" : ""));
    EXPECT_EQ(LookStyle::lookOf(c.forced, c.themeName, c.preferDark), c.look);
  }
  EXPECT_EQ(LookStyle::sheetOf(Look::light), "app/look_light.css");
  EXPECT_EQ(LookStyle::sheetOf(Look::dark), "app/look_dark.css");
  EXPECT_EQ(LookStyle::sheetOf(Look::highContrast), "app/look_high_contrast.css");
}

double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const Gdk::RGBA& c) {
  return 0.2126 * channel(c.get_red()) + 0.7152 * channel(c.get_green()) + 0.0722 * channel(c.get_blue());
}
// The lighter colour goes on top whichever argument it is, so the order does not matter. The ratio
// runs from 1 for equal colours to 1.05 / 0.05 = 21 for black on white; the 0.05 also prevents a
// division by zero.
double contrast(const Gdk::RGBA& a, const Gdk::RGBA& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// `top` at `opacity` over `under`.
Gdk::RGBA over(const Gdk::RGBA& top, double opacity, const Gdk::RGBA& under) {
  Gdk::RGBA mixed;
  // Black at 0.55 over white gives 0 * 0.55 + 1 * 0.45 = 0.45 in each channel, which against white
  // has a contrast of about 4.76 instead of 21.
  mixed.set_rgba(top.get_red() * opacity + under.get_red() * (1 - opacity),
                 top.get_green() * opacity + under.get_green() * (1 - opacity),
                 top.get_blue() * opacity + under.get_blue() * (1 - opacity));
  return mixed;
}

// `property` must name a colour property, since the value is read through a GdkRGBA pointer. The
// state is taken from the context itself, so a selected row reports its selected colours.
Gdk::RGBA colourOf(Gtk::Widget& widget, const char* property = "color") {
  GdkRGBA* value = nullptr;
  auto* context = widget.get_style_context()->gobj();
  gtk_style_context_get(context, gtk_style_context_get_state(context), property, &value, nullptr);
  Gdk::RGBA colour(value, true);
  return colour;
}

// A style can fade a widget through opacity alone. The "color" property does not show that, so it
// has to be read separately.
double opacityOf(Gtk::Widget& widget) {
  double value = 1;
  auto* context = widget.get_style_context()->gobj();
  gtk_style_context_get(context, gtk_style_context_get_state(context), "opacity", &value, nullptr);
  return value;
}

// The window's background as the theme names it.
Gdk::RGBA windowBackground(Gtk::Widget& widget) {
  Gdk::RGBA colour;
  EXPECT_TRUE(widget.get_style_context()->lookup_color("theme_bg_color", colour));
  return colour;
}

class LookStyleContrast : public testing::Test {
 protected:
  void SetUp() override {
    settings_ = Gtk::Settings::get_default();
    // The settings object outlives each test, so the theme left by an earlier one is replaced
    // before the widgets are built.
    settings_->property_gtk_theme_name() = "Adwaita";
    settings_->property_gtk_application_prefer_dark_theme() = false;
    error_.get_style_context()->add_class("error");
    strong_.get_style_context()->add_class("strong-password");
    dim_.get_style_context()->add_class("dim-label");
    box_.pack_start(error_);
    box_.pack_start(strong_);
    box_.pack_start(dim_);
    box_.pack_start(mark_);
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->add(*Gtk::make_managed<Gtk::Label>("English"));
    list_.append(*row);
    // The selection puts the row in the state whose colours findings() measures.
    list_.select_row(*row);
    box_.pack_start(list_);
    window_.add(box_);
    window_.show_all();
    testing_support::pumpFor(std::chrono::milliseconds(50));
  }
  void switchTo(const char* theme, bool dark) {
    settings_->property_gtk_theme_name() = theme;
    settings_->property_gtk_application_prefer_dark_theme() = dark;
    // Past the theme's colour transitions (150 ms).
    testing_support::pumpFor(std::chrono::milliseconds(400));
  }
  // Every finding of the look in use: a text below 4.5:1, a mark below 3:1.
  std::vector<std::string> findings() {
    // An empty list means that the look passes. A ratio exactly at the limit is accepted, because
    // only smaller ones are recorded.
    std::vector<std::string> found;
    const Gdk::RGBA background = windowBackground(box_);
    auto check = [&](const char* what, double ratio, double need = 4.5) {
      if (ratio < need) found.push_back(std::string(what) + " at " + std::to_string(ratio) + ":1");
    };
    check("the success mark", contrast(colourOf(mark_), background), 3.0);
    check("the error line", contrast(colourOf(error_), background));
    check("the strength label", contrast(colourOf(strong_), background));
    // The text is blended with the background first, since the faded colour is the one a reader
    // sees.
    check("a dimmed text", contrast(over(colourOf(dim_), opacityOf(dim_), background), background));
    Gtk::ListBoxRow* row = list_.get_row_at_index(0);
    // A selected row paints its own background, so its text is measured against that and not the
    // window's.
    check("the selected row", contrast(colourOf(*row), colourOf(*row, "background-color")));
    return found;
  }

  Glib::RefPtr<Gtk::Settings> settings_;
  Gtk::Window window_;
  Gtk::Box box_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label error_{"The passwords do not match"};
  Gtk::Label strong_{"Strong password"};
  Gtk::Label dim_{"The username does not need to match your Windows username."};
  Gtk::ListBox list_;
  ornifel_wizard::SuccessIcon mark_;
};

// The control for the next test: no LookStyle exists here, so the shortfalls come from the themes,
// and the measurement is shown to be able to find them.
TEST_F(LookStyleContrast, TheThemesAloneFallShort) {
  switchTo("Adwaita", false);
  EXPECT_FALSE(findings().empty());
  switchTo("Adwaita", true);
  EXPECT_FALSE(findings().empty());
}

TEST_F(LookStyleContrast, EveryLookKeepsItsTextsReadableAndFollowsSwitches) {
  // Created before the first switch and kept for the whole loop, so it must follow each change
  // while running. The sequence reaches dark from both light and high contrast, and ends by
  // returning to light.
  LookStyle style;
  const struct {
    const char* theme;
    bool dark;
    Look look;
  } looks[] = {{"Adwaita", false, Look::light},
               {"Adwaita", true, Look::dark},
               {"HighContrast", false, Look::highContrast},
               {"Adwaita", true, Look::dark},
               {"Adwaita", false, Look::light}};
  for (const auto& look : looks) {
    SCOPED_TRACE(std::string(look.theme) + (look.dark ? ":dark" : ""));
    switchTo(look.theme, look.dark);
    EXPECT_EQ(style.look(), look.look);
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print which
    // texts fall short and their ratios.
    EXPECT_EQ(findings(), std::vector<std::string>{});
  }
}

}  // namespace
