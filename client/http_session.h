#pragma once
// The HTTP side shared by the client, the readiness wait and the status monitor: one libsoup
// session whose every connection goes to the endpoint, whatever host the URL names.

#include <libsoup/soup.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/endpoint.h"
#include "client/gobject_ptr.h"
#include "engine/error.h"
#include "engine/future.h"
#include "engine/gio_async.h"

namespace pendrel_client {

// A body that is not valid UTF-8 or larger than the cap, or a text that the JSON parser refuses
// (bad syntax, nesting deeper than kMaxJsonDepth, a number it cannot hold).
class FormatError : public engine::Error {
 public:
  using engine::Error::Error;
};

// Bounds on what one exchange may take. An answer larger than maxAnswerBytes is a FormatError, an
// exchange that takes longer than timeLimit a transport error (G_IO_ERROR_TIMED_OUT).
struct HttpLimits {
  std::size_t maxAnswerBytes = 1024 * 1024;
  std::chrono::milliseconds timeLimit = std::chrono::seconds(30);
};

// Containers nested deeper than this are refused; our records nest two deep.
inline constexpr int kMaxJsonDepth = 64;

// Query parameters in the order they are sent.
using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes all but letters, digits, "-", ".", "_" and "~"; a blank becomes "+".
std::string encodeQueryComponent(std::string_view text);
// "http://" + authority + "/" + path, then "?" and the encoded name=value pairs joined by "&".
std::string buildUrl(std::string_view authority, std::string_view path, const QueryParameters& query = {});

// The bytes as text; FormatError when they are not valid UTF-8.
std::string decodeUtf8(std::string bytes);
// FormatError for every failure of the parser, whatever member it falls in.
nlohmann::json parseJson(const std::string& text);
// The same parse without the error: none when the text is not JSON within the limits.
std::optional<nlohmann::json> tryParseJson(const std::string& text);

// Whether a transport failure is one of HTTP itself (a malformed answer, or the connection closed
// before a complete answer) rather than of the socket (refused, reset, unreachable).
bool isProtocolFailure(const engine::GioError& error);

// Build it as a named value before the call that is awaited: GCC 12 mishandles the lifetime of a
// braced temporary inside a co_await expression.
struct HttpRequest {
  std::string method = {};
  std::string url = {};
  std::optional<std::string> body = std::nullopt;
  // Sets the header Content-Type: application/json.
  bool json = false;
  // Lets a POST reuse a kept-alive connection (and be resent if that connection turns out to have
  // been closed by the server meanwhile). Only for requests that may safely arrive twice.
  bool idempotent = false;
  // Whether the session's time limit holds: not for a long poll, which the server holds by design.
  bool timed = true;
};

struct HttpResponse {
  unsigned status = 0;
  std::string body;  // raw bytes
};

// Made with std::make_shared: exchanges keep their session alive until they end.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  explicit HttpSession(const Endpoint& endpoint, HttpLimits limits = {});
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // Sends the request and reads the whole answer. Transport failures (the time limit included) are
  // engine::GioError; an answer over the size cap is a FormatError, found before it is all read.
  engine::Future<HttpResponse> send(HttpRequest request);
  // Sends the request and completes with the status once the answer's head has arrived; the
  // body is not read (so the size cap has nothing to bound).
  engine::Future<unsigned> sendHead(HttpRequest request);

  // Refuses new requests; exchanges under way finish, then the connections are closed.
  void close();
  // Refuses new requests, aborts the exchanges under way and closes every connection.
  void abort();
  bool isClosed() const { return closed_; }

 private:
  class InFlight;
  class Deadline;
  GObjectPtr<SoupMessage> makeMessage(const HttpRequest& request) const;
  void ensureOpen() const;
  void exchangeEnded(GCancellable* cancellable);

  GObjectPtr<SoupSession> session_;
  HttpLimits limits_;
  std::set<GCancellable*> inFlight_;
  bool closed_ = false;
};

}  // namespace pendrel_client
