/*
 * Sends the formatted record and its newline in one write.
 */
#include "logger/console_output.h"

namespace ornifel_logger {

void ConsoleOutput::write(const LogRecord& record) {
  std::string line = formatRecord(record);
  line += '\n';
  out_.write(line);
}

}  // namespace ornifel_logger
