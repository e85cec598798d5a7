/*
 * Puts the first page together and keeps its widgets in step with the model. A change in the model
 * reaches update(), which sets both layers, the keyboard focus, the journal button, the indicator
 * and the texts from the model's state. The journal button goes the other way, into the model, and
 * comes back through update(). When the model asks for the replacement, the page waits for a frame
 * and then has the navigator swap it, provided page and model are still there.
 */
#include "app/pages/installation_slides/installation_slides_page.h"

#include <algorithm>
#include <cmath>

#include "app/app_model_scope.h"
#include "app/locale.h"
#include "app/pages/installation_slides/the_slides.h"
#include "app/services/journal.h"
#include "app/services/server_startup.h"
#include "engine/frame.h"
#include "logger/logger.h"
#include "service/service_registry.h"
#include "wizard/locale_scope.h"
#include "wizard/utils/style_sheet.h"

namespace setup_app {

ornifel_wizard::BuiltPage InstallationSlidesPage::create(const ornifel_wizard::RouteSettings&) {
  auto journal = ornifel_service::getService<JournalService>();
  auto monitor = ornifel_service::getService<pendrel_client::PendrelStatusMonitor>();
  auto startup = ornifel_service::getService<ServerStartup>();
  auto failures = ornifel_service::getService<FailureService>();
  auto model = std::make_shared<InstallationSlidesModel>(journal->stream(), monitor, failures);
  auto* page = Gtk::make_managed<InstallationSlidesPage>(model, theSlides(), startup->distroName());
  return ornifel_wizard::BuiltPage(page, model);
}

// The model parameter is empty once model_ has taken it, so the journal comes from model_. This
// relies on the order of declaration in the class: model_ before journalView_, and layers_ and
// both views before the layers that refer to them.
InstallationSlidesPage::InstallationSlidesPage(std::shared_ptr<InstallationSlidesModel> model,
                                               std::vector<Slide*> slides, const std::string& distroName)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      PageLifeCycle(*this, model),
      model_(std::move(model)),
      slideShow_(Gtk::make_managed<ornifel_controls::SlideShow>(std::vector<Gtk::Widget*>(slides.begin(), slides.end()))),
      errorScreen_(FailureDetailsSettings{.distroName = distroName, .logPath = ornifel_logger::Logger::filePath()}),
      journalView_(model_->journal()),
      errorLayer_(layers_, errorScreen_),
      journalLayer_(layers_, journalView_, Slide::kTitleBarHeight) {
  installSlideStyles();
  ornifel_wizard::addStyleSheetToScreen("app/pages/installation_slides/installation_slides_page.css");
  get_style_context()->add_class("installation-slides");
  slideShow_->setFocusRingTop(Slide::kTitleBarHeight);
  set_hexpand(true);
  set_vexpand(true);

  // The slide area: the background, the slide show on it, and the two layers above.
  area_.set_visible_window(true);
  area_.set_hexpand(true);
  area_.set_vexpand(true);
  area_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        // Runs ahead of GTK's own draw handler, and returning false lets that handler paint the
        // slides over the background.
        background_.draw(cr, area_.get_allocated_width(), area_.get_allocated_height(), area_.get_scale_factor());
        return false;
      },
      false);
  layers_.add(*slideShow_);
  layers_.add_overlay(errorScreen_);
  layers_.add_overlay(journalView_);
  layers_.signal_get_child_position().connect(
      [this](Gtk::Widget* widget, Gdk::Rectangle& allocation) {
        // The first layer to return true settles the widget's place; if both return false,
        // Gtk::Overlay places it by its own rules.
        return errorLayer_.place(widget, allocation) || journalLayer_.place(widget, allocation);
      },
      false);
  area_.add(layers_);
  pack_start(area_, Gtk::PACK_EXPAND_WIDGET);

  // The status line.
  statusLine_.get_style_context()->add_class("installation-status");
  errorIcon_.set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_BUTTON);
  errorIcon_.get_style_context()->add_class("error");
  ring_.set_size_request(16, 16);
  ring_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    // A progress ring at 0: only its faint track.
    const double size = std::min(ring_.get_allocated_width(), ring_.get_allocated_height());
    const Gdk::RGBA color = ring_.get_style_context()->get_color(ring_.get_state_flags());
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), 0.25);
    cr->set_line_width(2);
    // At 16 by 16 the radius is 16 / 2 - 1.5 = 6.5; with half the line width added, the stroke
    // ends at 7.5, inside the edge at 8.
    cr->arc(ring_.get_allocated_width() / 2.0, ring_.get_allocated_height() / 2.0, size / 2 - 1.5, 0, 2 * M_PI);
    cr->stroke();
    return true;
  });
  spinner_.set_size_request(16, 16);
  indicator_.add(errorIcon_, "error");
  indicator_.add(spinner_, "spinner");
  indicator_.add(ring_, "ring");
  indicator_.set_valign(Gtk::ALIGN_CENTER);
  indicator_.set_size_request(16, 16);
  statusLine_.pack_start(indicator_, Gtk::PACK_SHRINK);
  message_.set_xalign(0);
  message_.set_ellipsize(Pango::ELLIPSIZE_END);
  statusLine_.pack_start(message_, Gtk::PACK_EXPAND_WIDGET);
  terminalIcon_.set_from_icon_name("utilities-terminal-symbolic", Gtk::ICON_SIZE_BUTTON);
  journalButton_.add(terminalIcon_);
  journalButton_.set_valign(Gtk::ALIGN_CENTER);
  journalButton_.signal_toggled().connect([this] {
    // The comparison stops a loop: update() may set the button itself, which fires this signal
    // again, but by then button and model agree.
    if (journalButton_.get_active() != model_->isLogVisible()) model_->toggleLogVisibility();
  });
  statusLine_.pack_end(journalButton_, Gtk::PACK_SHRINK);
  pack_start(statusLine_, Gtk::PACK_SHRINK);
  // Has to come before the first update(), as a Gtk::Stack switches only to a child that is
  // visible.
  show_all();

  // The spinner turns only while it can be seen.
  signal_map().connect([this] { updateSpinner(); });
  // GTK runs its own map and unmap handlers first, so get_mapped() already has the new value when
  // updateSpinner() asks for it.
  signal_unmap().connect([this] { updateSpinner(); });

  std::weak_ptr<InstallationSlidesModel> weakModel = model_;
  // Registered before init(), so that an application model delivered at once is in place when
  // init() checks the server. The weak pointer keeps this handler from prolonging the model's
  // life.
  onAppModel(*this, [weakModel](const AppModel& appModel) {
    if (auto model = weakModel.lock()) model->setAppModel(appModel);
  });

  modelChanged_ = model_->addListener([this] { update(); });
  // init() may ask for the replacement while this constructor is still running; the wait in
  // replaceAfterFrame() puts the swap off.
  model_->init([this, alive = aliveToken()] {
    if (!alive.expired()) replaceThisPage();
  });
  // init() notifies only when the state changes, so the initial look is set here.
  update();
}

InstallationSlidesPage::~InstallationSlidesPage() {
  // The model is shared and may outlive the page, and the listener holds a bare pointer to the
  // page.
  modelChanged_.disconnect();
  spinner_.stop();
}

void InstallationSlidesPage::applyTexts() {
  const AppLocalizations& l10n = appLocalizationsOf(*this);
  message_.set_text(isErrorState(model_->state()) ? l10n.installationSlidesErrorMsg()
                                                  : l10n.installationSlidesUnpacking());
  journalButton_.set_tooltip_text(l10n.installationSlidesJournalButton());
  journalButton_.get_accessible()->set_name(l10n.installationSlidesJournalButton());
  journalView_.textView().get_accessible()->set_name(l10n.installationSlidesJournalButton());
  slideShow_->setButtonNames(l10n.slideShowPreviousSlide(), l10n.slideShowNextSlide());
}

void InstallationSlidesPage::update() {
  const InstallationState state = model_->state();
  const bool failed = isErrorState(state);
  // Filled in before the layer is shown, so that it does not appear with an outdated cause.
  if (failed) errorScreen_.setFailure(model_->failure());
  errorLayer_.setShown(failed);
  journalLayer_.setShown(model_->isLogVisible());
  // Under the error screen or the journal, the slides are no place for the keyboard.
  slideShow_->setTakesFocus(!failed && !model_->isLogVisible());
  if (journalButton_.get_active() != model_->isLogVisible()) journalButton_.set_active(model_->isLogVisible());

  // The names must match those given to indicator_.add() in the constructor. The ring is left for
  // proceedToSetup, while the page waits to be replaced.
  indicator_.set_visible_child(failed ? "error" : state == InstallationState::registering ? "spinner" : "ring");
  auto messageStyle = message_.get_style_context();
  if (failed)
    messageStyle->add_class("error");
  else
    messageStyle->remove_class("error");
  applyTexts();
  updateSpinner();
  // The page is built anew on every change of its model, and the journal then goes to its end.
  journalView_.scrollToEnd();
}

void InstallationSlidesPage::updateSpinner() {
  if (model_->state() == InstallationState::registering && get_mapped())
    spinner_.start();
  else
    spinner_.stop();
}

// The texts are enough here, since changes in the model come through update().
void InstallationSlidesPage::refresh() { applyTexts(); }

void InstallationSlidesPage::replaceThisPage() { engine::unawaited(replaceAfterFrame(*this, aliveToken(), model_)); }

// After the frame in which the state changed, never in the middle of one.
engine::Future<void> InstallationSlidesPage::replaceAfterFrame(InstallationSlidesPage& self,
                                                               ornifel_wizard::AliveToken alive,
                                                               std::weak_ptr<InstallationSlidesModel> model) {
  engine::Future<void> frame = engine::afterNextFrame(GTK_WIDGET(self.gobj()));
  co_await frame;
  auto current = model.lock();
  // During the wait the page may have been destroyed, so the token is tested before self is
  // touched again. The locked pointer keeps the model alive for the rest of the function.
  if (alive.expired() || !current || current->isDisposed()) co_return;
  ornifel_wizard::Navigator* wizard = ornifel_wizard::Navigator::of(self);
  if (!wizard) co_return;
  // The value travels as a bool inside std::any, so its reader must cast to exactly that type.
  const std::any argument(current->replaceArgument());
  wizard->replace(self, argument);
}

}  // namespace setup_app
