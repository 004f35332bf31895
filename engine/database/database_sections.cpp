#include "engine/database/database_sections.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_format.h"
#include "common/model/engine_data.h"
#include "common/model/engine_data_node_chain.h"
#include "engine/core/cycle_stages.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"

namespace qv {
namespace {

// The YDB_Status slot of each table in the order a new database creates it.
constexpr YDB_Status::Table kCreatedSlots[kYdbStandardTableCount] = {
    YDB_Status::kTrackingTable, YDB_Status::kMetaTable,     YDB_Status::kDynamicDataTable,
    YDB_Status::kDomainDataTable, YDB_Status::kAuditTable,  YDB_Status::kPortTable,
    YDB_Status::kMonitorTable,  YDB_Status::kResponseTable, YDB_Status::kSecurityTable,
    YDB_Status::kEventTable,    YDB_Status::kInformationTable, YDB_Status::kPairTable,
};

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

int32_t CreateNewDatabase(YDB_DataBaseEngine& engine, MountTableSlots& tables, const std::string& path) {
  const int32_t created = engine.CreateDatabase(path, kYdbCreatorCode, 0, kYdbDefaultDatabaseName);
  if (created < 0) return created;
  for (uint32_t t = 0; t < kYdbStandardTableCount; ++t) {
    const YdbTableSpec& spec = YdbStandardTables()[t];
    const int32_t number = engine.CreateTable(spec.flags, YdbTableName(static_cast<YdbStandardTable>(t)),
                                              spec.recordSize, spec.capacity);
    if (number < 0) return number;
    tables[kCreatedSlots[t]] = number;
  }
  return kMountCreated;
}

}  // namespace

int32_t LoadDatabaseSections(EngineData& model, YDB_DataBaseEngine& engine, MountTableSlots& tables,
                             std::string& log, const std::string& path) {
  tables.fill(-1);
  AppendMountLogLine(log, ". Mount start");
  if (const DB_Info* before = engine.Info()) {
    AppendMountLogLine(log, ". Read count: " + std::to_string(before->readCount));
    AppendMountLogLine(log, ". Read bytes: " + std::to_string(before->bytesRead));
  }
  const int32_t opened = engine.Open(path, true);
  if (opened <= 0) {
    if (!path.empty() && !Exists(path)) return CreateNewDatabase(engine, tables, path);
    return opened < 0 ? opened : -26;
  }
  const int32_t loaded = LoadOpenDatabase(model, engine, tables, log, kEngineLoaderRules);
  return loaded < 0 ? loaded : 1;
}

void FindEngineTables(const YDB_DataBaseEngine& engine, MountTableSlots& tables) {
  for (uint32_t t = 0; t < kYdbStandardTableCount; ++t) {
    int32_t& slot = tables[kCreatedSlots[t]];
    if (slot < 0) slot = std::max(engine.FindTable(YdbTableName(static_cast<YdbStandardTable>(t))), -1);
  }
}

int32_t MountEngineDatabase(ScanningEngine& engine, const std::string& path) {
  std::string log;
  const int32_t result = LoadDatabaseSections(engine.Model(), engine.Database(), engine.Tables(), log, path);
  // The cycle mounts once: what the loader keeps for a next mount would be
  // held through the scan and the save, the cycle's largest stages.
  NodeChainBuilder::ReleaseKeptEntries();
  if (!log.empty()) {
    if (log.back() == '\n') log.pop_back();
    WriteEngineLog(engine, 5, 0, nullptr, false, log);
  }
  return result;
}

}  // namespace qv
