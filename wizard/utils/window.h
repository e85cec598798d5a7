#pragma once
// The host window as the wizard sees it: its title, whether the user may close it, and the
// one orderly close path (every close request, the user's or the program's, only completes
// `onWindowClosed`; the runner then stops everything and destroys the window).

#include <string>

#include "engine/future.h"

namespace ornifel_wizard {

engine::Future<void> setWindowTitle(const std::string& title);
engine::Future<void> setWindowClosable(bool closable);
// Makes sure the engine is initialised, then initialises the window-control facility.
engine::Future<void> ensureInitialized();
// Turns on prevent-close and completes once, at the first close request.
engine::Future<void> onWindowClosed();
// Requests a close exactly as the user's close button does.
engine::Future<void> closeWindow();
// Destroys the window at once, without a close request; the host program then ends.
engine::Future<void> destroyWindow();

// The window-control facility's events ("close", "focus", "blur", ...).
class WindowListener {
 public:
  virtual ~WindowListener() = default;
  virtual void onWindowEvent(const std::string& eventName) = 0;
};

void addWindowListener(WindowListener* listener);
void removeWindowListener(WindowListener* listener);

}  // namespace ornifel_wizard
