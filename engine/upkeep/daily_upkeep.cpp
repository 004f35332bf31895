#include "engine/upkeep/daily_upkeep.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/ping_result.h"
#include "engine/core/engine_log.h"
#include "engine/core/file_operations.h"
#include "engine/core/scanning_engine.h"
#include "platform/data_folder.h"
#include "platform/file_system.h"
#include "platform/trusted_link.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Asks the file system to compress files created in the folder. False when
// the folder cannot be opened; a refusal of the request is no failure.
bool AskCompression(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= FS_COMPR_FL;
    (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  ::close(fd);
  return true;
}

std::string DateFolderName(DateTime day) {
  const auto civil = day.ToCivil();
  char text[16] = "0000.00.00";
  if (civil) std::snprintf(text, sizeof text, "%04d.%02d.%02d", civil->year, civil->month, civil->day);
  return text;
}

void Failure(ScanningEngine& engine, const std::string& text) { WriteEngineLog(engine, 1, 2, nullptr, false, text); }

}  // namespace

int32_t RunDayShift(ScanningEngine& engine) {
  WriteEngineLog(engine, 1, 2, nullptr, false, "DayShift");
  EngineDataStore& store = engine.Model().store;
  for (DomainStatistics* series : {&store.userUtilisation, &store.computerUtilisation, &store.networkUtilisation}) {
    series->todayMin = 0;
    series->todayMax = 0;
  }
  if (!engine.Settings().Settings().backupEnable) return 0;
  BackupDatabase(engine);
  return 1;
}

int32_t BackupDatabase(ScanningEngine& engine) {
  ServiceSettings& settings = engine.Settings().Settings();
  if (!settings.backupEnable) return 0;
  // 2-4. The target folder.
  if (settings.backupDir.size() < 2) {
    Failure(engine, "Backup target location not set");
    return -1;
  }
  std::string target = WithSeparator(settings.backupDir);
  // The configured folder is reached as every configured folder is (below
  // the data folder, a link in its place followed only when root or this
  // program's account owns it); the dated folder is made below it, never
  // through a link planted in its place. The folder stays open for the
  // registry export.
  const std::string dated = settings.backupToDate ? DateFolderName(DateTime::Now()) : std::string();
  if (!dated.empty()) target += dated + "/";
  auto held = OpenConfiguredFolder(WithSeparator(settings.backupDir), DataFolder().string(), true);
  if (held) held = OpenFoldersIn(held->Get(), WithSeparator(settings.backupDir), dated, true);
  if (!held) {
    Failure(engine, "Backup target location folder (" + target + ") could not be created (" + held.GetStatus().Text() +
                        ")");
    return -2;
  }
  engine.Message("Initializing. Backup");
  engine.Status(1, 71);
  // 6.
  if (settings.backupCompress && !AskCompression(target)) {
    Failure(engine, "Could not open the folder. Cannot enable compression");
  }
  bool failed = false;
  std::string error;
  const std::string name = engine.Location().DatabaseName();
  const std::string databaseFolder = WithSeparator(engine.Location().AccessPath());
  // 7-9. The database as the last save left it, the settings, the lists.
  engine.Status(1, 72);
  if (CopyFilesByPattern(name + ".ydb", databaseFolder, true, error, target) < 0) {
    Failure(engine, "Backup failed. Could not copy database to target folder. (" + error + ")");
    failed = true;
  }
  if (engine.Settings().ExportRegistryBackup(target, held->Get()) < 0) {
    Failure(engine, "Backup failed. Could not save registry settings");
    failed = true;
  }
  for (const char* lists : {"qv2_pc_*.txt", "qv2_net_*.txt"}) {
    if (CopyFilesByPattern(lists, databaseFolder, true, error, target) < 0) {
      Failure(engine, "Backup failed. Could not copy the device lists to target folder. (" + error + ")");
      failed = true;
    }
  }
  // 10-11. The logs, moved when they are to start afresh.
  engine.Status(1, 73);
  const std::string logFolder = WithSeparator(EngineLogFolder(engine));
  const bool keepLogs = !settings.backupTruncateLog;
  if (!settings.backupSkipLog && CopyFilesByPattern(name + ".log", logFolder, keepLogs, error, target) < 0) {
    Failure(engine, "Backup failed. Could not copy the service log to target folder. (" + error + ")");
    failed = true;
  }
  if (CopyFilesByPattern(name + "_events.csv", logFolder, keepLogs, error, target) < 0) {
    Failure(engine, "Backup failed. Could not copy the event log to target folder. (" + error + ")");
    failed = true;
  }
  // 12-13. Statistics and the per-device and per-user trees.
  engine.Status(1, 74);
  const std::string script = WithSeparator(settings.databaseScript);
  if (!settings.databaseScript.empty() && CopyFilesByPattern("*.ys3", script, true, error, target) < 0) {
    Failure(engine, "Backup failed. Could not copy statistics to target folder. (" + error + ")");
    failed = true;
  }
  bool treesWhole = true;
  std::error_code ignored;
  for (const char* tree : {"Devices", "Users"}) {
    engine.Status(1, tree[0] == 'D' ? 75 : 76);
    const std::string from = script + tree;
    if (settings.databaseScript.empty() || !fs::is_directory(fs::symlink_status(from, ignored))) continue;
    std::string treeError;
    if (!CopyFolderTree(from, target + tree, treeError)) {
      Failure(engine, "Backup failed. Could not copy " + from + " to target folder. (" + treeError + ")");
      treesWhole = false;
    }
  }
  if (!treesWhole) {
    WriteEngineLog(engine, 4, 0, nullptr, false, "Device/User backup failure");
    failed = true;
  }
  // 14-15.
  settings.lastBackupDate = DateTime::Now();
  if (!failed) WriteEngineLog(engine, 4, 0, nullptr, false, "Backup successful");
  return 1;
}

void MarkObsoleteMembers(ScanningEngine& engine, DomainWorkGroup& domain) {
  if (domain.lastSync.Raw() != engine.StartStamp().Raw() || (domain.flags & kDwgDirectoryEnabled) == 0 ||
      domain.obsoleteDays == 0) {
    return;
  }
  const double start = engine.StartTime().Value();
  const auto wholeDays = [start](TimeTag since) { return static_cast<int64_t>(start - since.Decode().Value()); };
  EngineData& model = engine.Model();
  for (DynamicData* first : {model.FirstUser(), model.FirstDevice()}) {
    for (DynamicData* node = first; node != nullptr; node = node->Next()) {
      if (static_cast<int16_t>(node->basic.domainId) != domain.id) continue;
      node->flags |= kDdUserInDirectory;
      if ((domain.flags & kDwgUsersObsoleteWhenNotInDirectory) == 0) continue;
      if (PingIsOnline(node->basic.pingResult)) continue;
      if (wholeDays(node->lastSeen) <= domain.obsoleteDays) continue;
      if (!node->lastInDirectory.IsSet() || node->lastInDirectory.Raw() == 0 ||
          wholeDays(node->lastInDirectory) <= 7) {
        continue;
      }
      node->obsoleteDays = static_cast<uint16_t>(domain.obsoleteDays - 1);
      WriteEngineLog(engine, 9, 0, nullptr, false, "Marking " + node->Name() + " as obsolete");
    }
  }
}

}  // namespace qv
