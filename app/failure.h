#pragma once
// What went wrong, as the failure view and the slides' error overlay show it: one record, so the
// two never disagree.

#include <optional>
#include <string>

#include "client/types.h"

namespace setup_app {

class AppLocalizations;

enum class FailureKind {
  serverDidNotStart,  // the readiness wait gave up, or the launcher could not start it
  serverLost,         // the server or its launcher ended, or it stopped answering
  installationFailed, // the status turned ERROR
  installerError,     // the installation journal gave an error line
  portTaken,          // another user's program listens on the installer's port
};

struct Failure {
  FailureKind kind = FailureKind::serverLost;
  // What the installer said: its journal line, or "KIND base" of the error report. Cut to a
  // short prefix when it comes from outside.
  std::string detail = {};

  bool operator==(const Failure&) const = default;

  // ERROR, with the kind and base of the status's error report when it has one.
  static Failure installationFailed(const pendrel_client::ApplicationStatus& status);
  static Failure installerError(const std::string& journalLine);
};

// Texts from outside (a journal line, a report's base) are shown at most this long.
inline constexpr std::size_t kFailureDetailLimit = 200;
// `text` cut to `limit` bytes on a character boundary, with "…" when cut.
std::string shortened(const std::string& text, std::size_t limit = kFailureDetailLimit);

// The cause line, in the catalogue's language: "Cause: " and what failed.
std::string failureCause(const Failure& failure, const AppLocalizations& l10n);
// The title: "Setup failed" for a failed installation, "Something went wrong" otherwise.
std::string failureTitle(const Failure& failure, const AppLocalizations& l10n);

}  // namespace setup_app
