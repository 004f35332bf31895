#include "engine/upkeep/daily_upkeep.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

// Asks the file system to compress files created in the open folder. A
// refusal of the request is no failure.
void AskCompression(int folder) {
  int flags = 0;
  if (::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= FS_COMPR_FL;
    (void)::ioctl(folder, FS_IOC_SETFLAGS, &flags);
  }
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
  // through a link planted in its place. Every step of the backup then
  // works in the dated folder by its descriptor, never by its path.
  const std::string dated = settings.backupToDate ? DateFolderName(DateTime::Now()) : std::string();
  if (!dated.empty()) target += dated + "/";
  auto held = OpenConfiguredFolder(WithSeparator(settings.backupDir), DataFolder().string(), true);
  if (held) held = OpenFoldersIn(held->Get(), WithSeparator(settings.backupDir), dated, true);
  if (!held) {
    Failure(engine, "Backup target location folder (" + target + ") could not be created (" + held.GetStatus().Text() +
                        ")");
    return -2;
  }
  const ReachedFolder to{held->Get(), target};
  engine.Message("Initializing. Backup");
  engine.Status(1, 71);
  // 6.
  if (settings.backupCompress) AskCompression(to.fd);
  bool failed = false;
  std::string error;
  // Copies what matches `pattern` in `from` (a folder reached for the
  // backup, or its failure) into the dated folder; false when it failed.
  const auto copy = [&](const std::string& pattern, const Result<ReachedFolder>& from, bool keep) {
    error.clear();
    // A folder that cannot be reached has nothing to copy, as an empty one
    // (a refusal of it is said where it was refused).
    if (!from) return true;
    return CopyFilesByPattern(pattern, *from, keep, error, to) >= 0;
  };
  const std::string name = engine.Location().DatabaseName();
  const std::string databasePath = WithSeparator(engine.Location().AccessPath());
  auto databaseHeld = OpenConfiguredFolder(databasePath, DataFolder().string(), false);
  if (!databaseHeld && IsRefusal(databaseHeld.GetStatus())) {
    SayRefusal(engine, "Cannot back up the folder", databasePath, databaseHeld.GetStatus().Text());
  }
  const Result<ReachedFolder> databaseFolder =
      databaseHeld ? Result<ReachedFolder>(ReachedFolder{databaseHeld->Get(), databasePath})
                   : Result<ReachedFolder>(databaseHeld.GetStatus());
  // 7-9. The database as the last save left it, the settings, the lists.
  engine.Status(1, 72);
  if (!copy(name + ".ydb", databaseFolder, true)) {
    Failure(engine, "Backup failed. Could not copy database to target folder. (" + error + ")");
    failed = true;
  }
  if (engine.Settings().ExportRegistryBackup(target, to.fd) < 0) {
    Failure(engine, "Backup failed. Could not save registry settings");
    failed = true;
  }
  for (const char* lists : {"qv2_pc_*.txt", "qv2_net_*.txt"}) {
    if (!copy(lists, databaseFolder, true)) {
      Failure(engine, "Backup failed. Could not copy the device lists to target folder. (" + error + ")");
      failed = true;
    }
  }
  // 10-11. The logs, moved when they are to start afresh, from the log
  // folder the cycle holds.
  engine.Status(1, 73);
  const auto logFolder = engine.LogFolder();
  const bool keepLogs = !settings.backupTruncateLog;
  if (!settings.backupSkipLog && !copy(name + ".log", logFolder, keepLogs)) {
    Failure(engine, "Backup failed. Could not copy the service log to target folder. (" + error + ")");
    failed = true;
  }
  if (!copy(name + "_events.csv", logFolder, keepLogs)) {
    Failure(engine, "Backup failed. Could not copy the event log to target folder. (" + error + ")");
    failed = true;
  }
  // 12-13. Statistics and the per-device and per-user trees, from the
  // statistics folder the cycle holds.
  engine.Status(1, 74);
  const auto script = settings.databaseScript.empty() ? Result<ReachedFolder>(Status(StatusCode::kNotFound, ""))
                                                      : engine.ScriptFolder(false);
  if (!copy("*.ys3", script, true)) {
    Failure(engine, "Backup failed. Could not copy statistics to target folder. (" + error + ")");
    failed = true;
  }
  bool treesWhole = true;
  for (const char* tree : {"Devices", "Users"}) {
    engine.Status(1, tree[0] == 'D' ? 75 : 76);
    if (!script) continue;
    const std::string from = script->path + tree;
    auto source = OpenFoldersIn(script->fd, script->path, tree, false);
    if (!source && source.GetStatus().Code() == StatusCode::kNotFound) continue;
    std::string treeError;
    auto made = source ? OpenFoldersIn(to.fd, to.path, tree, true) : Result<UniqueFd>(source.GetStatus());
    if (!made) {
      if (IsRefusal(made.GetStatus())) SayRefusal(engine, "Cannot back up", from, made.GetStatus().Text());
      treeError = made.GetStatus().Text();
    } else if (CopyFolderTree(ReachedFolder{source->Get(), from + "/"}, ReachedFolder{made->Get(), to.path + tree + "/"},
                              treeError)) {
      continue;
    }
    Failure(engine, "Backup failed. Could not copy " + from + " to target folder. (" + treeError + ")");
    treesWhole = false;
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
