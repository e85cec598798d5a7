// GifFrames frame by frame beside GdkPixbuf's own GIF decoding (the application's animation, and
// small GIFs of each disposal, transparency, interlacing and timing), and the files it refuses.
#include "app/gif_frames.h"

#include <gdkmm.h>
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace setup_app;

namespace {

std::filesystem::path asset() {
  // Without the variable the path is relative, so the test must then run from the source root.
  const char* source = std::getenv("ORNIFEL_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "assets/splash_animation.gif";
}

std::vector<std::uint8_t> readAll(const std::filesystem::path& path) {
  // A file that cannot be opened yields an empty vector rather than an error, so callers check for
  // emptiness.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A GIF as giflib's encoder writes it. Pixels are colour indices, a row after the other.
struct FrameSpec {
  GifRect rect;
  // Must hold rect.width * rect.height entries, since encode() cuts rows out of it without
  // checking its size.
  std::vector<std::uint8_t> pixels;
  int disposal = DISPOSE_DO_NOT;
  int delay = 4;  // hundredths of a second
  int transparent = NO_TRANSPARENT_COLOR;
  bool interlaced = false;
  // Selects encode()'s second table, in which the same four indices mean other colours.
  bool localTable = false;
};
struct GifSpec {
  int width = 8, height = 8;
  std::optional<int> repeats = std::nullopt;  // the looping extension's count; none: no such extension
  std::vector<FrameSpec> frames;
};

// Indices 0..3 in a pattern that differs from frame to frame.
std::vector<std::uint8_t> pattern(const GifRect& rect, int seed) {
  // Coordinates count from the rectangle's own corner. With seed 0 the top row runs 0, 3, 2, 1 and
  // repeats; seed 1 makes it 1, 0, 3, 2, so two frames over the same rectangle differ in every
  // pixel when their seeds differ by one.
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < rect.height; ++y)
    for (int x = 0; x < rect.width; ++x) pixels.push_back(static_cast<std::uint8_t>((x * 3 + y * 5 + seed) % 4));
  return pixels;
}

FrameSpec frame(GifRect rect, int seed) { return {.rect = rect, .pixels = pattern(rect, seed)}; }

// Output callback for giflib: UserData is the vector handed to EGifOpen, and returning anything
// but count would be taken as a failed write.
int writeBytes(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

// Writes the screen, the optional looping extension, then for each frame a graphics control block
// followed by the image it applies to. A failed expectation is recorded but does not stop the
// encoding, except that without an encoder the result is empty.
std::vector<std::uint8_t> encode(const GifSpec& spec) {
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, writeBytes, &error);
  EXPECT_TRUE(gif);
  if (!gif) return out;
  // Selects GIF89a, the version that defines the extension blocks written below.
  EGifSetGifVersion(gif, true);
  GifColorType global[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  GifColorType local[4] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
  // giflib accepts only a power of two as the colour count; four colours match the 2 bits of
  // colour resolution given to the screen descriptor.
  ColorMapObject* globalMap = GifMakeMapObject(4, global);
  ColorMapObject* localMap = GifMakeMapObject(4, local);
  EXPECT_EQ(EGifPutScreenDesc(gif, spec.width, spec.height, 2, 0, globalMap), GIF_OK);
  if (spec.repeats) {
    // A sub-block id of 1, then the count with its low byte first: one repeat is written as 1, 1,
    // 0.
    const GifByteType loop[] = {1, static_cast<GifByteType>(*spec.repeats & 0xFF),
                                static_cast<GifByteType>(*spec.repeats >> 8)};
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);
  }
  for (const FrameSpec& f : spec.frames) {
    GraphicsControlBlock control{f.disposal, false, f.delay, f.transparent};
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
    EXPECT_EQ(EGifPutImageDesc(gif, f.rect.x, f.rect.y, f.rect.width, f.rect.height, f.interlaced,
                               f.localTable ? localMap : nullptr),
              GIF_OK);
    // giflib stores lines in the order they are handed over, so the interlaced order has to be
    // made here. For 8 rows the four passes give 0, 4, 2, 6, 1, 3, 5, 7.
    std::vector<int> rows;
    if (f.interlaced) {
      for (auto [first, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
        for (int y = first; y < f.rect.height; y += step) rows.push_back(y);
    } else {
      for (int y = 0; y < f.rect.height; ++y) rows.push_back(y);
    }
    for (int y : rows) {
      // A copy of the row, because EGifPutLine takes a pointer to mutable pixels and the spec is
      // const.
      std::vector<GifPixelType> line(f.pixels.begin() + y * f.rect.width, f.pixels.begin() + (y + 1) * f.rect.width);
      EXPECT_EQ(EGifPutLine(gif, line.data(), f.rect.width), GIF_OK);
    }
  }
  EGifCloseFile(gif, &error);
  // giflib holds its own copies of the maps, so these two are freed separately from the file.
  GifFreeMapObject(globalMap);
  GifFreeMapObject(localMap);
  return out;
}

// GdkPixbuf playing the same bytes, moved on by each frame's own delay.
class Oracle {
 public:
  explicit Oracle(const std::vector<std::uint8_t>& bytes) {
    auto loader = Gdk::PixbufLoader::create("gif");
    loader->write(bytes.data(), bytes.size());
    // Closing tells the loader that no more bytes follow, so the animation is complete before an
    // iterator is made from it.
    loader->close();
    animation_ = loader->get_animation();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const GTimeVal start = at(clockMs_);
    iter_ = gdk_pixbuf_animation_get_iter(animation_->gobj(), &start);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  // Getting the iterator handed over a reference, which is released here.
  ~Oracle() { g_object_unref(iter_); }
  // In milliseconds, or -1 when the current frame is to stay for good.
  int delay() const { return gdk_pixbuf_animation_iter_get_delay_time(iter_); }
  void advance() {
    // The clock is simulated: it moves by exactly the current delay, so the iterator reaches the
    // next frame without real waiting. Not to be called once delay() is -1, as the clock would
    // then run backwards.
    clockMs_ += delay();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const GTimeVal now = at(clockMs_);
    gdk_pixbuf_animation_iter_advance(iter_, &now);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  // As premultiplied ARGB words, the layout GifFrames draws in.
  std::vector<std::uint32_t> pixels() const {
    GdkPixbuf* frame = gdk_pixbuf_animation_iter_get_pixbuf(iter_);
    const int width = gdk_pixbuf_get_width(frame), height = gdk_pixbuf_get_height(frame);
    const int channels = gdk_pixbuf_get_n_channels(frame), stride = gdk_pixbuf_get_rowstride(frame);
    const guint8* data = gdk_pixbuf_read_pixels(frame);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Rows lie stride bytes apart, which can be more than width * channels because of padding.
        const guint8* p = data + y * stride + x * channels;
        const std::uint32_t a = channels == 4 ? p[3] : 255;
        // Adding 127 rounds to the nearest value: 255 at alpha 128 gives (32640 + 127) / 255 =
        // 128. At alpha 0 each channel becomes 0, so colours hidden under full transparency cannot
        // cause a mismatch.
        const auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        out.push_back((a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]));
      }
    }
    return out;
  }

 private:
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  static GTimeVal at(std::int64_t ms) {
    // Splits into seconds and microseconds: 1070 ms becomes 1 s and 70000 us.
    GTimeVal time;
    time.tv_sec = static_cast<glong>(ms / 1000);
    time.tv_usec = static_cast<glong>((ms % 1000) * 1000);
    return time;
  }
  G_GNUC_END_IGNORE_DEPRECATIONS

  Glib::RefPtr<Gdk::PixbufAnimation> animation_;
  GdkPixbufAnimationIter* iter_ = nullptr;
  std::int64_t clockMs_ = 1000;
};

// A canvas as the splash gives one: packed rows of 32-bit words.
struct Picture {
  // The words start at zero, which is fully transparent.
  Picture(int width, int height) : width(width), pixels(std::size_t(width) * height) {}
  // Points into pixels, so it is valid only while this Picture lives and the vector is not
  // resized.
  GifFrames::Canvas canvas() { return {reinterpret_cast<std::uint8_t*>(pixels.data()), width * 4, 0}; }
  int width;
  std::vector<std::uint32_t> pixels;
};

::testing::AssertionResult samePixels(const std::vector<std::uint32_t>& ours, const std::vector<std::uint32_t>& theirs,
                                      int width) {
  if (ours.size() != theirs.size()) return ::testing::AssertionFailure() << "sizes differ";
  int differing = 0;
  // Set at the first mismatch only, as differing++ is 0 just once. In a picture 8 wide, index 19
  // is reported as 3,2.
  std::size_t first = 0;
  for (std::size_t i = 0; i < ours.size(); ++i)
    if (ours[i] != theirs[i] && differing++ == 0) first = i;
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ, the first at " << first % width << ","
                                       << first / width << std::hex << ": " << ours[first] << " against GdkPixbuf's "
                                       << theirs[first];
}

// Plays `bytes` beside GdkPixbuf for `steps` frames or until both stop: the same pixels and the
// same delay at every frame, and every pixel that changes lies in the areas said to change (whose
// size is added to `changedArea`).
void playsAsGdkPixbuf(const std::vector<std::uint8_t>& bytes, int steps, std::size_t& changedArea) {
  // A failing ASSERT leaves only this function, so the calling test goes on after it.
  std::string error;
  auto gif = GifFrames::parse(bytes, error);
  ASSERT_TRUE(gif) << error;
  Oracle oracle(bytes);
  Picture picture(gif->width(), gif->height());
  ASSERT_TRUE(gif->drawFirst(picture.canvas(), error)) << error;
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step) + ", frame " + std::to_string(gif->current()));
    ASSERT_TRUE(samePixels(picture.pixels, oracle.pixels(), picture.width));
    ASSERT_EQ(gif->delayMs(), oracle.delay());
    // A negative delay means there is no next frame to compare.
    if (oracle.delay() < 0) return;
    // Copied before drawNext(), which draws over the same pixels.
    const auto before = picture.pixels;
    std::vector<GifRect> changed;
    const bool drawn = gif->drawNext(picture.canvas(), changed, error);
    // GdkPixbuf is moved on even when drawNext() returned false, so that the final state of both
    // can be compared too.
    oracle.advance();
    // false can also mean that a frame failed to decode; the empty error string is what marks the
    // regular end of playing.
    if (!drawn) {
      // The last play is over: the last frame stays.
      ASSERT_EQ(error, "");
      EXPECT_EQ(oracle.delay(), -1);
      EXPECT_EQ(gif->delayMs(), -1);
      EXPECT_TRUE(samePixels(picture.pixels, oracle.pixels(), picture.width));
      return;
    }
    // One flag per pixel, so overlapping areas count once in changedArea.
    std::vector<bool> inside(before.size());
    for (const GifRect& r : changed) {
      // Has to come before the loops below, which index inside without a check of their own.
      ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= gif->width() &&
                  r.y + r.height <= gif->height());
      for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) inside[std::size_t(y) * picture.width + x] = true;
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i] != picture.pixels[i] && !inside[i])
        FAIL() << "a change at " << i % picture.width << "," << i / picture.width << " outside the areas";
      // Counts each pixel of the reported areas whether or not it changed, so areas that are too
      // generous show in the caller's total.
      changedArea += inside[i];
    }
  }
}

TEST(GifFrames, PlaysTheApplicationsAnimationAsGdkPixbufDoes) {
  const auto bytes = readAll(asset());
  ASSERT_FALSE(bytes.empty()) << asset();
  std::string error;
  auto gif = GifFrames::parse(bytes, error);
  ASSERT_TRUE(gif) << error;
  EXPECT_EQ(gif->width(), 640);
  EXPECT_EQ(gif->height(), 452);
  ASSERT_EQ(gif->frames().size(), 55u);
  EXPECT_EQ(gif->plays(), 0);
  EXPECT_EQ(gif->frames()[1].rect, (GifRect{218, 112, 207, 188}));
  // Every frame of a loop, and into the next: the first frame again, on a clear picture.
  std::size_t changed = 0, rectangles = 0;
  // With 55 frames, step 55 shows frame 0 again and the last step, 99, shows frame 44.
  playsAsGdkPixbuf(bytes, 100, changed);
  for (const auto& frame : gif->frames()) rectangles += std::size_t(frame.rect.width) * frame.rect.height;
  // The frames' rectangles hold mostly pixels that stay as they were: those are not redrawn, and
  // not kept for the next loops either.
  EXPECT_LT(changed, rectangles / 4);
  Picture picture(gif->width(), gif->height());
  ASSERT_TRUE(gif->drawFirst(picture.canvas(), error));
  std::vector<GifRect> areas;
  // drawFirst() has drawn frame 0, so this completes one pass, after which the memory kept for
  // later loops can be measured.
  for (std::size_t i = 1; i < gif->frames().size(); ++i) ASSERT_TRUE(gif->drawNext(picture.canvas(), areas, error));
  EXPECT_GT(gif->keptBytes(), 0u);
  // rectangles counts pixels, so the limit is a quarter of a byte for each pixel of the frames'
  // rectangles.
  EXPECT_LT(gif->keptBytes(), rectangles / 4);
}

TEST(GifFrames, DisposalTransparencyAndTimingAsGdkPixbuf) {
  const GifRect whole{0, 0, 8, 8}, middle{2, 2, 4, 4}, corner{0, 0, 3, 3};
  // Edits a copy of the frame and returns it, so each case names only the fields that differ from
  // the defaults.
  auto with = [](FrameSpec f, auto change) {
    change(f);
    return f;
  };
  struct Case {
    const char* name;
    GifSpec spec;
  };
  // No expected pixels or delays are written down here: each spec is encoded, and GdkPixbuf's
  // playback of the same bytes is the reference.
  const Case cases[] = {
      {"back to the background, then transparency over it",
       {.repeats = 0,
        .frames = {frame(whole, 0), with(frame(middle, 1), [](FrameSpec& f) { f.disposal = DISPOSE_BACKGROUND; }),
                   with(frame(whole, 2), [](FrameSpec& f) { f.transparent = 1; })}}},
      {"back to what was there before, a local colour table",
       {.repeats = 0,
        .frames = {frame(whole, 0),
                   with(frame(middle, 1),
                        [](FrameSpec& f) {
                          // The corner frame that follows covers just one of middle's 16 pixels,
                          // (2,2), so the other 15 show whether the earlier picture came back.
                          f.disposal = DISPOSE_PREVIOUS;
                          f.localTable = true;
                        }),
                   frame(corner, 3)}}},
      {"a first frame smaller than the picture, interlaced rows",
       {.repeats = 0,
        .frames = {frame(middle, 0), with(frame(whole, 1), [](FrameSpec& f) { f.interlaced = true; })}}},
      {"no looping extension plays once; delays of 0, 10 and 70 ms",
       {.frames = {with(frame(whole, 0), [](FrameSpec& f) { f.delay = 0; }),
                   with(frame(whole, 1), [](FrameSpec& f) { f.delay = 1; }),
                   with(frame(whole, 2), [](FrameSpec& f) { f.delay = 7; })}}},
      {"one repeat plays twice", {.repeats = 1, .frames = {frame(whole, 0), frame(middle, 1)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t changed = 0;
    // Twelve steps take the looping cases through at least four plays. The finite ones return
    // early: two frames played twice are over after four.
    playsAsGdkPixbuf(encode(c.spec), 12, changed);
  }
}

// Whatever is wrong with a file, the answer is a refusal with a reason, never a crash, a hang or
// an allocation the file asks for.
TEST(GifFrames, RefusesMalformedFilesWithAReason) {
  const auto good = encode({.repeats = 0, .frames = {frame({0, 0, 8, 8}, 0), frame({2, 2, 4, 4}, 1)}});
  std::string error;
  const auto parsed = GifFrames::parse(good, error);
  ASSERT_TRUE(parsed) << error;
  // Where the second frame's descriptor and its compressed pixels start (one code size byte,
  // then the first sub-block's length).
  const std::size_t second = parsed->frames()[1].offset, secondData = second + 12;
  // The edits below address bytes relative to this separator, so a wrong offset would damage
  // something else than each case says.
  ASSERT_EQ(good[second], 0x2C);
  const auto changed = [&](auto edit) {
    auto bytes = good;
    edit(bytes);
    return bytes;
  };
  // The :: is needed because the new variable already hides the function of that name within its
  // own initialiser.
  const auto asset = readAll(::asset());
  ASSERT_FALSE(asset.empty());
  // size must not exceed the asset's, as the iterator is not checked.
  const auto prefix = [&](std::size_t size) { return std::vector<std::uint8_t>(asset.begin(), asset.begin() + size); };

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // The cases that set a limit for bytes or pixels put it just below what the asset needs: one
    // byte less than its size, or one row less than 640 x 452.
    GifLimits limits = {};
  };
  // Signature and screen descriptor take 13 bytes, so a prefix of 9 ends inside the descriptor.
  // Bytes 6 to 9 are width and height, low byte first; all 0xFF asks for 65535 x 65535 pixels.
  const Case refused[] = {
      {"empty", {}},
      {"not a GIF", {'P', 'N', 'G', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0}},
      {"only the signature", {'G', 'I', 'F', '8', '9', 'a'}},
      {"cut in the screen descriptor", prefix(9)},
      {"cut in the colour table", prefix(400)},
      {"cut in the first frame", prefix(5000)},
      {"cut in a later frame", prefix(asset.size() / 2)},
      {"no trailer", prefix(asset.size() - 1)},
      {"a huge picture", changed([](auto& b) { b[6] = b[7] = b[8] = b[9] = 0xFF; })},
      {"a frame outside the picture", changed([&](auto& b) { b[second + 1] = 6; })},  // 4 wide from x = 6
      {"an empty frame", changed([&](auto& b) { b[second + 5] = 0; })},
      {"no colour table", changed([](auto& b) {
         // The top bit of the flags announces the global table. Its 4 * 3 = 12 bytes after the
         // 13-byte header go too, so the records behind it still line up and only the table is
         // missing.
         b[10] &= 0x7F;
         b.erase(b.begin() + 13, b.begin() + 13 + 12);
       })},
      {"an LZW code size past 8", changed([&](auto& b) { b[second + 10] = 12; })},
      {"an unknown record", changed([&](auto& b) { b[second] = 0x42; })},
      {"more frames than allowed", asset, {.maxFrames = 10}},
      {"larger than allowed", asset, {.maxBytes = asset.size() - 1}},
      {"a picture larger than allowed", asset, {.maxPixels = 640 * 451}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    // A new string for each case, so a reason left by an earlier one cannot satisfy the check.
    std::string why;
    EXPECT_FALSE(GifFrames::parse(c.bytes, why, c.limits));
    EXPECT_FALSE(why.empty());
  }

  // Garbage in the compressed pixels shows only when the frame is decoded: that frame is not
  // drawn, and the picture keeps the frame before.
  const auto garbage = changed([&](auto& b) {
    // The byte before the data is the sub-block's length, so only its payload is overwritten and
    // parse() still finds intact blocks. The first 3-bit code then reads as 7, which is neither
    // the clear code 4, the end code 5 nor a colour.
    for (std::size_t i = secondData; i < secondData + b[secondData - 1]; ++i) b[i] = 0xFF;
  });
  const auto tooShort = changed([&](auto& b) {
    // A clear code and the end code straight after it (3 bits each).
    b[secondData - 1] = 1;
    // Codes are read from the lowest bit: 0x2C is 00101100, so 100 (4, clear) comes first, then
    // 101 (5, end), and no pixel is produced.
    b[secondData] = 0x2C;
    // The last two bytes stay: the empty sub-block that ends the image data, and the file's
    // trailer.
    b.erase(b.begin() + secondData + 1, b.end() - 2);
  });
  for (const auto& bytes : {garbage, tooShort}) {
    auto gif = GifFrames::parse(bytes, error);
    ASSERT_TRUE(gif) << error;
    Picture picture(8, 8);
    ASSERT_TRUE(gif->drawFirst(picture.canvas(), error)) << error;
    const auto first = picture.pixels;
    std::vector<GifRect> areas;
    EXPECT_FALSE(gif->drawNext(picture.canvas(), areas, error));
    // Frames are numbered from 0, so the damaged second frame is reported as frame 1.
    EXPECT_NE(error.find("frame 1"), std::string::npos) << error;
    EXPECT_EQ(picture.pixels, first);
  }
}

}  // namespace
