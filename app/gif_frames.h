#pragma once
// The frame rectangles of a GIF file, read from its image descriptors. GdkPixbuf composites every
// frame into one shared picture and does not say what changed; the file says it exactly.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace setup_app {

struct GifRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const GifRect&) const = default;
};

class GifFrames {
 public:
  struct Frame {
    GifRect rect;
    // The frame's area goes back to the background, or to what was there before, after the frame.
    bool disposedAfter = false;
  };

  // None for anything that is not a well-formed GIF; reads at most `maxFrames` frames.
  static std::optional<GifFrames> parse(const std::uint8_t* data, std::size_t size, std::size_t maxFrames = 4096);
  static std::optional<GifFrames> readFile(const std::string& path);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<Frame>& frames() const { return frames_; }

  // What can differ between frame `from` and frame `to` shown just after it (`to` is `from` + 1,
  // or 0 when the animation starts again, which draws the whole picture anew).
  GifRect changedBetween(std::size_t from, std::size_t to) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<Frame> frames_;
};

}  // namespace setup_app
