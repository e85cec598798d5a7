#pragma once
// Where the installer server listens.

#include <gio/gio.h>

#include <string>

#include "client/gobject_ptr.h"

namespace pendrel_client {

class Endpoint {
 public:
  // 127.0.0.1 with the given port.
  static Endpoint localhost(int port);
  // A Unix-domain socket at `path` (no port).
  static Endpoint unixSocket(std::string path);

  // The numeric address, or the socket path.
  const std::string& address() const { return address_; }
  int port() const { return port_; }
  bool isUnixSocket() const { return unix_; }

  // The URL authority: "127.0.0.1:PORT", or "localhost" for a Unix-domain socket.
  std::string authority() const;
  // "Endpoint(127.0.0.1 , port: PORT)"; "Endpoint(PATH )" for a socket.
  std::string toString() const;

  // The socket address that every connection goes to.
  GObjectPtr<GSocketAddress> socketAddress() const;

  bool operator==(const Endpoint&) const = default;

 private:
  Endpoint(std::string address, int port, bool unix)
      : address_(std::move(address)), port_(port), unix_(unix) {}

  std::string address_;
  int port_ = 0;
  bool unix_ = false;
};

}  // namespace pendrel_client
