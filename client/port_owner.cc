/*
 * Decides whether the installer's port is held by root or the own user, from the kernel's socket
 * tables. PortOwnerCheck::verify calls checkPortOwnership, which loads each table with readTable
 * and has listenersIn pick the listening entries for the port; their uids make the verdict.
 * Addresses are compared as text in the kernel's hexadecimal form, so nothing in a table is
 * converted back to an address. verify then turns the verdict into a normal return or a thrown
 * ForeignPortOwner.
 */
#include "client/port_owner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "engine/timer.h"
#include "logger/logger.h"

namespace pendrel_client {

namespace {

const ornifel_logger::Logger& log() {
  static const ornifel_logger::Logger logger("pendrel_client");
  return logger;
}

// An address as the kernel writes it in /proc/net/tcp*: each 32-bit word of the address in
// the machine's own order, in hexadecimal.
std::string procForm(const void* address, std::size_t bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes; at += 4) {
    std::uint32_t word = 0;
    std::memcpy(&word, static_cast<const char*>(address) + at, 4);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", word);
    text += hex;
  }
  return text;
}

// The wildcard addresses count too, because a socket bound to them also takes connections to
// 127.0.0.1. "::1" is left out: it does not receive IPv4 connections. On a little-endian machine
// the mapped form becomes "0000000000000000FFFF00000100007F".
std::vector<std::string> acceptedAddresses(bool ipv6) {
  std::vector<std::string> forms;
  if (!ipv6) {
    for (const char* address : {"127.0.0.1", "0.0.0.0"}) {
      in_addr parsed{};
      inet_pton(AF_INET, address, &parsed);
      forms.push_back(procForm(&parsed, sizeof parsed));
    }
  } else {
    for (const char* address : {"::", "::ffff:127.0.0.1"}) {
      in6_addr parsed{};
      inet_pton(AF_INET6, address, &parsed);
      forms.push_back(procForm(&parsed, sizeof parsed));
    }
  }
  return forms;
}

// At most this much of a table is read: a machine's whole socket list fits many times over.
constexpr std::size_t kTableLimit = 16 * 1024 * 1024;

std::optional<std::string> readTable(const std::string& path) {
  // O_NOFOLLOW refuses a symbolic link only in the last path component, so /proc/net may itself be
  // one. O_NONBLOCK keeps the open from hanging if the path names a FIFO.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      // A signal interrupted the read before any data came: nothing is lost by trying again.
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0 || text.size() + static_cast<std::size_t>(got) > kTableLimit) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

}  // namespace

std::vector<PortListener> listenersIn(const std::string& table, int port, bool ipv6) {
  const std::vector<std::string> accepted = acceptedAddresses(ipv6);
  char portHex[8];
  // The table writes ports as four upper-case hex digits, so 8080 is looked for as "1F90".
  std::snprintf(portHex, sizeof portHex, "%04X", static_cast<unsigned>(port) & 0xFFFF);
  std::vector<PortListener> listeners;
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid;
    // The transmit and receive queues share one column, as do the timer's two values, which makes
    // the uid the eighth blank-separated field.
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
    if (state != "0A") continue;  // TCP_LISTEN
    // The local column reads like "0100007F:1F90": address, colon, port.
    const auto colon = local.find(':');
    if (colon == std::string::npos || local.substr(colon + 1) != portHex) continue;
    const std::string address = local.substr(0, colon);
    bool matches = false;
    for (const std::string& form : accepted) matches = matches || strcasecmp(address.c_str(), form.c_str()) == 0;
    if (!matches) continue;
    char* end = nullptr;
    const unsigned long owner = std::strtoul(uid.c_str(), &end, 10);
    // Drops the line when the uid has no digits or is followed by other characters.
    if (end == uid.c_str() || *end != '\0') continue;
    listeners.push_back(PortListener{.uid = static_cast<uid_t>(owner)});
  }
  return listeners;
}

// Only the IPv4 table is required: without it the verdict is unreadable, whatever tcp6 holds. One
// foreign listener outweighs any number of own ones: with ownUid 1000, listeners of uids 0, 1000
// and 1001 give foreign with foreignUid 1001.
PortOwnership checkPortOwnership(int port, uid_t ownUid, const std::string& procNet) {
  const auto tcp = readTable(procNet + "/tcp");
  if (!tcp) return {.verdict = PortOwnership::Verdict::unreadable};
  std::vector<PortListener> listeners = listenersIn(*tcp, port, false);
  // Without IPv6 there is no tcp6 table, and nothing can listen there.
  if (const auto tcp6 = readTable(procNet + "/tcp6")) {
    const auto more = listenersIn(*tcp6, port, true);
    listeners.insert(listeners.end(), more.begin(), more.end());
  }
  if (listeners.empty()) return {.verdict = PortOwnership::Verdict::noEntry};
  for (const PortListener& listener : listeners) {
    if (listener.uid != 0 && listener.uid != ownUid)
      return {.verdict = PortOwnership::Verdict::foreign, .foreignUid = listener.uid};
  }
  return {.verdict = PortOwnership::Verdict::ours};
}

ForeignPortOwner::ForeignPortOwner(int port, std::optional<uid_t> uid)
    : engine::Error("Another program holds the installer's port " + std::to_string(port) +
                    (uid ? " (uid " + std::to_string(*uid) + ")" : std::string(" (no listener of ours)"))),
      port_(port),
      uid_(uid) {}

// A coroutine that uses its members again after the pause, so the PortOwnerCheck must outlive the
// returned future.
engine::Future<void> PortOwnerCheck::verify() {
  PortOwnership owned = checkPortOwnership(settings_.port, settings_.ownUid, settings_.procNet);
  if (owned.verdict == PortOwnership::Verdict::noEntry) {
    // A listener may be on its way (or just gone): one more look after a short pause.
    auto paused = engine::delay(settings_.recheckPause);
    co_await paused;
    // This second verdict replaces the first entirely; noEntry is now final and is handled like
    // foreign below, with foreignUid left empty.
    owned = checkPortOwnership(settings_.port, settings_.ownUid, settings_.procNet);
  }
  switch (owned.verdict) {
    case PortOwnership::Verdict::ours:
      co_return;
    case PortOwnership::Verdict::unreadable:
      // The flag belongs to the object, so repeated calls of verify on an unreadable table log a
      // single warning.
      if (!warned_) {
        warned_ = true;
        log().warning("Cannot read " + settings_.procNet + "/tcp: the owner of port " +
                      std::to_string(settings_.port) + " is not checked");
      }
      co_return;
    case PortOwnership::Verdict::noEntry:
    case PortOwnership::Verdict::foreign:
      break;
  }
  ForeignPortOwner foreign(settings_.port, owned.foreignUid);
  log().error("Port " + std::to_string(settings_.port) + " is held by " +
              (owned.foreignUid ? "uid " + std::to_string(*owned.foreignUid) : std::string("no listener of ours")) +
              ": nothing is sent to it");
  // The listener is taken out of the member before it runs, so a later verify, or one started from
  // within the listener, throws without telling it again.
  if (auto listener = std::exchange(onForeign_, nullptr)) listener(foreign);
  throw foreign;
}

}  // namespace pendrel_client
