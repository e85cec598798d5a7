#pragma once
// Opens links in the desktop's default handler.

#include <string>

#include "engine/future.h"

namespace ornifel_wizard {

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // True when the link was handed to a handler; false (and an error line) when none can open it.
  virtual engine::Future<bool> launchUrl(std::string url);
};

// The registered UrlLauncher's launchUrl.
engine::Future<bool> launchUrl(std::string url);

}  // namespace ornifel_wizard
