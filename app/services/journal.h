#pragma once
// The installation journal: the program's standard input as a shared stream of text lines.

#include <gio/gio.h>

#include <memory>
#include <string>

#include "engine/stream.h"

namespace setup_app {

// Thrown into the stream for input that is not valid UTF-8 (the line itself still arrives,
// with U+FFFD in place of the bad bytes).
class MalformedInputError : public engine::Error {
 public:
  using engine::Error::Error;
};

// Splits decoded text into lines at LF, CRLF and lone CR, across chunk boundaries.
class LineSplitter {
 public:
  template <class Emit>
  void feed(std::string_view text, Emit&& emit) {
    for (char c : text) {
      if (afterCr_) {
        afterCr_ = false;
        if (c == '\n') continue;
      }
      if (c == '\n' || c == '\r') {
        emit(std::move(line_));
        line_.clear();
        afterCr_ = c == '\r';
      } else {
        line_ += c;
      }
    }
  }
  template <class Emit>
  void finish(Emit&& emit) {
    if (!line_.empty()) emit(std::move(line_));
    line_.clear();
  }

 private:
  std::string line_;
  bool afterCr_ = false;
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
