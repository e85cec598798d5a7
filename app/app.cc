// The shell: the root of the UI (the runner of the same module name is wizard/app.cc).
#include "app/app.h"

#include "app/app_model_scope.h"
#include "app/l10n/app_localizations.h"
#include "engine/channel.h"
#include "localizations/supported_locales.h"
#include "localizations/system_locale.h"
#include "localizations/toolkit_locale.h"
#include "logger/logger.h"
#include "wizard/utils/style_sheet.h"
#include "wizard/utils/window.h"

namespace setup_app {

OrnifelWslSetupApp::OrnifelWslSetupApp(std::shared_ptr<AppModelHolder> model, std::shared_ptr<FailureService> failures)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      model_(std::move(model)),
      locale_(std::make_shared<ornifel_wizard::LocaleHolder>(ornifel_localizations::platformLocale())),
      failures_(std::move(failures)) {
  ornifel_wizard::provideLocale(*this, locale_);
  provideAppModel(*this, model_);
  ornifel_localizations::applyToolkitLocale(locale_->value());
  ornifel_wizard::onLocale(*this, [this](const ornifel_wizard::Locale& locale) { applyTitle(locale); });
  applyTitle(locale_->value());
  followTheme();
  modelChanged_ = model_->listen([this] { build(); });
  build();
  if (failures_) {
    failureReported_ = failures_->onFailure([this](const Failure& failure) {
      // The slides show their own failures, in their overlay.
      if (!failures_->isClaimed()) showFailure(failure);
    });
    if (failures_->failure() && !failures_->isClaimed()) showFailure(*failures_->failure());
  }
}

OrnifelWslSetupApp::~OrnifelWslSetupApp() {
  failureReported_.disconnect();
  modelChanged_.disconnect();
}

void OrnifelWslSetupApp::applyTitle(const ornifel_wizard::Locale& locale) {
  // The catalogue of the offered locale the window is shown in: English for a language not offered.
  const AppLocalizations& l10n =
      lookupAppLocalizations(ornifel_localizations::resolveSupportedLocale(locale));
  engine::unawaited(ornifel_wizard::setWindowTitle(l10n.windowTitle()));
}

// The desktop's preference, now and whenever it changes.
void OrnifelWslSetupApp::followTheme() {
  static const engine::MethodChannel theming("ornifel/window_theming");
  auto apply = [](const engine::Json& mode) {
    auto settings = Gtk::Settings::get_default();
    if (!settings) return;
    // Every write reloads and reparses the whole theme, even of the value it already has: the
    // first answer is nearly always the default, and would cost as much as the theme's first load.
    const bool dark = mode == "dark";
    if (settings->property_gtk_application_prefer_dark_theme().get_value() != dark)
      settings->property_gtk_application_prefer_dark_theme() = dark;
  };
  theming.setMethodCallHandler([apply](const engine::MethodCall& call) -> engine::Future<engine::Json> {
    if (call.method != "onThemeChanged") throw engine::MethodNotImplemented{};
    apply(call.arguments);
    return engine::Future<engine::Json>::value(nullptr);
  });
  theming.invokeMethod("getThemeMode").onComplete([apply](const engine::Future<engine::Json>& f) {
    if (!f.hasError()) apply(f.get());
    else (void)f.errorPtr();  // no theming on this host: the theme's default look
  });
}

Gtk::Widget* OrnifelWslSetupApp::buildWizard(const AppModel& model) {
  const std::string first = model.initialRoute();
  if (!model.variant && first != routes::kInstallationSlides) return model.reconfigure ? nullptr : &empty_;
  if (wizard_) {
    wizard_->rebuild(routeTable(), first);
  } else {
    wizard_ = Gtk::make_managed<OrnifelWslSetupWizard>(first);
  }
  return wizard_;
}

Gtk::Widget* OrnifelWslSetupApp::buildWizardOrError(const AppModel& model) {
  try {
    return buildWizard(model);
  } catch (...) {
    // An unsupported variant: logged through the error hook; an error view takes the content's place.
    engine::reportUncaughtError(std::current_exception());
    auto* error = Gtk::make_managed<Gtk::Label>(engine::describe(std::current_exception()).message);
    error->get_style_context()->add_class("error");
    return error;
  }
}

void OrnifelWslSetupApp::build() {
  if (model_->value().reconfigure) {
    // The splash asks the builder once its minimum time is up, and again at every refresh.
    if (!splash_) {
      splash_ = Gtk::make_managed<SplashScreen>(
          SplashScreenSettings{.builder = [this] { return buildWizardOrError(model_->value()); }});
      showContent(splash_);
    } else {
      splash_->refresh();
    }
    return;
  }
  Gtk::Widget* content = buildWizardOrError(model_->value());
  showContent(content ? content : &empty_);
}

void OrnifelWslSetupApp::showContent(Gtk::Widget* content) {
  if (content == content_) return;
  if (Gtk::Widget* old = content_) {
    remove(*old);
    if (old == wizard_) wizard_ = nullptr;
    // gtkmm 3 floats a removed managed child again instead of deleting it.
    if (old != &empty_) delete old;
  }
  content_ = content;
  pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
  content_->show_all();
  // Under the failure view, whatever comes stays out of sight.
  if (failureView_) content_->hide();
}

// In place of whatever shows: the content stays (hidden), so pages and their models end as
// they would, with the orderly close.
void OrnifelWslSetupApp::showFailure(const Failure& failure) {
  if (failureView_) return;
  ornifel_logger::Logger("app").info("Showing the failure view");
  failureView_ = Gtk::make_managed<FailureView>(failure, FailureDetailsSettings{
                                                             .reconfigure = failures_->reconfigure(),
                                                             .distroName = failures_->distroName(),
                                                             .logPath = ornifel_logger::Logger::filePath(),
                                                         });
  if (content_) content_->hide();
  pack_start(*failureView_, Gtk::PACK_EXPAND_WIDGET);
  failureView_->show();
  failureView_->details().closeButton().grab_focus();
}

}  // namespace setup_app
