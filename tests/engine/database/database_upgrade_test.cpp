// The database upgrade on real files: every step from 3.1, the table steps,
// the record changes, the fatal pair-table failure, and the save after it.
#include "engine/database/database_upgrade.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "common/model/engine_data.h"
#include "common/mount/database_loader.h"
#include "engine/core/engine_fatal_stop.h"
#include "engine/core/scanning_engine.h"
#include "engine/database/database_save.h"
#include "engine/database/database_sections.h"
#include "tests/engine/engine_fixture.h"
#include "tests/mount/mount_fixture.h"

namespace qv {
namespace {

using test::DatabaseBuilder;
using test::MakeNode;

class UpgradeTest : public test::EngineTest {
 protected:
  void SetUp() override { NameDatabase(); }

  // A database whose settings block and header say `version`.
  void WriteDatabase(uint32_t version, bool pairTable = true) {
    DatabaseBuilder b;
    b.settings.settingsVersion = version;
    DynamicData moved = MakeNode(1, "moved", 1, 0xFFFF);
    moved.flags = 0x100;
    b.AddNode(moved);
    DynamicData cleared = MakeNode(2, "cleared", 1, 0xFFFF);
    cleared.flags = 0x1000;
    b.AddNode(cleared);
    b.AddNode(MakeNode(3, "bob", 0, 0xFFFE));
    MonitorObject lowered;
    lowered.Image().id = 1;
    lowered.SetName("Web Server Port");
    reinterpret_cast<uint8_t*>(&lowered.Image())[29] = 3;
    b.AddMonitor(lowered);
    MonitorObject zero;
    zero.Image().id = 2;
    zero.SetName("Zero");
    b.AddMonitor(zero);
    if (!pairTable) b.renames[kYdbTablePair] = "Quorvantis 2: Retired";
    ASSERT_EQ(b.Write(DatabasePath()), 1);
    test::PatchWrittenVersion(DatabasePath(), version);
  }

  std::unique_ptr<ScanningEngine> Loaded() {
    auto engine = std::make_unique<ScanningEngine>(EngineSetup());
    engine->SetFatalSuppression(false);
    std::string log;
    EXPECT_EQ(LoadDatabaseSections(engine->Model(), engine->Database(), engine->Tables(), log, DatabasePath()), 1)
        << log;
    return engine;
  }

  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(UpgradeTest, A31DatabaseRunsEveryStepInOrder) {
  WriteDatabase(0x30001, false);
  auto engine = Loaded();
  EngineData& model = engine->Model();
  EXPECT_EQ(engine->Tables()[YDB_Status::kPairTable], -1);
  EXPECT_EQ(UpgradeDatabase(*engine), 7);
  const std::string log = ReadFile(LogPath());
  EXPECT_EQ(Count(log, "Database upgraded to Revision 3."), 7u);
  const size_t first = log.find("Revision 3.2"), last = log.find("Revision 3.8");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, last);
  EXPECT_GE(engine->Tables()[YDB_Status::kPairTable], 0);  // created by the 3.4 step
  EXPECT_EQ(model.store.upgradeNotice, 9u);
  EXPECT_EQ(model.store.rediscoverMinutes, 60);
  EXPECT_EQ(model.store.section3Carried77, 4);
  EXPECT_EQ(model.store.eventFileTargets & 0x80, 0u);
  EXPECT_EQ(model.store.mailTargets & 0x3373, 0x3373u);
  // The 3.2 flag move (bit 8 to 12), then the 3.6 conversion keeps the old
  // bits 4-13 as the audit selection.
  EXPECT_EQ(model.FindNodeByName(nullptr, "moved", kAnyDomainId, false)->auditSelection, 0x100);
  EXPECT_EQ(model.FindNodeByName(nullptr, "cleared", kAnyDomainId, false)->auditSelection, 0);
  EXPECT_NE(model.FindNodeByName(nullptr, "bob", kAnyDomainId, true)->optionsB & 0x20, 0u);
  const MonitorObject* lowered = model.FindMonitor(1, false, false, true);
  const auto* image = reinterpret_cast<const uint8_t*>(&lowered->Image());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image + 48), 15), "web server port");
  EXPECT_EQ(image[29], 2);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&model.FindMonitor(2, false, false, true)->Image())[29], 0);

  // The save brings it to 3.8 and the console mounts it.
  EXPECT_EQ(SaveDatabase(*engine), 1);
  EXPECT_EQ(engine->Database().Close(false), 1);
  engine.reset();
  EngineData console;
  YDB_DataBaseEngine reader;
  MountTableSlots slots{};
  std::string mountLog;
  EXPECT_EQ(MountDatabase(console, reader, slots, mountLog, DatabasePath()), 1) << mountLog;
  EXPECT_EQ(console.store.settingsVersion, kEngineSettingsVersion);
  EXPECT_GE(slots[YDB_Status::kPairTable], 0);
  EXPECT_EQ(console.DeviceCount(), 2u);
}

TEST_F(UpgradeTest, StepsFromTheirVersionsOnly) {
  WriteDatabase(0x30003);
  auto engine = Loaded();
  EXPECT_EQ(UpgradeDatabase(*engine), 5);
  const std::string log = ReadFile(LogPath());
  EXPECT_NE(log.find("Database upgraded to Revision 3.4 - #(4)"), std::string::npos) << log;
  EXPECT_EQ(log.find("Revision 3.3"), std::string::npos);
  engine->Database().Close(true);

  // 3.8 runs nothing.
  std::filesystem::remove(DatabasePath());
  WriteDatabase(0x30008);
  EXPECT_EQ(UpgradeDatabase(*Loaded()), 0);
}

TEST(MoveUpgradeFlagTest, Bit8MovesToBit12) {
  EXPECT_EQ(MoveUpgradeFlag(0x100), 0x1000u);
  EXPECT_EQ(MoveUpgradeFlag(0x1000), 0u);
  EXPECT_EQ(MoveUpgradeFlag(0x1101), 0x1001u);
  EXPECT_EQ(MoveUpgradeFlag(0x80000001u), 0x80000001u);
}

TEST_F(UpgradeTest, AFailedPairTableStepIsFatal) {
  WriteDatabase(0x30003, false);
  auto engine = Loaded();
  engine->Database().Close(true);  // nothing writable: the table step fails
  int32_t code = 0;
  try {
    UpgradeDatabase(*engine);
  } catch (const EngineFatalStop& stop) {
    code = stop.code;
  }
  EXPECT_EQ(code, -2100);
  EXPECT_NE(ReadFile(LogPath()).find("STOP: Database upgrade failure"), std::string::npos);
}

}  // namespace
}  // namespace qv
