#include "console/tools/change_refusals.h"

#include "common/model/commit_writer.h"
#include "console/framework/client_setup_data.h"

namespace qv {

std::string CommitRefusalText(int code) {
  if (code >= 0) return {};
  switch (code) {
    case -1:
      return "Not committed: the database is mounted read-only";
    case kCommitNotOpened:
      return "Not committed: the commit file could not be opened";
    case kCommitWriteFailed:
      return "Not committed: the commit file could not be written";
    case kCommitNotAllowed:
      return "Not committed: this computer may not change the database";
    case kCommitDatabaseGone:
      return "Not committed: the database is no longer the one this console read (moved away, replaced or damaged)";
    default:
      return "Not committed: error " + std::to_string(code);
  }
}

std::string TakeCommitRefusalText(ClientSetupData& settings, int code) {
  if (code >= 0) return {};
  const std::string reason = settings.TakeCommitRefusalReason();
  return reason.empty() ? CommitRefusalText(code) : "Not committed: " + reason;
}

std::string SettingsWriteText(int code, bool denied) {
  if (denied) return "Settings not saved: this console may not change the database";
  if (code == 1) return {};
  switch (code) {
    case 0:
      return "Settings not saved: the service settings were never read";
    case -998:
      return "Settings not saved: no database name";
    case -3:
      return "Settings not saved: the settings could not be written";
    default:
      return "Settings not saved: error " + std::to_string(code);
  }
}

}  // namespace qv
