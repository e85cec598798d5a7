#pragma once
// Writes each record, without a time stamp, as one line to standard output.

#include <cstdio>

#include "logger/record.h"

namespace ornifel_logger {

class ConsoleOutput : public LogOutput {
 public:
  explicit ConsoleOutput(std::FILE* stream = stdout) : stream_(stream) {}
  void write(const LogRecord& record) override;

 private:
  std::FILE* stream_;
};

}  // namespace ornifel_logger
