#pragma once
// Whether a widget's picture has the detail of the screen's own pixels. A picture drawn at
// 1x and blown up to a screen of scale 2 cannot show an edge one device pixel wide: scaled by
// repeating pixels, every in-between pixel has a twin beside it; scaled by filtering, the
// in-between shades spread over two or more pixels. Drawn at the device's resolution, an
// antialiased edge goes from one flat area to the next through a single pixel.

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace testing_support {

// The widget drawn on its own into an image of `scale` device pixels per logical pixel, the
// way it draws itself into its window.
inline Cairo::RefPtr<Cairo::ImageSurface> drawAtScale(Gtk::Widget& widget, int scale) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width() * scale,
                                             widget.get_allocated_height() * scale);
  cairo_surface_set_device_scale(surface->cobj(), scale, scale);
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(widget.gobj(), cr->cobj());
  surface->flush();
  return surface;
}

// `picture` made `factor` times larger from its pixels, with cairo's nearest or bilinear filter:
// what a screen of that scale shows of a picture drawn for 1x.
inline Cairo::RefPtr<Cairo::ImageSurface> blownUp(const Cairo::RefPtr<Cairo::ImageSurface>& picture,
                                                  int factor, Cairo::Filter filter) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, picture->get_width() * factor,
                                             picture->get_height() * factor);
  auto cr = Cairo::Context::create(surface);
  cr->scale(factor, factor);
  auto source = Cairo::SurfacePattern::create(picture);
  source->set_filter(filter);
  source->set_extend(Cairo::EXTEND_PAD);
  cr->set_source(source);
  cr->paint();
  surface->flush();
  return surface;
}

// The places, along rows and columns, where two flat areas at least two pixels wide meet
// through exactly one pixel of a shade between theirs.
inline int oneDevicePixelEdges(const Cairo::RefPtr<Cairo::ImageSurface>& picture) {
  const int width = picture->get_width(), height = picture->get_height();
  const unsigned char* data = picture->get_data();
  const int stride = picture->get_stride();
  auto at = [&](int x, int y) { return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4); };
  auto channel = [](std::uint32_t pixel, int c) { return static_cast<int>((pixel >> (8 * c)) & 0xFF); };
  // The largest difference of the four channels (premultiplied ARGB).
  auto distance = [&](std::uint32_t a, std::uint32_t b) {
    int largest = 0;
    for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(channel(a, c) - channel(b, c)));
    return largest;
  };
  constexpr int kFlat = 4;       // what rounding in blending leaves of a flat area
  constexpr int kContrast = 48;  // two areas, not a gentle gradient
  constexpr int kShade = 8;      // the edge pixel is neither area's colour
  auto isEdge = [&](std::uint32_t a0, std::uint32_t a1, std::uint32_t middle, std::uint32_t b1,
                    std::uint32_t b0) {
    if (distance(a0, a1) > kFlat || distance(b0, b1) > kFlat || distance(a1, b1) < kContrast) return false;
    if (distance(middle, a1) < kShade || distance(middle, b1) < kShade) return false;
    for (int c = 0; c < 4; ++c) {
      const int low = std::min(channel(a1, c), channel(b1, c)),
                high = std::max(channel(a1, c), channel(b1, c));
      if (channel(middle, c) < low - kFlat || channel(middle, c) > high + kFlat) return false;
    }
    return true;
  };
  int edges = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 2; x + 2 < width; ++x)
      edges += isEdge(at(x - 2, y), at(x - 1, y), at(x, y), at(x + 1, y), at(x + 2, y));
  for (int x = 0; x < width; ++x)
    for (int y = 2; y + 2 < height; ++y)
      edges += isEdge(at(x, y - 2), at(x, y - 1), at(x, y), at(x, y + 1), at(x, y + 2));
  return edges;
}

}  // namespace testing_support
