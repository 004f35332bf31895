#include "engine/core/engine_registry_server.h"

#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/core/registry_export.h"
#include "platform/atomic_file.h"
#include "platform/registry_machines.h"

namespace qv {
EngineRegistryServer::EngineRegistryServer() { server_.clear(); }

namespace {

// The store's own words for the failure that the read lines from `lines`
// on logged: the last "Registry not reachable", "Key not opened" or
// "Registry read error" line's text, or what the check found missing.
std::string ReadFailureIn(std::string_view lines) {
  static constexpr std::string_view kFailures[] = {"Registry not reachable: ", "Key not opened: ",
                                                   "Registry read error: "};
  std::string found;
  for (std::size_t start = 0; start < lines.size();) {
    std::size_t end = lines.find("\r\n", start);
    if (end == std::string_view::npos) end = lines.size();
    const std::string_view line = lines.substr(start, end - start);
    start = end + 2;
    for (const std::string_view prefix : kFailures) {
      if (line.starts_with(prefix)) found = line.substr(prefix.size());
    }
    if (found.empty() && line == "Registry check failure!") found = "DatabaseName or DatabaseDir is missing";
  }
  return found;
}

}  // namespace

int EngineRegistryServer::Read(const std::string& server, int mode, uint32_t identityLow, uint32_t identityHigh) {
  const std::size_t logged = Log().size();
  const int result = ReadWithCodes(server, mode, identityLow, identityHigh, {-3, -4, kValueEngineRead});
  readFailure_ = result < 0 ? ReadFailureIn(std::string_view(Log()).substr(logged)) : std::string();
  return result;
}

int EngineRegistryServer::WriteEngineSettings(int mode, int idleMinutes) {
  if (runState_ != 1) return 0;
  const int opened = OpenKey(".", mode, std::nullopt, true);
  if (opened <= 0) return opened;
  if (settings_.databaseName.empty()) return CloseKey(-998);
  RegistryValues values = ValuesToWrite(mode, idleMinutes);
  values.Set("LastBackupDate", RegistryValue::DateTimeDays(settings_.lastBackupDate.Value()));
  // "\Service" gets only the values the cycle changed since it read the key:
  // one that a console or an administrator stored there in the meantime is
  // not put back. (The store merges them into the key's current set under
  // its lock.) Without a successful read, the whole set is written.
  const bool sinceRead = mode == 0 && serviceRead_.has_value();
  if (const auto status = registry_->WriteValues(sinceRead ? ChangedValues(values, *serviceRead_) : values);
      !status.Ok()) {
    // The store replaces the values whole or not at all: the key keeps its
    // previous set, and "\Commit" keeps the consoles' pending changes.
    AppendLog("Registry write error: " + status.message);
    lastWriteError_ = status.message;
    return CloseKey(-3);
  }
  // A later write-back (the heartbeat's) compares with what this one left.
  if (sinceRead) {
    for (const auto& [name, value] : values.Entries()) serviceRead_->Set(name, value);
  }
  return CloseKey(1);
}

int EngineRegistryServer::WriteFolderSettings() {
  const int opened = OpenKey(".", 1, std::nullopt, true);
  if (opened <= 0) return opened;
  RegistryValues all = ValuesToWrite(1, 0);
  RegistryValues folders;
  for (const char* name : {"DatabaseDir", "DatabaseScript", "DatabaseLog", "BackupDir", "DatabaseName"}) {
    if (const RegistryValue* value = all.Find(name)) folders.Set(name, *value);
  }
  if (const auto status = registry_->WriteValues(folders); !status.Ok()) {
    AppendLog("Registry write error: " + status.message);
    return CloseKey(-3);
  }
  if (commitRead_) {
    for (const auto& [name, value] : folders.Entries()) commitRead_->Set(name, value);
  }
  return CloseKey(1);
}

int EngineRegistryServer::RecordMovedFolder(const char* name) {
  const RegistryValues all = ValuesToWrite(0, 0);
  const RegistryValue* value = all.Find(name);
  if (value == nullptr) return 0;
  const int opened = OpenKey(".", 0, std::nullopt, true);
  if (opened <= 0) return opened;
  RegistryValues folder;
  folder.Set(name, *value);
  if (const auto status = registry_->WriteValues(folder); !status.Ok()) {
    AppendLog("Registry write error: " + status.message);
    return CloseKey(-3);
  }
  // The write-back compares with what "\Service" holds now.
  if (serviceRead_) serviceRead_->Set(name, *value);
  return CloseKey(1);
}

int EngineRegistryServer::ClearAppliedCommit() {
  if (!commitRead_) return 0;
  const int opened = OpenKey(".", 1, std::nullopt, false);
  if (opened <= 0) return opened;
  bool cleared = false;
  if (const auto status = registry_->ClearValuesIf(*commitRead_, cleared); !status.Ok()) {
    AppendLog("Registry write error: " + status.message);
    return CloseKey(-3);
  }
  if (cleared) commitRead_.reset();
  return CloseKey(cleared ? 1 : 0);
}

bool EngineRegistryServer::OpenLocalService() { return OpenKey(".", 0, std::nullopt, true) > 0; }

int EngineRegistryServer::SetEngineStatus(int step, int progress) {
  if (!OpenLocalService()) {
    lastWriteError_ = "the key " + KeyPath() + " cannot be opened";
    return -2;
  }
  RegistryValues values;
  values.Set("Engine_Step", RegistryValue::Int32(step));
  values.Set("Engine_Progress", RegistryValue::Int32(progress));
  values.Set("Engine_Time", RegistryValue::DateTimeDays(DateTime::Now().Value()));
  values.Set("TimeTag_StartScan", RegistryValue::Int32(static_cast<int32_t>(startScan_.Raw())));
  if (const auto status = registry_->WriteValues(values); !status.Ok()) {
    lastWriteError_ = status.message;
    return CloseKey(-2);
  }
  return CloseKey(1);
}

int EngineRegistryServer::SetEngineMessage(const std::string& text) {
  if (!OpenLocalService()) return -1;
  return CloseKey(registry_->WriteString("Engine_Message", text).Ok() ? 1 : -1);
}

int EngineRegistryServer::ExportRegistryBackup(const std::string& folder, int heldFolder) {
  const std::filesystem::path base(folder);
  std::error_code ignored;
  if (heldFolder >= 0) {
    ::unlinkat(heldFolder, std::string(kRegistryExport64FileName).c_str(), 0);
  } else {
    std::filesystem::remove(base / kRegistryExport64FileName, ignored);
  }
  const std::filesystem::path root = localRoot_ ? *localRoot_ : LocalRegistryRoot();
  std::string text;
  std::string error;
  if (!RenderRegistryExport(root, std::string(kRegistrySoftwarePath) + std::string(kRegistryCompanyKey), text,
                            error)) {
    AppendLog("Registry export error: " + error);
    return -1;
  }
  AtomicFileOptions options;
  options.folder = heldFolder;
  if (WriteFileAtomically(base / kRegistryExportFileName, text, &error, options) != AtomicFileStatus::kOk) {
    AppendLog("Registry export error: " + error);
    return -1;
  }
  return 1;
}

}  // namespace qv
