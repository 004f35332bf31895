// Saving audits into a real database: the head's values from the result, the
// worker's image and the device record, the chain of two audits, the device,
// domain and model counters, and the missing inputs.
#include "engine/database/audit_saving.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/database/ydb_database_engine.h"
#include "common/records/audit_information.h"
#include "engine/database/database_sections.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/stored_audit_source.h"

namespace qv {
namespace {

class AuditSavingTest : public test::EngineTest {
 protected:
  void SetUp() override {
    NameDatabase();
    ScanningEngineSetup setup = EngineSetup();
    engine_ = std::make_unique<ScanningEngine>(std::move(setup));
    engine_->SetFatalSuppression(false);
    std::string log;
    ASSERT_EQ(LoadDatabaseSections(engine_->Model(), engine_->Database(), engine_->Tables(), log, DatabasePath()),
              kMountCreated);
    engine_->Model().cycleTimeTag = 0x0B000000;
    engine_->Model().store.logLevel = 9;
    auto node = std::make_unique<DynamicData>(static_cast<uint8_t>(1));
    node->recordId = node->basic.recordId = 7;
    node->basic.domainId = 0xFFFF;
    node->basic.loggedOnUserId = 40;
    node->basic.serverTypes = 0x1003;
    node->flags |= kDdAuditNextCycle;
    node->SetName("pc7");
    device_ = engine_->Model().AppendDevice(std::move(node));
    domain_ = engine_->Model().FindDomain(-1);
    image_.plus.identity.ipv4 = 0x7F000107;
    image_.plus.identity.objectId = ObjectId{0x33445566, 0x1122};
    image_.plus.identity.memoryMb = 4096;
    image_.plus.identity.osVersion = 0xA000;
  }

  // Closes the writer and reads the device's audits as the console does.
  std::unique_ptr<test::StoredAuditSource> Reopen(YDB_DataBaseEngine& reader) {
    EXPECT_EQ(engine_->Database().Close(false), 1);
    EXPECT_EQ(reader.Open(DatabasePath(), false), 1);
    return std::make_unique<test::StoredAuditSource>(test::StoredAuditSource::ReaderOf(reader));
  }

  std::unique_ptr<ScanningEngine> engine_;
  DynamicData* device_ = nullptr;
  DomainWorkGroup* domain_ = nullptr;
  DynamicDataImage image_{};
};

std::unique_ptr<PK_WMI_Common> Result(uint32_t clock, const char* program) {
  auto r = std::make_unique<PK_WMI_Common>();
  r->diskDriveCount = 2;
  r->logicalDiskCount = 3;
  r->physicalMemoryMB = 4096;
  r->freePhysicalMemoryMB = 1024;
  r->totalSizeMB = 300 * 1024;
  r->totalFreeSpaceMB = 100 * 1024;
  r->logicalProcessorCount = 8;
  r->processorCount = 0x00010004;  // 4 cores, 1 socket
  r->manufacturer = NewAuditText("Lenovo");
  auto* cpu = new PK_WMI_CPU;
  cpu->currentClockSpeed = clock;
  cpu->name = NewAuditText("Xeon");
  r->processors = cpu;
  auto* disk = new PK_WMI_LogicalDisks;
  disk->caption = NewAuditText("D:");
  r->logicalDisks = disk;
  auto* software = new PK_WMI_Software;
  software->description = NewAuditText(program);
  r->software = software;
  return r;
}

TEST_F(AuditSavingTest, TwoAuditsChainAndUpdateTheRecords) {
  AuditMaxima maxima;
  auto first = Result(2400, "first");
  ASSERT_EQ(SaveAuditInformation(*engine_, 0x0103, first.get(), device_, domain_, image_, &maxima), 1);
  const uint64_t firstLocator = device_->auditLocator;
  ASSERT_NE(firstLocator, 0u);
  EXPECT_EQ(device_->flags & kDdAuditNextCycle, 0u);
  EXPECT_NE(device_->flags & kDdAdvancedAudit, 0u);
  EXPECT_EQ(device_->memoryInUseMb, 3072u);
  EXPECT_EQ(device_->diskInUseGb, 200);
  EXPECT_EQ(device_->processorMhz, 2400);
  EXPECT_EQ(device_->maxDrive, 0x80 | 4);
  auto second = Result(3000, "second");
  ASSERT_EQ(SaveAuditInformation(*engine_, 0x0103, second.get(), device_, domain_, image_, &maxima), 1);
  EXPECT_NE(device_->auditLocator, firstLocator);
  EXPECT_EQ(device_->auditCount, 2u);
  EXPECT_EQ(domain_->auditCount, 2u);
  EXPECT_EQ(engine_->Model().store.auditRecordCount, 2u);
  EXPECT_EQ(maxima.clockMHz, 3000);
  EXPECT_EQ(maxima.diskDrives, 2);
  EXPECT_STREQ(second->manufacturer, "Lenovo");  // the result stays with its owner

  const uint64_t newest = device_->auditLocator;
  const uint32_t newestSize = device_->auditLength;
  YDB_DataBaseEngine reader;
  auto source = Reopen(reader);
  auto audit = source->LoadAuditInformation(static_cast<uint32_t>(newest), static_cast<uint32_t>(newest >> 32),
                                            newestSize);
  ASSERT_NE(audit, nullptr) << source->LastFailure();
  EXPECT_EQ(audit->head.previousLocator, firstLocator);
  EXPECT_EQ(audit->head.time, 0x0B000000u);
  EXPECT_EQ(audit->head.clockMHz, 3000);
  EXPECT_EQ(audit->head.ipv4, 0x7F000107u);
  EXPECT_EQ(audit->head.totalMemoryMB, 4096u);
  EXPECT_EQ(audit->head.userId, 40u);
  EXPECT_EQ(audit->head.roleBits, 0x1003u);
  EXPECT_EQ(audit->head.cores, 4);
  EXPECT_EQ(audit->head.sockets, 1);
  EXPECT_TRUE(audit->IsMulticore());
  EXPECT_EQ(audit->texts[0], "Xeon");
  EXPECT_EQ(audit->texts[5], "Lenovo");
  EXPECT_EQ(std::string(audit->Common()->software->description), "second");
  EXPECT_EQ(audit->Common()->macAddress, 0x112233445566ull);
  EXPECT_EQ(audit->head.locator, newest);

  auto older = source->LoadAuditInformation(static_cast<uint32_t>(firstLocator),
                                            static_cast<uint32_t>(firstLocator >> 32), 0);
  ASSERT_NE(older, nullptr) << source->LastFailure();
  EXPECT_EQ(older->head.previousLocator, 0u);
  EXPECT_EQ(std::string(older->Common()->software->description), "first");
  // The newest record's size does not fit the older one.
  test::StoredAuditSource strict(test::StoredAuditSource::ReaderOf(reader));
  EXPECT_EQ(strict.LoadAuditInformation(static_cast<uint32_t>(firstLocator), static_cast<uint32_t>(firstLocator >> 32),
                                        newestSize + 4),
            nullptr);
  reader.Close(true);
}

TEST_F(AuditSavingTest, MissingInputsAndAnEmptyCodeSaveNothing) {
  auto result = Result(2400, "x");
  EXPECT_EQ(SaveAuditInformation(*engine_, 0x0103, nullptr, device_, domain_, image_), -1);
  EXPECT_EQ(SaveAuditInformation(*engine_, 0x0103, result.get(), device_, nullptr, image_), -1);
  EXPECT_EQ(SaveAuditInformation(*engine_, 0x0103, result.get(), nullptr, domain_, image_), -1);
  EXPECT_EQ(SaveAuditInformation(*engine_, 0, result.get(), device_, domain_, image_), 1);
  EXPECT_EQ(device_->auditLocator, 0u);
  EXPECT_EQ(device_->auditCount, 0u);
  engine_->Database().Close(false);
  const std::string log = ReadFile(LogPath());
  EXPECT_NE(log.find("pc7: WMI data missing"), std::string::npos);
  EXPECT_NE(log.find("pc7: Workgroup information missing"), std::string::npos);
  EXPECT_NE(log.find("pc7: Base audit not collected. Audit information will not be saved"), std::string::npos);
}

TEST_F(AuditSavingTest, AFixedHighestDriveStays) {
  device_->maxDrive = 6;  // fixed by the administrator
  auto result = Result(2400, "x");
  ASSERT_EQ(SaveAuditInformation(*engine_, 0x0003, result.get(), device_, domain_, image_), 1);
  EXPECT_EQ(device_->maxDrive, 6);
  engine_->Database().Close(false);
}

}  // namespace
}  // namespace qv
