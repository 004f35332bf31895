#include "common/base/os_tools.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace OsTools;

struct NameCase {
  uint16_t version;
  uint16_t flags;
  uint8_t form;
  bool sp;
  bool arch;
  const char* text;
};

TEST(OsTools, NamesOfTheSpecialCases) {
  const NameCase cases[] = {
      // XP: a server by its flags in the current form, a workstation after
      // the old form's conversion; the same text either way.
      {0x5012, 0x0200, 1, true, true, "Windows XP Home Edition, SP2"},
      {0x5012, 0x0200, 0, true, true, "Windows XP Home Edition, SP2"},
      {0x5012, 0x0020, 1, true, true, "Windows XP Professional, SP2"},
      {0x5012, 0x0020, 1, false, true, "Windows XP Professional"},
      {0x6010, 0x8030, 1, true, true, "Windows 7 Professional"},
      {0x6010, 0xC007, 1, true, true, "Windows Server 2008 R2 Standard Server Edition x64"},
      {0x6010, 0xC007, 1, true, false, "Windows Server 2008 R2 Standard Server Edition"},
      {0x0000, 0x0000, 1, true, true, "[Unknown]"},
      {0x0003, 0x0000, 1, true, true, "[Unknown]"},  // service pack alone is no version
      {0x0013, 0x0000, 2, true, true, "[Unknown], SP3"},
      {0x0013, 0x0000, 2, false, true, "[Unknown]"},
      {0x6013, 0x8030, 7, true, true, "v6.1, SP3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OsName(c.version, c.flags, c.form, c.sp, c.arch), c.text)
        << std::hex << c.version << " " << c.flags << " form " << int(c.form);
  }
}

TEST(OsTools, ServerTable) {
  const NameCase cases[] = {
      {0x3330, 0x0000, 1, false, false, "Windows NT 3.51"},
      {0x4000, 0x0000, 1, false, false, "Windows NT 4.0 Server"},
      {0x4050, 0x0000, 1, false, false, "Unknown NT server, v4.5"},
      {0x5000, 0x0080, 1, false, false, "Windows 2000 Data Center"},
      {0x5000, 0x0002, 1, false, false, "Windows 2000 Advanced Server"},
      {0x5000, 0x0000, 1, false, false, "Windows 2000 Server"},
      {0x5030, 0x0000, 1, false, false, "Windows 2000 based core v5.3"},
      {0x6000, 0x8008, 1, false, false, "Windows Server 2008 Datacenter Server Edition"},
      {0x6020, 0x800A, 1, false, false, "Windows Server 2012 Enterprise Server Edition"},
      {0x6030, 0xC007, 1, false, true, "Windows Server 2012 R2 Standard Server Edition x64"},
      {0x6040, 0x8007, 1, false, false, "Windows Server 2008 based core Standard Server Edition"},
      {0xA000, 0x8007, 1, false, false, "Windows Server 2016 Standard Server Edition"},
      {0xA010, 0x8007, 1, false, false, "Windows 10 based core Standard Server Edition"},
      {0x7020, 0x8007, 1, false, false, "Windows Server '7.2' Standard Server Edition"},
      {0x7000, 0x8007, 1, false, false, "Windows Server '7' Standard Server Edition"},
      // Suite form, R2 and 64-bit suffixes.
      {0x6010, 0x0104, 1, false, true, "Windows Server 2008 R2 [Unknown] R2 x64"},
  };
  for (const auto& c : cases) EXPECT_EQ(OsName(c.version, c.flags, c.form, c.sp, c.arch), c.text) << std::hex << c.version;
}

TEST(OsTools, Server2003Rules) {
  struct Case {
    uint16_t flags;
    const char* text;
  } cases[] = {
      {0x0800, "Windows Home Server"},
      {0x0801, "Windows Home Server"},  // the first matching line decides
      {0x0001, "Windows Small Business Server 2003"},
      {0x0002, "Windows Server 2003 Enterprise Edition"},
      {0x0040, "Windows Server 2003 Embedded NT"},
      {0x0080, "Windows Server 2003 Data Center Edition"},
      {0x0400, "Windows Server 2003 Web Edition"},
      {0x2000, "Windows Storage Server 2003"},
      {0x4000, "Windows Compute Cluster Server 2003"},
      {0x0000, "Windows Server 2003 Standard Edition"},
      {0x0100, "Windows Server 2003 R2 Standard Edition"},
      {0x0106, "Windows Server 2003 R2 x64 Enterprise Edition"},
  };
  for (const auto& c : cases) EXPECT_EQ(OsName(0x5020, c.flags, 1, false, true), c.text) << std::hex << c.flags;
}

TEST(OsTools, WorkstationTable) {
  const NameCase cases[] = {
      {0x3110, 0x0020, 1, false, false, "Windows 3.17"},
      {0x4001, 0x0020, 1, true, false, "Windows NT 4.0 Workstation, SP1"},
      {0x4000, 0x0020, 1, true, false, "Windows 95"},
      {0x4010, 0x0020, 1, false, false, "Windows 98"},
      {0x40A0, 0x0020, 1, false, false, "Windows 98"},
      {0x45A0, 0x0020, 1, false, false, "Windows ME"},
      {0x4020, 0x0020, 1, false, false, "Windows v4.2"},
      {0x5000, 0x0020, 1, false, false, "Windows 2000 Professional"},
      {0x5020, 0x0024, 1, false, true, "Windows XP Professional x64"},
      {0x5030, 0x0020, 1, false, false, "Windows 2000 based core "},
      {0x6000, 0x8001, 1, false, false, "Windows Vista Ultimate Edition"},
      {0x6020, 0x8004, 1, false, false, "Windows 8 Enterprise Edition"},
      {0x6030, 0xC030, 1, false, true, "Windows 8.1 Professional x64"},
      {0x6050, 0x8030, 1, false, false, "Windows Vista based core (6.5) Professional"},
      {0xA000, 0xC030, 1, true, true, "Windows 10 Professional x64"},
      {0xA020, 0x8030, 1, false, false, "Windows 10 based core (10.2) Professional"},
      {0x8010, 0x8030, 1, false, false, "v8.1 (Workstation)"},
      {0x0010, 0x8030, 1, false, false, "v0.1 (Workstation)"},
  };
  for (const auto& c : cases) EXPECT_EQ(OsName(c.version, c.flags, c.form, c.sp, c.arch), c.text) << std::hex << c.version;
}

TEST(OsTools, OldSuiteFormConversion) {
  // Enterprise or data-center bits keep an old word a server; a 5.2 version
  // stays a server; stored top bits block the conversion to a workstation.
  EXPECT_EQ(OsName(0x5000, 0x0002, 0, false, false), "Windows 2000 Advanced Server");
  EXPECT_EQ(OsName(0x5000, 0x0000, 0, false, false), "Windows 2000 Professional");
  EXPECT_EQ(OsName(0x5020, 0x0000, 0, false, false), "Windows Server 2003 Standard Edition");
  EXPECT_EQ(OsName(0x5000, 0x1000, 0, false, false), "Windows 2000 Server");
  // Bits 2 and 8 are dropped, so no suffix comes from them.
  EXPECT_EQ(OsName(0x5010, 0x0104, 0, false, true), "Windows XP Professional");
}

TEST(OsTools, ServerProductAndEditions) {
  for (int type = 0; type < 0x100; ++type) {
    const bool server = (type >= 7 && type <= 10) || (type >= 12 && type <= 15) || (type >= 17 && type <= 25);
    EXPECT_EQ(IsServerProduct(static_cast<uint16_t>(0x8000 | type)), server) << type;
  }
  EXPECT_TRUE(IsServerProduct(0x8F07));  // bits 8-11 do not take part
  EXPECT_TRUE(IsServerProduct(0x0000));
  EXPECT_FALSE(IsServerProduct(0x0020));
  EXPECT_EQ(EditionName(0), "");
  EXPECT_EQ(EditionName(1), "Ultimate Edition");
  EXPECT_EQ(EditionName(25), "Small Business Server Premium Edition");
  EXPECT_EQ(EditionName(26), "[Unknown]");
  EXPECT_EQ(EditionName(48), "Professional");
  EXPECT_EQ(EditionName(-1), "[Unknown]");
}

TEST(OsTools, ServerTypes) {
  EXPECT_EQ(ServerTypeText(0x3, 0x410), "\"Workstation\",\"Server\"");
  EXPECT_EQ(ServerTypeText(0, 0x410), "");
  EXPECT_EQ(ServerTypeText(0x3, 0), "WorkstationServer");
  EXPECT_EQ(ServerTypeText(0x8, 0), "Primary domain controller");
  EXPECT_EQ(ServerTypeText(0x3, 0x1 | 0x2), "WorkstationServer");  // bit 0 wins
  EXPECT_EQ(ServerTypeText(0x3, 0x2), "[Workstation][Server");
  EXPECT_EQ(ServerTypeText(0x3, 0x4 | 0x400), "(Workstation),(Server)");
  EXPECT_EQ(ServerTypeText(0x3, 0x8 | 0x800), "{Workstation};{Server}");
  EXPECT_EQ(ServerTypeText(0x1, 0x200), "\tWorkstation");
  EXPECT_EQ(ServerTypeText(0x3, 0x400), "Workstation,Server");
  EXPECT_EQ(ServerTypeText(0x3, 0x100), "Workstation\r\nServer");
  EXPECT_EQ(ServerTypeText(0x3, 0x410 | 0x100 | 0x800), "\"Workstation\",\r\n;\"Server\",\r\n");
  // The fixed order, not the bit order; bit 0x40000000 yields two names.
  EXPECT_EQ(ServerTypeText(0x40000 | 0x20000 | 0x10000, 0x400), "Potential browser,Master browser,Backup browser");
  EXPECT_EQ(ServerTypeText(0x40000000, 0x400), "Servers maintained by the browser,Local list only");
}

TEST(OsTools, DepStatus) {
  EXPECT_EQ(DepStatusText(0), "Not Available");
  EXPECT_EQ(DepStatusText(1), "Available. Not Activated");
  EXPECT_EQ(DepStatusText(3), "Available. Driver protection");
  EXPECT_EQ(DepStatusText(7), "Available. Driver protection. Application protection");
  EXPECT_EQ(DepStatusText(4), "Not Available. Application protection");
  EXPECT_EQ(DepStatusText(8), "Not Available. Not Activated");
}

}  // namespace
}  // namespace qv
