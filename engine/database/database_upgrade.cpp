#include "engine/database/database_upgrade.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_format.h"
#include "common/model/engine_data.h"
#include "common/records/record_flags.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"

namespace qv {
namespace {

constexpr int32_t kUpgradeFailure = -2100;
constexpr uint32_t kOptionBitsSet = 0x1 | 0x2 | 0x10 | 0x20 | 0x40 | 0x100 | 0x200 | 0x1000 | 0x2000;
constexpr uint32_t kOptionBitCleared = 0x80;
constexpr size_t kMonitorLowerName = 48;  // 32 characters
constexpr size_t kMonitorOptions = 20;
constexpr size_t kMonitorByte29 = 29;

uint8_t* Block(EngineData& model) { return reinterpret_cast<uint8_t*>(&model.store); }

uint32_t Word(const uint8_t* bytes, size_t at) {
  uint32_t w;
  std::memcpy(&w, bytes + at, 4);
  return w;
}
void SetWord(uint8_t* bytes, size_t at, uint32_t w) { std::memcpy(bytes + at, &w, 4); }

void Line(ScanningEngine& engine, const std::string& text) { WriteEngineLog(engine, 1, 0, nullptr, false, text); }

}  // namespace

uint32_t MoveUpgradeFlag(uint32_t word) {
  const uint32_t bit8 = (word >> 8) & 1u;
  return (word & ~((1u << 8) | (1u << 12))) | (bit8 << 12);
}

int32_t UpgradeDatabase(ScanningEngine& engine) {
  EngineData& model = engine.Model();
  uint8_t* block = Block(model);
  const uint32_t version = model.store.settingsVersion;
  const uint32_t stamp = engine.StartStamp().Raw();
  YDB_DataBaseEngine& database = engine.Database();
  int32_t steps = 0;

  if (version < 0x30002) {
    model.store.engineOptions |= 0x1000;
    for (DynamicData* device = model.FirstDevice(); device != nullptr; device = device->Next()) {
      device->flags = MoveUpgradeFlag(device->flags);
    }
    model.store.upgradeNotice = 3;
    model.store.upgradeTimeTag = stamp;
    for (DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) {
      domain->flags |= 0x10 | 0x20 | 0x40;
    }
    for (size_t at : {size_t{80}, size_t{84}, size_t{88}}) SetWord(block, at, 0);
    std::memset(block + 720, 0, 16);
    std::memset(block + 736, 0, 8);
    Line(engine, "Database upgraded to Revision 3.2");
    ++steps;
  }
  if (version < 0x30003) {
    // A refusal leaves the tables storing plain records; nothing depends on it.
    (void)database.UpgradeTables(0x30003);
    model.store.upgradeTimeTag = stamp;
    model.store.upgradeNotice = 4;
    Line(engine, "Database upgraded to Revision 3.3");
    ++steps;
  }
  if (version < 0x30004) {
    const int32_t tables = database.UpgradeTables(0x30004);
    if (tables < 0) WriteEngineLog(engine, 0, kUpgradeFailure, nullptr, false, "STOP: Database upgrade failure");
    engine.Tables()[YDB_Status::kPairTable] = std::max(database.FindTable(YdbTableName(kYdbTablePair)), -1);
    for (MonitorObject* monitor = model.FirstMonitor(); monitor != nullptr; monitor = monitor->Next()) {
      auto* image = reinterpret_cast<uint8_t*>(&monitor->Image());
      std::string name = monitor->GetName();
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::memset(image + kMonitorLowerName, 0, 32);
      std::memcpy(image + kMonitorLowerName, name.data(), std::min<size_t>(name.size(), 32));
      uint32_t options = Word(image, kMonitorOptions);
      if ((options & 0x800) == 0) SetWord(image, kMonitorOptions, options | 0x2);
      if (image[kMonitorByte29] != 0) --image[kMonitorByte29];
    }
    model.store.upgradeTimeTag = stamp;
    model.store.upgradeNotice = 5;
    Line(engine, "Database upgraded to Revision 3.4 - #(" + std::to_string(tables) + ")");
    ++steps;
  }
  if (version < 0x30005) {
    (void)database.UpgradeTables(0x30005);
    model.store.upgradeTimeTag = stamp;
    model.store.upgradeNotice = 6;
    Line(engine, "Database upgraded to Revision 3.5");
    ++steps;
  }
  if (version < 0x30006) {
    model.store.upgradeNotice = 7;
    for (DynamicData* device = model.FirstDevice(); device != nullptr; device = device->Next()) {
      const uint32_t old = UpgradeDeviceFlagWord(device->flags, false);
      device->auditSelection = static_cast<uint16_t>(old >> 4);
    }
    for (DynamicData* user = model.FirstUser(); user != nullptr; user = user->Next()) {
      (void)UpgradeDeviceFlagWord(user->flags, true);
    }
    for (DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) {
      domain->UpgradeRecord();
    }
    Line(engine, "Database upgraded to Revision 3.6");
    ++steps;
  }
  if (version < 0x30007) {
    std::memset(block + 76, 0, 4);
    std::memset(block + 720, 0, 16);
    model.store.upgradeNotice = 8;
    for (DynamicData* user = model.FirstUser(); user != nullptr; user = user->Next()) user->optionsB |= 0x20;
    Line(engine, "Database upgraded to Revision 3.7");
    ++steps;
  }
  if (version < 0x30008) {
    for (size_t at : {size_t{52}, size_t{56}, size_t{60}}) {
      SetWord(block, at, (Word(block, at) | kOptionBitsSet) & ~kOptionBitCleared);
    }
    block[76] = 60;
    block[77] = 4;
    Line(engine, "Database upgraded to Revision 3.8");
    model.store.upgradeNotice = 9;
    ++steps;
  }
  return steps;
}

}  // namespace qv
