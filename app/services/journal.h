#pragma once
// The installation journal: the program's standard input as a shared stream of text lines.

#include <gio/gio.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/stream.h"

namespace setup_app {

// Thrown into the stream for input that is not valid UTF-8 (the line itself still arrives,
// with U+FFFD in place of the bad bytes).
class MalformedInputError : public engine::Error {
 public:
  using engine::Error::Error;
};

// Splits decoded text into lines at LF, CRLF and lone CR, across chunk boundaries.
//
// A line longer than kMaxLineLength bytes is given as soon as it reaches that length, cut at a
// character boundary and marked with kCutMark; the rest of it, up to its line end, is dropped.
// A reader wants one visible line for a runaway one, and memory stays bounded whatever arrives.
class LineSplitter {
 public:
  static constexpr std::size_t kMaxLineLength = 64 * 1024;
  static constexpr std::string_view kCutMark = "\u2026";  // …

  template <class Emit>
  void feed(std::string_view text, Emit&& emit) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      if (afterCr_) {
        afterCr_ = false;
        if (text[pos] == '\n') {
          ++pos;
          continue;
        }
      }
      const std::size_t end = lineEnd(text, pos);
      append(text.substr(pos, end == std::string_view::npos ? end : end - pos), emit);
      if (end == std::string_view::npos) return;
      if (!cutting_) emit(std::move(line_));
      line_.clear();
      cutting_ = false;
      afterCr_ = text[end] == '\r';
      pos = end + 1;
    }
  }
  template <class Emit>
  void finish(Emit&& emit) {
    if (!cutting_ && !line_.empty()) emit(std::move(line_));
    line_.clear();
    cutting_ = false;
    afterCr_ = false;
  }

 private:
  // The first CR or LF from `pos` (two memchr scans: find_first_of tests byte by byte).
  static std::size_t lineEnd(std::string_view text, std::size_t pos) {
    const char* from = text.data() + pos;
    const std::size_t rest = text.size() - pos;
    const void* lf = std::memchr(from, '\n', rest);
    const std::size_t upTo = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : rest;
    const void* cr = std::memchr(from, '\r', upTo);
    if (cr) return pos + static_cast<std::size_t>(static_cast<const char*>(cr) - from);
    return lf ? pos + upTo : std::string_view::npos;
  }

  template <class Emit>
  void append(std::string_view piece, Emit& emit) {
    if (cutting_ || piece.empty()) return;
    if (line_.size() + piece.size() <= kMaxLineLength) {
      line_.append(piece);
      return;
    }
    // The text is valid UTF-8 and line_ holds whole characters: step back off continuation bytes.
    std::size_t keep = kMaxLineLength - line_.size();
    while (keep > 0 && (static_cast<unsigned char>(piece[keep]) & 0xC0) == 0x80) --keep;
    line_.append(piece.substr(0, keep));
    line_.append(kCutMark);
    emit(std::move(line_));
    line_.clear();
    cutting_ = true;
  }

  std::string line_;
  bool afterCr_ = false;
  bool cutting_ = false;  // dropping the rest of a cut line
};

// Streaming UTF-8 decoding: a character split between chunks is kept until it is whole;
// malformed bytes become U+FFFD.
class Utf8StreamDecoder {
 public:
  // Gives the valid text of `chunk`; `malformed` is set when bytes had to be replaced.
  std::string decode(std::string_view chunk, bool& malformed);
  std::string finish(bool& malformed);

 private:
  std::string pending_;
};

class JournalService {
 public:
  // Reads `input` (the process's standard input by default) from now on.
  explicit JournalService(GInputStream* input = nullptr);
  ~JournalService();
  JournalService(const JournalService&) = delete;
  JournalService& operator=(const JournalService&) = delete;

  // Every listener gets the lines that arrive while it listens; nothing is replayed.
  engine::Stream<std::string> stream() const { return controller_.stream(); }

 private:
  struct Reader;
  engine::StreamController<std::string> controller_;
  std::shared_ptr<Reader> reader_;
};

}  // namespace setup_app
