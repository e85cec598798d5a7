#include "app/splash_screen.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/binding.h"
#include "logger/logger.h"

namespace setup_app {

namespace {

const ornifel_logger::Logger& log() {
  static const ornifel_logger::Logger logger("splash_screen");
  return logger;
}

void paintColor(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
  cr->paint();
}

}  // namespace

DefaultSplashView::DefaultSplashView() : DefaultSplashView(engine::Binding::instance().assetPath(kAsset)) {}

DefaultSplashView::DefaultSplashView(const std::string& path, std::uint32_t backgroundColor)
    : path_(path), backgroundColor_(backgroundColor) {
  set_hexpand(true);
  set_vexpand(true);
  // Loaded right away rather than after the first frame: a local file of a few hundred kilobytes
  // decodes in milliseconds, and the first frame then already shows the picture. Before the widget
  // is realized its scale factor is that of the screen's first monitor, usually the right one.
  load();
  property_scale_factor().signal_changed().connect([this] {
    const int wanted = get_scale_factor() >= 2 ? 2 : 1;
    if (wanted == pictureScale_ && animation_) return;
    load();
    if (get_mapped()) startFrames();
  });
}

std::string DefaultSplashView::doubleScalePath(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "@2x";
  return path.substr(0, dot) + "@2x" + path.substr(dot);
}

void DefaultSplashView::load() {
  frameTimer_.disconnect();
  frames_.reset();
  animation_.reset();
  pictureScale_ = 1;
  if (get_scale_factor() >= 2) {
    const std::string sharp = doubleScalePath(path_);
    if (Glib::file_test(sharp, Glib::FILE_TEST_EXISTS)) {
      try {
        // A truncated file can give no animation without an error.
        animation_ = Gdk::PixbufAnimation::create_from_file(sharp);
        if (animation_) {
          pictureScale_ = 2;
          return;
        }
        log().warning("Cannot load the splash picture " + sharp + ", using " + path_);
      } catch (const Glib::Error& e) {
        log().warning("Cannot load the splash picture " + sharp + ", using " + path_ + ": " + e.what());
      }
    }
  }
  try {
    animation_ = Gdk::PixbufAnimation::create_from_file(path_);
  } catch (const Glib::Error& e) {
    log().warning("Cannot load the splash picture " + path_ + ": " + e.what());
  }
}

Glib::RefPtr<Gdk::Pixbuf> DefaultSplashView::currentFrame() const {
  if (!animation_) return {};
  if (frames_) return frames_->get_pixbuf();
  return animation_->get_static_image();
}

void DefaultSplashView::on_map() {
  Gtk::DrawingArea::on_map();
  startFrames();
}

void DefaultSplashView::startFrames() {
  if (!animation_) return;
  // The animation starts on its first frame when first shown, and goes on from where it is after.
  if (!frames_) frames_ = animation_->get_iter(nullptr);
  frames_->advance();
  queue_draw();
  scheduleNextFrame();
}

void DefaultSplashView::on_unmap() {
  frameTimer_.disconnect();
  Gtk::DrawingArea::on_unmap();
}

void DefaultSplashView::scheduleNextFrame() {
  frameTimer_.disconnect();
  const int delay = frames_ ? frames_->get_delay_time() : -1;
  if (delay < 0) return;  // a still picture, or the last frame of an animation that does not loop
  frameTimer_ = Glib::signal_timeout().connect(
      [this] {
        if (frames_->advance()) queue_draw();
        scheduleNextFrame();
        return false;
      },
      std::max(delay, 1));
}

bool DefaultSplashView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paintColor(cr, backgroundColor_);
  const auto frame = currentFrame();
  const double width = get_allocated_width(), height = get_allocated_height();
  if (!frame || frame->get_width() <= 0 || frame->get_height() <= 0 || width <= 0 || height <= 0) return true;
  // The picture's size in logical pixels: a 2x picture of 1920 pixels covers 960 of them.
  const double ps = pictureScale_;
  const double pictureWidth = frame->get_width() / ps, pictureHeight = frame->get_height() / ps;
  // Cover: the larger of the two scales, centred, the overflow cropped by the widget's clip.
  const double scale = std::max(width / pictureWidth, height / pictureHeight);
  // On whole device pixels, so a picture drawn at its own size is copied pixel for pixel.
  const double device = std::max(1, get_scale_factor());
  const auto snap = [device](double v) { return std::round(v * device) / device; };
  cr->save();
  cr->translate(snap((width - pictureWidth * scale) / 2), snap((height - pictureHeight * scale) / 2));
  cr->scale(scale / ps, scale / ps);
  Gdk::Cairo::set_source_pixbuf(cr, frame, 0, 0);
  cairo_pattern_t* source = cairo_get_source(cr->cobj());
  cairo_pattern_set_filter(source, CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);  // no faint seam where the picture ends
  cr->paint();
  cr->restore();
  return true;
}

SplashScreen::SplashScreen(SplashScreenSettings settings) : settings_(std::move(settings)) {
  set_visible_window(false);
  set_hexpand(true);
  set_vexpand(true);
  splash_ = settings_.splash ? settings_.splash : Gtk::make_managed<DefaultSplashView>();
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  stack_.set_transition_duration(static_cast<guint>(settings_.crossFade.count()));
  stack_.add(*splash_);
  splash_->show();
  stack_.property_transition_running().signal_changed().connect([this] {
    if (!stack_.get_transition_running()) dropRetired();
  });
  add(stack_);
  stack_.show();
}

SplashScreen::~SplashScreen() { timer_.cancel(); }

void SplashScreen::on_map() {
  Gtk::EventBox::on_map();
  if (timerStarted_) return;
  timerStarted_ = true;
  timer_ = engine::Timer::oneShot(settings_.duration, [this] {
    // Only a splash screen that still stands in a window goes on.
    if (!get_toplevel() || !get_toplevel()->get_is_toplevel()) return;
    timeIsUp_ = true;
    build();
  });
}

void SplashScreen::refresh() { build(); }

void SplashScreen::build() {
  if (!timeIsUp_) return;
  Gtk::Widget* view = settings_.builder ? settings_.builder() : nullptr;
  if (view == splash_) view = nullptr;
  if (view != built_) {
    if (built_) retired_.push_back(built_);
    built_ = view;
    if (built_) {
      retired_.erase(std::remove(retired_.begin(), retired_.end(), built_), retired_.end());
      if (built_->get_parent() != &stack_) stack_.add(*built_);
      built_->show();
    }
  }
  stack_.set_visible_child(built_ ? *built_ : *splash_);
  if (!stack_.get_transition_running()) dropRetired();
}

void SplashScreen::dropRetired() {
  for (auto* widget : std::exchange(retired_, {})) {
    stack_.remove(*widget);
    delete widget;
  }
}

bool SplashScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paintColor(cr, settings_.backgroundColor);
  return Gtk::EventBox::on_draw(cr);
}

}  // namespace setup_app
