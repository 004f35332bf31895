// EngineData: the write-access decision, the commit writer and the helpers
// that build a payload and commit it, and deleting a domain.
#include "common/base/error_reporter.h"
#include "common/model/commit_database_identity.h"
#include "common/model/commit_field_mark.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/database_file_look.h"
#include "common/model/engine_data.h"

namespace qv {

bool IsCommitAllowedBy(const PortMappings* list, std::uint32_t engineOptions, std::string_view machineName) {
  const bool denyPolicy = (engineOptions & kEngineOptionWriteAccessDeny) != 0;
  if (list == nullptr) return !denyPolicy;
  // Senders write their machine name lower-cased while administrators type
  // the list's names as they like: ASCII case is ignored.
  const bool named = list->HasNameIgnoringCase(machineName);
  return denyPolicy ? named : !named;
}

bool EngineData::IsCommitAllowed(std::string_view machineName) const {
  return IsCommitAllowedBy(PortTable(kPortMapWriteAccess), store.engineOptions, machineName);
}

bool EngineData::IsRestrictedClient() const { return !IsCommitAllowed(senderName) && store.restrictionWord != 0; }

int EngineData::AppendCommitRecord(std::string_view kind, const void* payload, std::size_t length,
                                   const FieldMark* mark) {
  if (!IsCommitAllowed(senderName)) {
    if (errorReporter_ != nullptr) {
      errorReporter_->ReportError("Could not commit data (the write-access list of the database does not let '" +
                                  senderName + "' commit)");
    }
    lastCommitResult_ = kCommitNotAllowed;
    return lastCommitResult_;
  }
  if (databaseReplaced) {
    if (errorReporter_ != nullptr) {
      errorReporter_->ReportError("Could not commit data (" +
                                  std::string(DatabaseFileStateText(DatabaseFileState::kReplaced)) + ": '" +
                                  location.databasePath + "' is not the database you mounted; mount it to change it)");
    }
    lastCommitResult_ = kCommitDatabaseGone;
    return lastCommitResult_;
  }
  if (databaseIdentity != 0) {
    // A change is made against the database this model was read from: when
    // another file stands at the path now (or none, or a cut one), the
    // change belongs nowhere there, and it is not written.
    const std::shared_ptr<FileSystem> files = commitAccess.fileSystem ? commitAccess.fileSystem : PosixFileSystem();
    const DatabaseFileLook look = LookAtDatabaseFile(*files, location.databasePath, databaseIdentity);
    if (look.state != DatabaseFileState::kSame) {
      if (errorReporter_ != nullptr) {
        std::string why(DatabaseFileStateText(look.state));
        if (!look.reason.empty()) why += " (" + look.reason + ")";
        errorReporter_->ReportError("Could not commit data (" + why + ": '" + location.databasePath +
                                    "' is no longer the database this change was made for)");
      }
      lastCommitResult_ = kCommitDatabaseGone;
      return lastCommitResult_;
    }
  }
  const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(payload), payload ? length : 0);
  std::vector<std::uint8_t> marked;
  if (mark != nullptr) {
    const std::vector<std::uint8_t> trailer = EncodeFieldMark(*mark);
    marked.reserve(bytes.size() + trailer.size());
    marked.assign(bytes.begin(), bytes.end());
    marked.insert(marked.end(), trailer.begin(), trailer.end());
  }
  std::vector<std::uint8_t> record =
      BuildCommitRecord(kind, senderName, mark != nullptr ? std::span<const std::uint8_t>(marked) : bytes);
  if (databaseIdentity != 0) {
    // The identity goes in the same write as the record it names.
    std::vector<std::uint8_t> named = BuildDatabaseIdentityRecord(senderName, databaseIdentity);
    named.insert(named.end(), record.begin(), record.end());
    record = std::move(named);
  }
  // A burst flushes its records when it ends: a failure then is this
  // model's to report.
  if (CommitFileAppender* burst = CommitFileBurst::For(location.commitFile)) burst->ReportFailuresTo(errorReporter_);
  const CommitAppendResult result = AppendToCommitFile(location.commitFile, record, {}, commitAccess);
  if (!result.notice.empty() && errorReporter_ != nullptr) errorReporter_->ReportError(result.notice);
  if (result.code != kCommitAppended) {
    if (errorReporter_ != nullptr) errorReporter_->ReportError(result.message);
    lastCommitResult_ = result.code;
    return lastCommitResult_;
  }
  ++commitCounter;
  lastCommitResult_ = static_cast<int>(commitCounter);
  return lastCommitResult_;
}

int EngineData::CommitPortMapping(const PortMappingEntry& entry, int table) {
  const auto payload = PortMappingPayload(entry);
  return AppendCommitRecord(PortMappingKind(table), payload);
}

int EngineData::DeleteDomain(std::int16_t id, bool commit) {
  if (id <= 0) return -1;
  DomainWorkGroup* domain = FindDomain(id);
  if (domain == nullptr) return -2;
  const auto memberId = static_cast<std::uint16_t>(id);
  for (DynamicData* n = NextNode(nullptr); n != nullptr; n = NextNode(n)) {
    if (n->basic.domainId != memberId) continue;
    n->basic.domainId = static_cast<std::uint16_t>(n->IsUser() ? kDefaultUserDomainId : kDefaultDeviceDomainId);
  }
  const auto before = DomainValuesPayload(*domain);
  domain->flags |= kDwgDeleted;
  if (commit) {
    // The deleted bit alone: a change another console made meanwhile stays.
    const auto payload = DomainValuesPayload(*domain);
    const std::optional<FieldMark> mark = ComputeFieldMark(kCommitDomainValues, payload, {before});
    AppendCommitRecord(kCommitDomainValues, payload, mark ? &*mark : nullptr);
  }
  return 1;
}

}  // namespace qv
