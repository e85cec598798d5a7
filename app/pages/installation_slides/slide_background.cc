#include "app/pages/installation_slides/slide_background.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/binding.h"
#include "logger/logger.h"

namespace setup_app {

namespace {

const ornifel_logger::Logger& log() {
  static const ornifel_logger::Logger logger("installation_slides");
  return logger;
}

// The picture as a cairo image in the process's own memory, with the pixels GDK's conversion
// gives (alpha premultiplied the same way). GDK's own puts an image this size on X11 into a
// shared-memory segment of the display connection, which stays mapped after the image is gone.
Cairo::RefPtr<Cairo::ImageSurface> imageOf(const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  const int width = picture->get_width(), height = picture->get_height();
  const bool alpha = picture->get_has_alpha();
  const int channels = picture->get_n_channels();
  if (picture->get_bits_per_sample() != 8 || channels != (alpha ? 4 : 3)) return {};
  auto image = Cairo::ImageSurface::create(alpha ? Cairo::FORMAT_ARGB32 : Cairo::FORMAT_RGB24, width, height);
  image->flush();
  const guint8* from = picture->get_pixels();
  unsigned char* to = image->get_data();
  const auto premultiply = [](unsigned colour, unsigned a) {
    const unsigned t = colour * a + 0x80;
    return ((t >> 8) + t) >> 8;
  };
  for (int y = 0; y < height; ++y) {
    const guint8* p = from + static_cast<std::ptrdiff_t>(y) * picture->get_rowstride();
    auto* q = reinterpret_cast<std::uint32_t*>(to + static_cast<std::ptrdiff_t>(y) * image->get_stride());
    for (int x = 0; x < width; ++x, p += channels) {
      const unsigned a = alpha ? p[3] : 0xff;
      const unsigned r = alpha ? premultiply(p[0], a) : p[0];
      const unsigned g = alpha ? premultiply(p[1], a) : p[1];
      const unsigned b = alpha ? premultiply(p[2], a) : p[2];
      q[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  image->mark_dirty();
  return image;
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> SlideBackground::load(const char* asset, bool& failed) {
  if (failed) return {};
  const std::string path = engine::Binding::instance().assetPath(asset);
  try {
    return Gdk::Pixbuf::create_from_file(path);
  } catch (const Glib::Error& e) {
    failed = true;
    log().warning("Cannot load the background picture " + path + ": " + e.what());
    return {};
  }
}

Glib::RefPtr<Gdk::Pixbuf> SlideBackground::pictureFor(int scale) {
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
  Cairo::RefPtr<Cairo::ImageSurface> source;
  if (const auto picture = pictureFor(scale)) source = imageOf(picture);
  if (!source) return {};
  const int sourceWidth = source->get_width(), sourceHeight = source->get_height();
  auto stretched = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
  {
    auto paint = Cairo::Context::create(stretched);
    // Stretched to fill: the picture's proportions give way to the area's.
    paint->scale(static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight);
    paint->set_source(source, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(paint->cobj());
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    paint->paint();
  }
  source.clear();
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
