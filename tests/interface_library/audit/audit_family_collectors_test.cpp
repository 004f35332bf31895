// The storage, network, device, software and security collectors on the
// recorded machine pc1: each family against its expected lines
// (tests/data/audit/pc1_<family>.txt, the dump lines of its lists and
// fields), then the cases that matter one by one, and the browser probe's
// registry answers and notes on copies of the recorded machines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/records/audit_summary.h"
#include "interface_library/audit/audit_collector.h"
#include "interface_library/requests/com_state.h"
#include "tests/interface_library/requests/wmi_request_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/wmi_fixtures.h"

namespace qv::test {
namespace {

constexpr uint32_t k192_168_1_20 = 0xC0A80114;

class AuditFamilyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitializeSecurity(); }
  void SetUp() override { SetWmiLocatorForTesting(nullptr); }

  // Runs `body` with a collector of `target` on a fresh thread.
  void WithCollector(const char16_t* target, const std::function<void(AuditCollector&, PK_WMI_Common&)>& body,
                     std::optional<std::string> user = std::nullopt, std::optional<std::string> password = std::nullopt,
                     const char16_t* computerName = nullptr) {
    OnNewThread([&] {
      WmiSession session(false, false);
      session.SetCredentials(user, password);
      ASSERT_TRUE(session.Initialise());
      PK_WMI_Common result;
      result.ipv4 = k192_168_1_20;
      AuditCollector collector(target, computerName != nullptr ? computerName : target, result, session);
      body(collector, result);
    });
  }

  TempHome home_;
  ScopedVariable recorded_{"QUORVANTIS_WMI_RECORDED", RecordedMachinesFixture().string()};
  ScopedVariable noRemote_{"QUORVANTIS_WMI_NO_REMOTE", "1"};
};

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Family {
  const char* name;
  std::function<void(AuditCollector&, PK_WMI_Common&)> run;
  std::vector<std::string> prefixes;  // of the dump lines that belong to the family
};

TEST_F(AuditFamilyTest, EachFamilyOnPc1MatchesItsExpectedLines) {
  const std::vector<Family> families = {
      {"storage",
       [](AuditCollector& c, PK_WMI_Common& r) {
         r.logicalDiskCount = static_cast<uint32_t>(c.CollectLogicalDisks());
         r.diskDriveCount = static_cast<uint32_t>(c.CollectDiskDrives());
         r.shareCount = static_cast<uint32_t>(c.CollectShares(true));
       },
       {"HDData[", "LogicalDisks[", "Shares[", "common.diskDriveCount=", "common.shareCount=",
        "common.logicalDiskCount=", "common.totalFreeSpaceMB=", "common.totalSizeMB="}},
      {"network",
       [](AuditCollector& c, PK_WMI_Common& r) {
         r.adapterCount = static_cast<uint32_t>(c.CollectNetworkAdapterConfigurations(true));
       },
       {"NetworkAdapter[", "common.adapterCount=", "common.macAddress="}},
      {"devices",
       [](AuditCollector& c, PK_WMI_Common& r) {
         c.CollectPresenceProbes();
         r.hardwareCount = static_cast<uint32_t>(c.CollectPnPDevices());
         r.slotCount = static_cast<uint32_t>(c.CollectSystemSlots());
         r.printerCount = static_cast<uint32_t>(c.CollectPrinters());
         r.videoCount = static_cast<uint32_t>(c.CollectVideoControllers());
         r.monitorCount = static_cast<uint32_t>(c.CollectDesktopMonitors());
         r.soundCount = static_cast<uint32_t>(c.CollectSoundDevices());
         c.CollectKeyboards();
         c.CollectPointingDevices();
         c.CollectPortConnectors();
       },
       {"Hardware[", "SystemSlots[", "Printers[", "Video[", "Monitor[", "Sound[", "Keyboard[", "PointingDevice[",
        "PortConnector[", "common.presence=", "common.hardwareCount=", "common.slotCount=", "common.printerCount=",
        "common.videoCount=", "common.monitorCount=", "common.soundCount="}},
      {"software",
       [](AuditCollector& c, PK_WMI_Common& r) {
         r.serviceCount = static_cast<uint32_t>(c.CollectServices());
         c.CollectProcesses();
         r.hotFixCount = static_cast<uint32_t>(c.CollectHotFixes());
         r.productCount = static_cast<uint32_t>(c.CollectProducts());
         c.CollectEnvironment();
       },
       {"Services[", "Process[", "QFE[", "Software[", "Environment[", "common.serviceCount=", "common.hotFixCount=",
        "common.productCount="}},
      {"security",
       [](AuditCollector& c, PK_WMI_Common&) {
         c.CollectSecurityProducts();
         c.CollectBrowserVersion();
       },
       {"common.antivirus", "common.antispyware", "common.firewall", "common.browserVersion="}},
  };
  for (const Family& family : families) {
    SCOPED_TRACE(family.name);
    std::vector<std::string> lines;
    WithCollector(u"pc1", [&](AuditCollector& collector, PK_WMI_Common& result) {
      family.run(collector, result);
      for (const std::string& line : AuditDumpLines(result)) {
        for (const std::string& prefix : family.prefixes) {
          if (line.starts_with(prefix)) {
            lines.push_back(line);
            break;
          }
        }
      }
    });
    const std::filesystem::path expected =
        RecordedMachinesFixture().parent_path() / "audit" / (std::string("pc1_") + family.name + ".txt");
    const std::vector<std::string> wanted = ReadLines(expected);
    EXPECT_EQ(lines, wanted) << "expected in " << expected;
    if (lines != wanted && std::getenv("QV_WRITE_EXPECTED") != nullptr) {
      std::ofstream out(expected);
      for (const std::string& line : lines) out << line << "\n";
    }
  }
}

TEST_F(AuditFamilyTest, StorageSizesSharesAndBusCodes) {
  WithCollector(u"pc1", [](AuditCollector& c, PK_WMI_Common& r) {
    EXPECT_EQ(c.CollectLogicalDisks(), 2) << "the network drive is left out by the query";
    ASSERT_NE(r.logicalDisks, nullptr);
    const PK_WMI_LogicalDisks* cd = r.logicalDisks;  // the last row at the head
    const PK_WMI_LogicalDisks* system = cd->next;
    EXPECT_EQ(std::string(cd->caption), "D:");
    EXPECT_EQ(cd->size, -1) << "a CD drive without media keeps its default";
    EXPECT_EQ(cd->freeSpace, -1);
    EXPECT_EQ(system->size, 476940) << "500,107,862,016 bytes";
    EXPECT_EQ(system->freeSpace, 204800);
    EXPECT_EQ(r.totalSizeMB, 476940);
    EXPECT_EQ(r.totalFreeSpaceMB, 204800);

    EXPECT_EQ(c.CollectDiskDrives(), 1);
    EXPECT_EQ(r.diskDrives->interfaceBus, 0u) << "\"IDE\" has no backslash";
    EXPECT_EQ(r.diskDrives->mediaKind, 1);
    EXPECT_EQ(r.diskDrives->size, 500105249280);
    EXPECT_EQ(r.diskDrives->totalCylinders, 60801);

    EXPECT_EQ(c.CollectShares(true), 2) << "C$ is left out";
    for (const PK_WMI_Shares* s = r.shares; s != nullptr; s = s->next) EXPECT_NE(std::string(s->name), "C$");
    DestroyAuditChain(std::exchange(r.shares, nullptr));
    EXPECT_EQ(c.CollectShares(false), 3);
    EXPECT_EQ(r.shares->next->next->type, 0x80000000u);
  });
}

TEST_F(AuditFamilyTest, TheAdapterCarryingTheAuditedAddress) {
  WithCollector(u"pc1", [](AuditCollector& c, PK_WMI_Common& r) {
    // Without nodes: the MAC alone, the enumeration ends at the target.
    EXPECT_EQ(c.CollectNetworkAdapterConfigurations(false), 0);
    EXPECT_EQ(r.macAddress, 0x001A2B3C4D5Eu);
    EXPECT_EQ(r.networkAdapters, nullptr);

    EXPECT_EQ(c.CollectNetworkAdapterConfigurations(true), 2);
    EXPECT_EQ(r.adapterCount, 2u) << "two IP-enabled configurations; the Wi-Fi one is not";
    const PK_WMI_NetworkAdapter* second = r.networkAdapters;
    const PK_WMI_NetworkAdapter* first = second->next;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_EQ(std::string(first->addresses), "fe80::8d4f:2a1c:9b3e:11d2;192.168.1.20");
    EXPECT_EQ(std::string(first->description), "Intel(R) Ethernet Connection (7) I219-LM");
    EXPECT_EQ(std::string(second->description), "Intel(R) Ethernet Connection (7) I219-LM #2")
        << "each configuration completed from its own adapter row";
    EXPECT_EQ(first->speed, 1000000u) << "1 Gbit/s in kbit/s";
    EXPECT_EQ(second->speed, 100000u);
    EXPECT_EQ(first->adapterType, 0);
    EXPECT_EQ(first->dhcpEnabled, 1);
    EXPECT_EQ(second->dhcpEnabled, 0);

    // The list is built: a second call answers 0 without a query.
    const int32_t progress = r.progress;
    EXPECT_EQ(c.CollectNetworkAdapterConfigurations(true), 0);
    EXPECT_EQ(r.progress, progress);
  });
  // An address no adapter carries: a MAC of all ones.
  WithCollector(u"pc1", [](AuditCollector& c, PK_WMI_Common& r) {
    r.ipv4 = 0x0A000001;
    EXPECT_EQ(c.CollectNetworkAdapterConfigurations(false), 0);
    EXPECT_EQ(r.macAddress, ~uint64_t{0});
  });
}

TEST_F(AuditFamilyTest, DevicesFilteredGroupedAndCombined) {
  WithCollector(u"pc1", [](AuditCollector& c, PK_WMI_Common& r) {
    c.CollectPresenceProbes();
    EXPECT_EQ(r.presence, kPresenceUsb) << "a USB controller and no battery";

    EXPECT_EQ(c.CollectPnPDevices(), 2);
    std::vector<uint32_t> buses;
    for (const PK_WMI_Hardware* h = r.hardware; h != nullptr; h = h->next) buses.push_back(h->bus);
    EXPECT_EQ(buses, (std::vector<uint32_t>{0xFFFFFFFF, kBusPci})) << "ROOT\\LEGACY_BEEP is not kept";
    EXPECT_EQ(r.hardware->pnpDeviceId, nullptr) << "identifiers are not kept";

    EXPECT_EQ(c.CollectPrinters(), 2);
    EXPECT_EQ(r.printers->next->capabilities, 28u) << "capabilities 2, 3 and 4";

    EXPECT_EQ(c.CollectKeyboards(), 1) << "a row without a caption adds nothing";
    EXPECT_EQ(r.keyboards->layout, 0x407u);
    EXPECT_EQ(r.keyboards->bus, kBusHid);
    EXPECT_EQ(c.CollectPointingDevices(), 1);

    EXPECT_EQ(c.CollectPortConnectors(), 2);
    ASSERT_NE(r.portConnectors, nullptr);
    EXPECT_EQ(r.portConnectors->portType, 2);
    EXPECT_EQ(r.portConnectors->count, 1);
    ASSERT_NE(r.portConnectors->next, nullptr);
    EXPECT_EQ(r.portConnectors->next->portType, 17);
    EXPECT_EQ(r.portConnectors->next->count, 3);
  });
}

TEST_F(AuditFamilyTest, SoftwareCodesSecondsAndFilters) {
  WithCollector(u"pc1", [](AuditCollector& c, PK_WMI_Common& r) {
    EXPECT_EQ(c.CollectServices(), 5) << "the two drivers are left out";
    std::vector<std::pair<std::string, std::pair<int, int>>> codes;
    for (const PK_WMI_Services* s = r.services; s != nullptr; s = s->next) {
      codes.push_back({s->caption, {s->errorControl, s->startMode}});
      EXPECT_EQ(s->isDriver, 0);
    }
    const std::vector<std::pair<std::string, std::pair<int, int>>> wanted = {
        {"Windows Update", {0, 4}}, {"Windows Remote Management (WS-Management)", {2, 3}},
        {"Windows Time", {2, 4}},   {"Print Spooler", {2, 3}},
        {"DHCP Client", {2, 3}}};
    EXPECT_EQ(codes, wanted);
    DestroyAuditChain(std::exchange(r.services, nullptr));
    EXPECT_EQ(c.CollectServices(false), 7);
    EXPECT_EQ(r.services->isDriver, 1);
    EXPECT_EQ(r.services->startMode, 2) << "System";
    EXPECT_EQ(r.services->next->errorControl, 4) << "Critical";

    EXPECT_EQ(c.CollectProcesses(), 6);
    const PK_WMI_Process* explorer = r.processes->next;
    EXPECT_EQ(std::string(explorer->caption), "explorer.exe");
    EXPECT_EQ(explorer->processorSeconds, 18u);
    EXPECT_EQ(explorer->workingSetKB, 115244u);
    EXPECT_EQ(explorer->priority, 8);

    // "KB123456-File1" and "{...}" are dropped; "File 1" is no "File1".
    EXPECT_EQ(c.CollectHotFixes(), 3);
    EXPECT_EQ(std::string(r.hotFixes->hotFixId), "File 1");
    EXPECT_EQ(std::string(r.hotFixes->next->next->installDate), "3/15/2010") << "InstalledOn without InstallDate";

    EXPECT_EQ(c.CollectEnvironment(), 2) << "a user's variable adds nothing";
    EXPECT_EQ(c.CollectProducts(), 2);
  });
}

TEST_F(AuditFamilyTest, SecurityProductsFromBothCentres) {
  WithCollector(u"pc1", [](AuditCollector& c, PK_WMI_Common& r) {
    c.CollectSecurityProducts();
    EXPECT_EQ(std::string(r.antispywareProduct), "Windows Defender") << "the newer centre is not asked";
    EXPECT_EQ(r.antispywareState, 0x41000u);
    EXPECT_EQ(std::string(r.antivirusProduct), "ESET Security 17.0.16.0") << "the last row wins";
    EXPECT_EQ(r.antivirusState, 266240u);
    EXPECT_EQ(std::string(r.firewallProduct), "ESET Firewall 17.0.16.0");
    EXPECT_EQ(r.firewallState, 266256u);
    const std::string& log = c.AuditLog();
    size_t asked = 0;
    for (size_t at = log.find("AntiSpyWareProduct."); at != std::string::npos; at = log.find("AntiSpyWareProduct.", at + 1)) {
      ++asked;
    }
    EXPECT_EQ(asked, 1u) << log;
    EXPECT_NE(log.find("AntiVirusProduct."), log.rfind("AntiVirusProduct.")) << "asked in both centres: " << log;
  });
}

// A copy of the recorded machines whose machine `name` answers
// root\default with `answers` (method-answers text).
void WriteRegistry(const std::filesystem::path& folder, const std::string& name, const std::string& answers) {
  std::filesystem::create_directories(folder / name / "root" / "default");
  std::ofstream(folder / name / "root" / "default" / "method-answers.mof", std::ios::trunc) << answers;
}

std::string Answer(const std::string& method, const std::string& valueName, int returnValue,
                   const std::string& value = "") {
  std::string text = "instance of __MethodCall {\n\t__CLASS = \"StdRegProv\";\n\t__METHOD = \"" + method +
                     "\";\n\tsSubKeyName = \"SOFTWARE\\\\Microsoft\\\\Internet Explorer\";\n";
  if (!valueName.empty()) text += "\tsValueName = \"" + valueName + "\";\n";
  text += "};\ninstance of __PARAMETERS {\n\tReturnValue = " + std::to_string(returnValue) + ";\n";
  if (!value.empty()) text += "\tsValue = \"" + value + "\";\n";
  return text + "};\n";
}

TEST_F(AuditFamilyTest, TheBrowserProbeReadsTheRegistryOfTheTarget) {
  const std::string key = Answer("EnumValues", "", 0);
  const std::string missing = Answer("EnumValues", "", 2);
  const std::string noValue = Answer("GetStringValue", "", 2);
  struct Case {
    const char* name;
    std::string answers;  // empty: no root\default at all
    const char* version;
    const char* note;
  };
  const std::vector<Case> cases = {
      {"svcVersion wins", key + Answer("GetStringValue", "svcVersion", 0, "11.789.19041.0") +
                              Answer("GetStringValue", "Version", 0, "9.11.19041.0") + noValue,
       "11.789.19041.0", nullptr},
      {"Version alone", key + Answer("GetStringValue", "Version", 0, "9.11.19041.0") + noValue, "9.11.19041.0",
       nullptr},
      {"no key", missing, nullptr, "RegOpenKeyExW error:  (2).\n"},
      {"neither value", key + noValue, nullptr, "RegQueryValueEx error:  (2).\n"},
      {"a value over 80 bytes", key + Answer("GetStringValue", "svcVersion", 0, std::string(80, '9')) + noValue,
       nullptr, "RegQueryValueEx error:  (2).\n"},
      {"no root\\default", "", nullptr, "RegConnectRegistryW error:  ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder copy;
    CopyRecordedMachines(copy.Path());
    std::filesystem::remove_all(copy.Path() / "pc1" / "root" / "default");
    if (!c.answers.empty()) WriteRegistry(copy.Path(), "pc1", c.answers);
    ScopedVariable recorded("QUORVANTIS_WMI_RECORDED", copy.Path().string());
    WithCollector(u"pc1", [&](AuditCollector& collector, PK_WMI_Common& r) {
      collector.CollectBrowserVersion();
      if (c.version != nullptr) {
        ASSERT_NE(r.browserVersion, nullptr);
        EXPECT_EQ(std::string(r.browserVersion), c.version);
      } else {
        EXPECT_EQ(r.browserVersion, nullptr);
      }
      const std::string& log = collector.Connection(AuditCollector::kCimV2)->Log().Text();
      if (c.note != nullptr) {
        EXPECT_NE(log.find(c.note), std::string::npos) << log;
      } else {
        EXPECT_EQ(log.find("error"), std::string::npos) << log;
      }
    });
  }
}

TEST_F(AuditFamilyTest, TheBrowserProbeLogsOnWithTheComputerAsDomain) {
  // pc2 accepts PC2\auditor only: the user name "auditor" takes the
  // computer's name as its domain. Another computer name is another login,
  // which pc2 refuses: a failed probe with its note, no other identity.
  TempFolder copy;
  CopyRecordedMachines(copy.Path());
  WriteRegistry(copy.Path(), "pc2", Answer("EnumValues", "", 0) + Answer("GetStringValue", "Version", 0, "9.0") +
                                        Answer("GetStringValue", "", 2));
  ScopedVariable recorded("QUORVANTIS_WMI_RECORDED", copy.Path().string());
  WithCollector(
      u"pc2",
      [](AuditCollector& c, PK_WMI_Common& r) {
        EXPECT_EQ(c.CollectBrowserVersion(), 0);
        ASSERT_NE(r.browserVersion, nullptr);
        EXPECT_EQ(std::string(r.browserVersion), "9.0");
      },
      "auditor", "Recorded-2", u"PC2");
  WithCollector(
      u"pc2",
      [](AuditCollector& c, PK_WMI_Common& r) {
        EXPECT_LT(c.CollectBrowserVersion(), 0);
        EXPECT_EQ(r.browserVersion, nullptr);
        EXPECT_NE(c.Connection(AuditCollector::kCimV2)->Log().Text().find("RegConnectRegistryW error: "),
                  std::string::npos);
      },
      "auditor", "Recorded-2", u"PC9");
}

}  // namespace
}  // namespace qv::test
