#include "app/pages/installation_slides/png_decoder.h"

#include <glib.h>
#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace setup_app {

namespace {

// What libpng's callbacks share. libpng reports errors by a long jump, so the functions that set
// the jump point below hold nothing that has a destructor.
struct Reading {
  const std::string* bytes = nullptr;
  std::size_t offset = 0;
  char message[200] = {};
};

void readBytes(png_structp png, png_bytep to, png_size_t count) {
  auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
  if (count > reading->bytes->size() - reading->offset) png_error(png, "the file ends early");
  std::memcpy(to, reading->bytes->data() + reading->offset, count);
  reading->offset += count;
}

void onError(png_structp png, png_const_charp message) {
  auto* reading = static_cast<Reading*>(png_get_error_ptr(png));
  g_strlcpy(reading->message, message, sizeof reading->message);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Reads the header and asks for 8-bit RGB or RGBA rows, which the decoder turns into cairo's
// pixels itself, in place: libpng's own byte order and filler steps cost as much as inflating.
bool readHeader(png_structp png, png_infop info, bool* alpha) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  *alpha = (type & PNG_COLOR_MASK_ALPHA) != 0;
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_tRNS_to_alpha(png);
    *alpha = true;
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

// Each row holds the picture's bytes at its start, R, G, B (and A); they become cairo's native
// 32-bit pixels, with alpha premultiplied with GDK's rounding, so the pixels match its conversion
// of a GdkPixbuf. Right to left, so that no pixel overwrites bytes not yet read.
void toCairoPixels(unsigned char* data, int width, int height, int stride, bool alpha) {
  const auto times = [](std::uint32_t colour, std::uint32_t a) {
    const std::uint32_t t = colour * a + 0x80;
    return ((t >> 8) + t) >> 8;
  };
  for (int y = 0; y < height; ++y) {
    unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    auto* pixel = reinterpret_cast<std::uint32_t*>(row);
    if (!alpha) {
      for (int x = width - 1; x >= 0; --x) {
        const unsigned char* p = row + 3 * static_cast<std::ptrdiff_t>(x);
        pixel[x] = 0xff000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = row + 4 * static_cast<std::ptrdiff_t>(x);
      const std::uint32_t a = p[3];
      if (a == 0xff)
        pixel[x] = 0xff000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      else if (a == 0)
        pixel[x] = 0;
      else
        pixel[x] = (a << 24) | (times(p[0], a) << 16) | (times(p[1], a) << 8) | times(p[2], a);
    }
  }
}

}  // namespace

PngDecoder::Result PngDecoder::decode(const std::string& bytes) {
  Result result;
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
    result.error = "not a PNG file";
    return result;
  }
  Reading reading;
  reading.bytes = &bytes;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    result.error = "out of memory";
    return result;
  }
  png_set_read_fn(png, &reading, readBytes);
  png_set_user_limits(png, kMaxSide, kMaxSide);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_IGNORE_ADLER32)
  // The chunks' CRCs, checked over the compressed data, still catch a damaged file; zlib's own
  // checksum over the decoded rows would cost about as much as inflating them.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif

  bool alpha = false;
  if (readHeader(png, info, &alpha)) {
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * (alpha ? 4 : 3)) {
      g_strlcpy(reading.message, "an unexpected pixel layout", sizeof reading.message);
    } else {
      auto image = Cairo::ImageSurface::create(alpha ? Cairo::FORMAT_ARGB32 : Cairo::FORMAT_RGB24, width, height);
      if (cairo_surface_status(image->cobj()) != CAIRO_STATUS_SUCCESS) {
        g_strlcpy(reading.message, "no memory for the picture", sizeof reading.message);
      } else {
        image->flush();
        unsigned char* data = image->get_data();
        const int stride = image->get_stride();
        std::vector<png_bytep> rows(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = data + static_cast<std::ptrdiff_t>(y) * stride;
        if (readRows(png, info, rows.data())) {
          toCairoPixels(data, width, height, stride, alpha);
          image->mark_dirty();
          result.image = image;
        }
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!result.image) result.error = reading.message[0] ? reading.message : "cannot be decoded";
  return result;
}

}  // namespace setup_app
