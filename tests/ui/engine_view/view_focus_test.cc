// The host gives the view the keyboard focus before the module has shown anything; once the
// root is there, Tab must go round the root's controls, not stay on the view.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "engine/binding.h"
#include "engine/embedding.h"
#include "support/main_loop.h"

namespace {

class ViewFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    project_ = engine_project_new();
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    view_ = engine_view_new_without_module(project_);
    gtk_container_add(GTK_CONTAINER(window_), view_);
    gtk_widget_show_all(window_);
    // Keys go to the focus of an active window only; without a window manager, present() gives
    // the window the input focus itself.
    gtk_window_present(GTK_WINDOW(window_));
    testing_support::runUntil([&] { return gtk_window_is_active(GTK_WINDOW(window_)); });
    gtk_widget_grab_focus(view_);
  }
  void TearDown() override {
    if (window_) gtk_widget_destroy(window_);
    if (project_) engine_project_unref(project_);
    engine::Binding::instance().attach(nullptr, {}, "");
  }

  GtkWidget* focus() const { return gtk_window_get_focus(GTK_WINDOW(window_)); }
  void tab(GtkDirectionType direction = GTK_DIR_TAB_FORWARD) {
    g_signal_emit_by_name(window_, "move-focus", direction);
  }

  EngineProject* project_ = nullptr;
  GtkWidget* window_ = nullptr;
  GtkWidget* view_ = nullptr;
};

}  // namespace

TEST_F(ViewFocusTest, TabGoesRoundTheRootsControlsAndNeverBackToTheView) {
  ASSERT_EQ(focus(), view_);
  auto* root = Gtk::make_managed<Gtk::Box>();
  auto* first = Gtk::make_managed<Gtk::Button>("first");
  auto* second = Gtk::make_managed<Gtk::Button>("second");
  root->add(*first);
  root->add(*second);
  root->show_all();
  engine::Binding::instance().runApp(*root);
  EXPECT_EQ(focus(), GTK_WIDGET(first->gobj())) << "the root's first control takes the view's focus";
  testing_support::pumpFor(std::chrono::milliseconds(100));  // laid out, as Tab sorts by position

  std::vector<GtkWidget*> stops;
  for (int i = 0; i < 4; ++i) {
    tab();
    stops.push_back(focus());
  }
  const std::vector<GtkWidget*> expected{GTK_WIDGET(second->gobj()), GTK_WIDGET(first->gobj()),
                                         GTK_WIDGET(second->gobj()), GTK_WIDGET(first->gobj())};
  EXPECT_EQ(stops, expected);
  tab(GTK_DIR_TAB_BACKWARD);
  EXPECT_EQ(focus(), GTK_WIDGET(second->gobj()));
}

TEST_F(ViewFocusTest, ARootWithNothingToFocusLetsTheFirstControlShownLaterTakeTab) {
  auto* root = Gtk::make_managed<Gtk::Box>();
  root->show();
  engine::Binding::instance().runApp(*root);
  auto* button = Gtk::make_managed<Gtk::Button>("later");
  root->add(*button);
  button->show();
  testing_support::pumpFor(std::chrono::milliseconds(100));
  tab();
  EXPECT_EQ(focus(), GTK_WIDGET(button->gobj()));
  tab();
  EXPECT_EQ(focus(), GTK_WIDGET(button->gobj())) << "the only stop, and not the view";
}
