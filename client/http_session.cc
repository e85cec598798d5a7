#include "client/http_session.h"

#include <cstdint>

#include "client/types.h"

namespace pendrel_client {
namespace {

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using BytesPtr = std::unique_ptr<GBytes, BytesUnref>;

constexpr gsize kReadChunk = 64 * 1024;

// Thrown out of the parser's callback when the nesting goes past the limit.
struct NestedTooDeep {};

// A body stream that is no longer wanted: closed without reading the rest, which lets libsoup
// drop the connection.
void closeUnread(GInputStream* body) {
  g_input_stream_close_async(
      body, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* stream, GAsyncResult* closed, gpointer) {
        g_input_stream_close_finish(G_INPUT_STREAM(stream), closed, nullptr);
        g_object_unref(stream);
      },
      nullptr);
}

struct StreamCloser {
  void operator()(GInputStream* body) const { closeUnread(body); }
};
using BodyPtr = std::unique_ptr<GInputStream, StreamCloser>;

std::string seconds(std::chrono::milliseconds time) {
  const auto ms = time.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::string megabytes(std::size_t bytes) {
  return bytes % (1024 * 1024) == 0 ? std::to_string(bytes / (1024 * 1024)) + " MiB"
                                    : std::to_string(bytes) + " bytes";
}

bool isUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}


}  // namespace

std::string encodeQueryComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string buildUrl(std::string_view authority, std::string_view path, const QueryParameters& query) {
  std::string url = "http://";
  url += authority;
  url += '/';
  url += path;
  for (std::size_t i = 0; i < query.size(); ++i) {
    url += i == 0 ? '?' : '&';
    url += encodeQueryComponent(query[i].first);
    url += '=';
    url += encodeQueryComponent(query[i].second);
  }
  return url;
}

std::string decodeUtf8(std::string bytes) {
  // GLib's validator stops at a NUL byte, which is valid UTF-8: check the runs between them.
  const char* start = bytes.data();
  const char* const end = start + bytes.size();
  while (start < end) {
    const char* stop = nullptr;
    if (g_utf8_validate_len(start, static_cast<gsize>(end - start), &stop)) break;
    if (stop < end && *stop == '\0') {
      start = stop + 1;
      continue;
    }
    throw FormatError("Invalid UTF-8 at offset " + std::to_string(stop - bytes.data()) + " of the response");
  }
  return bytes;
}

nlohmann::json parseJson(const std::string& text) {
  // The parser itself keeps its own stack, but what walks the value afterwards (printing it,
  // copying it, comparing it) recurses: an answer 100,000 deep would overflow the stack.
  const nlohmann::json::parser_callback_t limitDepth = [](int depth, nlohmann::json::parse_event_t event,
                                                          nlohmann::json&) {
    if ((event == nlohmann::json::parse_event_t::object_start ||
         event == nlohmann::json::parse_event_t::array_start) &&
        depth >= kMaxJsonDepth)
      throw NestedTooDeep{};
    return true;
  };
  try {
    return nlohmann::json::parse(text, limitDepth);
  } catch (const NestedTooDeep&) {
    throw FormatError("The response is not JSON: it nests deeper than " + std::to_string(kMaxJsonDepth) +
                      " levels");
  } catch (const nlohmann::json::exception& error) {
    // Syntax errors, and numbers out of range (out_of_range 406): every refusal of the parser.
    // Its message quotes the token it stopped at, which may be most of the answer.
    throw FormatError("The response is not JSON: " + excerpt(error.what()));
  }
}

std::optional<nlohmann::json> tryParseJson(const std::string& text) {
  try {
    return parseJson(text);
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

bool isProtocolFailure(const engine::GioError& error) {
  return error.domain() == SOUP_SESSION_ERROR || error.matches(G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT);
}

// Cancels the exchange once its time is up; the cancellation is then reported as a time-out.
class HttpSession::Deadline {
 public:
  Deadline(GCancellable* cancellable, std::optional<std::chrono::milliseconds> limit)
      : cancellable_(cancellable), limit_(limit) {
    if (!limit) return;
    source_ = g_timeout_add(static_cast<guint>(limit->count()), &Deadline::expire, this);
  }
  ~Deadline() {
    if (source_ != 0) g_source_remove(source_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  // Rethrows a failure, as a time-out when the deadline caused it.
  [[noreturn]] void rethrow(const engine::GioError& error) const {
    if (expired_ && error.isCancelled()) {
      throw engine::GioError(G_IO_ERROR, G_IO_ERROR_TIMED_OUT,
                             "No complete answer within " + seconds(*limit_));
    }
    throw error;
  }

 private:
  static gboolean expire(gpointer data) {
    auto* self = static_cast<Deadline*>(data);
    self->source_ = 0;
    self->expired_ = true;
    g_cancellable_cancel(self->cancellable_);
    return G_SOURCE_REMOVE;
  }

  GCancellable* cancellable_;
  std::optional<std::chrono::milliseconds> limit_;
  guint source_ = 0;
  bool expired_ = false;
};

// Registers one exchange for the time it is under way, so that abort() can cancel it.
class HttpSession::InFlight {
 public:
  explicit InFlight(HttpSession& session)
      : session_(session), cancellable_(adoptGObject(g_cancellable_new())) {
    session_.inFlight_.insert(cancellable_.get());
  }
  ~InFlight() { session_.exchangeEnded(cancellable_.get()); }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
  GCancellable* cancellable() const { return cancellable_.get(); }

 private:
  HttpSession& session_;
  GObjectPtr<GCancellable> cancellable_;
};

HttpSession::HttpSession(const Endpoint& endpoint, HttpLimits limits) : limits_(limits) {
  auto address = endpoint.socketAddress();
  // No I/O time-out of libsoup's: a long poll is held by the server for as long as its state stays.
  // Every other request has a Deadline of its own.
  // Overlapping requests each get a connection of their own.
  // No proxy: a proxy named by the environment would take the connections away from the endpoint.
  session_ = adoptGObject(soup_session_new_with_options("remote-connectable", address.get(), "proxy-resolver",
                                                        nullptr, "timeout", 0u, "max-conns", 64u,
                                                        "max-conns-per-host", 64u, nullptr));
}

HttpSession::~HttpSession() { soup_session_abort(session_.get()); }

void HttpSession::ensureOpen() const {
  if (closed_) throw engine::StateError("The HTTP client is closed");
}

GObjectPtr<SoupMessage> HttpSession::makeMessage(const HttpRequest& request) const {
  auto message = adoptGObject(soup_message_new(request.method.c_str(), request.url.c_str()));
  if (!message) throw engine::ArgumentError("Invalid URL: " + request.url);
  if (request.json) {
    soup_message_headers_set_content_type(soup_message_get_request_headers(message.get()), "application/json",
                                          nullptr);
  }
  if (request.body) {
    BytesPtr bytes(g_bytes_new(request.body->data(), request.body->size()));
    soup_message_set_request_body_from_bytes(message.get(), request.json ? "application/json" : nullptr,
                                             bytes.get());
  }
  // A redirect is the server's answer to this request, not a second request to make.
  soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
  if (request.idempotent) soup_message_add_flags(message.get(), SOUP_MESSAGE_IDEMPOTENT);
  return message;
}

namespace {

// The body stream of the answer, once its head has arrived.
engine::Future<GInputStream*> openAnswer(SoupSession* session, SoupMessage* msg, GCancellable* cancellable) {
  return engine::gioAsync<GInputStream*>(
      [session, msg, cancellable](GAsyncReadyCallback callback, gpointer data) {
        soup_session_send_async(session, msg, G_PRIORITY_DEFAULT, cancellable, callback, data);
      },
      [](GObject* source, GAsyncResult* result) {
        GError* error = nullptr;
        GInputStream* body = soup_session_send_finish(SOUP_SESSION(source), result, &error);
        engine::throwIfError(error);
        return body;
      });
}

engine::Future<GBytes*> readChunk(GInputStream* body, GCancellable* cancellable) {
  return engine::gioAsync<GBytes*>(
      [body, cancellable](GAsyncReadyCallback callback, gpointer data) {
        g_input_stream_read_bytes_async(body, kReadChunk, G_PRIORITY_DEFAULT, cancellable, callback, data);
      },
      [](GObject* source, GAsyncResult* result) {
        GError* error = nullptr;
        GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        engine::throwIfError(error);
        return bytes;
      });
}

}  // namespace

engine::Future<HttpResponse> HttpSession::send(HttpRequest request) {
  ensureOpen();
  auto self = shared_from_this();
  auto message = makeMessage(request);
  InFlight exchange(*this);
  const Deadline deadline(exchange.cancellable(),
                          request.timed ? std::optional(limits_.timeLimit) : std::nullopt);
  const std::size_t cap = limits_.maxAnswerBytes;
  SoupMessage* msg = message.get();
  GCancellable* cancellable = exchange.cancellable();
  try {
    auto opened = openAnswer(session_.get(), msg, cancellable);
    BodyPtr body(co_await opened);
    // A length announced beyond the cap is refused before anything of it is read.
    SoupMessageHeaders* headers = soup_message_get_response_headers(msg);
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) > cap) {
      throw FormatError("The response announces " +
                        std::to_string(soup_message_headers_get_content_length(headers)) +
                        " bytes, more than the " + megabytes(cap) + " an answer may have");
    }
    std::string text;
    while (true) {
      auto read = readChunk(body.get(), cancellable);
      const BytesPtr chunk(co_await read);
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(chunk.get(), &size));
      if (size == 0) break;
      if (text.size() + size > cap) {
        throw FormatError("The response is larger than the " + megabytes(cap) + " an answer may have");
      }
      text.append(data, size);
    }
    co_return HttpResponse{soup_message_get_status(msg), std::move(text)};
  } catch (const engine::GioError& error) {
    deadline.rethrow(error);
  }
}

engine::Future<unsigned> HttpSession::sendHead(HttpRequest request) {
  ensureOpen();
  auto self = shared_from_this();
  auto message = makeMessage(request);
  InFlight exchange(*this);
  const Deadline deadline(exchange.cancellable(),
                          request.timed ? std::optional(limits_.timeLimit) : std::nullopt);
  SoupMessage* msg = message.get();
  try {
    auto opened = openAnswer(session_.get(), msg, exchange.cancellable());
    // The body is not wanted.
    const BodyPtr body(co_await opened);
  } catch (const engine::GioError& error) {
    deadline.rethrow(error);
  }
  co_return soup_message_get_status(msg);
}

void HttpSession::exchangeEnded(GCancellable* cancellable) {
  inFlight_.erase(cancellable);
  if (closed_ && inFlight_.empty()) soup_session_abort(session_.get());
}

void HttpSession::close() {
  closed_ = true;
  if (inFlight_.empty()) soup_session_abort(session_.get());
}

void HttpSession::abort() {
  closed_ = true;
  const auto exchanges = inFlight_;
  for (GCancellable* cancellable : exchanges) g_cancellable_cancel(cancellable);
  soup_session_abort(session_.get());
}

}  // namespace pendrel_client
