// AuditCollector on its own, over an in-memory machine: the progress word
// takes every checkpoint in order with one step per query in between, the
// namespaces it opens, and the notes of a namespace it never opened.
#include "interface_library/audit/audit_collector.h"

#include <gtest/gtest.h>

#include <vector>

#include "interface_library/requests/com_state.h"
#include "tests/interface_library/requests/wmi_request_fixture.h"

namespace qv::test {
namespace {

class AuditCollectorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitializeSecurity(); }
  void SetUp() override {
    machine_ = std::make_shared<MemoryWmiProvider>();
    machine_->AddNamespace("root\\cimv2");
    machine_->AddNamespace("root\\SecurityCenter2");
    SetWmiLocatorForTesting(machine_);
  }
  void TearDown() override { SetWmiLocatorForTesting(nullptr); }
  std::shared_ptr<MemoryWmiProvider> machine_;
};

TEST_F(AuditCollectorTest, ProgressTakesEveryCheckpointInOrder) {
  OnNewThread([&] {
    WmiSession session(false, false);
    ASSERT_TRUE(session.Initialise());
    PK_WMI_Common result;
    AuditCollector collector(u"srv1", nullptr, result, session);
    std::vector<int32_t> seen;
    collector.SetProgressObserver([&](int32_t progress) { seen.push_back(progress); });
    const uint8_t switches[kAuditSwitchCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0};
    collector.SetSwitches(switches);
    EXPECT_EQ(collector.Run(), 1);
    // Eight system queries; the base audit's logical disks, disk drives, six
    // presence probes, caches and the three products of SecurityCenter2
    // (SecurityCenter did not connect: no step); the server audit's devices,
    // slots, environment, adapter configurations and adapters, printers and
    // shares; then processes, services, hot fixes, the six device classes
    // and the products, each section ending at its checkpoint.
    const std::vector<int32_t> expected = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,
                                           14,  15,  16,  17,  18,  19,  20,  100, 101, 102, 103, 104, 105, 106,
                                           107, 200, 201, 300, 301, 400, 401, 500, 501, 502, 503, 504, 505, 506,
                                           600, 601, 800, 1000};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(collector.Connection(AuditCollector::kCimV2)->Path(), "\\\\srv1\\root\\cimv2");
    EXPECT_NE(collector.Connection(AuditCollector::kSecurityCenter2)->Services(), nullptr);
    EXPECT_EQ(collector.Connection(AuditCollector::kSecurityCenter)->Services(), nullptr);
    EXPECT_TRUE(collector.CimV2Connected());

    // A query on a namespace that did not connect, and on none.
    EXPECT_FALSE(collector.StartQuery(collector.Connection(AuditCollector::kSecurityCenter), "AntiVirusProduct", 2, true));
    EXPECT_FALSE(collector.StartQuery(nullptr, "FireWallProduct", 2, true));
    const std::string& log = collector.AuditLog();
    EXPECT_NE(log.find("AntiVirusProduct.\n Not connected!.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("FireWallProduct.\n Who is NULL!.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Win32_OperatingSystem.\n Ok.\n"), std::string::npos) << log;
    EXPECT_EQ(log.rfind("Collect.\nAuditBase.\nAuditServer.\n", 0), 0u) << log;
    EXPECT_EQ(result.progress, 1000) << "queries that reach nothing add nothing";
  });
}

TEST_F(AuditCollectorTest, AQueryThatDoesNotOpenNotesNotOk) {
  OnNewThread([&] {
    WmiSession session(false, false);
    ASSERT_TRUE(session.Initialise());
    PK_WMI_Common result;
    AuditCollector collector(nullptr, nullptr, result, session);
    const char* names[] = {"Name"};
    int rows = collector.ReadRows(collector.Connection(AuditCollector::kCimV2), "Win32_NoSuchClass", true, names,
                                  [](const AuditCollector::PropertyReader&) {});
    EXPECT_EQ(rows, 0);
    EXPECT_NE(collector.AuditLog().find("Win32_NoSuchClass.\nNot Ok.\n"), std::string::npos) << collector.AuditLog();
    EXPECT_EQ(result.progress, 1) << "the query reached a connected namespace";
  });
}

TEST_F(AuditCollectorTest, PlainCopyTablesFillNodes) {
  machine_->AddInstance("root\\cimv2", Instance("Win32_DesktopMonitor", {{"MonitorManufacturer", WmiValue::Text(" Dell")},
                                                                          {"Name", WmiValue::Text("P2419H")},
                                                                          {"ScreenWidth", WmiValue::Unsigned(1920)}}));
  machine_->AddInstance("root\\cimv2", Instance("Win32_DesktopMonitor", {{"ScreenHeight", WmiValue::Unsigned(768)}}));
  OnNewThread([&] {
    WmiSession session(false, false);
    ASSERT_TRUE(session.Initialise());
    PK_WMI_Common result;
    AuditCollector collector(nullptr, nullptr, result, session);
    static constexpr AuditPropertyRule kRules[] = {
        {"MonitorManufacturer", AuditTakes::kText, AuditRule::kText, offsetof(PK_WMI_Monitor, monitorManufacturer)},
        {"Name", AuditTakes::kText, AuditRule::kText, offsetof(PK_WMI_Monitor, name)},
        {"ScreenHeight", AuditTakes::kInteger, AuditRule::kLow16, offsetof(PK_WMI_Monitor, screenHeight)},
        {"ScreenWidth", AuditTakes::kText, AuditRule::kLow16, offsetof(PK_WMI_Monitor, screenWidth)},  // wrong type
    };
    EXPECT_EQ(collector.ReadNodeClass(AuditClassTable{"Win32_DesktopMonitor", kRules}, result.monitors), 2);
    ASSERT_NE(result.monitors, nullptr);
    EXPECT_EQ(result.monitors->screenHeight, 768) << "the last row at the head";
    ASSERT_NE(result.monitors->next, nullptr);
    EXPECT_EQ(std::string(result.monitors->next->monitorManufacturer), "Dell");
    EXPECT_EQ(std::string(result.monitors->next->name), "P2419H");
    EXPECT_EQ(result.monitors->next->screenWidth, 0) << "an integer where a text is taken is skipped";
  });
}

}  // namespace
}  // namespace qv::test
