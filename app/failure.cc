/*
 * Builds failure records from a status or a journal line, and words them as a localized title and
 * cause. Outside text is shortened when the record is made, so the wording functions use the
 * detail as it stands.
 */
#include "app/failure.h"

#include <glib.h>

#include "app/l10n/app_localizations.h"

namespace setup_app {

// With limit 4, "abc€" (6 bytes) would be cut inside the three-byte "€", so the end moves back to
// 3 and the result is "abc…". The ellipsis comes on top of the limit.
std::string shortened(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // Back to the start of a character, never into the middle of one.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "…";
}

Failure Failure::installationFailed(const pendrel_client::ApplicationStatus& status) {
  Failure failure{.kind = FailureKind::installationFailed};
  // Without a report the detail stays empty, and failureCause picks the wording that has no report
  // in it.
  if (const auto& report = status.error())
    failure.detail = shortened(std::string(pendrel_client::enumName(report->kind())) + " " + report->base());
  return failure;
}

Failure Failure::installerError(const std::string& journalLine) {
  // The journal is not ours: what is not UTF-8 must not reach a label.
  gchar* valid = g_utf8_make_valid(journalLine.data(), static_cast<gssize>(journalLine.size()));
  std::string line(valid);
  g_free(valid);
  // Shortened after the repair: a replaced byte can grow to three, and the cut needs valid UTF-8
  // to find where a character starts.
  return Failure{.kind = FailureKind::installerError, .detail = shortened(line)};
}

std::string failureCause(const Failure& failure, const AppLocalizations& l10n) {
  std::string cause;
  switch (failure.kind) {
    case FailureKind::serverDidNotStart:
      cause = l10n.failureCauseServerDidNotStart();
      break;
    case FailureKind::serverLost:
      cause = l10n.failureCauseServerLost();
      break;
    case FailureKind::installationFailed:
      cause = failure.detail.empty() ? l10n.failureCauseInstallationFailed()
                                     : l10n.failureCauseInstallationFailedReport(failure.detail);
      break;
    case FailureKind::installerError:
      cause = failure.detail;
      break;
    case FailureKind::portTaken:
      cause = l10n.failureCausePortTaken();
      break;
  }
  return l10n.failureCauseLine(cause);
}

std::string failureTitle(const Failure& failure, const AppLocalizations& l10n) {
  return failure.kind == FailureKind::installationFailed ? l10n.setupFailedTitle()
                                                         : l10n.installationSlidesErrorTitle();
}

}  // namespace setup_app
