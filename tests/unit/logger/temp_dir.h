#pragma once
// The shared scratch folder and file helpers, under the names the logger tests use.

#include "support/temp_dir.h"

namespace logger_test {

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

}  // namespace logger_test
