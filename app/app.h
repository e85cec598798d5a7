// The shell: the root of the UI (the runner of the same module name is wizard/app.h).
#pragma once
// The root of the UI: follows the application model, holds the UI locale, follows the desktop's
// light or dark preference, sets the window title, and shows the splash screen or the wizard.

#include <gtkmm.h>

#include <memory>

#include "app/app_model.h"
#include "app/failure_view.h"
#include "app/look_style.h"
#include "app/services/failure_service.h"
#include "app/splash_screen.h"
#include "app/wizard.h"
#include "wizard/locale_scope.h"

namespace setup_app {

class OrnifelWslSetupApp : public Gtk::Box {
 public:
  // `failures` (may be null) brings the failure view up in place of the content.
  explicit OrnifelWslSetupApp(std::shared_ptr<AppModelHolder> model, std::shared_ptr<FailureService> failures = nullptr);
  ~OrnifelWslSetupApp() override;

  // The view that stands for the wizard for `model`: null while the server has not answered
  // in reconfigure mode, an empty view outside it, else the wizard at the first route.
  Gtk::Widget* buildWizard(const AppModel& model);

  const std::shared_ptr<ornifel_wizard::LocaleHolder>& locale() const { return locale_; }
  // The failure view, once a failure that no page shows itself has come; null before.
  FailureView* failureView() { return failureView_; }
  // What the window shows under the failure view (the splash, the blank view or the wizard).
  Gtk::Widget* content() { return content_; }

 private:
  void build();
  // buildWizard, with an unsupported variant turned into an error view (and reported).
  Gtk::Widget* buildWizardOrError(const AppModel& model);
  void showContent(Gtk::Widget* content);
  void applyTitle(const ornifel_wizard::Locale& locale);
  void followTheme();
  void showFailure(const Failure& failure);

  std::shared_ptr<AppModelHolder> model_;
  LookStyle lookStyle_;  // our colours for the look in use
  std::shared_ptr<ornifel_wizard::LocaleHolder> locale_;
  sigc::connection modelChanged_;
  std::shared_ptr<FailureService> failures_;
  sigc::connection failureReported_;
  FailureView* failureView_ = nullptr;
  Gtk::Widget* content_ = nullptr;
  // Made once and kept across rebuilds, so its stack stays; owned by the box or the splash.
  OrnifelWslSetupWizard* wizard_ = nullptr;
  SplashScreen* splash_ = nullptr;
  Gtk::Box empty_;
};

}  // namespace setup_app
