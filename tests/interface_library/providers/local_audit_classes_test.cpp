// The local provider's audited classes on a fixture tree of a small Linux
// machine (tests/data/local_machine), read through a whole audit as the
// audit reads this machine, and the provider's rows of classes the audit
// only samples; then this machine itself, whose container may lack DMI,
// batteries and sound (those lists are then empty).
#include "interface_library/providers/local_audit_classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interface_library/audit/audit_collector.h"
#include "interface_library/requests/com_state.h"
#include "interface_library/providers/local_wmi_provider.h"
#include "tests/interface_library/requests/wmi_request_fixture.h"
#include "tests/support/wmi_fixtures.h"

namespace qv::test {
namespace {

LocalMachineFacts FixtureFacts() {
  LocalMachineFacts facts;
  facts.root = (RecordedMachinesFixture().parent_path() / "local_machine").string();
  facts.osPrettyName = "Debian GNU/Linux 12 (bookworm)";
  facts.kernelName = "Linux";
  facts.machine = "x86_64";
  facts.hostName = "lab1.example.org";
  return facts;
}

template <typename Node>
std::vector<std::string> Captions(const Node* node, char* Node::*field) {
  std::vector<std::string> texts;
  for (; node != nullptr; node = node->next) texts.push_back(node->*field != nullptr ? node->*field : "<null>");
  return texts;
}

class LocalAuditTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitializeSecurity(); }
  void TearDown() override { SetWmiLocatorForTesting(nullptr); }

  // A whole audit (switches 0 to 8) of the machine the provider answers.
  void Audit(LocalWmiProviderOptions options, const std::function<void(const PK_WMI_Common&)>& check) {
    SetWmiLocatorForTesting(std::make_shared<LocalWmiProvider>(std::move(options)));
    OnNewThread([&] {
      WmiSession session(false, false);
      ASSERT_TRUE(session.Initialise());
      PK_WMI_Common result;
      AuditCollector collector(nullptr, nullptr, result, session);
      const uint8_t switches[kAuditSwitchCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0};
      collector.SetSwitches(switches);
      ASSERT_EQ(collector.Run(), 1);
      check(result);
    });
  }
};

TEST_F(LocalAuditTest, TheFixtureMachineThroughAWholeAudit) {
  Audit({[] { return FixtureFacts(); }, nullptr}, [](const PK_WMI_Common& r) {
    // Processors: one row per package.
    EXPECT_EQ(r.processorCount >> 16, 2u) << "two sockets";
    ASSERT_NE(r.processors, nullptr);
    EXPECT_EQ(std::string(r.processors->name), "Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz");
    EXPECT_EQ(r.processors->currentClockSpeed, 1999u) << "the second package's first processor";
    EXPECT_EQ(r.processors->maxClockSpeed, 3700);
    EXPECT_EQ(r.processors->addressWidth, 64);
    // Caches: each processor's own L1 caches and the shared L3 once.
    EXPECT_EQ(r.cacheSizeKB, 4u * 32 + 22 * 1024);
    int caches = 0;
    for (const PK_WMI_CacheData* c = r.cacheList; c != nullptr; c = c->next) ++caches;
    EXPECT_EQ(caches, 5);
    EXPECT_EQ(r.cacheList->level, 3) << "L1 is the primary cache";
    EXPECT_EQ(r.cacheList->associativity, 7) << "8-way";
    EXPECT_EQ(std::string(r.biosDescription), "Dell Inc.");
    EXPECT_EQ(std::string(r.smbiosBiosVersion), "1.21.0");
    EXPECT_EQ(r.serialNumber, nullptr) << "readable by root only";

    // Storage: the disk (no loop device); the mounted file systems of
    // hardware, the NFS mount left out by the audit's query.
    ASSERT_EQ(r.diskDriveCount, 1u);
    EXPECT_EQ(std::string(r.diskDrives->model), "Samsung SSD 860");
    EXPECT_EQ(r.diskDrives->size, 500107862016);
    EXPECT_EQ(r.diskDrives->mediaKind, 1);
    EXPECT_EQ(Captions(r.logicalDisks, &PK_WMI_LogicalDisks::caption),
              (std::vector<std::string>{"/media/cdrom", "/boot/efi", "/"}));
    EXPECT_EQ(r.logicalDisks->driveType, 5u) << "an optical file system";
    EXPECT_EQ(r.logicalDisks->next->next->size, -1) << "no space of a fixture's file system";

    // Devices.
    EXPECT_EQ(r.presence & (kPresenceUsb | kPresenceBattery), kPresenceUsb | kPresenceBattery);
    EXPECT_EQ(Captions(r.sound, &PK_WMI_Sound::caption), (std::vector<std::string>{"HDA Intel PCH"}));
    EXPECT_EQ(Captions(r.keyboards, &PK_WMI_Keyboard::caption),
              (std::vector<std::string>{"AT Translated Set 2 keyboard"}))
        << "the power button is no keyboard";
    EXPECT_EQ(r.keyboards->bus, kBusAcpi);
    EXPECT_EQ(Captions(r.pointingDevices, &PK_WMI_PointingDevice::caption),
              (std::vector<std::string>{"Logitech USB Optical Mouse"}));
    EXPECT_EQ(r.pointingDevices->bus, kBusUsb);
    EXPECT_EQ(Captions(r.hardware, &PK_WMI_Hardware::name), (std::vector<std::string>{"USB Optical Mouse"}))
        << "PCI devices answer no manufacturer, which the audit's query asks for";

    // Software.
    ASSERT_NE(r.processes, nullptr);
    EXPECT_EQ(std::string(r.processes->caption), "nginx");
    EXPECT_EQ(std::string(r.processes->commandLine), "nginx: master process /usr/sbin/nginx -g daemon on;");
    EXPECT_EQ(r.processes->processorSeconds, 18u) << "1500 + 300 ticks of 1/100 s";
    EXPECT_EQ(r.processes->workingSetKB, 2560u * static_cast<uint32_t>(::sysconf(_SC_PAGESIZE)) / 1024);
    EXPECT_EQ(Captions(r.software, &PK_WMI_Software::description), (std::vector<std::string>{"zlib1g", "nginx"}))
        << "a removed package is not installed";
    EXPECT_EQ(std::string(r.software->version), "1:1.2.13.dfsg-1");
    EXPECT_EQ(Captions(r.environment, &PK_WMI_Environment::name), (std::vector<std::string>{"LANG", "PATH"}));
    EXPECT_EQ(std::string(r.environment->next->variableValue), "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin");

    // Nothing the machine does not have.
    for (const void* list : {static_cast<const void*>(r.printers), static_cast<const void*>(r.systemSlots),
                             static_cast<const void*>(r.monitors), static_cast<const void*>(r.portConnectors),
                             static_cast<const void*>(r.hotFixes), static_cast<const void*>(r.shares),
                             static_cast<const void*>(r.video)}) {
      EXPECT_EQ(list, nullptr);
    }
    EXPECT_EQ(r.antivirusProduct, nullptr);
    EXPECT_EQ(r.browserVersion, nullptr);
  });
}

TEST_F(LocalAuditTest, AdaptersAndAccountsOfTheFixture) {
  const LocalMachineFacts facts = FixtureFacts();
  const std::vector<WmiObject> adapters = LocalNetworkAdapters(facts, WmiSchema::Standard());
  ASSERT_EQ(adapters.size(), 2u) << "the loopback is left out";
  EXPECT_EQ(adapters[0].Get("MACAddress")->AsText(), "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(adapters[0].Get("Speed")->AsUnsigned(), 1000000000u);
  EXPECT_EQ(adapters[0].Get("NetConnectionStatus")->AsUnsigned(), 2u);
  EXPECT_EQ(adapters[1].Get("AdapterTypeId")->AsUnsigned(), 9u) << "wireless";
  EXPECT_EQ(adapters[1].Get("NetConnectionStatus")->AsUnsigned(), 7u);
  const std::vector<WmiObject> configurations = LocalAdapterConfigurations(facts, WmiSchema::Standard());
  ASSERT_EQ(configurations.size(), 2u);
  EXPECT_FALSE(configurations[0].Get("IPEnabled")->AsBoolean()) << "a fixture tree has no addresses";

  const std::vector<WmiObject> accounts = LocalUserAccounts(facts, WmiSchema::Standard());
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[1].Get("FullName")->AsText(), "Maria Bauer");
  EXPECT_EQ(accounts[1].Get("Domain")->AsText(), "lab1");

  // A root without any of these files: every class empty.
  LocalMachineFacts empty = facts;
  empty.root = (RecordedMachinesFixture() / "pc1").string();
  EXPECT_TRUE(LocalProcessors(empty, WmiSchema::Standard()).empty());
  EXPECT_TRUE(LocalProcesses(empty, WmiSchema::Standard()).empty());
  EXPECT_TRUE(LocalBatteries(empty, WmiSchema::Standard()).empty());
}

TEST_F(LocalAuditTest, ThisMachine) {
  Audit({}, [](const PK_WMI_Common& r) {
    EXPECT_GE(r.processorCount >> 16, 1u);
    EXPECT_NE(r.processors, nullptr);
    EXPECT_GT(r.physicalMemoryMB, 0u);
    EXPECT_NE(r.logicalDisks, nullptr) << "the root file system";
    EXPECT_GT(r.totalSizeMB, 0);
    bool self = false;
    for (const PK_WMI_Process* p = r.processes; p != nullptr; p = p->next) {
      self = self || (p->caption != nullptr && std::string(p->caption).starts_with("interface_libra"));
    }
    EXPECT_TRUE(self) << "this test's own process";
    EXPECT_NE(r.software, nullptr) << "dpkg's installed packages";
    EXPECT_EQ(r.printers, nullptr);
    EXPECT_EQ(r.hotFixes, nullptr);
  });
}

}  // namespace
}  // namespace qv::test
