#pragma once
// The installation journal as the first page shows it.

#include <string>

#include "controls/log_view.h"
#include "engine/stream.h"

namespace setup_app {

// The journal: a log view in a monospace face on a dark background.
class JournalView : public ornifel_controls::LogView {
 public:
  explicit JournalView(engine::Stream<std::string> journal);
};

}  // namespace setup_app
