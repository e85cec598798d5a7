#include "logger/console_output.h"

namespace ornifel_logger {

void ConsoleOutput::write(const LogRecord& record) {
  std::string line = formatRecord(record);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stream_);
  // Flushed per record: the console is often a pipe, and lines must not wait there.
  std::fflush(stream_);
}

}  // namespace ornifel_logger
