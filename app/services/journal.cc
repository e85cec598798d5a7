#include "app/services/journal.h"

#include <gio/gunixinputstream.h>

#include "engine/gio_async.h"

namespace setup_app {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr gsize kChunkSize = 8192;

// Length of the UTF-8 sequence that starts with `lead`, 0 for a byte that cannot start one.
int sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string Utf8StreamDecoder::decode(std::string_view chunk, bool& malformed) {
  pending_.append(chunk);
  std::string out;
  size_t i = 0;
  const size_t n = pending_.size();
  while (i < n) {
    const int len = sequenceLength(static_cast<unsigned char>(pending_[i]));
    if (len == 0) {
      out += kReplacement;
      malformed = true;
      ++i;
      continue;
    }
    if (i + len > n) {
      // Possibly a character cut by the chunk boundary: keep it if what we have can still be valid.
      if (g_utf8_get_char_validated(pending_.data() + i, static_cast<gssize>(n - i)) == static_cast<gunichar>(-2))
        break;
      out += kReplacement;
      malformed = true;
      ++i;
      continue;
    }
    if (len > 1 && g_utf8_get_char_validated(pending_.data() + i, len) >= 0x110000) {
      out += kReplacement;
      malformed = true;
      ++i;
      continue;
    }
    out.append(pending_, i, len);
    i += len;
  }
  pending_.erase(0, i);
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

  explicit Reader(engine::StreamController<std::string> c) : controller(std::move(c)) {}
  ~Reader() {
    g_object_unref(cancellable);
    if (input) g_object_unref(input);
  }

  void publish(const std::string& text, bool malformed) {
    splitter.feed(text, [this](std::string line) { controller.add(std::move(line)); });
    if (malformed) controller.addError(std::make_exception_ptr(MalformedInputError("The journal input is not valid UTF-8")));
  }

  static engine::Future<void> run(std::shared_ptr<Reader> self) {
    while (true) {
      GBytes* bytes = nullptr;
      try {
        bytes = co_await engine::gioAsync<GBytes*>(
            [&](GAsyncReadyCallback cb, gpointer data) {
              g_input_stream_read_bytes_async(self->input, kChunkSize, G_PRIORITY_DEFAULT, self->cancellable, cb, data);
            },
            [](GObject* source, GAsyncResult* result) {
              GError* error = nullptr;
              GBytes* b = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
              engine::throwIfError(error);
              return b;
            });
      } catch (const engine::GioError& e) {
        if (e.isCancelled()) co_return;
        // A broken standard input cannot recover: report it and stop reading.
        self->controller.addError(std::current_exception());
        co_return;
      }
      gsize size = 0;
      const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
      std::string chunk(data ? data : "", size);
      g_bytes_unref(bytes);
      bool malformed = false;
      if (size == 0) {
        const std::string rest = self->decoder.finish(malformed);
        self->publish(rest, malformed);
        self->splitter.finish([&](std::string line) { self->controller.add(std::move(line)); });
        co_return;  // end of input: listeners just get no more lines
      }
      const std::string text = self->decoder.decode(chunk, malformed);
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
