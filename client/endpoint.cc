/*
 * Describes where connections go, as a URL authority, a log text or a GIO socket address; port 0
 * is left out of both texts.
 */
#include "client/endpoint.h"

#include <gio/gunixsocketaddress.h>

#include "engine/error.h"

namespace pendrel_client {

Endpoint Endpoint::localhost(int port) {
  if (port < 0 || port > 65535) throw engine::ArgumentError("Invalid port " + std::to_string(port));
  return Endpoint("127.0.0.1", port, false);
}

Endpoint Endpoint::unixSocket(std::string path) { return Endpoint(std::move(path), 0, true); }

std::string Endpoint::authority() const {
  // A socket path cannot stand in a URL authority; the connection itself uses socketAddress().
  if (unix_) return "localhost";
  // An IPv6 literal needs brackets in a URL.
  std::string host = address_.find(':') != std::string::npos ? "[" + address_ + "]" : address_;
  return port_ != 0 ? host + ":" + std::to_string(port_) : host;
}

std::string Endpoint::toString() const {
  return "Endpoint(" + address_ + " " + (port_ != 0 ? ", port: " + std::to_string(port_) : std::string()) +
         ")";
}

GObjectPtr<GSocketAddress> Endpoint::socketAddress() const {
  if (unix_) return adoptGObject(g_unix_socket_address_new(address_.c_str()));
  auto inet = adoptGObject(g_inet_address_new_from_string(address_.c_str()));
  // The cast loses nothing, since localhost() refuses ports outside 0 to 65535.
  return adoptGObject(g_inet_socket_address_new(inet.get(), static_cast<guint16>(port_)));
}

}  // namespace pendrel_client
