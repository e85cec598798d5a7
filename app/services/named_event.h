#pragma once
// The Windows named events through which the launcher that registers the distribution and the
// wizard coordinate. The wizard only listens; the host's native side reports when one is set.

#include <string>

#include "engine/future.h"

namespace setup_app {

class NamedEvent {
 public:
  // Listens for the event from now on. A name listened to twice fails with an argument error.
  explicit NamedEvent(std::string name);

  const std::string& name() const { return name_; }
  // Completes when the event is set.
  engine::Future<void> future() const { return completer_.future(); }

 private:
  std::string name_;
  engine::Completer<void> completer_;
};

// The pair of events of one distribution; the close event closes the window.
class WslSetupEvents {
 public:
  WslSetupEvents(NamedEvent closeOobe, NamedEvent registered);

  const NamedEvent& closeOobe() const { return closeOobe_; }
  const NamedEvent& registered() const { return registered_; }

 private:
  NamedEvent closeOobe_;
  NamedEvent registered_;
};

// "Local\<distribution>-registered" and "Local\<distribution>-close-oobe".
std::string registeredEventName(const std::string& distroName);
std::string closeOobeEventName(const std::string& distroName);

}  // namespace setup_app
