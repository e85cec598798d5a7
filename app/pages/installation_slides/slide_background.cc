#include "app/pages/installation_slides/slide_background.h"

#include <algorithm>
#include <cmath>

#include "app/pages/installation_slides/png_decoder.h"
#include "engine/binding.h"
#include "logger/logger.h"

namespace setup_app {

namespace {

const ornifel_logger::Logger& log() {
  static const ornifel_logger::Logger logger("installation_slides");
  return logger;
}

}  // namespace

Cairo::RefPtr<Cairo::ImageSurface> SlideBackground::load(const char* asset, bool& failed) {
  if (failed) return {};
  const std::string path = engine::Binding::instance().assetPath(asset);
  std::string bytes;
  try {
    bytes = Glib::file_get_contents(path);
  } catch (const Glib::Error& e) {
    failed = true;
    log().warning("Cannot load the background picture " + path + ": " + e.what());
    return {};
  }
  PngDecoder::Result decoded = PngDecoder::decode(bytes);
  if (!decoded.image) {
    failed = true;
    log().warning("Cannot load the background picture " + path + ": " + decoded.error);
  }
  return decoded.image;
}

Cairo::RefPtr<Cairo::ImageSurface> SlideBackground::pictureFor(int scale) {
  if (scale >= 2) {
    if (auto picture = load(kAsset2x, failed2x_)) return picture;
  }
  return load(kAsset, failed_);
}

void SlideBackground::draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height, int scale) {
  if (width <= 0 || height <= 0) return;
  scale = std::max(scale, 1);
  if (stretchedFor_[0] != width || stretchedFor_[1] != height || stretchedFor_[2] != scale) {
    stretchedFor_[0] = width;
    stretchedFor_[1] = height;
    stretchedFor_[2] = scale;
    stretched_.clear();
    stretched_ = stretch(cr->get_target(), width * scale, height * scale, scale);
  }
  if (!stretched_) return;
  cr->set_source(stretched_, 0, 0);
  cr->paint();
}

// The stretched copy is kept where the window is drawn (on X11 a pixmap in the display server),
// so the process holds no copy of its own once it is made; the picture's own pixels are let go
// before it is stretched.
Cairo::RefPtr<Cairo::Surface> SlideBackground::stretch(const Cairo::RefPtr<Cairo::Surface>& target, int width,
                                                       int height, int scale) {
  Cairo::RefPtr<Cairo::ImageSurface> stretched = pictureFor(scale);
  if (!stretched) return {};
  const int sourceWidth = stretched->get_width(), sourceHeight = stretched->get_height();
  // The picture is drawn for the window's usual size: there it goes to the display as it is.
  if (sourceWidth != width || sourceHeight != height) {
    auto source = stretched;
    stretched = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
    auto paint = Cairo::Context::create(stretched);
    // Stretched to fill: the picture's proportions give way to the area's.
    paint->scale(static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight);
    paint->set_source(source, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(paint->cobj());
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    paint->paint();
  }
  // A similar surface takes the target's scale: asked for in its units, it has `width` x `height`
  // device pixels or a few more. It is filled in device pixels.
  double targetScaleX = 1, targetScaleY = 1;
  cairo_surface_get_device_scale(target->cobj(), &targetScaleX, &targetScaleY);
  auto copy = Cairo::RefPtr<Cairo::Surface>(
      new Cairo::Surface(cairo_surface_create_similar(target->cobj(), CAIRO_CONTENT_COLOR,
                                                      static_cast<int>(std::ceil(width / targetScaleX)),
                                                      static_cast<int>(std::ceil(height / targetScaleY))),
                         true));
  cairo_surface_set_device_scale(copy->cobj(), 1, 1);
  {
    auto fill = Cairo::Context::create(copy);
    fill->set_operator(Cairo::OPERATOR_SOURCE);
    fill->set_source(stretched, 0, 0);
    // In bands of rows: cairo sends a large image through a shared-memory segment that stays
    // mapped for the rest of the run; a band is small enough to go without.
    constexpr int kBandRows = 16;
    for (int top = 0; top < height; top += kBandRows) {
      fill->rectangle(0, top, width, std::min(kBandRows, height - top));
      fill->fill();
    }
  }
  copy->flush();
  cairo_surface_set_device_scale(copy->cobj(), scale, scale);
  return copy;
}

}  // namespace setup_app
