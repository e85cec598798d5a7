/*
 * Runs a local HTTP server on libsoup inside the test process and answers from a script, recording
 * each request before a reply is chosen. A reply comes from the queue first, then from the
 * handler, and failing both is a 404. A reply marked as held leaves the request paused until
 * release() supplies the real answer. An endless reply keeps feeding itself from the signal that
 * reports a written chunk. Held and endless messages carry signal handlers pointing back into this
 * object, so they must be unhooked before it goes away.
 */
#include "fake_server.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>

#include <stdexcept>

namespace testing_support {

// State of one running endless body. Its address is the user data of three signal handlers, so it
// lives behind a unique_ptr and stays put when the owning pointer moves.
struct FakeServer::Endless {
  FakeServer* server;
  SoupServerMessage* message;  // a reference of ours
  GBytes* chunk;
};

FakeServer::FakeServer() : server_(soup_server_new(nullptr, nullptr)) {
  GError* error = nullptr;
  // Port 0 lets the system pick a free port, which is read back from the server's URI below.
  if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot listen: " + message);
  }
  GSList* uris = soup_server_get_uris(server_);
  port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  addHandler();
}

// Listens on a Unix socket instead of TCP, so no port is set. Binding fails, and this throws, if
// the path already exists.
FakeServer::FakeServer(const std::string& socketPath) : server_(soup_server_new(nullptr, nullptr)) {
  GSocketAddress* address = g_unix_socket_address_new(socketPath.c_str());
  GError* error = nullptr;
  const bool listening =
      soup_server_listen(server_, address, static_cast<SoupServerListenOptions>(0), &error);
  g_object_unref(address);
  if (!listening) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot listen on " + socketPath + ": " + message);
  }
  addHandler();
}

void FakeServer::addHandler() {
  // The null path makes this the handler for every path. It keeps a raw pointer to this object,
  // which must therefore stay at one address.
  soup_server_add_handler(server_, nullptr, &FakeServer::onRequest, this, nullptr);
}

// Handlers are disconnected before the server is, since closing connections can emit signals that
// would call back into a half-destroyed object. Each forgetEndless() call erases its entry, which
// ends the loop.
FakeServer::~FakeServer() {
  while (!endless_.empty()) forgetEndless(endless_.back().get());
  for (SoupServerMessage* message : held_) {
    g_signal_handlers_disconnect_by_data(message, this);
    g_object_unref(message);
  }
  held_.clear();
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

FakeServer& FakeServer::enqueue(FakeReply reply) {
  replies_.push_back(std::move(reply));
  return *this;
}

void FakeServer::onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                           gpointer data) {
  auto* self = static_cast<FakeServer*>(data);
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  SoupMessageBody* body = soup_server_message_get_request_body(message);
  GUri* uri = soup_server_message_get_uri(message);
  GSocketAddress* remote = soup_server_message_get_remote_address(message);
  const char* host = soup_message_headers_get_one(headers, "Host");
  const char* contentType = soup_message_headers_get_one(headers, "Content-Type");
  const char* query = g_uri_get_query(uri);
  // A missing query or Host becomes an empty string, while a missing Content-Type stays
  // distinguishable as nullopt. Over a Unix socket the remote port is 0.
  RecordedRequest request{
      .method = soup_server_message_get_method(message),
      .path = path,
      .query = query ? query : "",
      .host = host ? host : "",
      .contentType = contentType ? std::optional<std::string>(contentType) : std::nullopt,
      .body = body->data ? std::string(body->data, static_cast<std::size_t>(body->length)) : std::string(),
      .remotePort = G_IS_INET_SOCKET_ADDRESS(remote)
                        ? g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(remote))
                        : 0,
      .receivedAt = g_get_monotonic_time(),
  };
  self->requests_.push_back(request);
  self->ports_.insert(request.remotePort);

  // With one reply queued and a handler set, the first request gets the queued reply and the
  // second goes to the handler.
  FakeReply reply;
  if (!self->replies_.empty()) {
    reply = std::move(self->replies_.front());
    self->replies_.pop_front();
  } else if (self->handler_) {
    reply = self->handler_(request);
  } else {
    reply = FakeReply::text("no reply scripted for " + request.target(), 404);
  }
  // Pausing keeps libsoup from responding once this callback returns. The rest of this reply is
  // dropped, because release() brings its own.
  if (reply.hold) {
    soup_server_message_pause(message);
    self->held_.push_back(static_cast<SoupServerMessage*>(g_object_ref(message)));
    // A client that gives up (or is aborted) ends the message without our answer.
    g_signal_connect(message, "disconnected", G_CALLBACK(&FakeServer::onMessageGone), self);
    g_signal_connect(message, "finished", G_CALLBACK(&FakeServer::onMessageGone), self);
    return;
  }
  self->answer(message, reply);
}

// Hanging up takes precedence: the connection is closed with no status, headers or body. The hold
// flag is not looked at here.
void FakeServer::answer(SoupServerMessage* message, const FakeReply& reply) {
  if (reply.hangUp) {
    GIOStream* connection = soup_server_message_steal_connection(message);
    g_io_stream_close(connection, nullptr, nullptr);
    g_object_unref(connection);
    return;
  }
  soup_server_message_set_status(message, reply.status, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : reply.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  if (reply.endless) {
    soup_message_headers_set_content_type(headers, "application/json", nullptr);
    if (reply.announcedLength)
      soup_message_headers_set_content_length(headers, static_cast<goffset>(*reply.announcedLength));
    else
      soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    // Written chunks are let go: the server's memory stays flat however long the body runs.
    soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
    // The extra reference keeps the message valid until forgetEndless(), and the body is copied
    // because the reply may not outlive this call.
    auto endless = std::make_unique<Endless>(
        Endless{this, static_cast<SoupServerMessage*>(g_object_ref(message)),
                g_bytes_new(reply.body.data(), reply.body.size())});
    g_signal_connect(message, "wrote-chunk", G_CALLBACK(&FakeServer::onWroteChunk), endless.get());
    g_signal_connect(message, "finished", G_CALLBACK(&FakeServer::onEndlessGone), endless.get());
    g_signal_connect(message, "disconnected", G_CALLBACK(&FakeServer::onEndlessGone), endless.get());
    endless_.push_back(std::move(endless));
    // The signal fires only after a chunk has gone out, so the first one has to be queued by hand.
    onWroteChunk(message, endless_.back().get());
    return;
  }
  // Copies the body, and replaces a Content-Type given in the reply's own headers.
  soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, reply.body.data(),
                                   reply.body.size());
}

// The next chunk as soon as one has gone out.
void FakeServer::onWroteChunk(SoupServerMessage* message, gpointer data) {
  auto* endless = static_cast<Endless*>(data);
  soup_message_body_append_bytes(soup_server_message_get_response_body(message), endless->chunk);
  // Counts bytes queued, not bytes sent: with a 1000-byte chunk it reads 1000 at the start and
  // 2000 once the first has been written.
  endless->server->endlessBytes_ += g_bytes_get_size(endless->chunk);
}

// Either "finished" or "disconnected" may come first. Whichever does removes both handlers, so the
// other can't reach the freed state.
void FakeServer::onEndlessGone(SoupServerMessage*, gpointer data) {
  auto* endless = static_cast<Endless*>(data);
  endless->server->forgetEndless(endless);
}

// Does nothing for a pointer not in the list. Handlers go first, as erasing the entry frees the
// data they point to.
void FakeServer::forgetEndless(Endless* endless) {
  for (auto it = endless_.begin(); it != endless_.end(); ++it) {
    if (it->get() != endless) continue;
    g_signal_handlers_disconnect_by_data(endless->message, endless);
    g_object_unref(endless->message);
    g_bytes_unref(endless->chunk);
    endless_.erase(it);
    return;
  }
}

void FakeServer::onMessageGone(SoupServerMessage* message, gpointer data) {
  static_cast<FakeServer*>(data)->forget(message);
}

// Drops a held request whose client has left, so that release() moves on to the next one still
// waiting.
void FakeServer::forget(SoupServerMessage* message) {
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (*it != message) continue;
    held_.erase(it);
    g_signal_handlers_disconnect_by_data(message, this);
    g_object_unref(message);
    return;
  }
}

// Answers the oldest held request, and throws if there is none. Once popped, the message is out of
// the destructor's reach, so its handlers must be removed here.
void FakeServer::release(FakeReply reply) {
  if (held_.empty()) throw std::logic_error("no held request to release");
  SoupServerMessage* message = held_.front();
  held_.pop_front();
  g_signal_handlers_disconnect_by_data(message, this);
  answer(message, reply);
  // Resumes only after the answer is in place, so that libsoup has a response to send.
  soup_server_message_unpause(message);
  g_object_unref(message);
}

// Binds to loopback port 0, notes the port the system chose and closes the socket without ever
// listening. The port is not reserved after that, so another process could still take it.
int unusedPort() {
  GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
  g_socket_bind(socket, any, FALSE, nullptr);
  GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
  const int port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  g_object_unref(any);
  g_object_unref(loopback);
  g_socket_close(socket, nullptr);
  g_object_unref(socket);
  return port;
}

// Only the state varies; the other fields are fixed. As each inner list is a pair starting with a
// string, nlohmann::json builds an object, not an array.
nlohmann::json statusJson(const std::string& state) {
  return {{"state", state},
          {"confirming_tty", ""},
          {"error", nullptr},
          {"cloud_init_ok", true},
          {"interactive", true},
          {"echo_syslog_id", "ornifel_echo"},
          {"log_syslog_id", "ornifel_log"},
          {"event_syslog_id", "ornifel_event"}};
}

}  // namespace testing_support
