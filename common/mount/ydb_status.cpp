#include "common/mount/ydb_status.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "common/base/system_paths.h"
#include "common/base/text_tools.h"
#include "common/database/ydb_database_engine.h"
#include "common/settings/file_connection_control.h"

namespace qv {
namespace {

constexpr std::string_view kDatabaseExtension = ".ydb";

// The file name without a trailing ".ydb" (in any case), as the commit-file
// names drop it.
std::string WithoutExtension(std::string name) {
  if (TextTools::EndsWithIgnoringCaseAscii(name, kDatabaseExtension)) {
    name.resize(name.size() - kDatabaseExtension.size());
  }
  return name;
}

std::string VersionText(uint32_t version) { return fmt::format("{}.{}", version >> 16, version & 0xFFFF); }

bool FileExists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(name, ec);
}

}  // namespace

void YDB_Status::Fill(const YDB_DataBaseEngine* engine, int32_t result, std::string_view requestPath) {
  const DB_Info* info = engine ? engine->Info() : nullptr;
  if (info) {
    databaseIdentity = info->databaseIdentity;
    status = info->status;
    mountFlags = info->mountFlags;
    writtenVersion = info->writtenVersion;
    readVersion = info->readVersion;
    newerDatabase = writtenVersion > kCurrentVersion;
    olderDatabase = writtenVersion < kCurrentVersion;
    updateRequired = readVersion > kCurrentVersion;
    revisionNotSupported = writtenVersion < kOldestVersion;
    note.clear();
  } else {
    status = kStatusUnreachable;
  }
  if (status & kStatusUnreachable) note = kNotFoundNote;

  if (!requestPath.empty()) path = std::string(requestPath);

  std::string splitServer;
  std::string splitName;
  std::string splitFolder;
  SystemTools::SplitDatabasePath(path, splitServer, splitName, splitFolder);
  server = splitServer.empty() ? "." : splitServer;
  fileName = WithoutExtension(std::move(splitName));
  folder.clear();

  mountResult = result;
  notCurrentGeneration = result != kGenerationCurrent;
  statusNotZero = status != 0;
  cacheOn = engine && engine->Cache().Enabled();
  remoteServer = !server.empty() && server != ".";
}

std::string YDB_Status::HostKindText() const {
  switch (mountResult) {
    case kGenerationCurrent:
      return "Quorvantis Pro";
    case kGenerationPelmorik:
      return "Pelmorik";
    case kGenerationOld:
      return "Quorvantis";
    default:
      return "Unknown host";
  }
}

bool YDB_Status::IsOtherHost() const {
  return (status & kStatusUnreachable) == 0 && mountResult != kGenerationCurrent;
}

uint32_t YDB_Status::StateCode(YDB_MountState state) const {
  if (status == 0 && !state.mounted && !state.pending) return kStateNone;
  if (status != 0 || revisionNotSupported || DataGone()) return kStateFailed;
  if (notCurrentGeneration || updateRequired) return kStateReadOnly;
  return kStateReady;
}

bool YDB_Status::HasWarning(YDB_MountState state) const {
  const uint32_t code = StateCode(state);
  if (code == kStateFailed || code == kStateReadOnly) return true;
  if (newerDatabase || olderDatabase || databaseChange != DatabaseFileState::kSame) return true;
  return state.mounted && IsOtherHost();
}

std::string YDB_Status::StateText(std::string_view separator, YDB_MountState state) const {
  if (!HasWarning(state)) return {};
  std::string text;
  auto add = [&](std::string_view item) {
    text += item;
    text += separator;
  };
  if (databaseChange != DatabaseFileState::kSame) add(DatabaseFileStateText(databaseChange));
  if (notCurrentGeneration) add("Readonly");
  if (revisionNotSupported) add("Database revision not supported");
  if (updateRequired) add("Update required (YDB v" + VersionText(readVersion) + " compliance required)");
  if (olderDatabase) add("An older database is mounted (YDB v" + VersionText(writtenVersion) + ")");
  if (IsOtherHost()) add(HostKindText() + " database");
  if (status & kStatusUnreachable) text += note;
  return text;
}

int32_t YDB_Status::StateImageIndex(YDB_MountState state) const {
  if (status != 0 || DataGone()) return kImageFailed;
  if (state.pending) return kImagePending;
  if (state.mounted) return kImageMounted;
  return kImageNotMounted;
}

bool YDB_Status::DataGone() const {
  return databaseChange == DatabaseFileState::kMoved || databaseChange == DatabaseFileState::kDamaged;
}

bool YDB_Status::CommitFilePending(YDB_MountState state) const {
  if (state.mounted || path.empty()) return false;
  FileConnectionControl location;
  location.SetLocation(path, "");
  return FileExists(location.CommitFileName()) || FileExists(location.SecondCommitFileName());
}

}  // namespace qv
