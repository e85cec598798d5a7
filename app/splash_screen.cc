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
  return engine::Binding::doubleScalePath(path);
}

void DefaultSplashView::load() {
  frameTimer_.disconnect();
  frames_.reset();
  animation_.reset();
  frameAreas_.reset();
  composedValid_ = false;
  pictureScale_ = 1;
  std::string loaded = path_;
  if (get_scale_factor() >= 2) {
    const std::string sharp = doubleScalePath(path_);
    if (Glib::file_test(sharp, Glib::FILE_TEST_EXISTS)) {
      try {
        // A truncated file can give no animation without an error.
        animation_ = Gdk::PixbufAnimation::create_from_file(sharp);
        if (animation_) {
          pictureScale_ = 2;
          loaded = sharp;
        } else {
          log().warning("Cannot load the splash picture " + sharp + ", using " + path_);
        }
      } catch (const Glib::Error& e) {
        log().warning("Cannot load the splash picture " + sharp + ", using " + path_ + ": " + e.what());
      }
    }
  }
  if (!animation_) {
    try {
      animation_ = Gdk::PixbufAnimation::create_from_file(path_);
    } catch (const Glib::Error& e) {
      log().warning("Cannot load the splash picture " + path_ + ": " + e.what());
    }
  }
  if (animation_ && !animation_->is_static_image()) {
    frameAreas_ = GifFrames::readFile(loaded);
    // Frames that do not match the picture GdkPixbuf made are of no use: redraw whole instead.
    if (frameAreas_ && (frameAreas_->width() != animation_->get_width() ||
                        frameAreas_->height() != animation_->get_height()))
      frameAreas_.reset();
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

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
// GdkPixbuf picks a frame by a GTimeVal and has no other clock.
static GTimeVal timeValOf(std::int64_t ms) {
  GTimeVal time;
  time.tv_sec = static_cast<glong>(ms / 1000);
  time.tv_usec = static_cast<glong>((ms % 1000) * 1000);
  return time;
}
G_GNUC_END_IGNORE_DEPRECATIONS

void DefaultSplashView::startFrames() {
  if (!animation_) return;
  // The animation starts on its first frame when first shown, and goes on from where it is after.
  if (!frames_) {
    clockMs_ = 1000;
    frameIndex_ = 0;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const GTimeVal start = timeValOf(clockMs_);
    frames_ = Glib::wrap(gdk_pixbuf_animation_get_iter(animation_->gobj(), &start));
    G_GNUC_END_IGNORE_DEPRECATIONS
    composedValid_ = false;
    queue_draw();
  }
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
        showNextFrame();
        scheduleNextFrame();
        return false;
      },
      std::max(delay, 1));
}

void DefaultSplashView::showNextFrame() {
  if (!frames_) return;
  const int delay = frames_->get_delay_time();
  if (delay < 0) return;
  clockMs_ += std::max(delay, 1);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const GTimeVal now = timeValOf(clockMs_);
  const bool changed = gdk_pixbuf_animation_iter_advance(frames_->gobj(), &now);
  G_GNUC_END_IGNORE_DEPRECATIONS
  const std::size_t previous = frameIndex_;
  if (frameAreas_) frameIndex_ = (frameIndex_ + 1) % frameAreas_->frames().size();
  if (!changed) return;
  if (!composedValid_ || !frameAreas_) {
    composedValid_ = false;
    lastDamage_ = Gdk::Rectangle(0, 0, get_allocated_width(), get_allocated_height());
    queue_draw();
    return;
  }
  const GifRect area = frameAreas_->changedBetween(previous, frameIndex_);
  lastDamage_ = compose(&area);
  if (lastDamage_.get_width() > 0 && lastDamage_.get_height() > 0)
    queue_draw_area(lastDamage_.get_x(), lastDamage_.get_y(), lastDamage_.get_width(), lastDamage_.get_height());
}

DefaultSplashView::Placement DefaultSplashView::placement() const {
  const auto frame = currentFrame();
  const double width = get_allocated_width(), height = get_allocated_height();
  // The picture's size in view pixels at scale 1: a 2x picture of 1920 pixels covers 960 of them.
  const double ps = pictureScale_;
  const double pictureWidth = frame->get_width() / ps, pictureHeight = frame->get_height() / ps;
  // Cover: the larger of the two scales, centred, the overflow cropped.
  const double cover = std::max(width / pictureWidth, height / pictureHeight);
  // On whole device pixels, so a picture drawn at its own size is copied pixel for pixel.
  const double device = std::max(1, get_scale_factor());
  const auto snap = [device](double v) { return std::round(v * device) / device; };
  return {snap((width - pictureWidth * cover) / 2), snap((height - pictureHeight * cover) / 2), cover / ps};
}

Gdk::Rectangle DefaultSplashView::compose(const GifRect* area) {
  const auto frame = currentFrame();
  const int width = get_allocated_width(), height = get_allocated_height();
  if (!composed_ || !frame) return {};
  auto cr = Cairo::Context::create(composed_);
  const Placement at = placement();
  // The clip, in view pixels: the changed area and a margin where the filter blends the changed
  // pixels into their neighbours.
  double left = 0, top = 0, right = width, bottom = height;
  int fromX = 0, fromY = 0, fromWidth = frame->get_width(), fromHeight = frame->get_height();
  if (area) {
    // The filter reaches about one picture pixel and one device pixel around each changed pixel.
    const double margin = 2 * at.scale + 2;
    left = std::max(0.0, std::floor(at.x + area->x * at.scale - margin));
    top = std::max(0.0, std::floor(at.y + area->y * at.scale - margin));
    right = std::min(double(width), std::ceil(at.x + (area->x + area->width) * at.scale + margin));
    bottom = std::min(double(height), std::ceil(at.y + (area->y + area->height) * at.scale + margin));
    if (right <= left || bottom <= top) return {};
    // Only the pixels that reach the clip are converted for cairo, with room for the filter.
    const int reach = static_cast<int>(std::ceil(margin / at.scale)) + 3;
    fromX = std::clamp(area->x - reach, 0, frame->get_width());
    fromY = std::clamp(area->y - reach, 0, frame->get_height());
    fromWidth = std::clamp(area->x + area->width + reach, 0, frame->get_width()) - fromX;
    fromHeight = std::clamp(area->y + area->height + reach, 0, frame->get_height()) - fromY;
    if (fromWidth <= 0 || fromHeight <= 0) return {};
  }
  cr->rectangle(left, top, right - left, bottom - top);
  cr->clip();
  cr->set_operator(Cairo::OPERATOR_SOURCE);
  paintColor(cr, backgroundColor_);
  cr->set_operator(Cairo::OPERATOR_OVER);
  cr->translate(at.x, at.y);
  cr->scale(at.scale, at.scale);
  auto part = (fromX == 0 && fromY == 0 && fromWidth == frame->get_width() && fromHeight == frame->get_height())
                  ? frame
                  : Gdk::Pixbuf::create_subpixbuf(frame, fromX, fromY, fromWidth, fromHeight);
  Gdk::Cairo::set_source_pixbuf(cr, part, fromX, fromY);
  cairo_pattern_t* source = cairo_get_source(cr->cobj());
  cairo_pattern_set_filter(source, CAIRO_FILTER_GOOD);
  // No faint seam where the picture ends. Where only a part is drawn, its padded edges lie
  // outside the clip.
  cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
  cr->paint();
  return Gdk::Rectangle(int(left), int(top), int(right - left), int(bottom - top));
}

bool DefaultSplashView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width(), height = get_allocated_height();
  const auto frame = currentFrame();
  if (!frame || frame->get_width() <= 0 || frame->get_height() <= 0 || width <= 0 || height <= 0) {
    paintColor(cr, backgroundColor_);
    return true;
  }
  const int device = std::max(1, get_scale_factor());
  if (!composed_ || composedScale_ != device || composed_->get_width() != width * device ||
      composed_->get_height() != height * device) {
    composed_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width * device, height * device);
    cairo_surface_set_device_scale(composed_->cobj(), device, device);
    composedScale_ = device;
    composedValid_ = false;
  }
  if (!composedValid_) {
    compose(nullptr);
    composedValid_ = true;
  }
  cr->set_source(composed_, 0, 0);
  cr->paint();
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
  // The splash's own colour belongs to the splash: what follows it stands on the window's
  // background of the look in use, also while it fades in.
  if (!built_) paintColor(cr, settings_.backgroundColor);
  return Gtk::EventBox::on_draw(cr);
}

}  // namespace setup_app
