// The audit result records: each class's defaults, destruction of lists and
// of the owner record, and the bus code of identifiers.
#include "common/records/audit_records.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(AuditRecords, ConstructorsWriteEachClassesDefaults) {
  const PK_WMI_HDData disk;
  for (uint16_t value : {disk.bytesPerSector, disk.mediaLoaded, disk.mediaKind, disk.partitions, disk.sectorsPerTrack,
                         disk.totalCylinders, disk.totalHeads, disk.tracksPerCylinder}) {
    EXPECT_EQ(value, 0xFFFF);
  }
  EXPECT_EQ(disk.interfaceBus, 0xFFFFFFFFu);
  EXPECT_EQ(disk.size, -1);
  EXPECT_EQ(disk.totalSectors, -1);
  EXPECT_EQ(disk.totalTracks, -1);
  EXPECT_EQ(disk.reserved36, 0u);
  EXPECT_EQ(disk.model, nullptr);
  EXPECT_EQ(disk.name, nullptr);
  EXPECT_EQ(disk.next, nullptr);

  const PK_WMI_CacheData cache;
  for (uint16_t value : {cache.associativity, cache.cacheType, cache.installedSize, cache.level, cache.writePolicy,
                         cache.reserved10}) {
    EXPECT_EQ(value, 0xFFFF);
  }
  EXPECT_EQ(cache.next, nullptr);

  const PK_WMI_Hardware hardware;
  EXPECT_EQ(hardware.bus, 0xFFFFFFFFu);
  EXPECT_EQ(hardware.name, nullptr);
  const PK_WMI_Printers printer;
  EXPECT_EQ(printer.capabilities, 0u) << "capabilities are ORed into 0";
  EXPECT_EQ(printer.horizontalResolution, 0xFFFFFFFFu);
  const PK_WMI_LogicalDisks logical;
  EXPECT_EQ(logical.size, -1);
  EXPECT_EQ(logical.reserved52, 0u);
  const PK_WMI_CPU cpu;
  EXPECT_EQ(cpu.currentClockSpeed, 0xFFFFFFFFu);
  EXPECT_EQ(cpu.stepping, 0xFFFF);
  const PK_WMI_Monitor monitor;
  EXPECT_EQ(monitor.screenWidth, 0);
  const PK_WMI_Keyboard keyboard;
  EXPECT_EQ(keyboard.layout, 0u);
  EXPECT_EQ(keyboard.bus, 0u);
  const PK_WMI_NetworkAdapter adapter;
  EXPECT_EQ(adapter.macAddress, ~uint64_t{0});
  const PK_WMI_MemoryBlocks memory;
  EXPECT_EQ(memory.capacity, 0xFFFFFFFFu);

  const PK_WMI_Common common;
  EXPECT_EQ(common.progress, 0);
  EXPECT_EQ(common.macAddress, 0u);
  EXPECT_EQ(common.processors, nullptr);
  EXPECT_EQ(common.accountFullName, nullptr);
  EXPECT_EQ(common.firewallProduct, nullptr);
  EXPECT_EQ(common.further, nullptr);
}

TEST(AuditRecords, DestructionFreesChainsTextsAndTheFurtherRecord) {
  // Leaks and double frees show under the sanitizers.
  auto* common = new PK_WMI_Common();
  for (int i = 0; i < 3; ++i) {
    auto* cpu = new PK_WMI_CPU();
    cpu->name = NewAuditText("CPU " + std::to_string(i));
    cpu->next = common->processors;
    common->processors = cpu;
  }
  common->accountFullName = NewAuditWideText(u"Maria Bauer");
  common->computerName = NewAuditText("pc1");
  common->further = new PK_WMI_Common();
  common->further->userName = NewAuditText("nested");
  common->reservedList = new PK_WMI_Reserved();
  common->reservedList->text = NewAuditText("reserved");
  delete common;

  delete new PK_WMI_Common();  // empty lists, no texts: only the record
}

TEST(AuditRecords, ALongChainIsDestroyedWithoutDeepRecursion) {
  PK_WMI_Software* head = nullptr;
  for (int i = 0; i < 500000; ++i) {
    auto* node = new PK_WMI_Software();
    node->next = head;
    head = node;
  }
  head->version = NewAuditText("1.0");
  delete head;
}

TEST(AuditRecords, BusCodesByPrefixInTableOrder) {
  const struct {
    const char* identifier;
    uint32_t code;
  } cases[] = {
      {"PCI\\VEN_8086&DEV_1234", 1}, {"PCIIDE\\IDECHANNEL", 2}, {"IDE\\DISK", 3}, {"SCSI\\DISK", 4},
      {"ATA\\X", 5}, {"SATA\\X", 6}, {"V1394\\X", 7}, {"ISA\\X", 8}, {"PNP\\X", 9}, {"ACPI\\PNP0303", 10},
      {"MOTHERBOARD\\X", 11}, {"ROOT\\MS_PPTPMINIPORT\\0000", 20}, {"ROOT\\LEGACY_BEEP", 12},
      {"STORAGE\\VOLUME", 13}, {"BUS\\X", 14}, {"USB\\VID_046D", 15}, {"HID\\VID_046D", 16},
      {"DISPLAY\\DELA0B1", 17}, {"DISPLAYX", 17}, {"SOFTWARE\\X", 18}, {"LEGACY\\X", 19},
      {"", 0}, {"pci\\lower", 0}, {"XPCI\\X", 0}, {"ROOT", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(AuditBusCodeOf(c.identifier), c.code) << c.identifier;
}

}  // namespace
}  // namespace qv
