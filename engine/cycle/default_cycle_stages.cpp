#include "engine/cycle/default_cycle_stages.h"

#include <filesystem>
#include <system_error>

#include "engine/core/engine_commit_files.h"
#include "engine/core/engine_log.h"
#include "engine/core/engine_model_operations.h"
#include "engine/core/file_operations.h"
#include "engine/core/scanning_engine.h"
#include "engine/core/statistics_writer.h"
#include "engine/database/database_save.h"
#include "engine/database/database_sections.h"
#include "engine/database/database_upgrade.h"
#include "engine/events/event_mail.h"
#include "engine/events/mail_queue.h"
#include "engine/events/online_reports.h"
#include "engine/host/heartbeat.h"
#include "engine/scan/scan_phase.h"
#include "engine/upkeep/daily_upkeep.h"
#include "engine/upkeep/node_folder_removal.h"
#include "platform/data_folder.h"
#include "platform/stale_temporaries.h"

namespace qv {
int32_t MoveFilesByPattern(ScanningEngine& engine, const std::string& from, const std::string& to,
                           const std::string& pattern) {
  std::string error;
  if (CopyFilesByPattern(pattern, from, false, error, to) >= 0) return 1;
  engine.MoveErrorText() = "moving " + pattern + " from " + from + " to " + to + " failed: " + error;
  return -1;
}

int32_t MoveFolder(ScanningEngine& engine, const std::string& from, const std::string& to) {
  std::error_code error;
  // A folder that was never created has nothing to move.
  if (!std::filesystem::exists(std::filesystem::symlink_status(from, error))) return 1;
  if (MoveFileOrFolder(from, to) > 0) return 1;
  engine.MoveErrorText() = "moving the folder " + from + " to " + to + " failed";
  return -1;
}

CycleStages DefaultCycleStages() {
  CycleStages stages;
  stages.mount = MountEngineDatabase;
  stages.parseLastEvents = [](ScanningEngine& engine, std::span<const uint8_t> record, bool acceptOtherSize,
                               CycleStages::EventList& events) {
    return LoadLastEvents(engine.Model(), events, record, acceptOtherSize);
  };
  stages.seedPortNames = [](ScanningEngine&, PortMappings& table) {
    return SeedPortNamesFromServices(table, kSystemServicesFile);
  };
  stages.applyCommits = ApplyEngineCommitStage;
  stages.moveFilesByPattern = MoveFilesByPattern;
  stages.moveFolder = MoveFolder;
  stages.dayShift = [](ScanningEngine& engine) { RunDayShift(engine); };
  stages.checkFileSizes = [](ScanningEngine& engine) {
    CheckFileSizes(engine);
    RemoveStaleTemporaries(engine.Settings().Settings().backupDir, DataFolder().string(), true);
  };
  stages.upgradeDatabase = UpgradeDatabase;
  stages.reportError = [](ScanningEngine& engine, const std::string& code, const std::string& message,
                          const std::string& identity, int64_t lapse) {
    ReportToOnlineService(engine, code, message, identity, lapse);
  };
  stages.usageReport = [](ScanningEngine& engine) { SendUsageReport(engine, MountedDatabaseIdentity(engine)); };
  stages.scanDevices = [](ScanningEngine& engine, int64_t lostSeconds) {
    ScanPhase phase(engine);
    phase.ScanDevices(lostSeconds);
  };
  stages.sendEventMail = [](ScanningEngine& engine) { SendEventMail(engine, nullptr); };
  stages.sendReminders = [](ScanningEngine& engine) { SendNaggingMessages(engine); };
  stages.resendQueuedMail = [](ScanningEngine& engine) { ResendQueuedMail(engine); };
  stages.saveDatabase = [](ScanningEngine& engine) { return SaveDatabase(engine); };
  stages.sendHeartbeat = [](ScanningEngine& engine) { SendHeartbeat(engine); };
  stages.removeNodeFolders = RemoveNodeFolder;
  stages.updateNodeStatistics = WriteNodeStatistics;
  stages.finishNodeStatistics = [](ScanningEngine& engine) { SyncStatisticsFiles(engine); };
  return stages;
}

}  // namespace qv
