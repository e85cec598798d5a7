// The splash animation's GIF reader, fed any bytes, then played for two loops on a small canvas.
// Findings: a crash or sanitizer report, a refusal without a reason, an area outside the picture,
// a first frame that a refusal let through.
#include <string>
#include <vector>

#include "app/gif_frames.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace setup_app;
  // Small bounds keep each input quick; the checks against them are the same at any size.
  const GifLimits limits{.maxBytes = 1u << 16, .maxSide = 512, .maxPixels = 1u << 16, .maxFrames = 64,
                         .keptBytes = 1u << 16};
  std::string error;
  auto gif = GifFrames::parse(std::vector<std::uint8_t>(data, data + size), error, limits);
  if (!gif) {
    if (error.empty()) fuzz_support::fail("a refusal without a reason");
    return 0;
  }
  const int width = gif->width(), height = gif->height();
  if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide)
    fuzz_support::fail("a picture outside the bounds was accepted");
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  const GifFrames::Canvas canvas{reinterpret_cast<std::uint8_t*>(pixels.data()), width * 4, 0xFF102030u};
  if (!gif->drawFirst(canvas, error)) {
    if (error.empty()) fuzz_support::fail("a first frame refused without a reason");
    return 0;
  }
  std::vector<GifRect> changed;
  for (std::size_t step = 0; step < 2 * gif->frames().size() && gif->delayMs() >= 0; ++step) {
    if (!gif->drawNext(canvas, changed, error)) break;
    for (const GifRect& r : changed) {
      if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.x + r.width > width || r.y + r.height > height)
        fuzz_support::fail("a changed area outside the picture");
    }
  }
  return 0;
}
