#include "app/pages/installation_slides/installation_slides_page.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>

#include "app/app_model_scope.h"
#include "app/locale.h"
#include "app/services/journal.h"
#include "app/services/server_startup.h"
#include "engine/binding.h"
#include "engine/frame.h"
#include "logger/logger.h"
#include "service/service_registry.h"
#include "wizard/locale_scope.h"
#include "wizard/utils/style_sheet.h"

namespace setup_app {

namespace {

const ornifel_logger::Logger& log() {
  static const ornifel_logger::Logger logger("installation_slides");
  return logger;
}

void installPageStyles() {
  static GdkScreen* installedOn = nullptr;
  auto screen = Gdk::Screen::get_default();
  if (!screen || screen->gobj() == installedOn) return;
  installedOn = screen->gobj();
  Gtk::StyleContext::add_provider_for_screen(
      screen, ornifel_wizard::styleSheet("app/pages/installation_slides/installation_slides_page.css"),
      GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The theme's large body text: a seventh larger than its body text.
double largeBodyPoints() {
  auto settings = Gtk::Settings::get_default();
  const Pango::FontDescription font(settings ? settings->property_gtk_font_name().get_value() : "Sans 10");
  const double body = font.get_size() > 0 ? static_cast<double>(font.get_size()) / PANGO_SCALE : 10.0;
  return body * 16.0 / 14.0;
}

ornifel_controls::LogViewStyle journalStyle() {
  return ornifel_controls::LogViewStyle{
      .fontFamily = "Ornifel Mono, monospace",
      .fontSize = largeBodyPoints(),
      .background = "#000000",
      .foreground = "#e6e6e6",
  };
}

}  // namespace

// ---- SlideBackground ----

Glib::RefPtr<Gdk::Pixbuf> SlideBackground::load(const char* asset, bool& tried) {
  tried = true;
  const std::string path = engine::Binding::instance().assetPath(asset);
  try {
    return Gdk::Pixbuf::create_from_file(path);
  } catch (const Glib::Error& e) {
    log().warning("Cannot load the background picture " + path + ": " + e.what());
    return {};
  }
}

Glib::RefPtr<Gdk::Pixbuf> SlideBackground::pictureFor(int scale) {
  if (scale >= 2) {
    if (!tried2x_) picture2x_ = load(kAsset2x, tried2x_);
    if (picture2x_) return picture2x_;
  }
  if (!tried_) picture_ = load(kAsset, tried_);
  return picture_;
}

void SlideBackground::draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height, int scale) {
  if (width <= 0 || height <= 0) return;
  scale = std::max(scale, 1);
  if (stretchedFor_[0] != width || stretchedFor_[1] != height || stretchedFor_[2] != scale) {
    stretchedFor_[0] = width;
    stretchedFor_[1] = height;
    stretchedFor_[2] = scale;
    stretched_.clear();
    if (const auto picture = pictureFor(scale)) {
      auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width * scale, height * scale);
      auto paint = Cairo::Context::create(surface);
      // Stretched to fill: the picture's proportions give way to the area's.
      paint->scale(static_cast<double>(width * scale) / picture->get_width(),
                   static_cast<double>(height * scale) / picture->get_height());
      Gdk::Cairo::set_source_pixbuf(paint, picture, 0, 0);
      cairo_pattern_t* source = cairo_get_source(paint->cobj());
      cairo_pattern_set_filter(source, CAIRO_FILTER_GOOD);
      cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
      paint->paint();
      cairo_surface_set_device_scale(surface->cobj(), scale, scale);
      stretched_ = surface;
    }
  }
  if (!stretched_) return;
  cr->set_source(stretched_, 0, 0);
  cr->paint();
}

// ---- JournalView ----

JournalView::JournalView(engine::Stream<std::string> journal) : LogView(std::move(journal), journalStyle()) {
  get_style_context()->add_class("journal-view");
}

// ---- SlideUpLayer ----

SlideUpLayer::SlideUpLayer(Gtk::Overlay& area, Gtk::Widget& content, int top)
    : area_(area), content_(content), top_(top), motion_(area, ornifel_controls::kEaseIn, kDuration, 0) {
  content_.set_no_show_all(true);
  content_.hide();
  motion_.onValue([this](double fraction) {
    // Hidden and at rest, the layer is not drawn at all.
    content_.set_visible(fraction > 0 || shown_);
    gtk_widget_queue_allocate(GTK_WIDGET(area_.gobj()));
  });
}

void SlideUpLayer::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (shown_) content_.show();
  motion_.animateTo(shown_ ? 1 : 0);
}

int SlideUpLayer::offsetFor(int areaHeight) const {
  const int height = std::max(areaHeight - top_, 0);
  return top_ + static_cast<int>(std::lround((1 - motion_.value()) * height));
}

bool SlideUpLayer::place(Gtk::Widget* widget, Gdk::Rectangle& allocation) {
  if (widget != &content_) return false;
  const Gtk::Allocation area = area_.get_allocation();
  const int height = std::max(area.get_height() - top_, 1);
  int minimum = 0, natural = 0;
  content_.get_preferred_width(minimum, natural);
  content_.get_preferred_height_for_width(area.get_width(), minimum, natural);
  allocation = Gdk::Rectangle(0, offsetFor(area.get_height()), area.get_width(), height);
  return true;
}

// ---- InstallationSlidesPage ----

ornifel_wizard::BuiltPage InstallationSlidesPage::create(const ornifel_wizard::RouteSettings&) {
  auto journal = ornifel_service::getService<JournalService>();
  auto monitor = ornifel_service::getService<pendrel_client::PendrelStatusMonitor>();
  auto startup = ornifel_service::getService<ServerStartup>();
  auto failures = ornifel_service::getService<FailureService>();
  auto model = std::make_shared<InstallationSlidesModel>(journal->stream(), monitor, failures);
  auto* page = Gtk::make_managed<InstallationSlidesPage>(model, theSlides(), startup->distroName());
  return ornifel_wizard::BuiltPage(page, model);
}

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
  installPageStyles();
  get_style_context()->add_class("installation-slides");
  set_hexpand(true);
  set_vexpand(true);

  // The slide area: the background, the slide show on it, and the two layers above.
  area_.set_visible_window(true);
  area_.set_hexpand(true);
  area_.set_vexpand(true);
  area_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        background_.draw(cr, area_.get_allocated_width(), area_.get_allocated_height(), area_.get_scale_factor());
        return false;
      },
      false);
  layers_.add(*slideShow_);
  layers_.add_overlay(errorScreen_);
  layers_.add_overlay(journalView_);
  layers_.signal_get_child_position().connect(
      [this](Gtk::Widget* widget, Gdk::Rectangle& allocation) {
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
    if (journalButton_.get_active() != model_->isLogVisible()) model_->toggleLogVisibility();
  });
  statusLine_.pack_end(journalButton_, Gtk::PACK_SHRINK);
  pack_start(statusLine_, Gtk::PACK_SHRINK);
  show_all();

  // The spinner turns only while it can be seen.
  signal_map().connect([this] { updateSpinner(); });
  signal_unmap().connect([this] { updateSpinner(); });

  std::weak_ptr<InstallationSlidesModel> weakModel = model_;
  onAppModel(*this, [weakModel](const AppModel& appModel) {
    if (auto model = weakModel.lock()) model->setAppModel(appModel);
  });

  modelChanged_ = model_->addListener([this] { update(); });
  model_->init([this, alive = aliveToken()] {
    if (!alive.expired()) replaceThisPage();
  });
  update();
}

InstallationSlidesPage::~InstallationSlidesPage() {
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
  if (failed) errorScreen_.setFailure(model_->failure());
  errorLayer_.setShown(failed);
  journalLayer_.setShown(model_->isLogVisible());
  // Under the error screen or the journal, the slides are no place for the keyboard.
  slideShow_->setTakesFocus(!failed && !model_->isLogVisible());
  if (journalButton_.get_active() != model_->isLogVisible()) journalButton_.set_active(model_->isLogVisible());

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

void InstallationSlidesPage::refresh() { applyTexts(); }

void InstallationSlidesPage::replaceThisPage() { engine::unawaited(replaceAfterFrame(*this, aliveToken(), model_)); }

// After the frame in which the state changed, never in the middle of one.
engine::Future<void> InstallationSlidesPage::replaceAfterFrame(InstallationSlidesPage& self,
                                                               ornifel_wizard::AliveToken alive,
                                                               std::weak_ptr<InstallationSlidesModel> model) {
  engine::Future<void> frame = engine::afterNextFrame(GTK_WIDGET(self.gobj()));
  co_await frame;
  auto current = model.lock();
  if (alive.expired() || !current || current->isDisposed()) co_return;
  ornifel_wizard::Navigator* wizard = ornifel_wizard::Navigator::of(self);
  if (!wizard) co_return;
  const std::any argument(current->replaceArgument());
  wizard->replace(self, argument);
}

}  // namespace setup_app
