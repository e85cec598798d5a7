// The shell: the root of the UI (the runner of the same module name is wizard/app.h).
#pragma once
// The root of the UI: follows the application model, holds the UI locale, follows the desktop's
// light or dark preference, sets the window title, and shows the splash screen or the wizard.

#include <gtkmm.h>

#include <memory>

#include "app/app_model.h"
#include "app/splash_screen.h"
#include "app/wizard.h"
#include "wizard/locale_scope.h"

namespace setup_app {

class OrnifelWslSetupApp : public Gtk::Box {
 public:
  explicit OrnifelWslSetupApp(std::shared_ptr<AppModelHolder> model);
  ~OrnifelWslSetupApp() override;

  // The view that stands for the wizard for `model`: null while the server has not answered
  // in reconfigure mode, an empty view outside it, else the wizard at the first route.
  Gtk::Widget* buildWizard(const AppModel& model);

  const std::shared_ptr<ornifel_wizard::LocaleHolder>& locale() const { return locale_; }

 private:
  void build();
  // buildWizard, with an unsupported variant turned into an error view (and reported).
  Gtk::Widget* buildWizardOrError(const AppModel& model);
  void showContent(Gtk::Widget* content);
  void applyTitle(const ornifel_wizard::Locale& locale);
  void followTheme();
  void keepDimTextsReadable();

  std::shared_ptr<AppModelHolder> model_;
  std::shared_ptr<ornifel_wizard::LocaleHolder> locale_;
  sigc::connection modelChanged_;
  sigc::connection themeNameChanged_;
  Gtk::Widget* content_ = nullptr;
  // Made once and kept across rebuilds, so its stack stays; owned by the box or the splash.
  OrnifelWslSetupWizard* wizard_ = nullptr;
  SplashScreen* splash_ = nullptr;
  Gtk::Box empty_;
};

}  // namespace setup_app
