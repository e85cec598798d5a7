#include "app/pages/installation_slides/slide_background.h"

#include <algorithm>

#include "engine/binding.h"
#include "logger/logger.h"

namespace setup_app {

namespace {

const ornifel_logger::Logger& log() {
  static const ornifel_logger::Logger logger("installation_slides");
  return logger;
}

}  // namespace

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

}  // namespace setup_app
