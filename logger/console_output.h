#pragma once
// Writes each record, without a time stamp, as one line to standard output.

#include "logger/record.h"
#include "logger/standard_output.h"

namespace ornifel_logger {

class ConsoleOutput : public LogOutput {
 public:
  explicit ConsoleOutput(OutputWriter& out = OutputWriter::standardOutput()) : out_(out) {}
  void write(const LogRecord& record) override;

 private:
  OutputWriter& out_;
};

}  // namespace ornifel_logger
