#include "app/gif_frames.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace setup_app {

namespace {

// Reads forward through the file; every read past its end fails.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool byte(std::uint8_t& out) {
    if (at_ >= size_) return false;
    out = data_[at_++];
    return true;
  }
  bool word(int& out) {
    std::uint8_t low = 0, high = 0;
    if (!byte(low) || !byte(high)) return false;
    out = low | (high << 8);
    return true;
  }
  bool skip(std::size_t count) {
    if (count > size_ - at_) return false;
    at_ += count;
    return true;
  }
  // A run of data sub-blocks, up to and including the empty one that ends it.
  bool skipSubBlocks() {
    for (;;) {
      std::uint8_t length = 0;
      if (!byte(length)) return false;
      if (length == 0) return true;
      if (!skip(length)) return false;
    }
  }
  std::size_t offset() const { return at_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::size_t colourTableSize(std::uint8_t packed) { return (packed & 0x80) ? 3u << ((packed & 7) + 1) : 0; }

GifRect unite(const GifRect& a, const GifRect& b) {
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

}  // namespace

std::optional<GifFrames> GifFrames::parse(const std::uint8_t* data, std::size_t size, std::size_t maxFrames) {
  if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)) return {};
  Reader in(data, size);
  in.skip(6);
  GifFrames gif;
  std::uint8_t packed = 0, ignored = 0;
  if (!in.word(gif.width_) || !in.word(gif.height_) || !in.byte(packed) || !in.byte(ignored) || !in.byte(ignored))
    return {};
  if (!in.skip(colourTableSize(packed))) return {};
  bool disposeNext = false;
  for (;;) {
    std::uint8_t introducer = 0;
    if (!in.byte(introducer)) return {};
    if (introducer == 0x3B) break;  // the trailer
    if (introducer == 0x21) {
      std::uint8_t label = 0;
      if (!in.byte(label)) return {};
      if (label == 0xF9) {
        std::uint8_t blockSize = 0, flags = 0;
        if (!in.byte(blockSize) || blockSize < 1 || !in.byte(flags) || !in.skip(blockSize - 1u)) return {};
        const int disposal = (flags >> 2) & 7;
        disposeNext = disposal == 2 || disposal == 3;
      }
      if (!in.skipSubBlocks()) return {};
      continue;
    }
    if (introducer != 0x2C) return {};
    Frame frame;
    if (!in.word(frame.rect.x) || !in.word(frame.rect.y) || !in.word(frame.rect.width) ||
        !in.word(frame.rect.height) || !in.byte(packed))
      return {};
    frame.disposedAfter = disposeNext;
    disposeNext = false;
    if (!in.skip(colourTableSize(packed)) || !in.skip(1) || !in.skipSubBlocks()) return {};
    if (gif.frames_.size() >= maxFrames) return {};
    gif.frames_.push_back(frame);
  }
  if (gif.frames_.empty()) return {};
  return gif;
}

std::optional<GifFrames> GifFrames::readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  // Our own splash pictures are well under a few megabytes; anything larger is not one of them.
  constexpr std::size_t kMaxBytes = 64u << 20;
  std::vector<std::uint8_t> bytes;
  char buffer[1 << 16];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + file.gcount());
    if (bytes.size() > kMaxBytes) return {};
  }
  return parse(bytes.data(), bytes.size());
}

GifRect GifFrames::changedBetween(std::size_t from, std::size_t to) const {
  const GifRect whole{0, 0, width_, height_};
  if (to == 0 || from >= frames_.size() || to >= frames_.size()) return whole;
  GifRect changed = frames_[to].rect;
  if (frames_[from].disposedAfter) changed = unite(changed, frames_[from].rect);
  // Clipped to the picture: a descriptor may reach past the logical screen.
  const int x = std::clamp(changed.x, 0, width_), y = std::clamp(changed.y, 0, height_);
  const int right = std::clamp(changed.x + changed.width, 0, width_);
  const int bottom = std::clamp(changed.y + changed.height, 0, height_);
  return {x, y, right - x, bottom - y};
}

}  // namespace setup_app
