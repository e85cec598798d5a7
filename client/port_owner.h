#pragma once
// Who listens on the installer's port: the loopback port is no secret, and any local user can
// bind it once the wizard has let it go. Before anything the user typed or chose goes out, every
// listening socket that can take a connection to 127.0.0.1 on the port must belong to root or to
// the wizard's own user.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/future.h"

namespace pendrel_client {

struct PortListener {
  uid_t uid = 0;
  bool operator==(const PortListener&) const = default;
};

// The LISTEN entries for `port` in a /proc/net/tcp table (127.0.0.1 and 0.0.0.0) or, with
// `ipv6`, a /proc/net/tcp6 table (:: and ::ffff:127.0.0.1). Lines that do not parse are skipped.
std::vector<PortListener> listenersIn(const std::string& table, int port, bool ipv6);

struct PortOwnership {
  enum class Verdict { ours, foreign, noEntry, unreadable };
  Verdict verdict = Verdict::unreadable;
  // The first owner that is neither root nor `ownUid` (foreign only).
  std::optional<uid_t> foreignUid = std::nullopt;
};

// Reads the tables under `procNet` (normally "/proc/net"); `ownUid` is the wizard's user.
PortOwnership checkPortOwnership(int port, uid_t ownUid, const std::string& procNet = "/proc/net");

// Another user's program holds the port: nothing was sent.
class ForeignPortOwner : public engine::Error {
 public:
  ForeignPortOwner(int port, std::optional<uid_t> uid);
  int port() const { return port_; }
  std::optional<uid_t> uid() const { return uid_; }

 private:
  int port_;
  std::optional<uid_t> uid_;
};

// The check as the client and the readiness wait run it: a table without an entry is looked at
// again after `recheckPause`, then counts as foreign; tables that cannot be read at all give a
// warning once and the check passes. Fails with ForeignPortOwner, after telling `onForeign`.
class PortOwnerCheck {
 public:
  struct Settings {
    int port = 0;
    uid_t ownUid = 0;
    std::string procNet = "/proc/net";
    std::chrono::milliseconds recheckPause = std::chrono::milliseconds(200);
  };
  explicit PortOwnerCheck(Settings settings) : settings_(std::move(settings)) {}

  engine::Future<void> verify();
  // Runs once, at the first foreign owner found.
  void onForeign(std::function<void(const ForeignPortOwner&)> listener) { onForeign_ = std::move(listener); }

 private:
  Settings settings_;
  bool warned_ = false;
  std::function<void(const ForeignPortOwner&)> onForeign_;
};

}  // namespace pendrel_client
