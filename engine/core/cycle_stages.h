// CycleStages: the stages of a scan cycle that belong to other parts of the
// engine (the database loader, the commit application, the file operations
// of the daily upkeep, the scan phase, mail, the save, the heartbeat), each
// one replaceable function. The cycle (scanning_engine.h) calls them at its
// steps; tests put fakes in, and each part of the engine fills its stage.
//
// DefaultCycleStages (engine/cycle/default_cycle_stages.h, the top room,
// which names every stage) gives what the engine does: the mount loads the whole
// database (database_sections.h) or creates a new one, answering
// kMountCreated so that the cycle's new-database branch runs; the events of
// the last scan are read by LoadLastEvents; an empty TCP port table is named
// from /etc/services (service_names.h); the commit files are taken over
// and applied (engine_commit_files.h); the save writes every record
// (database_save.h); the day shift runs the backup (daily_upkeep.h); the
// folder moves move files and folders for real (file_operations.h), a
// failure answering -1 with the move-error text. Stages that later parts of
// the engine fill log that they did nothing and answer neutrally.
//
// A table of plain functions; each is called on the service thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/connectors/service_names.h"
#include "common/records/event_object.h"

namespace qv {

class DynamicData;
class ScanningEngine;

// A mount result above 1000: the file did not exist and was created.
inline constexpr int32_t kMountCreated = 1003;

struct CycleStages {
  using EventList = std::vector<std::unique_ptr<EventObject>>;

  // Mounts the database at `path` for writing and loads the model: 1 (or
  // another positive code) mounted, above 1000 created anew, 0 or negative
  // the mount's failure.
  std::function<int32_t(ScanningEngine&, const std::string& path)> mount;
  // Parses an events record into `events`: the number of events, -2 for a
  // damaged record, or -(n + 1000) when the record needs n bytes.
  std::function<int32_t(ScanningEngine&, std::span<const uint8_t> record, bool acceptOtherSize, EventList& events)>
      parseLastEvents;
  // Names the ports of the empty TCP port table: from /etc/services by
  // default. Empty: the table stays empty.
  std::function<PortNameSeed(ScanningEngine&, PortMappings& table)> seedPortNames;
  // Applies the pending commit files: the number of changes, or negative;
  // `logText` collects what the application reports.
  std::function<int32_t(ScanningEngine&, std::string& logText)> applyCommits;
  // Moves the files of `from` that match `pattern` into `to` (created when
  // missing, overwriting): 1, or -1 with the engine's move-error text set.
  std::function<int32_t(ScanningEngine&, const std::string& from, const std::string& to, const std::string& pattern)>
      moveFilesByPattern;
  // Moves the folder `from` to `to` as a whole, replacing: 1, or -1.
  std::function<int32_t(ScanningEngine&, const std::string& from, const std::string& to)> moveFolder;
  // The daily upkeep and the file-size check.
  std::function<void(ScanningEngine&)> dayShift;
  std::function<void(ScanningEngine&)> checkFileSizes;
  // Upgrades a database whose settings version is below the current one.
  std::function<int32_t(ScanningEngine&)> upgradeDatabase;
  // The online service's error report (code text, message, identity text,
  // number) and usage report.
  std::function<void(ScanningEngine&, const std::string& code, const std::string& message,
                     const std::string& identity, int64_t number)>
      reportError;
  std::function<void(ScanningEngine&)> usageReport;
  // The scan phase, credited with the seconds since the previous cycle.
  std::function<void(ScanningEngine&, int64_t lostSeconds)> scanDevices;
  std::function<void(ScanningEngine&)> sendEventMail;
  std::function<void(ScanningEngine&)> sendReminders;
  std::function<void(ScanningEngine&)> resendQueuedMail;
  // The save at the end of the cycle: positive saved, negative failed.
  std::function<int32_t(ScanningEngine&)> saveDatabase;
  std::function<void(ScanningEngine&)> sendHeartbeat;
  // Called by the save for each device and user: the folders of a deleted
  // one are removed, a live one's statistics file is updated. Empty: the
  // save does neither (the scan phase fills them).
  std::function<void(ScanningEngine&, DynamicData&)> removeNodeFolders;
  std::function<void(ScanningEngine&, DynamicData&)> updateNodeStatistics;
  // Called by the save once after the last updateNodeStatistics: the rows
  // reach the disk together.
  std::function<void(ScanningEngine&)> finishNodeStatistics;
};

}  // namespace qv
