// The slides' PNG decoder gives the pixels GDK gives for the same file (GdkPixbuf's decoding,
// then GDK's conversion to a cairo image), for every kind of PNG, and refuses broken files.
#include "app/pages/installation_slides/png_decoder.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace setup_app {
namespace {

// A picture of `width` x `height` in libpng's simplified `format`, with values that cover the
// edges: alpha 0, 255 and between, colours 0 and 255.
std::string encode(int width, int height, png_uint_32 format) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  // The colour-map flag is held back here so that the samples are first sized for plain pixels;
  // the palette branch below puts the full format back. `components` therefore also gives the
  // bytes per palette entry, 3 for RGB and 4 for RGBA.
  image.format = format & ~png_uint_32{PNG_FORMAT_FLAG_COLORMAP};
  const std::size_t components = PNG_IMAGE_SAMPLE_CHANNELS(image.format);
  const bool wide = (format & PNG_FORMAT_FLAG_LINEAR) != 0;
  const std::size_t count = static_cast<std::size_t>(width) * height * components;
  std::vector<png_uint_16> wideSamples(count);
  std::vector<png_byte> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The multiples of 5 are tested first, so sample 35 is 0 although 7 divides it too, while
    // sample 7 is 255. Others keep `v`: with four components, sample 6 is (222 + 11) % 256 = 233.
    const unsigned v = (i * 37 + i / components * 11) % 256;
    const unsigned edge = i % 5 == 0 ? 0 : i % 7 == 0 ? 255 : v;
    samples[i] = static_cast<png_byte>(edge);
    // Multiplying by 257 repeats the byte in both halves of the 16-bit sample, so 255 becomes
    // exactly 65535 and 0 stays 0.
    wideSamples[i] = static_cast<png_uint_16>(edge * 257);
  }
  const void* buffer = wide ? static_cast<const void*>(wideSamples.data()) : samples.data();
  std::vector<png_byte> palette;
  if (format & PNG_FORMAT_FLAG_COLORMAP) {
    // Sixteen entries, each pixel an index into them.
    image.format = format;
    image.colormap_entries = 16;
    palette.resize(16 * components);
    // Entries run on from one another: with RGBA the first is 0, 53, 106, 159 and the second 212,
    // 9, 62, 115, so the alpha differs between entries and is partial in these two.
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<png_byte>(i * 53 % 256);
    samples.resize(static_cast<std::size_t>(width) * height);
    // 7 and 16 share no factor, so 16 pixels in a row use all 16 entries, and the remainder keeps
    // each index below the palette's size.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<png_byte>(i * 7 % 16);
    buffer = samples.data();
  }
  png_alloc_size_t size = 0;
  const void* colormap = palette.empty() ? nullptr : palette.data();
  // With no memory given, libpng only stores the size it needs. The second call writes the file
  // and sets `size` to the bytes used, which the string is then trimmed to. A row stride of 0
  // means tightly packed rows. A failure in either call gives an empty string, which callers can
  // test for.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, buffer, 0, colormap)) return {};
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, buffer, 0, colormap)) return {};
  bytes.resize(size);
  return bytes;
}

// The reference decoding. The caller owns the surface and must destroy it; null means that the
// loader produced no pixbuf, since load errors are not reported separately.
cairo_surface_t* viaGdk(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  // The pixbuf belongs to the loader, so the surface has to be made before the loader is released.
  // Scale 1 keeps one surface pixel per image pixel.
  cairo_surface_t* surface = pixbuf ? gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, nullptr) : nullptr;
  g_object_unref(loader);
  return surface;
}

TEST(PngDecoderTest, GivesGdksPixelsForEveryKindOfPng) {
  struct Case {
    const char* name;
    png_uint_32 format;
  } cases[] = {
      {"RGB", PNG_FORMAT_RGB},
      {"RGBA", PNG_FORMAT_RGBA},
      {"grey", PNG_FORMAT_GRAY},
      {"grey and alpha", PNG_FORMAT_GA},
      {"16-bit RGBA", PNG_FORMAT_LINEAR_RGB_ALPHA},
      {"palette", PNG_FORMAT_RGB | PNG_FORMAT_FLAG_COLORMAP},
      {"palette with transparency", PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Width and height differ, so swapping them anywhere would show in the size checks.
    const std::string bytes = encode(13, 7, c.format);
    ASSERT_FALSE(bytes.empty());
    const PngDecoder::Result decoded = PngDecoder::decode(bytes);
    ASSERT_TRUE(decoded.image) << decoded.error;
    cairo_surface_t* expected = viaGdk(bytes);
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(decoded.image->get_width(), cairo_image_surface_get_width(expected));
    ASSERT_EQ(decoded.image->get_height(), cairo_image_surface_get_height(expected));
    EXPECT_EQ(static_cast<cairo_format_t>(decoded.image->get_format()), cairo_image_surface_get_format(expected));
    // The byte above the colours of an RGB24 pixel is unused.
    const std::uint32_t used = decoded.image->get_format() == Cairo::FORMAT_RGB24 ? 0x00ffffff : 0xffffffff;
    int differing = 0;
    for (int y = 0; y < 7; ++y) {
      // Each surface is stepped by its own stride, because rows may be padded and the two need not
      // be padded alike.
      const auto* ours = reinterpret_cast<const std::uint32_t*>(decoded.image->get_data() + y * decoded.image->get_stride());
      const auto* gdk = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(expected) +
                                                                y * cairo_image_surface_get_stride(expected));
      // Differences are counted rather than checked one by one, so a bad case fails once with the
      // number of wrong pixels out of 91.
      for (int x = 0; x < 13; ++x) differing += (ours[x] & used) != (gdk[x] & used);
    }
    EXPECT_EQ(differing, 0);
    cairo_surface_destroy(expected);
  }
}

TEST(PngDecoderTest, RefusesBrokenAndOversizedFiles) {
  const std::string good = encode(40, 40, PNG_FORMAT_RGBA);
  // Besides checking the encoder, this guarantees that there is a middle byte to damage below.
  ASSERT_FALSE(good.empty());
  std::string damaged = good;
  damaged[damaged.size() / 2] ^= 0x5a;  // inside the compressed rows: their chunk's CRC no longer fits
  // The cut file still starts with a valid signature, so it gets further than the text does. The
  // last picture is one pixel over the limit but a single grey row, which tests the limit without
  // a large buffer.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a PNG", "<svg this is not"},
      {"cut short", good.substr(0, good.size() / 2)},
      {"damaged", damaged},
      {"wider than the limit", encode(PngDecoder::kMaxSide + 1, 1, PNG_FORMAT_GRAY)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PngDecoder::Result decoded = PngDecoder::decode(c.bytes);
    // A refusal has two halves: no image, and a message saying why.
    EXPECT_FALSE(decoded.image);
    EXPECT_FALSE(decoded.error.empty());
  }
}

}  // namespace
}  // namespace setup_app
