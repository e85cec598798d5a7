#pragma once
// Reserves a free TCP port on the IPv4 loopback address for the installer server: the socket
// keeps the port taken until the server process has been started.

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/future.h"

namespace setup_app {

// A listening socket on 127.0.0.1.
class ReservedSocket {
 public:
  explicit ReservedSocket(GSocket* socket);  // takes ownership
  ~ReservedSocket();
  ReservedSocket(const ReservedSocket&) = delete;
  ReservedSocket& operator=(const ReservedSocket&) = delete;

  std::uint16_t port() const { return port_; }
  bool isClosed() const { return socket_ == nullptr; }
  // Releases the port (idempotent).
  engine::Future<void> close();

 private:
  GSocket* socket_;
  std::uint16_t port_;
};

class TcpSocketService {
 public:
  static constexpr std::uint16_t kLowestPort = 49152;
  static constexpr std::uint16_t kPortCount = 11847;  // up to 60998
  static constexpr int kAttempts = 11;

  // `drawPort` picks the port of one attempt; by default uniformly from the range with the
  // system's cryptographically secure generator.
  explicit TcpSocketService(std::function<std::uint16_t()> drawPort = securePort);

  // A listening socket, or null when every attempt found its port taken.
  engine::Future<std::shared_ptr<ReservedSocket>> getRandomPortSocket() const;

  static std::uint16_t securePort();

 private:
  engine::Future<std::shared_ptr<ReservedSocket>> _tryBindUnsafe() const;
  std::function<std::uint16_t()> drawPort_;
};

}  // namespace setup_app
