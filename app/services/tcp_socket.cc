/*
 * Finds a free port by binding and listening on it, so the answer holds for as long as the socket
 * stays open. getRandomPortSocket() repeats _tryBindUnsafe(), which draws one port each time,
 * until a bind succeeds or the tries run out. The ReservedSocket it returns owns the socket, and
 * closing that frees the port.
 */
#include "app/services/tcp_socket.h"

#include <sys/random.h>

#include <cerrno>
#include <limits>

#include "engine/gio_async.h"

namespace setup_app {

// The port is read back from the socket, so binding to 0 still reports the port the system chose.
ReservedSocket::ReservedSocket(GSocket* socket) : socket_(socket), port_(0) {
  g_autoptr(GSocketAddress) local = g_socket_get_local_address(socket_, nullptr);
  if (local && G_IS_INET_SOCKET_ADDRESS(local)) port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
}

ReservedSocket::~ReservedSocket() {
  if (socket_) {
    g_socket_close(socket_, nullptr);
    g_object_unref(socket_);
  }
}

engine::Future<void> ReservedSocket::close() {
  if (socket_) {
    GError* error = nullptr;
    // The reference is dropped and cleared before an error can be thrown, so a later call or the
    // destructor finds nothing left to free.
    g_socket_close(socket_, &error);
    g_object_unref(socket_);
    socket_ = nullptr;
    engine::throwIfError(error);
  }
  co_return;
}

TcpSocketService::TcpSocketService(std::function<std::uint16_t()> drawPort) : drawPort_(std::move(drawPort)) {}

std::uint16_t TcpSocketService::securePort() {
  // Rejection sampling keeps the draw uniform over the range.
  constexpr std::uint32_t range = kPortCount;
  // The largest multiple of range that fits: 11847 * 362536 = 4294963992. Draws from there up
  // would favour the lowest 3304 ports.
  constexpr std::uint32_t limit = std::numeric_limits<std::uint32_t>::max() - std::numeric_limits<std::uint32_t>::max() % range;
  std::uint32_t value = 0;
  do {
    ssize_t got = getrandom(&value, sizeof value, 0);
    if (got != static_cast<ssize_t>(sizeof value)) {
      if (got < 0 && errno == EINTR) continue;
      throw engine::Error("the system's secure random generator failed");
    }
  } while (value >= limit);
  return static_cast<std::uint16_t>(kLowestPort + value % range);
}

engine::Future<std::shared_ptr<ReservedSocket>> TcpSocketService::_tryBindUnsafe() const {
  const std::uint16_t port = drawPort_();
  GError* error = nullptr;
  g_autoptr(GSocket) socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  if (!socket) {
    g_clear_error(&error);
    co_return nullptr;
  }
  g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  g_autoptr(GSocketAddress) address = g_inet_socket_address_new(loopback, port);
  // No address sharing: a port that another socket holds must count as taken.
  if (!g_socket_bind(socket, address, FALSE, &error) || !g_socket_listen(socket, &error)) {
    g_clear_error(&error);
    co_return nullptr;
  }
  // Stealing empties the autoptr, whose cleanup would otherwise unref the socket handed over here.
  co_return std::make_shared<ReservedSocket>(static_cast<GSocket*>(g_steal_pointer(&socket)));
}

engine::Future<std::shared_ptr<ReservedSocket>> TcpSocketService::getRandomPortSocket() const {
  std::shared_ptr<ReservedSocket> socket;
  int attempts = 0;
  do {
    ++attempts;
    auto bound = _tryBindUnsafe();
    socket = co_await bound;
  } while (!socket && attempts <= kAttempts - 1);
  co_return socket;
}

}  // namespace setup_app
