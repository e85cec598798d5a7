#include "client/http_session.h"

namespace pendrel_client {
namespace {

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using BytesPtr = std::unique_ptr<GBytes, BytesUnref>;

bool isUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string toText(GBytes* bytes) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return data ? std::string(data, size) : std::string();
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
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    throw FormatError(std::string("The response is not JSON: ") + error.what());
  }
}

bool isProtocolFailure(const engine::GioError& error) {
  return error.domain() == SOUP_SESSION_ERROR || error.matches(G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT);
}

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

HttpSession::HttpSession(const Endpoint& endpoint) {
  auto address = endpoint.socketAddress();
  // No I/O time-out: a long poll is held by the server for as long as its state stays.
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

engine::Future<HttpResponse> HttpSession::send(HttpRequest request) {
  ensureOpen();
  auto self = shared_from_this();
  auto message = makeMessage(request);
  InFlight exchange(*this);
  SoupSession* session = session_.get();
  SoupMessage* msg = message.get();
  GCancellable* cancellable = exchange.cancellable();
  auto exchanged = engine::gioAsync<std::string>(
      [session, msg, cancellable](GAsyncReadyCallback callback, gpointer data) {
        soup_session_send_and_read_async(session, msg, G_PRIORITY_DEFAULT, cancellable, callback, data);
      },
      [](GObject* source, GAsyncResult* result) {
        GError* error = nullptr;
        BytesPtr bytes(soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error));
        engine::throwIfError(error);
        return toText(bytes.get());
      });
  std::string body = co_await exchanged;
  co_return HttpResponse{soup_message_get_status(msg), std::move(body)};
}

engine::Future<unsigned> HttpSession::sendHead(HttpRequest request) {
  ensureOpen();
  auto self = shared_from_this();
  auto message = makeMessage(request);
  InFlight exchange(*this);
  SoupSession* session = session_.get();
  SoupMessage* msg = message.get();
  GCancellable* cancellable = exchange.cancellable();
  auto head = engine::gioAsync<void>(
      [session, msg, cancellable](GAsyncReadyCallback callback, gpointer data) {
        soup_session_send_async(session, msg, G_PRIORITY_DEFAULT, cancellable, callback, data);
      },
      [](GObject* source, GAsyncResult* result) {
        GError* error = nullptr;
        GInputStream* body = soup_session_send_finish(SOUP_SESSION(source), result, &error);
        engine::throwIfError(error);
        // The body is not wanted; closing it unread lets libsoup drop the connection.
        g_input_stream_close_async(
            body, G_PRIORITY_DEFAULT, nullptr,
            [](GObject* stream, GAsyncResult* closed, gpointer) {
              g_input_stream_close_finish(G_INPUT_STREAM(stream), closed, nullptr);
              g_object_unref(stream);
            },
            nullptr);
      });
  co_await head;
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
