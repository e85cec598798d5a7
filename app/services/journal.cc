#include "app/services/journal.h"

#include <gio/gunixinputstream.h>

#include "engine/gio_async.h"

namespace setup_app {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr gsize kChunkSize = 64 * 1024;
// Below GTK's event, layout and redraw sources: a journal that arrives faster than it can be
// shown never keeps the window from answering.
constexpr int kReadPriority = G_PRIORITY_DEFAULT_IDLE;

}  // namespace

std::string Utf8StreamDecoder::decode(std::string_view chunk, bool& malformed) {
  // Only a character cut by the previous chunk is pending (at most three bytes).
  std::string joined;
  if (!pending_.empty()) {
    joined = std::move(pending_) + std::string(chunk);
    pending_.clear();
    chunk = joined;
  }
  std::string out;
  out.reserve(chunk.size());
  const char* const begin = chunk.data();
  const std::size_t n = chunk.size();
  std::size_t i = 0;
  while (i < n) {
    const char* validEnd = nullptr;
    g_utf8_validate_len(begin + i, n - i, &validEnd);
    out.append(begin + i, validEnd);
    i = static_cast<std::size_t>(validEnd - begin);
    if (i >= n) break;
    if (begin[i] == '\0') {  // valid, but GLib's validation stops at it
      out.push_back('\0');
      ++i;
      continue;
    }
    // A character that the chunk boundary may have cut: kept while it can still become valid.
    if (g_utf8_get_char_validated(begin + i, static_cast<gssize>(n - i)) == static_cast<gunichar>(-2)) {
      pending_.assign(begin + i, n - i);
      break;
    }
    out += kReplacement;
    malformed = true;
    ++i;
  }
  return out;
}

std::string Utf8StreamDecoder::finish(bool& malformed) {
  if (pending_.empty()) return {};
  pending_.clear();
  malformed = true;
  return kReplacement;
}

struct JournalService::Reader : std::enable_shared_from_this<Reader> {
  GInputStream* input = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  engine::StreamController<std::string> controller;
  Utf8StreamDecoder decoder;
  LineSplitter splitter;
  bool malformedBefore = false;  // the previous chunk had bytes that are not UTF-8

  explicit Reader(engine::StreamController<std::string> c) : controller(std::move(c)) {}
  ~Reader() {
    g_object_unref(cancellable);
    if (input) g_object_unref(input);
  }

  // One error for a stretch of malformed input, not one per chunk: binary data piped in must
  // not flood the listeners (and the log) with errors.
  void publish(const std::string& text, bool malformed) {
    splitter.feed(text, [this](std::string line) { controller.add(std::move(line)); });
    if (malformed && !malformedBefore)
      controller.addError(
          std::make_exception_ptr(MalformedInputError("The journal input is not valid UTF-8")));
    malformedBefore = malformed;
  }

  static engine::Future<void> run(std::shared_ptr<Reader> self) {
    while (true) {
      GBytes* bytes = nullptr;
      try {
        auto read = engine::gioAsync<GBytes*>(
            [&](GAsyncReadyCallback cb, gpointer data) {
              g_input_stream_read_bytes_async(self->input, kChunkSize, kReadPriority, self->cancellable, cb,
                                              data);
            },
            [](GObject* source, GAsyncResult* result) {
              GError* error = nullptr;
              GBytes* b = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
              engine::throwIfError(error);
              return b;
            });
        bytes = co_await read;
      } catch (const engine::GioError& e) {
        if (e.isCancelled()) co_return;
        // A broken standard input cannot recover: report it and stop reading.
        self->controller.addError(std::current_exception());
        co_return;
      }
      std::unique_ptr<GBytes, decltype(&g_bytes_unref)> held(bytes, g_bytes_unref);
      gsize size = 0;
      const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
      bool malformed = false;
      if (size == 0) {
        const std::string rest = self->decoder.finish(malformed);
        self->publish(rest, malformed);
        self->splitter.finish([&](std::string line) { self->controller.add(std::move(line)); });
        co_return;  // end of input: listeners just get no more lines
      }
      const std::string text = self->decoder.decode(std::string_view(data, size), malformed);
      self->publish(text, malformed);
    }
  }
};

JournalService::JournalService(GInputStream* input) {
  reader_ = std::make_shared<Reader>(controller_);
  reader_->input = input ? G_INPUT_STREAM(g_object_ref(input)) : g_unix_input_stream_new(0, FALSE);
  engine::unawaited(Reader::run(reader_));
}

JournalService::~JournalService() { g_cancellable_cancel(reader_->cancellable); }

}  // namespace setup_app
