#pragma once
// An animated GIF, kept as the file's bytes (and, within a budget, each frame's decoded colour
// indices), and the picture its frames compose on a canvas of the caller's. Each step decodes and
// converts only the new frame's own rectangle: a full-size composite per frame is what made the
// splash expensive.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace setup_app {

struct GifRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const GifRect&) const = default;
};

// Everything a file may ask for is bounded: its size, the picture's, the number of frames.
struct GifLimits {
  std::size_t maxBytes = 16u << 20;
  int maxSide = 4096;
  std::size_t maxPixels = std::size_t{1} << 23;  // a 3840x2160 picture still fits
  std::size_t maxFrames = 1024;
  // Decoded frames kept for the loops after the first (the pixels that are not transparent, a
  // byte each); past this budget a frame is decoded again each time it comes.
  std::size_t keptBytes = 6u << 20;
};

class GifFrames {
 public:
  // What happens to a frame's rectangle before the next frame is drawn.
  enum class Disposal { keep, background, previous };

  struct Frame {
    GifRect rect;  // always within the picture
    int delayMs = 100;
    Disposal disposal = Disposal::keep;
    int transparent = -1;  // the colour index that leaves the pixel below as it is; none when -1
    bool interlaced = false;
    std::size_t palette = 0;  // in palettes_
    std::size_t offset = 0;   // of the image descriptor in the file
  };

  // A premultiplied ARGB32 picture of width() x height() in cairo's layout (a native 32-bit word
  // a pixel, `stride` bytes a row) that only this object draws into between drawFirst and the
  // end of the animation.
  struct Canvas {
    std::uint8_t* data = nullptr;
    int stride = 0;
    // Premultiplied ARGB: the picture before its first frame, and where a frame goes back to the
    // background.
    std::uint32_t clear = 0;
  };

  // None, with the reason in `error`, for anything that is not a well-formed GIF within the
  // limits. The pixels themselves are decoded only as the frames are drawn.
  static std::optional<GifFrames> parse(std::vector<std::uint8_t> bytes, std::string& error,
                                        const GifLimits& limits = {});
  static std::optional<GifFrames> readFile(const std::string& path, std::string& error,
                                           const GifLimits& limits = {});
  // Whether the file starts as a GIF does (false for a file that cannot be read).
  static bool isGifFile(const std::string& path);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<Frame>& frames() const { return frames_; }
  // How many times the animation plays; 0 for ever.
  int plays() const { return plays_; }

  // Clears the canvas and draws the first frame on it; false, with the reason, when that frame
  // cannot be decoded.
  bool drawFirst(const Canvas& canvas, std::string& error);
  // Draws the frame after the one drawn last (after the last, the first one again on a cleared
  // canvas) and gives rectangles of the picture that hold every pixel this changed. False when
  // the last play is over (`error` empty) or the frame cannot be decoded (`error` says why); the
  // canvas then holds the frame drawn before.
  bool drawNext(const Canvas& canvas, std::vector<GifRect>& changed, std::string& error);
  // The memory that the decoded frames kept for the next loops take.
  std::size_t keptBytes() const { return keptBytes_; }
  // The frame drawn last.
  std::size_t current() const { return current_; }
  // How long the frame drawn last stays, in milliseconds; -1 once the animation has stopped (or
  // for a single frame).
  int delayMs() const;

 private:
  // Changes are found in squares of this many pixels.
  static constexpr int kTile = 8;

  // A frame's pixels that are not transparent, as runs along its rows.
  struct Run {
    std::uint16_t x = 0, y = 0, length = 0;  // in the frame's rectangle
    std::uint32_t from = 0;                  // in `indices`
  };
  struct Runs {
    std::vector<Run> runs;
    std::vector<std::uint8_t> indices;
  };
  // The frame decoded; null when it cannot be.
  const Runs* runs(std::size_t index, std::string& error);
  template <class Value>
  void write(const Canvas& canvas, const GifRect& rect, bool track, Value value);
  void paint(const Canvas& canvas, std::size_t index, const Runs& runs, bool track);
  void fill(const Canvas& canvas, const GifRect& rect, std::uint32_t colour, bool track);
  // Keeps the pixels under `rect`, or puts the kept ones back.
  void save(const Canvas& canvas, const GifRect& rect);
  void restore(const Canvas& canvas, const GifRect& rect);
  // The marked tiles within `area` as rectangles, unmarked.
  void collect(const GifRect& area, std::vector<GifRect>& out);

  std::vector<std::uint8_t> bytes_;
  int width_ = 0, height_ = 0;
  int plays_ = 1;
  std::vector<Frame> frames_;
  std::vector<std::array<std::uint32_t, 256>> palettes_;
  std::size_t keptBudget_ = 0, keptBytes_ = 0;
  std::vector<std::optional<Runs>> kept_;  // by frame; none where not kept
  Runs passing_;  // the frame decoded last; the one drawn now when it is not kept
  std::unique_ptr<std::uint8_t[]> raster_;  // the frame being decoded
  std::size_t rasterSize_ = 0;
  std::vector<std::uint32_t> saved_;  // under a frame that goes back to what was there
  std::vector<std::uint8_t> dirty_;   // a flag a tile, rows of tilesAcross_
  int tilesAcross_ = 0;
  std::size_t current_ = 0;
  int playsDone_ = 0;
  bool drawn_ = false;
  bool stopped_ = false;  // the last play is over, or a frame could not be decoded
};

}  // namespace setup_app
