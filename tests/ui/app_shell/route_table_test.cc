// The route table's rules, alone and as the navigator follows them.
#include <gtest/gtest.h>

#include "app/app_model.h"
#include "app/wizard.h"
#include "engine/error.h"
#include "support/main_loop.h"

using namespace setup_app;
using ornifel_wizard::RouteSettings;
using ornifel_wizard::Navigator;
using testing_support::pumpFor;

// The replacement rule takes its answer from a bool in the route arguments: true leads to the
// profile page, false to the language page. An empty std::any, an int or the string "true" is not
// converted but throws ArgumentError, while the profile page's rule gives the same next route
// whatever its arguments hold.
TEST(RouteRulesTest, NextAndReplaceRules) {
  struct Case {
    std::any arguments;
    std::string expectedReplacement;
  };
  for (const Case& c : {Case{true, routes::kProfileSetup}, Case{false, routes::kSelectLanguage}})
    EXPECT_EQ(installationSlidesReplaceRoute(RouteSettings{routes::kInstallationSlides, c.arguments}),
              c.expectedReplacement);
  for (const std::any& wrong : {std::any(), std::any(1), std::any(std::string("true"))})
    EXPECT_THROW(installationSlidesReplaceRoute(RouteSettings{routes::kInstallationSlides, wrong}),
                 engine::ArgumentError);
  for (const std::any& arguments : {std::any(), std::any(true), std::any(std::string("/select-language"))})
    EXPECT_EQ(profileSetupNextRoute(RouteSettings{routes::kProfileSetup, arguments}), routes::kApplyingChanges);
}

namespace {

// Every route gets a plain page named after it.
PageFactory labelPage(const std::string& name) {
  // The name is captured by copy because the factory is called after the parameter's reference may
  // have ended.
  return [name](const RouteSettings&) -> ornifel_wizard::BuiltPage { return Gtk::make_managed<Gtk::Label>(name); };
}

class RouteTableFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
  }
  // The window holds one child, so a second call in the same test needs stop() first. The zero
  // transition duration switches pages without an animation.
  Navigator& start(const std::string& first) {
    wizard_ = Gtk::make_managed<Navigator>(routeTable(labelPage), first);
    wizard_->set_transition_duration(0);
    window_.add(*wizard_);
    window_.show_all();
    pumpFor(std::chrono::milliseconds(10));
    return *wizard_;
  }
  Gtk::Widget& top() { return *wizard_->get_visible_child(); }
  void stop() {
    window_.remove();
    delete wizard_;
    wizard_ = nullptr;
  }

  Gtk::Window window_;
  // A managed widget: a test that ends without stop() leaves it to be destroyed with the window.
  Navigator* wizard_ = nullptr;
};

}  // namespace

TEST_F(RouteTableFlowTest, TheSetupFlows) {
  for (bool languageAlreadySet : {false, true}) {
    Navigator& wizard = start(routes::kInstallationSlides);
    // The bool travels as the route argument from which the slides' rule picks the replacement.
    wizard.replace(top(), languageAlreadySet);
    std::vector<std::string> seen{wizard.currentRoute()};
    // The size limit ends the loop if the table never reaches the last page. With false, seen
    // grows from the language page to the profile page to applying changes, so two calls of next()
    // suffice.
    while (wizard.currentRoute() != routes::kApplyingChanges && seen.size() < 5) {
      (void)wizard.next(top());
      seen.push_back(wizard.currentRoute());
    }
    // The profile page's rule skips "/advanced-setup", the row after it.
    const std::vector<std::string> expected =
        languageAlreadySet
            ? std::vector<std::string>{routes::kProfileSetup, routes::kApplyingChanges}
            : std::vector<std::string>{routes::kSelectLanguage, routes::kProfileSetup, routes::kApplyingChanges};
    EXPECT_EQ(seen, expected) << "languageAlreadySet " << languageAlreadySet;
    EXPECT_EQ(wizard.routeNames().front(), seen.front());  // the replacement is the bottom entry
    stop();
  }
}

TEST_F(RouteTableFlowTest, TheOrderOfTheRemainingRoutes) {
  Navigator& wizard = start(routes::kAdvancedSetup);
  (void)wizard.next(top());
  EXPECT_EQ(wizard.currentRoute(), routes::kApplyingChanges);

  // This deletes the first navigator, so the reference wizard must not be used from here on.
  stop();
  Navigator& reconfigure = start(routes::kAdvancedReconfig);
  std::vector<std::string> seen{reconfigure.currentRoute()};
  for (int i = 0; i < 3; ++i) {
    (void)reconfigure.next(top());
    seen.push_back(reconfigure.currentRoute());
  }
  // The last route has no successor: the wizard stays.
  EXPECT_EQ(seen, (std::vector<std::string>{routes::kAdvancedReconfig, routes::kConfigurationUi,
                                            routes::kApplyingChangesReconfig, routes::kApplyingChangesReconfig}));
}
