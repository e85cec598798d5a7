/*
 * Turns core dumps off for this process and remembers the soft limit it had, so that a forked
 * child can take it back.
 */
#include "client/server/core_dumps.h"

#include <sys/prctl.h>

namespace pendrel_client {
namespace {

// Plain values: read after fork, where nothing but async-signal-safe code may run.
bool limitSaved = false;
rlim_t savedSoftLimit = 0;

}  // namespace

void CoreDumps::disableForThisProcess() {
  // A second call would read the lowered limit, 0, and save it as the original.
  if (limitSaved) return;
  rlimit limit{};
  if (::getrlimit(RLIMIT_CORE, &limit) != 0) return;
  savedSoftLimit = limit.rlim_cur;
  limitSaved = true;
  // The hard limit stays as it was, which lets restoreInChild raise the soft one again without
  // privileges.
  limit.rlim_cur = 0;
  ::setrlimit(RLIMIT_CORE, &limit);
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

std::optional<rlim_t> CoreDumps::originalSoftLimit() {
  return limitSaved ? std::optional<rlim_t>(savedSoftLimit) : std::nullopt;
}

void CoreDumps::restoreInChild() {
  if (!limitSaved) return;
  rlimit limit{};
  if (::getrlimit(RLIMIT_CORE, &limit) != 0) return;
  limit.rlim_cur = savedSoftLimit;
  ::setrlimit(RLIMIT_CORE, &limit);
}

void CoreDumps::restoreForTesting() {
  // Has to run before limitSaved is cleared, or it would return without restoring.
  restoreInChild();
  ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  limitSaved = false;
}

}  // namespace pendrel_client
