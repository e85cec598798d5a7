#include "app/gif_frames.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

namespace setup_app {

namespace {

// giflib reads through this from the bytes in memory; a read past their end comes back short,
// which giflib takes for a truncated file.
struct Source {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
};

int readBytes(GifFileType* gif, GifByteType* out, int count) {
  auto* source = static_cast<Source*>(gif->UserData);
  if (count <= 0 || source->at >= source->size) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(count), source->size - source->at);
  std::memcpy(out, source->data + source->at, n);
  source->at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

std::string describe(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "giflib error " + std::to_string(code);
}

GifHandle open(Source& source, std::string& error) {
  int code = 0;
  GifHandle gif(DGifOpen(&source, readBytes, &code));
  if (!gif) error = describe(code);
  return gif;
}

std::array<std::uint32_t, 256> paletteOf(const ColorMapObject& map) {
  // An index past the table (the LZW code size may exceed the table's) shows black, as elsewhere.
  std::array<std::uint32_t, 256> palette;
  palette.fill(0xFF000000u);
  const int count = std::clamp(map.ColorCount, 0, 256);
  for (int i = 0; i < count; ++i) {
    const GifColorType& c = map.Colors[i];
    palette[i] = 0xFF000000u | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
  }
  return palette;
}

// Delays as GdkPixbuf plays them: none means a tenth of a second, and no frame is shorter than
// 20 ms.
int delayOf(int hundredths) {
  if (hundredths <= 0) return 100;
  return std::max(hundredths * 10, 20);
}

GifRect unite(const GifRect& a, const GifRect& b) {
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

std::string text(const GifRect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) + "," +
         std::to_string(r.y);
}

}  // namespace

std::optional<GifFrames> GifFrames::parse(std::vector<std::uint8_t> bytes, std::string& error, const GifLimits& limits) {
  error.clear();
  if (bytes.size() > limits.maxBytes) {
    error = "the file is larger than " + std::to_string(limits.maxBytes) + " bytes";
    return {};
  }
  GifFrames gif;
  gif.bytes_ = std::move(bytes);
  Source source{gif.bytes_.data(), gif.bytes_.size()};
  GifHandle file = open(source, error);
  if (!file) return {};
  const auto fail = [&](const std::string& why) {
    error = why;
    return std::nullopt;
  };
  gif.width_ = file->SWidth;
  gif.height_ = file->SHeight;
  if (gif.width_ <= 0 || gif.height_ <= 0 || gif.width_ > limits.maxSide || gif.height_ > limits.maxSide ||
      std::size_t(gif.width_) * std::size_t(gif.height_) > limits.maxPixels)
    return fail("a picture of " + std::to_string(gif.width_) + "x" + std::to_string(gif.height_) +
                " is empty or larger than allowed");
  if (file->SColorMap) gif.palettes_.push_back(paletteOf(*file->SColorMap));

  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(file.get(), &type) == GIF_ERROR) return fail(describe(file->Error));
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(file.get(), &code, &block) == GIF_ERROR) return fail(describe(file->Error));
      if (code == GRAPHICS_EXT_FUNC_CODE &&
          (!block || DGifExtensionToGCB(block[0], block + 1, &control) == GIF_ERROR))
        return fail("a malformed graphic control block");
      const bool looping =
          code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
      while (block) {
        if (DGifGetExtensionNext(file.get(), &block) == GIF_ERROR) return fail(describe(file->Error));
        // The count is of repeats after the first play; none means for ever.
        if (looping && block && block[0] >= 3 && block[1] == 1) {
          const int repeats = block[2] | (block[3] << 8);
          gif.plays_ = repeats == 0 ? 0 : repeats + 1;
        }
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return fail("an unknown record");
    const std::size_t index = gif.frames_.size();
    if (index >= limits.maxFrames) return fail("more than " + std::to_string(limits.maxFrames) + " frames");
    Frame frame;
    frame.offset = source.at - 1;  // the record's introducer
    if (DGifGetImageDesc(file.get()) == GIF_ERROR) return fail("frame " + std::to_string(index) + ": " + describe(file->Error));
    const GifImageDesc& desc = file->Image;
    frame.rect = {desc.Left, desc.Top, desc.Width, desc.Height};
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left + desc.Width > gif.width_ ||
        desc.Top + desc.Height > gif.height_)
      return fail("frame " + std::to_string(index) + " (" + text(frame.rect) + ") is empty or outside the " +
                  std::to_string(gif.width_) + "x" + std::to_string(gif.height_) + " picture");
    if (desc.ColorMap) {
      frame.palette = gif.palettes_.size();
      gif.palettes_.push_back(paletteOf(*desc.ColorMap));
    } else if (!file->SColorMap) {
      return fail("frame " + std::to_string(index) + " has no colour table");
    }
    frame.interlaced = desc.Interlace;
    frame.delayMs = delayOf(control.DelayTime);
    frame.disposal = control.DisposalMode == DISPOSE_BACKGROUND ? Disposal::background
                     : control.DisposalMode == DISPOSE_PREVIOUS ? Disposal::previous
                                                                : Disposal::keep;
    frame.transparent = control.TransparentColor;
    control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    // The compressed pixels are only walked over here; they are decoded when the frame is drawn.
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(file.get(), &codeSize, &block) == GIF_ERROR)
      return fail("frame " + std::to_string(index) + ": " + describe(file->Error));
    while (block) {
      if (DGifGetCodeNext(file.get(), &block) == GIF_ERROR)
        return fail("frame " + std::to_string(index) + ": " + describe(file->Error));
    }
    gif.frames_.push_back(frame);
  }
  if (gif.frames_.empty()) return fail("no frames");
  gif.kept_.resize(gif.frames_.size());
  gif.keptBudget_ = limits.keptBytes;
  return gif;
}

std::optional<GifFrames> GifFrames::readFile(const std::string& path, std::string& error, const GifLimits& limits) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot be opened";
    return {};
  }
  std::vector<std::uint8_t> bytes;
  char buffer[1 << 16];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + file.gcount());
    if (bytes.size() > limits.maxBytes) {
      error = "the file is larger than " + std::to_string(limits.maxBytes) + " bytes";
      return {};
    }
  }
  return parse(std::move(bytes), error, limits);
}

bool GifFrames::isGifFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char magic[6] = {};
  if (!file.read(magic, sizeof magic)) return false;
  return std::memcmp(magic, "GIF87a", 6) == 0 || std::memcmp(magic, "GIF89a", 6) == 0;
}

const GifFrames::Runs* GifFrames::runs(std::size_t index, std::string& error) {
  if (kept_[index]) return &*kept_[index];
  const Frame& frame = frames_[index];
  const std::size_t width = frame.rect.width, height = frame.rect.height, area = width * height;
  const auto fail = [&](int code) {
    error = "frame " + std::to_string(index) + ": " + describe(code);
    return nullptr;
  };
  if (rasterSize_ < area) {
    raster_ = std::make_unique_for_overwrite<std::uint8_t[]>(area);
    rasterSize_ = area;
  }
  // A handle of its own for each frame, started at the frame's descriptor: the file was walked
  // once already, and giflib keeps a record of every descriptor a handle reads.
  Source source{bytes_.data(), bytes_.size()};
  int code = 0;
  GifHandle file(DGifOpen(&source, readBytes, &code));
  if (!file) return fail(code);
  source.at = frame.offset;
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  if (DGifGetRecordType(file.get(), &type) == GIF_ERROR || type != IMAGE_DESC_RECORD_TYPE ||
      DGifGetImageDesc(file.get()) == GIF_ERROR)
    return fail(file->Error ? file->Error : D_GIF_ERR_NO_IMAG_DSCR);
  // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2,
  // every 2nd from 1.
  // Others in one call: rows follow each other in the raster as in the file.
  static constexpr int kFirst[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  if (!frame.interlaced) {
    if (DGifGetLine(file.get(), raster_.get(), static_cast<int>(area)) == GIF_ERROR) return fail(file->Error);
  } else {
    for (int pass = 0; pass < 4; ++pass) {
      for (std::size_t row = kFirst[pass]; row < height; row += kStep[pass]) {
        if (DGifGetLine(file.get(), raster_.get() + row * width, static_cast<int>(width)) == GIF_ERROR)
          return fail(file->Error);
      }
    }
  }
  // Kept as runs of the pixels that are not transparent: a frame that changes a few pixels of its
  // rectangle keeps only those, and drawing it again touches only those. Short transparent gaps
  // stay inside a run, which is cheaper than starting a new one.
  // Gathered in the scratch runs, whose room stays from frame to frame, and kept as exact copies.
  Runs& out = passing_;
  out.runs.clear();
  out.indices.clear();
  constexpr std::size_t kGap = 4;
  const int transparent = frame.transparent;
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* row = raster_.get() + y * width;
    std::size_t x = 0;
    while (x < width) {
      while (x < width && row[x] == transparent) ++x;
      if (x == width) break;
      std::size_t end = x + 1, gap = 0;
      for (std::size_t i = x + 1; i < width && gap < kGap; ++i) {
        if (row[i] == transparent) {
          ++gap;
        } else {
          gap = 0;
          end = i + 1;
        }
      }
      out.runs.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                          static_cast<std::uint16_t>(end - x), static_cast<std::uint32_t>(out.indices.size())});
      out.indices.insert(out.indices.end(), row + x, row + end);
      x = end;
    }
  }
  const std::size_t size = out.runs.size() * sizeof(Run) + out.indices.size();
  if (size <= keptBudget_) {
    keptBudget_ -= size;
    keptBytes_ += size;
    kept_[index] = Runs{out.runs, out.indices};
    return &*kept_[index];
  }
  return &passing_;
}

namespace {

std::uint32_t* rowOf(const GifFrames::Canvas& canvas, int y) {
  return reinterpret_cast<std::uint32_t*>(canvas.data + std::size_t(y) * canvas.stride);
}

}  // namespace

// Each of these writes a rectangle's pixels and, with `track`, marks the tiles where a pixel
// took another value: most of a frame's rectangle is the same as before it.
template <class Value>
void GifFrames::write(const Canvas& canvas, const GifRect& rect, bool track, Value value) {
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    std::uint32_t* out = rowOf(canvas, y);
    std::uint8_t* dirty = dirty_.data() + std::size_t(y / kTile) * tilesAcross_;
    for (int x = rect.x; x < rect.x + rect.width;) {
      const int end = std::min(rect.x + rect.width, (x / kTile + 1) * kTile);
      std::uint32_t differs = 0;
      for (; x < end; ++x) {
        const std::uint32_t v = value(x, y, out[x]);
        differs |= v ^ out[x];
        out[x] = v;
      }
      if (track) dirty[(end - 1) / kTile] |= differs != 0;
    }
  }
}

void GifFrames::paint(const Canvas& canvas, std::size_t index, const Runs& runs, bool track) {
  const Frame& frame = frames_[index];
  const auto& palette = palettes_[frame.palette];
  const int transparent = frame.transparent;  // -1, which no index equals, for none
  for (const Run& run : runs.runs) {
    const int y = frame.rect.y + run.y;
    std::uint32_t* out = rowOf(canvas, y);
    std::uint8_t* dirty = dirty_.data() + std::size_t(y / kTile) * tilesAcross_;
    const std::uint8_t* in = runs.indices.data() + run.from;
    for (int x = frame.rect.x + run.x, end = x + run.length; x < end;) {
      const int stop = std::min(end, (x / kTile + 1) * kTile);
      std::uint32_t differs = 0;
      for (; x < stop; ++x, ++in) {
        const int i = *in;
        const std::uint32_t v = i == transparent ? out[x] : palette[i];
        differs |= v ^ out[x];
        out[x] = v;
      }
      if (track) dirty[(stop - 1) / kTile] |= differs != 0;
    }
  }
}

void GifFrames::fill(const Canvas& canvas, const GifRect& rect, std::uint32_t colour, bool track) {
  write(canvas, rect, track, [colour](int, int, std::uint32_t) { return colour; });
}

void GifFrames::save(const Canvas& canvas, const GifRect& rect) {
  saved_.resize(std::size_t(rect.width) * rect.height);
  std::uint32_t* kept = saved_.data();
  for (int y = rect.y; y < rect.y + rect.height; ++y, kept += rect.width) {
    const std::uint32_t* pixels = rowOf(canvas, y) + rect.x;
    std::copy(pixels, pixels + rect.width, kept);
  }
}

void GifFrames::restore(const Canvas& canvas, const GifRect& rect) {
  write(canvas, rect, true, [&](int x, int y, std::uint32_t) {
    return saved_[std::size_t(y - rect.y) * rect.width + (x - rect.x)];
  });
}

void GifFrames::collect(const GifRect& area, std::vector<GifRect>& out) {
  // Runs of marked tiles, a row of tiles after the other, unmarked again on the way.
  for (int ty = area.y / kTile; ty <= (area.y + area.height - 1) / kTile; ++ty) {
    std::uint8_t* dirty = dirty_.data() + std::size_t(ty) * tilesAcross_;
    const int last = (area.x + area.width - 1) / kTile;
    for (int tx = area.x / kTile; tx <= last; ++tx) {
      if (!dirty[tx]) continue;
      int end = tx;
      while (end <= last && dirty[end]) dirty[end++] = 0;
      const int x = tx * kTile, y = ty * kTile;
      out.push_back({x, y, std::min(end * kTile, width_) - x, std::min(y + kTile, height_) - y});
      tx = end;
    }
  }
}

bool GifFrames::drawFirst(const Canvas& canvas, std::string& error) {
  error.clear();
  const Runs* first = runs(0, error);
  if (!first) return false;
  tilesAcross_ = (width_ + kTile - 1) / kTile;
  dirty_.assign(std::size_t(tilesAcross_) * ((height_ + kTile - 1) / kTile), 0);
  fill(canvas, {0, 0, width_, height_}, canvas.clear, false);
  current_ = 0;
  playsDone_ = 0;
  drawn_ = true;
  stopped_ = false;
  if (frames_[0].disposal == Disposal::previous) save(canvas, frames_[0].rect);
  paint(canvas, 0, *first, false);
  return true;
}

bool GifFrames::drawNext(const Canvas& canvas, std::vector<GifRect>& changed, std::string& error) {
  error.clear();
  changed.clear();
  if (delayMs() < 0) return false;
  const std::size_t next = current_ + 1 < frames_.size() ? current_ + 1 : 0;
  // The last frame of the last play stays for its delay, as any other, and then for good.
  if (next == 0 && plays_ != 0 && playsDone_ + 1 >= plays_) {
    stopped_ = true;
    return false;
  }
  // Decoded before anything is touched, so that a broken frame leaves the picture as it was.
  const Runs* pixels = runs(next, error);
  if (!pixels) {
    stopped_ = true;
    return false;
  }
  const Frame& shown = frames_[current_];
  const Frame& coming = frames_[next];
  if (next == 0) {
    // Each play starts on a clear picture. A first frame of opaque pixels over the whole picture
    // hides the clear, and only the tiles it changes need drawing again: most of it is the same
    // as at the end of the play before.
    ++playsDone_;
    const GifRect whole{0, 0, width_, height_};
    const GifRect& at = coming.rect;
    const bool coversAll = coming.transparent < 0 && at.x == 0 && at.y == 0 && at.width == width_ && at.height == height_;
    if (!coversAll) fill(canvas, whole, canvas.clear, true);
    if (coming.disposal == Disposal::previous) save(canvas, coming.rect);
    paint(canvas, 0, *pixels, true);
    collect(whole, changed);
  } else {
    GifRect area = coming.rect;
    if (shown.disposal != Disposal::keep) {
      if (shown.disposal == Disposal::background)
        fill(canvas, shown.rect, canvas.clear, true);
      else
        restore(canvas, shown.rect);
      area = unite(area, shown.rect);
    }
    if (coming.disposal == Disposal::previous) save(canvas, coming.rect);
    paint(canvas, next, *pixels, true);
    collect(area, changed);
  }
  current_ = next;
  return true;
}

int GifFrames::delayMs() const {
  if (!drawn_ || stopped_ || frames_.size() < 2) return -1;
  return frames_[current_].delayMs;
}

}  // namespace setup_app
