// Databases for the mount tests, written by the engine's own writer: a
// builder that collects records and settings and writes a current-format
// database, plus the patches that turn a written file into what an older
// version or a damaged disk would have left (the writer always stamps the
// current version, so older fixtures patch the header's version word).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_format.h"
#include "common/database/ydb_writer.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "common/records/port_mappings.h"
#include "common/records/response_object.h"
#include "common/records/security_object.h"
#include "tests/support/ydb_test_util.h"

namespace qv::test {

inline std::vector<uint8_t> Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(p, p + size);
}

inline DynamicData MakeNode(uint32_t id, const std::string& name, uint8_t type, uint16_t domain) {
  DynamicData node(type);
  node.recordId = id;
  node.basic.recordId = id;
  node.basic.domainId = domain;
  node.SetName(name);
  return node;
}

class DatabaseBuilder {
 public:
  DatabaseBuilder() { settings.SetDefaults(); }

  EngineDataStore settings;
  // (table, record) in insertion order.
  std::vector<std::pair<YdbStandardTable, std::vector<uint8_t>>> records;
  // Tables renamed right after creation: standard table -> new full name.
  std::map<YdbStandardTable, std::string> renames;
  std::vector<uint8_t> eventsRecord;
  // The events record size the settings block states; its real size when unset.
  std::optional<uint32_t> statedEventsSize;
  std::vector<ScanHistoryRecord> history;  // oldest first

  void Add(YdbStandardTable table, std::vector<uint8_t> bytes) { records.emplace_back(table, std::move(bytes)); }
  void AddNode(const DynamicData& node) { Add(kYdbTableDynamicData, Bytes(&node.Image(), kDynamicDataSize)); }
  void AddDomain(const DomainWorkGroup& domain) {
    Add(kYdbTableDomainData, Bytes(&domain.Image(), kDomainWorkGroupSize));
  }
  void AddLogin(const SecurityObject& login) { Add(kYdbTableSecurity, Bytes(&login, kSecurityObjectSize)); }
  // A login (its id, user name and description) and a device (type 1, no
  // domain) of the id and name that uses it.
  void AddDeviceWithLogin(uint32_t id, const std::string& name, int32_t loginId, const std::string& user,
                          const std::string& description) {
    SecurityObject login(loginId);
    login.SetUserNameUtf8(user);
    login.SetDescription(description);
    AddLogin(login);
    DynamicData device = MakeNode(id, name, 1, 0xFFFF);
    device.loginId = static_cast<decltype(device.loginId)>(loginId);
    AddNode(device);
  }
  void AddMonitor(const MonitorObject& monitor) {
    const auto b = monitor.ToBytes();
    Add(kYdbTableMonitors, std::vector<uint8_t>(b.begin(), b.end()));
  }
  void AddResponse(const ResponseObject& response) {
    const auto b = response.ToBytes();
    Add(kYdbTableResponse, std::vector<uint8_t>(b.begin(), b.end()));
  }
  void AddPortBlock(const PortMappings& block) {
    const auto b = block.ToBytes();
    Add(kYdbTablePorts, std::vector<uint8_t>(b.begin(), b.end()));
  }
  void AddRawPortBlock(uint8_t kind) {
    std::vector<uint8_t> b(kPortMappingsBlockSize, 0);
    b[9] = kind;
    Add(kYdbTablePorts, std::move(b));
  }
  void AddPairings(const Pairings& block) { Add(kYdbTablePair, Bytes(&block.Image(), kPairingsBlockSize)); }
  // Renames every table to the prefix of an older generation.
  void UseGeneration(int generation) {
    for (uint32_t t = 0; t < kYdbStandardTableCount; ++t) {
      renames[static_cast<YdbStandardTable>(t)] =
          std::string(YdbGenerationPrefix(generation)) + std::string(YdbStandardTables()[t].suffix);
    }
  }

  // Writes the database; 1 or the failing writer code.
  int32_t Write(const std::filesystem::path& path) {
    YDB_DataBaseEngine engine;
    int32_t rc = CreateStandardDatabase(engine, path.string(), {});
    if (rc <= 0) return rc;
    for (const auto& [table, name] : renames) {
      rc = engine.RenameTable(YdbTableName(table), name);
      if (rc < 0) return rc;
    }
    for (auto& [table, bytes] : records) {
      const int64_t l = engine.InsertRecord(table, bytes.data(), bytes.size());
      if (l <= 0) return static_cast<int32_t>(l);
    }
    if (!eventsRecord.empty()) {
      const int64_t l = engine.InsertRecord(kYdbTableEvents, eventsRecord.data(), eventsRecord.size());
      if (l <= 0) return static_cast<int32_t>(l);
      settings.eventsLocator = static_cast<uint64_t>(l);
      settings.eventsRecordSize = statedEventsSize.value_or(static_cast<uint32_t>(eventsRecord.size()));
    }
    uint64_t previous = 0;
    uint32_t previousWords = 0;
    for (ScanHistoryRecord scan : history) {
      scan.previousLocator = previous;
      scan.previousSize = previousWords;
      auto bytes = scan.Encode();
      const int64_t l = engine.InsertRecord(kYdbTableInformation, bytes.data(), bytes.size());
      if (l <= 0) return static_cast<int32_t>(l);
      previous = static_cast<uint64_t>(l);
      previousWords = scan.SizeInWords();
    }
    if (!history.empty()) {
      settings.scanHistoryLocator = previous;
      settings.scanHistoryWords = previousWords;
    }
    const auto block = settings.Bytes();
    rc = engine.WriteHeaderBlock(block.data(), block.size());
    if (rc <= 0) return rc;
    return engine.Close(false);
  }
};

// An events record: the 16-byte head (locator, engine word, total size) and
// one entry per text (event kind 3, a WMI monitor's).
inline std::vector<uint8_t> EventsRecord(const std::vector<std::string>& texts, uint32_t time) {
  std::vector<uint8_t> record(16, 0);
  for (size_t i = 0; i < texts.size(); ++i) {
    std::vector<uint8_t> entry(36 + texts[i].size(), 0);
    const uint32_t length = static_cast<uint32_t>(entry.size());
    const uint32_t monitor = static_cast<uint32_t>(i + 1);
    const uint32_t textLength = static_cast<uint32_t>(texts[i].size());
    std::memcpy(entry.data(), &length, 4);
    std::memcpy(entry.data() + 4, &monitor, 4);
    entry[12] = 3;
    std::memcpy(entry.data() + 20, &time, 4);
    std::memcpy(entry.data() + 32, &textLength, 4);
    std::memcpy(entry.data() + 36, texts[i].data(), texts[i].size());
    record.insert(record.end(), entry.begin(), entry.end());
  }
  const uint32_t total = static_cast<uint32_t>(record.size());
  std::memcpy(record.data() + 12, &total, 4);
  return record;
}

// The header's written-version word, as an older version would have left it.
inline void PatchWrittenVersion(const std::filesystem::path& path, uint32_t version) {
  PatchValue<uint32_t>(path, offsetof(YDB_FileHeader, writtenVersion), version);
}

// The file offset of the newest descriptor of a standard table.
inline uint64_t NewestDescriptorOffset(const std::filesystem::path& path, uint32_t table) {
  return ReadHeader(path).newestDescriptor[table];
}

}  // namespace qv::test
