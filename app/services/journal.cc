#include "app/services/journal.h"

#include <gio/gunixinputstream.h>

#include <algorithm>
#include <cstring>

#include "engine/gio_async.h"

namespace setup_app {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// How many bytes a UTF-8 sequence that starts with `lead` has; 0 when `lead` starts none.
std::size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `byte` can stand at `index` (1 for the byte after the lead) of a sequence that starts
// with `lead`; the second byte's range excludes overlong forms, surrogates and code points past
// U+10FFFF.
bool continues(unsigned char lead, std::size_t index, unsigned char byte) {
  if (index == 1) {
    switch (lead) {
      case 0xE0: return byte >= 0xA0 && byte <= 0xBF;
      case 0xED: return byte >= 0x80 && byte <= 0x9F;
      case 0xF0: return byte >= 0x90 && byte <= 0xBF;
      case 0xF4: return byte >= 0x80 && byte <= 0x8F;
      default: break;
    }
  }
  return (byte & 0xC0) == 0x80;
}

// The first CR or LF from `pos` (two memchr scans: find_first_of tests byte by byte).
std::size_t lineEnd(std::string_view bytes, std::size_t pos) {
  const char* from = bytes.data() + pos;
  const std::size_t rest = bytes.size() - pos;
  const void* lf = std::memchr(from, '\n', rest);
  const std::size_t upTo = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : rest;
  const void* cr = std::memchr(from, '\r', upTo);
  if (cr) return pos + static_cast<std::size_t>(static_cast<const char*>(cr) - from);
  return lf ? pos + upTo : std::string_view::npos;
}

}  // namespace

// ---- JournalDecoder ----

void JournalDecoder::feed(std::string_view bytes, std::vector<std::string>& lines) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (afterCr_) {
      afterCr_ = false;
      if (bytes[pos] == '\n') {
        ++pos;
        continue;
      }
    }
    const std::size_t end = lineEnd(bytes, pos);
    const std::size_t stop = end == std::string_view::npos ? bytes.size() : end;
    if (!cutting_) addText(bytes.substr(pos, stop - pos), lines);
    if (end == std::string_view::npos) return;
    endLine(lines);
    afterCr_ = bytes[end] == '\r';
    pos = end + 1;
  }
}

void JournalDecoder::finish(std::vector<std::string>& lines) {
  if (!partial_.empty() && !cutting_) {
    partial_.clear();
    malformed_ = true;
    filter(kReplacement);
  }
  if (!cutting_ && !line_.empty()) lines.push_back(std::move(line_));
  line_.clear();
  partial_.clear();
  escape_ = Escape::none;
  cutting_ = false;
  afterCr_ = false;
}

void JournalDecoder::endLine(std::vector<std::string>& lines) {
  if (!cutting_) {
    if (!partial_.empty()) {  // a character the line end cut off
      partial_.clear();
      malformed_ = true;
      filter(kReplacement);
    }
    lines.push_back(std::move(line_));
  }
  line_.clear();
  partial_.clear();
  escape_ = Escape::none;  // no sequence spans a line end
  cutting_ = false;
}

// Takes the bytes of one line in blocks no larger than the room left, so that a runaway line is
// decoded only as far as it is shown.
void JournalDecoder::addText(std::string_view bytes, std::vector<std::string>& lines) {
  while (!bytes.empty()) {
    const std::size_t room = line_.size() < kMaxLineLength ? kMaxLineLength - line_.size() : 0;
    const std::size_t take = std::min(bytes.size(), std::max<std::size_t>(room + 1, 256));
    decoded_.clear();
    decode(bytes.substr(0, take));
    filter(decoded_);
    bytes.remove_prefix(take);
    if (line_.size() > kMaxLineLength) {
      std::size_t keep = kMaxLineLength;
      while (keep > 0 && (static_cast<unsigned char>(line_[keep]) & 0xC0) == 0x80) --keep;
      line_.resize(keep);
      line_ += kCutMark;
      lines.push_back(std::move(line_));
      line_.clear();
      partial_.clear();
      escape_ = Escape::none;
      cutting_ = true;
      return;
    }
  }
}

void JournalDecoder::decode(std::string_view bytes) {
  const char* const data = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  if (!partial_.empty()) {
    const auto lead = static_cast<unsigned char>(partial_[0]);
    const std::size_t length = sequenceLength(lead);
    while (partial_.size() < length && i < n && continues(lead, partial_.size(), static_cast<unsigned char>(data[i])))
      partial_ += data[i++];
    if (partial_.size() == length) {
      decoded_ += partial_;
    } else if (i == n) {
      return;  // still not whole
    } else {
      decoded_ += kReplacement;
      malformed_ = true;
    }
    partial_.clear();
  }
  while (i < n) {
    const char* validEnd = nullptr;
    g_utf8_validate_len(data + i, n - i, &validEnd);
    decoded_.append(data + i, validEnd);
    i = static_cast<std::size_t>(validEnd - data);
    if (i >= n) break;
    if (data[i] == '\0') {  // valid, but GLib's validation stops at it
      decoded_ += '\0';
      ++i;
      continue;
    }
    // The longest start of a sequence here: kept when the chunk ends inside it, otherwise one
    // U+FFFD for all of it, and decoding goes on at the byte that broke it.
    const auto lead = static_cast<unsigned char>(data[i]);
    const std::size_t length = sequenceLength(lead);
    std::size_t k = 1;
    while (k < length && i + k < n && continues(lead, k, static_cast<unsigned char>(data[i + k]))) ++k;
    if (k < length && i + k == n) {
      partial_.assign(data + i, k);
      return;
    }
    decoded_ += kReplacement;
    malformed_ = true;
    i += k;
  }
}

// Removes terminal escape sequences from valid UTF-8 text; the C1 controls are U+0080 to U+009F,
// the bytes C2 80 to C2 9F.
void JournalDecoder::filter(std::string_view text) {
  const auto* const data = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (escape_ == Escape::none) {
      const std::size_t from = i;
      while (i < n && data[i] != 0x1B && data[i] != 0xC2) ++i;
      line_.append(text.data() + from, i - from);
      if (i == n) return;
      if (data[i] == 0x1B) {
        escape_ = Escape::escape;
        ++i;
        continue;
      }
      const unsigned char next = i + 1 < n ? data[i + 1] : 0;
      if (next < 0x80 || next > 0x9F) {  // a printable character from U+00A0 on
        line_.append(text.data() + i, 2);
        i += 2;
        continue;
      }
      if (next == 0x9B)
        escape_ = Escape::csi;
      else if (next == 0x90 || next == 0x98 || next == 0x9D || next == 0x9E || next == 0x9F)
        escape_ = Escape::text;
      i += 2;  // any other C1 control is dropped
      continue;
    }
    const unsigned char c = data[i];
    switch (escape_) {
      case Escape::escape:
        if (c == '[') {
          escape_ = Escape::csi;
        } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
          escape_ = Escape::text;
        } else if (c >= 0x20 && c <= 0x2F) {
          escape_ = Escape::intermediate;
        } else if (c >= 0x30 && c <= 0x7E) {
          escape_ = Escape::none;
        } else {
          escape_ = Escape::none;  // not an escape: the byte stands for itself
          continue;
        }
        ++i;
        break;
      case Escape::intermediate:
      case Escape::csi: {
        const unsigned char last = escape_ == Escape::csi ? 0x3F : 0x2F;
        if (c >= 0x20 && c <= last) {
          ++i;
        } else if (c >= last + 1 && c <= 0x7E) {
          escape_ = Escape::none;
          ++i;
        } else {
          escape_ = Escape::none;  // broken off: what follows is text again
        }
        break;
      }
      case Escape::text:
        if (c == 0x07) {
          escape_ = Escape::none;
        } else if (c == 0x1B) {
          escape_ = Escape::textEscape;
        } else if (c == 0xC2 && i + 1 < n && data[i + 1] == 0x9C) {
          escape_ = Escape::none;
          ++i;
        }
        ++i;
        break;
      case Escape::textEscape:
        if (c == '\\') {
          escape_ = Escape::none;
          ++i;
        } else {
          escape_ = Escape::escape;  // the string ends, and a new escape begins
        }
        break;
      case Escape::none:
        break;
    }
  }
}

// ---- JournalService ----

// Reads standard input as fast as it comes, in turns of bounded length: each turn reads at most
// kTurnBytes or for kTurnTime, then, if more is waiting, the reader pauses for as long as the turn
// took, so that the window's frames (priority 120) and the text view's layout (125) run in
// between. The reader's own priority is the default one: drawing and layout never keep it from
// reading, and the lines reach the listeners (the error watch) also while no frame is drawn.
class JournalService::Reader : public std::enable_shared_from_this<Reader> {
 public:
  static constexpr gsize kChunkSize = 64 * 1024;
  static constexpr gsize kTurnBytes = 1024 * 1024;
  static constexpr gint64 kTurnTime = 2000;  // µs
  static constexpr gint64 kMinPause = 500;   // µs

  Reader(GInputStream* input, engine::StreamController<std::string> controller)
      : input_(G_INPUT_STREAM(g_object_ref(input))), controller_(std::move(controller)), buffer_(kChunkSize) {
    if (G_IS_POLLABLE_INPUT_STREAM(input_) && g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(input_)))
      pollable_ = G_POLLABLE_INPUT_STREAM(input_);
  }
  ~Reader() {
    removeSource();
    g_object_unref(cancellable_);
    g_object_unref(input_);
  }

  void start() {
    if (pollable_)
      watch();
    else
      readAsync();
  }
  void stop() {
    stopped_ = true;
    removeSource();
    g_cancellable_cancel(cancellable_);
  }

 private:
  void removeSource() {
    if (!source_) return;
    g_source_destroy(source_);
    g_source_unref(source_);
    source_ = nullptr;
  }

  // Waits until the input has something to read.
  void watch() {
    removeSource();
    source_ = g_pollable_input_stream_create_source(pollable_, nullptr);
    g_source_set_priority(source_, G_PRIORITY_DEFAULT);
    GPollableSourceFunc ready = [](GObject*, gpointer self) -> gboolean {
      static_cast<Reader*>(self)->turn();
      return G_SOURCE_REMOVE;
    };
    g_source_set_callback(source_, G_SOURCE_FUNC(ready), this, nullptr);
    g_source_attach(source_, nullptr);
  }

  // Lets the rest of the loop run for `pause` µs, then reads on.
  void pauseFor(gint64 pause) {
    static GSourceFuncs funcs = {
        nullptr, nullptr,
        [](GSource*, GSourceFunc callback, gpointer data) -> gboolean { return callback(data); },
        nullptr, nullptr, nullptr};
    removeSource();
    source_ = g_source_new(&funcs, sizeof(GSource));
    g_source_set_priority(source_, G_PRIORITY_DEFAULT);
    g_source_set_ready_time(source_, g_get_monotonic_time() + pause);
    g_source_set_callback(source_, +[](gpointer self) -> gboolean {
                            auto* reader = static_cast<Reader*>(self);
                            if (reader->pollable_)
                              reader->turn();
                            else
                              reader->readAsync();
                            return G_SOURCE_REMOVE;
                          },
                          this, nullptr);
    g_source_attach(source_, nullptr);
  }

  // One turn: what the input holds, up to the turn's bounds.
  void turn() {
    // The source that called is done (its callback answers G_SOURCE_REMOVE).
    if (source_) {
      g_source_unref(source_);
      source_ = nullptr;
    }
    const gint64 start = g_get_monotonic_time();
    gsize taken = 0;
    while (!stopped_) {
      GError* error = nullptr;
      const gssize n = g_pollable_input_stream_read_nonblocking(pollable_, buffer_.data(), buffer_.size(),
                                                                cancellable_, &error);
      if (n < 0) {
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
          g_error_free(error);
          watch();
          return;
        }
        fail(error);
        return;
      }
      if (n == 0) {
        end();
        return;
      }
      take(std::string_view(buffer_.data(), static_cast<std::size_t>(n)));
      taken += static_cast<gsize>(n);
      const gint64 used = g_get_monotonic_time() - start;
      if (taken >= kTurnBytes || used >= kTurnTime) {
        pauseFor(std::max(used, kMinPause));
        return;
      }
    }
  }

  // Input that cannot be polled (a regular file): one chunk a callback, through GIO.
  void readAsync() {
    if (source_) {
      g_source_unref(source_);
      source_ = nullptr;
    }
    auto* self = new std::shared_ptr<Reader>(shared_from_this());
    g_input_stream_read_bytes_async(
        input_, kChunkSize, G_PRIORITY_DEFAULT, cancellable_,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<Reader>> held(static_cast<std::shared_ptr<Reader>*>(data));
          Reader& reader = **held;
          GError* error = nullptr;
          GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
          if (!bytes) {
            reader.fail(error);
            return;
          }
          if (reader.stopped_) {
            g_bytes_unref(bytes);
            return;
          }
          const gint64 start = g_get_monotonic_time();
          gsize size = 0;
          const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
          if (size > 0) reader.take(std::string_view(chunk, size));
          g_bytes_unref(bytes);
          if (size == 0)
            reader.end();
          else
            reader.pauseFor(std::max(g_get_monotonic_time() - start, kMinPause));
        },
        self);
  }

  void take(std::string_view bytes) {
    lines_.clear();
    decoder_.feed(bytes, lines_);
    publish();
  }

  // One error for a stretch of malformed input, not one per chunk: binary data piped in must
  // not flood the listeners (and the log) with errors.
  void publish() {
    for (auto& line : lines_) controller_.add(std::move(line));
    lines_.clear();
    const bool malformed = decoder_.takeMalformed();
    if (malformed && !malformedBefore_)
      controller_.addError(std::make_exception_ptr(MalformedInputError("The journal input is not valid UTF-8")));
    malformedBefore_ = malformed;
  }

  // The end of input: listeners just get no more lines.
  void end() {
    lines_.clear();
    decoder_.finish(lines_);
    publish();
    stopped_ = true;
  }

  // A broken input cannot recover: report it and stop reading.
  void fail(GError* error) {
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    auto failure = engine::GioError::take(error);
    stopped_ = true;
    if (!cancelled) controller_.addError(std::make_exception_ptr(failure));
  }

  GInputStream* input_;
  GPollableInputStream* pollable_ = nullptr;
  GCancellable* cancellable_ = g_cancellable_new();
  engine::StreamController<std::string> controller_;
  std::vector<char> buffer_;
  std::vector<std::string> lines_;
  JournalDecoder decoder_;
  GSource* source_ = nullptr;
  bool stopped_ = false;
  bool malformedBefore_ = false;  // the previous chunk had bytes that are not UTF-8
};

JournalService::JournalService(GInputStream* input) {
  GInputStream* own = input ? G_INPUT_STREAM(g_object_ref(input)) : g_unix_input_stream_new(0, FALSE);
  reader_ = std::make_shared<Reader>(own, controller_);
  g_object_unref(own);
  reader_->start();
}

JournalService::~JournalService() { reader_->stop(); }

}  // namespace setup_app
