/*
 * Draws a picture file fitted and centred in the widget's space. on_draw() compares the space and
 * the scale with those of the last rendering and, when they differ, has dataFor() choose the bytes
 * and render() decode them at the final size; other frames paint the kept surface. The files'
 * bytes stay in memory, so a new size needs no second read.
 */
#include "app/pages/installation_slides/slide_picture.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>

#include "engine/binding.h"
#include "logger/logger.h"

namespace setup_app {

namespace {

const ornifel_logger::Logger& log() {
  static const ornifel_logger::Logger logger("installation_slides");
  return logger;
}

}  // namespace

SlidePicture::SlidePicture(std::string path) : path_(std::move(path)) {
  set_hexpand(true);
  set_vexpand(true);
}

const std::string& SlidePicture::readData() const {
  if (!read_) {
    // Set before the attempt, so a file that cannot be read is tried and logged once. data_ then
    // stays empty, which is how the rest of the class knows there is no picture.
    read_ = true;
    try {
      data_ = Glib::file_get_contents(path_);
    } catch (const Glib::Error& e) {
      log().warning("Cannot read the picture " + path_ + ": " + e.what());
    }
  }
  return data_;
}

const std::string& SlidePicture::dataFor(int scale) {
  if (scale < 2) return readData();
  if (!doubleScaleRead_) {
    doubleScaleRead_ = true;
    // Without its 2x twin a picture is drawn from the 1x one, scaled up.
    const std::string sharp = engine::Binding::doubleScalePath(path_);
    if (Glib::file_test(sharp, Glib::FILE_TEST_IS_REGULAR)) {
      try {
        doubleScaleData_ = Glib::file_get_contents(sharp);
      } catch (const Glib::Error& e) {
        log().warning("Cannot read the picture " + sharp + ": " + e.what());
      }
    }
  }
  return doubleScaleData_.empty() ? readData() : doubleScaleData_;
}

// GdkPixbuf's C interface: its errors come back as they are.
Glib::RefPtr<Gdk::Pixbuf> SlidePicture::render(const std::string& data, int width, int height) {
  struct Box {
    int width, height;
  } box{width, height};
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // The largest size inside the box that keeps the picture's proportions.
  g_signal_connect(loader, "size-prepared",
                   G_CALLBACK(+[](GdkPixbufLoader* self, int w, int h, gpointer data) {
                     const auto* b = static_cast<const Box*>(data);
                     if (w <= 0 || h <= 0) return;
                     // The tighter side decides: an 800 x 400 picture in a 400 x 300 box has
                     // ratios 0.5 and 0.75, and comes out at 400 x 200.
                     const double scale = std::min(static_cast<double>(b->width) / w, static_cast<double>(b->height) / h);
                     // A very thin picture could round down to nothing: 2000 x 1 in a 100 x 100
                     // box gives a height of 0.05, kept at 1.
                     gdk_pixbuf_loader_set_size(self, std::max(1, static_cast<int>(std::lround(w * scale))),
                                                std::max(1, static_cast<int>(std::lround(h * scale))));
                   }),
                   &box);
  GError* error = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(data.data()), data.size(), &error);
  // The loader has to be closed before its last reference goes, also after a failed write. The
  // error is passed only if still unset, as GLib does not allow overwriting one.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  Glib::RefPtr<Gdk::Pixbuf> pixbuf;
  if (written && closed) {
    // The loader owns the pixbuf, so the wrapper takes a reference of its own to outlive it.
    if (GdkPixbuf* result = gdk_pixbuf_loader_get_pixbuf(loader)) pixbuf = Glib::wrap(result, true);
  }
  if (!pixbuf) {
    log().warning("Cannot draw the picture " + path_ + (error ? std::string(": ") + error->message : std::string()));
    data_.clear();  // said once; the space stays empty
  }
  if (error) g_error_free(error);
  g_object_unref(loader);
  return pixbuf;
}

bool SlidePicture::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width(), height = get_allocated_height();
  if (readData().empty() || width <= 0 || height <= 0) return true;
  const int scale = std::max(1, get_scale_factor());
  if (renderedFor_[0] != width || renderedFor_[1] != height || renderedFor_[2] != scale) {
    // Recorded before rendering, so a failed attempt is not repeated on each frame.
    renderedFor_[0] = width;
    renderedFor_[1] = height;
    renderedFor_[2] = scale;
    rendered_.clear();
    // Drawn at the screen's own resolution: sharp at scale 2.
    if (auto pixbuf = render(dataFor(scale), width * scale, height * scale)) {
      renderedSize_[0] = pixbuf->get_width();
      renderedSize_[1] = pixbuf->get_height();
      rendered_ = Cairo::RefPtr<Cairo::Surface>(
          new Cairo::Surface(gdk_cairo_surface_create_from_pixbuf(pixbuf->gobj(), scale, nullptr), true));
    }
  }
  if (!rendered_) return true;
  // Back to logical units: 800 device pixels at scale 2 are 400 wide, and in a space of 500 start
  // at 50.
  const double w = static_cast<double>(renderedSize_[0]) / scale, h = static_cast<double>(renderedSize_[1]) / scale;
  cr->set_source(rendered_, std::round((width - w) / 2), std::round((height - h) / 2));
  cr->paint();
  return true;
}

}  // namespace setup_app
