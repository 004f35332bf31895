// The audit's code texts: a known code of every function, each function's
// fallback, and the edges (signed defaults, share types read as unsigned,
// gaps in the tables, exact language codes).
#include "common/base/audit_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

struct Case {
  std::string (*function)(int32_t);
  int32_t code;
  const char* text;
};

TEST(AuditTextsTest, CodesAndFallbacks) {
  const std::vector<Case> cases = {
      {DeviceBusTypeName, -1, "No interface"},  // a bus field no query answered
      {DeviceBusTypeName, 0, "Unknown"},
      {DeviceBusTypeName, 6, "SATA"},
      {DeviceBusTypeName, 19, "Legacy"},
      {DeviceBusTypeName, 20, "Unknown (20)"},
      {DeviceBusTypeName, -7, "Unknown (-7)"},
      {DriveTypeName, 3, "Local Disk"},
      {DriveTypeName, 4, "Network Drive"},
      {DriveTypeName, 0, "Unknown"},
      {DriveTypeName, 7, "Unknown"},
      {ServiceErrorControlName, 4, "Critical"},
      {ServiceErrorControlName, 0, "Unknown"},
      {ServiceStartModeName, 3, "Auto"},
      {ServiceStartModeName, 5, "Disabled"},
      {ServiceStartModeName, 0xFFFF, "Unknown"},
      {SlotUsageName, 0, "Reserved"},
      {SlotUsageName, 4, "Used"},
      {SlotUsageName, 5, "Unknown"},
      {SlotDataWidthName, 7, "4 lanes"},
      {SlotDataWidthName, 8, "Undefined (8)"},
      {SlotDataWidthName, 9, "Undefined (9)"},
      {SlotDataWidthName, 10, "16 lanes"},
      {SlotDataWidthName, 11, "Undefined (11)"},
      {MemoryFormFactorName, 8, "DIMM"},
      {MemoryFormFactorName, 12, "SODIMM"},
      {MemoryFormFactorName, 24, "Unknown"},
      {CacheAssociativityName, 7, "8-way set-associative"},
      {CacheAssociativityName, 2, "Unknown"},
      {CacheTypeName, 5, "Unified"},
      {CacheTypeName, 2, "Unknown"},
      {CacheLevelName, 3, "Primary"},
      {CacheLevelName, 2, "Unknown"},
      {CacheLevelName, 0, "Unknown"},
      {CacheWritePolicyName, 6, "Determination per I/O"},
      {CacheWritePolicyName, 2, "Unknown"},
      {ProcessorUpgradeMethodName, 4, "ZIF Socket"},
      {ProcessorUpgradeMethodName, 2, "Unknown"},
      {NetworkAdapterTypeName, 0, "Ethernet 802.3"},
      {NetworkAdapterTypeName, 9, "Wireless"},
      {NetworkAdapterTypeName, 0xFFFF, "Unknown"},
      {NetConnectionStatusName, 2, "Connected"},
      {NetConnectionStatusName, 7, "Media disconnected"},
      {NetConnectionStatusName, 13, "Unknown"},
      {ShareTypeName, 0, "Disk Drive"},
      {ShareTypeName, static_cast<int32_t>(0x80000000u), "Disk Drive Admin"},
      {ShareTypeName, static_cast<int32_t>(0x80000003u), "IPC Admin"},
      {ShareTypeName, 4, "Unknown"},
      {PortConnectorTypeName, 17, "FireWire (IEEE P1394)"},
      {PortConnectorTypeName, 161, "FDD"},
      {PortConnectorTypeName, 0, "Unknown"},
      {PortConnectorTypeName, 160, "Unknown"},
      {LanguageName, 0x0407, "German (Germany)"},
      {LanguageName, 0x0809, "English (United Kingdom)"},
      {LanguageName, 0x0C09, "English (Australia)"},
      {LanguageName, 0x0009, "English"},  // a bare primary language of its own
      {LanguageName, 0x500A, "Spanish (Puerto Rico)"},
      {LanguageName, 0x0428, "Undefined"},
      {LanguageName, 0x0007, "Undefined"},  // no fall-back to the primary language
  };
  for (const Case& c : cases) EXPECT_EQ(c.function(c.code), c.text) << c.code << " " << c.text;
}

TEST(AuditTextsTest, EveryFunctionIsListedByName) {
  std::vector<std::string> names;
  for (const AuditTextFunction& function : AuditTextFunctions()) names.emplace_back(function.name);
  ASSERT_EQ(names.size(), 17u);
  EXPECT_EQ(names.front(), "LanguageName");
  EXPECT_EQ(AuditTextFunctions()[1].text(-1), "No interface");
}

}  // namespace
}  // namespace qv
