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
  // Loaded right away rather than after the first frame: only the file's first frame is decoded
  // now (a few milliseconds), and the first frame then already shows the picture. Before the
  // widget is realized its scale factor is that of the screen's first monitor, usually the right one.
  load();
  property_scale_factor().signal_changed().connect([this] {
    const int wanted = get_scale_factor() >= 2 ? 2 : 1;
    if (wanted == pictureScale_ && picture_) return;
    load();
    if (get_mapped()) scheduleNextFrame();
  });
}

std::string DefaultSplashView::doubleScalePath(const std::string& path) {
  return engine::Binding::doubleScalePath(path);
}

void DefaultSplashView::load() {
  frameTimer_.disconnect();
  gif_.reset();
  picture_.clear();
  scaled_.clear();
  pictureScale_ = 1;
  if (get_scale_factor() >= 2) {
    const std::string sharp = doubleScalePath(path_);
    if (Glib::file_test(sharp, Glib::FILE_TEST_EXISTS)) {
      if (const auto failure = loadFile(sharp))
        log().warning("Cannot load the splash picture " + sharp + ", using " + path_ + ": " + *failure);
      else
        pictureScale_ = 2;
    }
  }
  if (!picture_) {
    if (const auto failure = loadFile(path_)) log().error("Cannot load the splash picture " + path_ + ": " + *failure);
  }
  queue_draw();
}

GifFrames::Canvas DefaultSplashView::canvas() const {
  // Transparent parts of the picture show the background: the picture holds it already, so that
  // each frame is then copied as it is, without blending.
  const std::uint32_t a = backgroundColor_ >> 24;
  const auto premultiplied = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  const std::uint32_t clear = (a << 24) | (premultiplied((backgroundColor_ >> 16) & 0xFF) << 16) |
                              (premultiplied((backgroundColor_ >> 8) & 0xFF) << 8) |
                              premultiplied(backgroundColor_ & 0xFF);
  return {picture_->get_data(), picture_->get_stride(), clear};
}

std::optional<std::string> DefaultSplashView::loadFile(const std::string& path) {
  try {
    if (GifFrames::isGifFile(path)) {
      std::string error;
      auto gif = GifFrames::readFile(path, error);
      if (!gif) return error;
      picture_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, gif->width(), gif->height());
      picture_->flush();
      if (!gif->drawFirst(canvas(), error)) {
        picture_.clear();
        return error;
      }
      picture_->mark_dirty();
      gif_ = std::move(gif);
      return {};
    }
    const auto still = Gdk::Pixbuf::create_from_file(path);
    if (!still) return "no picture";
    picture_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, still->get_width(), still->get_height());
    auto cr = Cairo::Context::create(picture_);
    cr->set_operator(Cairo::OPERATOR_SOURCE);
    paintColor(cr, backgroundColor_);
    cr->set_operator(Cairo::OPERATOR_OVER);
    Gdk::Cairo::set_source_pixbuf(cr, still, 0, 0);
    cr->paint();
    picture_->flush();
    return {};
  } catch (const Glib::Error& e) {
    picture_.clear();
    return e.what();
  } catch (const std::exception& e) {  // cairo cannot make the surface
    picture_.clear();
    return e.what();
  }
}

void DefaultSplashView::on_map() {
  Gtk::DrawingArea::on_map();
  // The animation goes on from where it was when the view was last hidden.
  scheduleNextFrame();
  if (frameTimer_.connected()) frameSync_.emplace(*this);
}

void DefaultSplashView::on_unmap() {
  frameTimer_.disconnect();
  frameSync_.reset();
  Gtk::DrawingArea::on_unmap();
}

void DefaultSplashView::scheduleNextFrame() {
  frameTimer_.disconnect();
  const int delay = gif_ ? gif_->delayMs() : -1;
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
  if (!gif_ || !picture_) return;
  std::string error;
  picture_->flush();
  const bool drawn = gif_->drawNext(canvas(), changed_, error);
  if (!drawn) {
    // The picture keeps the last good frame, and nothing ticks any more.
    if (!error.empty()) log().error("The splash animation stops: " + error);
    frameSync_.reset();
    return;
  }
  picture_->mark_dirty();
  lastDamage_ = damageOf(changed_);
  if (lastDamage_->empty()) return;
  if (scaled_) {
    // Cluster by cluster (a dot, the core): each goes to the display on its own, a few KiB,
    // instead of the box around all of them, and in a few paints rather than one a square.
    const auto cr = Cairo::Context::create(scaled_);
    // The new pixels replace the old ones, also where the picture is not opaque.
    cr->set_operator(Cairo::OPERATOR_SOURCE);
    for (const Cairo::RectangleInt& r : clustersOf(lastDamage_)) {
      cr->save();
      cr->rectangle(r.x, r.y, r.width, r.height);
      cr->clip();
      paintPicture(cr);
      cr->restore();
    }
  }
  queue_draw_region(lastDamage_);
}

std::vector<Cairo::RectangleInt> DefaultSplashView::clustersOf(const Cairo::RefPtr<const Cairo::Region>& region) {
  // Boxes less than this apart are painted as one: the pixels between are painted again with
  // the values they have.
  constexpr int kJoin = 16;
  const auto near = [](const Cairo::RectangleInt& a, const Cairo::RectangleInt& b) {
    return a.x <= b.x + b.width + kJoin && b.x <= a.x + a.width + kJoin && a.y <= b.y + b.height + kJoin &&
           b.y <= a.y + a.height + kJoin;
  };
  const auto unite = [](Cairo::RectangleInt& a, const Cairo::RectangleInt& b) {
    const int right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    a.x = std::min(a.x, b.x);
    a.y = std::min(a.y, b.y);
    a.width = right - a.x;
    a.height = bottom - a.y;
  };
  std::vector<Cairo::RectangleInt> boxes;
  for (int i = 0; i < region->get_num_rectangles(); ++i) {
    const Cairo::RectangleInt r = region->get_rectangle(i);
    const auto joined = std::find_if(boxes.begin(), boxes.end(), [&](const auto& box) { return near(box, r); });
    if (joined == boxes.end())
      boxes.push_back(r);
    else
      unite(*joined, r);
  }
  // Boxes that grew towards each other become one too.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < boxes.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < boxes.size() && !merged; ++j)
        if (near(boxes[i], boxes[j])) {
          unite(boxes[i], boxes[j]);
          boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        }
  }
  return boxes;
}

DefaultSplashView::Placement DefaultSplashView::placement() const {
  const double width = get_allocated_width(), height = get_allocated_height();
  // The picture's size in view pixels at scale 1: a 2x picture of 1920 pixels covers 960 of them.
  const double ps = pictureScale_;
  const double pictureWidth = picture_->get_width() / ps, pictureHeight = picture_->get_height() / ps;
  // Cover: the larger of the two scales, centred, the overflow cropped.
  const double cover = std::max(width / pictureWidth, height / pictureHeight);
  // On whole device pixels, so a picture drawn at its own size is copied pixel for pixel.
  const double device = std::max(1, get_scale_factor());
  const auto snap = [device](double v) { return std::round(v * device) / device; };
  return {snap((width - pictureWidth * cover) / 2), snap((height - pictureHeight * cover) / 2), cover / ps};
}

Cairo::RefPtr<Cairo::Region> DefaultSplashView::damageOf(const std::vector<GifRect>& areas) const {
  const int width = get_allocated_width(), height = get_allocated_height();
  if (!picture_) return Cairo::Region::create();
  const Placement at = placement();
  // Made at once from all the rectangles: a union one by one costs more than the frame's drawing.
  std::vector<Cairo::RectangleInt> rectangles;
  rectangles.reserve(areas.size());
  // Each area in view pixels, with a margin where the filter blends the changed pixels into
  // their neighbours (about one picture pixel and one device pixel).
  const double margin = std::ceil(at.scale) + 2;
  for (const GifRect& area : areas) {
    const int left = std::max(0, int(std::floor(at.x + area.x * at.scale - margin)));
    const int top = std::max(0, int(std::floor(at.y + area.y * at.scale - margin)));
    const int right = std::min(width, int(std::ceil(at.x + (area.x + area.width) * at.scale + margin)));
    const int bottom = std::min(height, int(std::ceil(at.y + (area.y + area.height) * at.scale + margin)));
    if (right > left && bottom > top) rectangles.push_back({left, top, right - left, bottom - top});
  }
  return Cairo::Region::create(rectangles.data(), static_cast<int>(rectangles.size()));
}

void DefaultSplashView::paintPicture(const Cairo::RefPtr<Cairo::Context>& cr) const {
  // The picture holds the background already and covers the whole view, so an opaque one is a
  // plain copy.
  const Placement at = placement();
  if (opaque()) cr->set_operator(Cairo::OPERATOR_SOURCE);
  cr->translate(at.x, at.y);
  cr->scale(at.scale, at.scale);
  cr->set_source(picture_, 0, 0);
  cairo_pattern_t* source = cairo_get_source(cr->cobj());
  cairo_pattern_set_filter(source, CAIRO_FILTER_GOOD);
  // No faint seam where the picture ends.
  cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
  cr->paint();
}

bool DefaultSplashView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width(), height = get_allocated_height();
  if (!picture_ || width <= 0 || height <= 0) {
    paintColor(cr, backgroundColor_);
    return true;
  }
  // The picture as the view shows it, scaled, is kept beside the window where the display can
  // keep it (an X pixmap): a frame then changes only its squares there, and a redraw within
  // what GTK asks for is a copy the display makes by itself.
  if (!scaled_ || scaledWidth_ != width || scaledHeight_ != height || scaledScale_ != get_scale_factor()) {
    scaled_.clear();
    if (const auto window = get_window()) {
      scaled_ = window->create_similar_surface(opaque() ? Cairo::CONTENT_COLOR : Cairo::CONTENT_COLOR_ALPHA, width,
                                               height);
      scaledWidth_ = width;
      scaledHeight_ = height;
      scaledScale_ = get_scale_factor();
      paintPicture(Cairo::Context::create(scaled_));
    }
  }
  if (!scaled_) {
    cr->save();
    cr->rectangle(0, 0, width, height);
    cr->clip();
    paintPicture(cr);
    cr->restore();
    return true;
  }
  if (opaque()) cr->set_operator(Cairo::OPERATOR_SOURCE);
  cr->set_source(scaled_, 0, 0);
  cr->rectangle(0, 0, width, height);
  cr->fill();
  return true;
}

void DefaultSplashView::on_unrealize() {
  scaled_.clear();
  Gtk::DrawingArea::on_unrealize();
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
