#pragma once
// PNG files decoded straight into the images cairo paints from.

#include <cairomm/surface.h>

#include <string>

namespace setup_app {

// Decodes a PNG with libpng into a cairo image of the picture's own size, in cairo's pixel
// layout: RGB24 for a picture without transparency, premultiplied ARGB32 otherwise (the pixels
// GDK's conversion of the same file's GdkPixbuf gives). No GdkPixbuf in between, no copy and no
// conversion pass after the rows are read.
class PngDecoder {
 public:
  // Pictures larger than this on either side are refused.
  static constexpr int kMaxSide = 8192;

  struct Result {
    Cairo::RefPtr<Cairo::ImageSurface> image;  // null on failure
    std::string error;                         // why, on failure
  };

  // `bytes` is the whole file.
  static Result decode(const std::string& bytes);
};

}  // namespace setup_app
