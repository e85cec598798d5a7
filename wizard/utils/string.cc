#include "wizard/utils/string.h"

namespace ornifel_wizard {

std::string sanitize(std::string_view text) {
  // Working on bytes rather than characters gives the same result: every byte of a multi-byte
  // UTF-8 character becomes "-", and the run collapses to one "-" like a single replacement.
  std::string out;
  out.reserve(text.size());
  bool pendingDash = false;
  for (const char c : text) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!kept) {
      pendingDash = !out.empty();  // leading dashes are dropped, trailing ones never written
      continue;
    }
    if (pendingDash) out.push_back('-');
    pendingDash = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace ornifel_wizard
