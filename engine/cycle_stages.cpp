#include "engine/cycle_stages.h"

#include <filesystem>
#include <system_error>

#include "engine/daily_upkeep.h"
#include "engine/database_save.h"
#include "engine/database_upgrade.h"
#include "engine/database_sections.h"
#include "engine/engine_commit_files.h"
#include "engine/engine_log.h"
#include "engine/engine_model_operations.h"
#include "engine/file_operations.h"
#include "engine/node_folder_removal.h"
#include "engine/online_reports.h"
#include "engine/scanning_engine.h"
#include "engine/statistics_writer.h"

namespace qv {
namespace {

// The line a stage that does nothing yet leaves in the engine log.
void Skipped(ScanningEngine& engine, const std::string& stage) {
  WriteEngineLog(engine, 4, 0, nullptr, false, stage + ": nothing to do in this engine");
}

}  // namespace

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
  stages.applyCommits = ApplyEngineCommitStage;
  stages.moveFilesByPattern = MoveFilesByPattern;
  stages.moveFolder = MoveFolder;
  stages.dayShift = [](ScanningEngine& engine) { RunDayShift(engine); };
  stages.checkFileSizes = [](ScanningEngine& engine) { Skipped(engine, "File sizes"); };
  stages.upgradeDatabase = UpgradeDatabase;
  stages.reportError = [](ScanningEngine& engine, const std::string& code, const std::string& message,
                          const std::string& identity, int64_t lapse) {
    ReportToOnlineService(engine, code, message, identity, lapse);
  };
  stages.usageReport = [](ScanningEngine& engine) { SendUsageReport(engine, MountedDatabaseIdentity(engine)); };
  stages.scanDevices = [](ScanningEngine& engine, int64_t) { Skipped(engine, "Scan phase"); };
  stages.sendEventMail = [](ScanningEngine& engine) { Skipped(engine, "Event mail"); };
  stages.sendReminders = [](ScanningEngine& engine) { Skipped(engine, "Reminders"); };
  stages.resendQueuedMail = [](ScanningEngine& engine) { Skipped(engine, "Queued mail"); };
  stages.saveDatabase = [](ScanningEngine& engine) { return SaveDatabase(engine); };
  stages.sendHeartbeat = [](ScanningEngine& engine) { Skipped(engine, "Heartbeat"); };
  stages.removeNodeFolders = RemoveNodeFolder;
  stages.updateNodeStatistics = WriteNodeStatistics;
  stages.finishNodeStatistics = [](ScanningEngine& engine) { SyncStatisticsFiles(engine); };
  return stages;
}

}  // namespace qv
