#include "engine/database/database_save.h"

#include <cstring>

#include "common/database/scan_history_entry.h"
#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "common/records/ping_result.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"
#include "engine/database/database_sections.h"

namespace qv {
namespace {

// Settings-block fields that live in the block's unnamed area.
constexpr size_t kShortestPerHour = 616;  // u16[24]
constexpr size_t kLongestPerHour = 664;   // u16[24]
constexpr size_t kTotalDuration = 712;    // u64

constexpr uint32_t kDdCycleMark = 1u << 19;
constexpr uint32_t kDdStatisticsMarks = (1u << 12) | (1u << 13);
constexpr uint32_t kDomainCycleMark = 1u << 20;
constexpr uint8_t kNetworkDeviceType = 10;

void PutWord(std::vector<uint8_t>& record, size_t word, uint32_t value) {
  std::memcpy(record.data() + word * 4, &value, 4);
}

template <typename T>
T Field(const EngineDataStore& store, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&store) + offset, sizeof value);
  return value;
}

template <typename T>
void SetField(EngineDataStore& store, size_t offset, T value) {
  std::memcpy(reinterpret_cast<uint8_t*>(&store) + offset, &value, sizeof value);
}

class Saver {
 public:
  Saver(ScanningEngine& engine, SaveSummary& summary)
      : engine_(engine), model_(engine.Model()), database_(engine.Database()), summary_(summary) {}

  // Writes one record by the rule: appended when its locator (first 8
  // bytes) is 0, else rewritten there. 1, or the failing write's answer.
  int64_t Write(int32_t table, void* image, uint64_t size, bool& appended) {
    uint64_t locator;
    std::memcpy(&locator, image, sizeof locator);
    appended = locator == 0;
    if (appended) {
      const int64_t rc = database_.InsertRecord(static_cast<uint32_t>(table), image, size);
      if (rc > 0) ++summary_.appended;
      return rc > 0 ? 1 : (rc == 0 ? -1 : rc);
    }
    const int32_t rc = database_.UpdateRecord(image, size, locator);
    if (rc > 0) ++summary_.rewritten;
    return rc > 0 ? 1 : (rc == 0 ? -1 : rc);
  }

  void WriteOrStop(YDB_Status::Table slot, void* image, uint64_t size, int32_t appendCode, int32_t rewriteCode) {
    bool appended = false;
    const int64_t rc = Write(engine_.Tables()[slot], image, size, appended);
    if (rc > 0) return;
    Log(0, appended ? appendCode : rewriteCode, "STOP: Database write failure");
  }

  void Log(int level, int32_t code, const std::string& text) {
    WriteEngineLog(engine_, level, code, nullptr, false, text);
  }

  ScanningEngine& engine_;
  EngineData& model_;
  YDB_DataBaseEngine& database_;
  SaveSummary& summary_;
};

}  // namespace

std::vector<uint8_t> BuildScanHistoryRecord(uint32_t timeTag, uint32_t previousWords, uint64_t previousLocator,
                                            uint32_t usersLoggedOn, uint32_t devicesOnline, uint16_t duration,
                                            const std::vector<std::pair<std::string, std::string>>& notices) {
  std::vector<uint8_t> record(13 * 4, 0);
  PutWord(record, 1, timeTag);
  PutWord(record, 2, previousWords);
  PutWord(record, 3, static_cast<uint32_t>(previousLocator));
  PutWord(record, 4, static_cast<uint32_t>(previousLocator >> 32));
  PutWord(record, 5, usersLoggedOn);
  PutWord(record, 6, devicesOnline);
  PutWord(record, 8, duration);
  PutWord(record, 12, static_cast<uint32_t>(notices.size() * 2));
  for (const auto& [code, text] : notices) AppendScanHistoryEntry(record, ScanHistoryNoticeCode(code), text);
  PutWord(record, 0, static_cast<uint32_t>(record.size() / 4 - 1));
  return record;
}

int32_t SaveDatabase(ScanningEngine& engine, SaveSummary* summaryOut) {
  SaveSummary local;
  SaveSummary& summary = summaryOut != nullptr ? *summaryOut : local;
  Saver saver(engine, summary);
  EngineData& model = engine.Model();
  EngineDataStore& store = model.store;
  YDB_DataBaseEngine& database = engine.Database();
  MountTableSlots& tables = engine.Tables();
  FindEngineTables(database, tables);

  // 1-2.
  saver.Log(1, 1, "Scan completed (" + DateTime::Now().SecondsText().value_or("") + ")");
  store.hostServerCode = engine.EngineVersionCode();
  const DateTime now = DateTime::Now();
  // A save outside a cycle (qvdiag's) starts now.
  const DateTime start = engine.StartTime().Value() != 0.0 ? engine.StartTime() : now;
  const double seconds = (now.Value() - start.Value()) * 86400.0;
  const auto duration = static_cast<uint16_t>(static_cast<int64_t>(seconds > 0 ? seconds : 0) + 1);

  // 3. The scan history record, chained back to the previous cycle's.
  summary.historyLocator = static_cast<int64_t>(store.scanHistoryLocator);
  if (!engine.Notices().empty() && tables[YDB_Status::kInformationTable] >= 0) {
    uint32_t usersOn = 0, devicesOn = 0;
    for (DynamicData* user = model.FirstUser(); user != nullptr; user = user->Next()) {
      if (user->devicesInUse > 0) ++usersOn;
    }
    for (DynamicData* device = model.FirstDevice(); device != nullptr; device = device->Next()) {
      if (!device->IsDeleted() && device->IsOnline()) ++devicesOn;
    }
    std::vector<uint8_t> record =
        BuildScanHistoryRecord(engine.StartStamp().Raw(), store.scanHistoryWords, store.scanHistoryLocator, usersOn,
                               devicesOn, duration, engine.Notices());
    const int64_t locator = database.InsertRecord(static_cast<uint32_t>(tables[YDB_Status::kInformationTable]),
                                                  record.data(), record.size());
    if (locator > 0) {
      store.scanHistoryWords = static_cast<uint32_t>(record.size() / 4);
      store.scanHistoryLocator = static_cast<uint64_t>(locator);
      ++summary.appended;
    } else {
      // The previous record stays the newest: readers keep the whole chain.
      saver.Log(0, 2, "Critical: Could not write events");
    }
    summary.historyLocator = locator;
  }

  // 4. Mappings.
  engine.Status(9, 810);
  saver.Log(6, 0, "Update mappings");
  for (uint8_t kind : {uint8_t{0}, uint8_t{2}, uint8_t{1}}) {
    for (PortMappings* block = model.PortTable(kind); block != nullptr; block = block->Next()) {
      saver.WriteOrStop(YDB_Status::kPortTable, &block->Image(), kPortMappingsBlockSize, -2010, -2011);
    }
  }
  for (MergeMappings* block = model.MergeMap(); block != nullptr; block = block->Next()) {
    saver.WriteOrStop(YDB_Status::kPortTable, &block->Image(), kPortMappingsBlockSize, -2010, -2011);
  }

  // 5-7.
  saver.Log(6, 0, "Update: Security Objects");
  for (const auto& login : model.Logins()) {
    saver.WriteOrStop(YDB_Status::kSecurityTable, login.get(), kSecurityObjectSize, -2012, -2013);
  }
  saver.Log(6, 0, "Update: Monitors");
  for (MonitorObject* monitor = model.FirstMonitor(); monitor != nullptr; monitor = monitor->Next()) {
    saver.WriteOrStop(YDB_Status::kMonitorTable, &monitor->Image(), kMonitorRecordSize, -2014, -2015);
  }
  saver.Log(6, 0, "Update: Responses");
  for (ResponseObject* response = model.FirstResponse(); response != nullptr; response = response->Next()) {
    saver.WriteOrStop(YDB_Status::kResponseTable, &response->Image(), kResponseRecordSize, -2016, -2017);
  }

  // 8. Pairings, with the writer's tracker on a failure.
  saver.Log(6, 0, "Update: Pairings");
  int pairingBlocksWritten = 0;
  Pairings* chains[2] = {model.PairingChain(), model.AddressTable()};
  for (int chain = 0; chain < 2; ++chain) {
    if (chains[chain] == nullptr) continue;
    saver.Log(6, 0,
              std::to_string(chain) + ". Count: " + std::to_string(chains[chain]->BlockCount()) +
                  ". Empty segments: " + std::to_string(ScanningEngine::CountEmptyPairingBlocks(chains[chain])));
    for (Pairings* block = chains[chain]; block != nullptr; block = block->Next()) {
      bool appended = false;
      const int64_t rc =
          saver.Write(tables[YDB_Status::kPairTable], &block->Image(), kPairingsBlockSize, appended);
      if (rc <= 0) {
        saver.Log(0, 0, std::string(appended ? "InsertRecord tracker:" : "UpdateRecord tracker:") +
                            database.WriteTracker());
        saver.Log(0, appended ? -2022 : -2023,
                  "STOP: Database write failure (" + std::to_string(rc) + "). At cycle: " +
                      std::to_string(pairingBlocksWritten) + ". i = " + std::to_string(chain));
      }
      ++pairingBlocksWritten;
    }
  }

  // 9. Domains and workgroups.
  engine.Status(9, 850);
  saver.Log(6, 0, "Update: Domains");
  int number = 0;
  for (DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) {
    saver.Log(9, 0, "Updating [" + std::to_string(++number) + "]: " + domain->FullName());
    domain->Image().flags &= ~kDomainCycleMark;
    saver.WriteOrStop(YDB_Status::kDomainDataTable, &domain->Image(), kDomainWorkGroupSize, -2018, -2019);
  }

  // 10. Devices, then users.
  saver.Log(6, 0, "Update: Devices and users");
  CycleStages& stages = engine.Stages();
  for (int pass = 0; pass < 2; ++pass) {
    engine.Status(9, pass == 0 ? 860 : 861);
    for (DynamicData* node = pass == 0 ? model.FirstDevice() : model.FirstUser(); node != nullptr;
         node = node->Next()) {
      node->flags &= ~kDdCycleMark;
      node->changeRequest = 0;
      if (pass == 0 && node->basic.deviceType == 0) node->basic.deviceType = kNetworkDeviceType;
      if (pass == 1 && node->basic.deviceType != 0) node->basic.deviceType = 0;
      if (node->IsDeleted()) {
        if (stages.removeNodeFolders) stages.removeNodeFolders(engine, *node);
      } else {
        node->flags &= ~kDdStatisticsMarks;
        if (stages.updateNodeStatistics) stages.updateNodeStatistics(engine, *node);
      }
      saver.WriteOrStop(YDB_Status::kDynamicDataTable, static_cast<DynamicDataImage*>(node), kDynamicDataSize,
                        -2020, -2021);
    }
  }
  if (stages.finishNodeStatistics) stages.finishNodeStatistics(engine);

  // 11. Durations.
  engine.Status(9, 870);
  SetField<uint64_t>(store, kTotalDuration, Field<uint64_t>(store, kTotalDuration) + duration);
  const auto civil = start.ToCivil();
  const int hour = civil ? civil->hour : 0;
  const size_t shortestAt = kShortestPerHour + static_cast<size_t>(hour) * 2;
  const size_t longestAt = kLongestPerHour + static_cast<size_t>(hour) * 2;
  const auto shortest = Field<uint16_t>(store, shortestAt);
  const auto longest = Field<uint16_t>(store, longestAt);
  if (shortest == 0 || shortest > duration) SetField<uint16_t>(store, shortestAt, duration);
  if (longest == 0 || longest < duration) SetField<uint16_t>(store, longestAt, duration);
  if (store.firstScan == 0.0) store.firstScan = start.Value();
  store.lastScan = now.Value();

  // 12. The settings block.
  engine.Status(9, 880);
  saver.Log(6, 0, "Update: Header information");
  store.blockMarker = 1;
  store.settingsVersion = kEngineSettingsVersion;
  database.SetCreatorCode(kYdbCreatorCode);
  const int32_t written = database.WriteHeaderBlock(&store, sizeof store);
  if (written < 0) saver.Log(0, written, "STOP: Header could not be written");

  // 13.
  engine.Status(9, 890);
  // The cycle's end logs its whole time after this and closes the cycle's
  // lines with the separator.
  saver.Log(1, 0, "Engine time (sec): " + std::to_string(duration));
  return 1;
}

}  // namespace qv
