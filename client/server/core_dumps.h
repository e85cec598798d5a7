#pragma once
// The wizard's memory holds what the user typed (the password among it), so the process makes
// no core dumps of itself. The installer server's launcher gets back the limit the wizard was
// started with, so that the server's own crash reports stay as the system has them.

#include <sys/resource.h>

#include <optional>

namespace pendrel_client {

class CoreDumps {
 public:
  // Sets the soft core size limit to 0 (the hard limit stays as it is) and makes the process not
  // dumpable, which also keeps other processes of the user from reading its memory. Remembers
  // the soft limit it had; a second call changes nothing.
  static void disableForThisProcess();

  // The soft limit the process had before `disableForThisProcess`, if that was called.
  static std::optional<rlim_t> originalSoftLimit();

  // In a child between fork and exec: puts that soft limit back (the kernel makes the new
  // program dumpable again by itself). Async-signal-safe; nothing when the limit was not changed.
  static void restoreInChild();

  // Tests only: undoes `disableForThisProcess` and forgets the limit.
  static void restoreForTesting();
};

}  // namespace pendrel_client
