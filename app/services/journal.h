#pragma once
// The installation journal: the program's standard input as a shared stream of text lines.

#include <gio/gio.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/stream.h"

namespace setup_app {

// Thrown into the stream for input that is not valid UTF-8 (the line itself still arrives,
// with U+FFFD in place of the bad bytes).
class MalformedInputError : public engine::Error {
 public:
  using engine::Error::Error;
};

// Turns the journal's bytes, whatever they are, into lines of displayable text:
// - a line ends at LF, CRLF or a lone CR, also across chunks; the terminator is removed;
// - UTF-8 is decoded as a stream, so a character split between two chunks stays whole; each
//   malformed sequence becomes one U+FFFD (NUL is kept as it is);
// - terminal escape sequences (CSI, OSC and the other strings, two-byte escapes, their C1
//   forms) are removed; none spans a line end;
// - a line longer than kMaxLineLength bytes of text is given as soon as it reaches that length,
//   cut at a character boundary and marked with kCutMark; the rest up to its end is skipped
//   unread.
// Every byte makes progress: what is held between calls is at most the current line's text
// and three bytes of a character.
class JournalDecoder {
 public:
  static constexpr std::size_t kMaxLineLength = 4096;
  static constexpr std::string_view kCutMark = "\u2026";  // …

  // Appends the lines that `bytes` completes to `lines`.
  void feed(std::string_view bytes, std::vector<std::string>& lines);
  // The end of the input: the last line, if it has no terminator.
  void finish(std::vector<std::string>& lines);
  // Whether bytes had to be replaced since the last call.
  bool takeMalformed() { return std::exchange(malformed_, false); }

 private:
  enum class Escape { none, escape, intermediate, csi, text, textEscape };

  void addText(std::string_view bytes, std::vector<std::string>& lines);
  void decode(std::string_view bytes);
  void filter(std::string_view text);
  void endLine(std::vector<std::string>& lines);

  std::string line_;
  std::string partial_;  // the first bytes of a character the chunk cut off
  std::string decoded_;
  Escape escape_ = Escape::none;
  bool afterCr_ = false;
  bool cutting_ = false;  // skipping the rest of a cut line
  bool malformed_ = false;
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
  class Reader;
  engine::StreamController<std::string> controller_;
  std::shared_ptr<Reader> reader_;
};

}  // namespace setup_app
