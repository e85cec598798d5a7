#pragma once
// A scriptable installer server in the test process: libsoup's SoupServer on 127.0.0.1 with a
// random port. Every request is recorded; each takes the next scripted reply (or the handler's),
// and a reply may be held back, as the real server holds a long poll, until the test releases it.

#include <libsoup/soup.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/endpoint.h"

namespace testing_support {

struct RecordedRequest {
  std::string method = {};
  std::string path = {};
  std::string query = {};  // as sent, still percent-encoded; empty when there is none
  std::string host = {};   // the Host header
  std::optional<std::string> contentType = std::nullopt;  // the whole header, when sent
  std::string body = {};
  int remotePort = 0;     // tells the client's connections apart
  gint64 receivedAt = 0;  // monotonic, microseconds

  // The path and, when there is one, "?" and the query.
  std::string target() const { return query.empty() ? path : path + "?" + query; }
};

struct FakeReply {
  unsigned status = 200;
  std::string body = {};  // sent as given, byte for byte
  // Hang up without answering.
  bool hangUp = false;
  // Keep the request unanswered until release().
  bool hold = false;
  // Extra response headers, e.g. a Location.
  std::vector<std::pair<std::string, std::string>> headers = {};
  // A body that never ends: `body` sent again and again, chunked, or under a Content-Length
  // of `announcedLength` bytes when that is set. It goes on until the client hangs up.
  bool endless = false;
  std::optional<std::uint64_t> announcedLength = std::nullopt;

  static FakeReply json(const nlohmann::json& value, unsigned status = 200) { return {status, value.dump()}; }
  static FakeReply text(std::string body, unsigned status = 200) { return {status, std::move(body)}; }
  static FakeReply held() { return {.hold = true}; }
  static FakeReply closed() { return {.hangUp = true}; }
  static FakeReply neverEnding(std::optional<std::uint64_t> announcedLength = std::nullopt) {
    return {.body = std::string(64 * 1024, '['), .endless = true, .announcedLength = announcedLength};
  }
};

class FakeServer {
 public:
  FakeServer();
  // Listens on a Unix-domain socket at `socketPath` instead.
  explicit FakeServer(const std::string& socketPath);
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  int port() const { return port_; }
  pendrel_client::Endpoint endpoint() const { return pendrel_client::Endpoint::localhost(port_); }

  // Replies in the order requests arrive; when none is queued the handler answers, and without
  // a handler the answer is 404.
  FakeServer& enqueue(FakeReply reply);
  void setHandler(std::function<FakeReply(const RecordedRequest&)> handler) { handler_ = std::move(handler); }

  const std::vector<RecordedRequest>& requests() const { return requests_; }
  std::size_t heldCount() const { return held_.size(); }
  // Answers the oldest held request (which must exist).
  void release(FakeReply reply);
  // Distinct client connections seen so far.
  std::size_t connectionCount() const { return ports_.size(); }
  // Bytes of endless bodies written so far.
  std::uint64_t endlessBytesWritten() const { return endlessBytes_; }

 private:
  void addHandler();
  static void onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                        gpointer self);
  static void onMessageGone(SoupServerMessage* message, gpointer self);
  void answer(SoupServerMessage* message, const FakeReply& reply);
  void forget(SoupServerMessage* message);
  struct Endless;
  static void onWroteChunk(SoupServerMessage* message, gpointer endless);
  static void onEndlessGone(SoupServerMessage* message, gpointer endless);
  void forgetEndless(Endless* endless);

  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::deque<FakeReply> replies_;
  std::function<FakeReply(const RecordedRequest&)> handler_;
  std::vector<RecordedRequest> requests_;
  std::deque<SoupServerMessage*> held_;
  std::set<int> ports_;
  std::vector<std::unique_ptr<Endless>> endless_;
  std::uint64_t endlessBytes_ = 0;
};

// A loopback port on which nothing listens (bound for a moment, then released).
int unusedPort();

// An ApplicationStatus object in the given state, as the server sends it.
nlohmann::json statusJson(const std::string& state);

}  // namespace testing_support
