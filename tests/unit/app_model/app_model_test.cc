/*
 * Checks how an AppModel picks its first route from the variant, the language flag and an optional
 * override, which variants it refuses, and what copyWith carries over. The tests build models
 * directly and compare plain values, so they need no window or server.
 */
#include "app/app_model.h"

#include <gtest/gtest.h>

using pendrel_client::Variant;
using setup_app::AppModel;

TEST(AppModelTest, InitialRouteTable) {
  struct Case {
    std::optional<Variant> variant;
    bool languageAlreadySet;
    std::optional<std::string> routeOverride;
    std::string expected;
  };
  // The language flag matters for an unset variant and for WSL_SETUP, while WSL_CONFIGURATION
  // leads to /advanced-reconfig either way. The SERVER row passes because the override is looked
  // at before the variant is judged.
  const Case cases[] = {
      {std::nullopt, false, std::nullopt, "/select-language"},
      {std::nullopt, true, std::nullopt, "/profile-setup"},
      {Variant::WSL_SETUP, false, std::nullopt, "/select-language"},
      {Variant::WSL_SETUP, true, std::nullopt, "/profile-setup"},
      {Variant::WSL_CONFIGURATION, false, std::nullopt, "/advanced-reconfig"},
      {Variant::WSL_CONFIGURATION, true, std::nullopt, "/advanced-reconfig"},
      {std::nullopt, false, "/installation-slides", "/installation-slides"},
      {Variant::WSL_CONFIGURATION, false, "/installation-slides", "/installation-slides"},  // the override wins
      {Variant::SERVER, false, "/installation-slides", "/installation-slides"},
  };
  for (const Case& c : cases) {
    AppModel model{.variant = c.variant, .languageAlreadySet = c.languageAlreadySet, .routeOverride = c.routeOverride};
    EXPECT_EQ(model.initialRoute(), c.expected) << (c.variant ? pendrel_client::toString(*c.variant) : "unset");
  }
}

TEST(AppModelTest, ServerAndDesktopVariantsAreUnsupported) {
  for (auto [variant, name] : {std::pair{Variant::SERVER, "Variant.SERVER"}, {Variant::DESKTOP, "Variant.DESKTOP"}}) {
    AppModel model{.variant = variant};
    try {
      (void)model.initialRoute();
      // FAIL leaves the test at once, so a variant that does not throw also ends the loop.
      FAIL() << name;
    } catch (const setup_app::UnsupportedError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Unsupported WSL variant: ") + name);
    }
  }
}

TEST(AppModelTest, CopyWithKeepsTheLanguageFlagUnlessGiven) {
  const AppModel first{.languageAlreadySet = true, .reconfigure = true, .routeOverride = "/x"};
  const AppModel kept = first.copyWith(Variant::WSL_CONFIGURATION);
  // Positional order is variant, languageAlreadySet, reconfigure, routeOverride, so the two flags
  // are easily swapped here.
  EXPECT_EQ(kept, (AppModel{Variant::WSL_CONFIGURATION, true, true, "/x"}));
  const AppModel replaced = first.copyWith(Variant::WSL_SETUP, false);
  EXPECT_EQ(replaced, (AppModel{Variant::WSL_SETUP, false, true, "/x"}));
}
