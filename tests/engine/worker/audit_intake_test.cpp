#include <gtest/gtest.h>

#include "common/records/audit_records.h"
#include "engine/worker/computer_finder.h"
#include "engine/worker/wmi_error_class.h"
#include "tests/engine/worker/worker_fixture.h"

namespace qv::test {
namespace {

constexpr int16_t kOnline = 0x1001;  // one attempt, 1 ms

class IntakeTest : public WorkerTest {
 protected:
  void TearDown() override {
    if (audit != nullptr) {
      delete audit->record.result;
      audit->record.result = nullptr;
    }
    WorkerTest::TearDown();
  }

  // An audit that returned with a result (node flag bit 6), switch 0 set.
  PK_WMI_Common& GiveAudit() {
    audit = std::make_shared<WorkerAuditRecord>();
    audit->record.result = new PK_WMI_Common();
    audit->record.switches[kAuditSwitchBase] = 1;
    audit->record.result->macAddress = 0x00000000001C4201ull;
    worker->SetAuditRecordForTest(audit);
    node->SetFlags(kNodeAuditDone);
    return *audit->record.result;
  }

  int Intake() {
    int sum = 0;
    RunStep([&] { sum = worker->IntakeAudit(); });
    return sum;
  }

  std::shared_ptr<WorkerAuditRecord> audit;
};

TEST_F(IntakeTest, ADeviceWithoutRecordOrAuditIsANetworkDevice) {
  MakeNode(1, "box");
  MakeWorker();
  Intake();
  EXPECT_EQ(settings->Device().basic.deviceType, 10) << "discovery bit 4 clear";
}

TEST_F(IntakeTest, ServerTypeBitsTypeADeviceWithoutRecordWhenDiscoveryAsks) {
  struct Case {
    uint32_t bits;
    int type;
  } cases[] = {{0x8, 7}, {0x4, 5}, {1u << 25, 9}, {1u << 24, 4}, {0x80, 3}, {0x1000, 1}, {0, 10}};
  for (const Case& c : cases) {
    WorkerSettings::Values values = settings->GetValues();
    values.discoveryWord = kWorkerDiscoveryServerTypes;
    settings->SetValues(values);
    MakeNode(1, "box");
    node->serverType = c.bits;
    MakeWorker();
    Intake();
    EXPECT_EQ(settings->Device().basic.deviceType, c.type) << std::hex << c.bits;
  }
}

TEST_F(IntakeTest, AComputerWithABatteryAndNoServerBitsIsALaptop) {
  MakeNode(1, "note");
  node->SetPingWord(kOnline);
  MakeWorker();
  PK_WMI_Common& result = GiveAudit();
  result.presence = 1u << 5;
  Intake();
  EXPECT_EQ(settings->Device().basic.deviceType, 2);
  EXPECT_TRUE(ComputerFinder::IsLaptop(0, nullptr) == false);
  PK_WMI_Common modules;
  modules.memoryBlocks = new PK_WMI_MemoryBlocks();
  modules.memoryBlocks->formFactor = 12;
  EXPECT_TRUE(ComputerFinder::IsLaptop(0, &modules)) << "a SODIMM module";
}

TEST_F(IntakeTest, AUserWithADnsSuffixIsLookedUpInTheMatchingDomain) {
  DomainWorkGroup corp("corp", 5, nullptr);
  settings->SetDomain(&corp);
  MakeNode(1, "pc5");
  node->SetPingWord(kOnline);
  MakeWorker();
  PK_WMI_Common& result = GiveAudit();
  result.userName = NewAuditText(" CORP.Example.com\\JSmith ");
  DynamicData user = Record(77, 0, "jsmith");
  model.users["jsmith@5"] = user;
  Intake();
  EXPECT_NE(std::find(model.asked.begin(), model.asked.end(), "user jsmith@5"), model.asked.end());
  EXPECT_EQ(settings->Device().basic.loggedOnUserId, 77u);
  EXPECT_TRUE(worker->UserName().empty()) << "a found user leaves no name for the worker management";
  EXPECT_NE(worker->WorkerLog().find("User: corp.example.com\\jsmith. "), std::string::npos);
}

TEST_F(IntakeTest, ALocalAccountIsLookedUpAmongTheMachinesLocalUsers) {
  MakeNode(1, "pc9");
  node->SetPingWord(kOnline);
  model.domains[-2] = DomainWorkGroup("[local users]", -2, nullptr);
  MakeWorker();
  GiveAudit().userName = NewAuditText("PC9\\Admin");
  Intake();
  EXPECT_NE(std::find(model.asked.begin(), model.asked.end(), "domain -2 "), model.asked.end());
  EXPECT_NE(std::find(model.asked.begin(), model.asked.end(), "user admin@-2"), model.asked.end());
  EXPECT_EQ(worker->UserName(), "pc9\\admin") << "not found: the name stays for the worker management";
}

TEST_F(IntakeTest, AnAccountWithoutDomainIsAGhostWhenTheEngineSaysSo) {
  WorkerSettings::Values values = settings->GetValues();
  values.optionWord |= kWorkerOptionIgnoreGhostUsers;
  settings->SetValues(values);
  MakeNode(1, "pc9");
  node->SetPingWord(kOnline);
  MakeWorker();
  GiveAudit().userName = NewAuditText("jsmith");
  Intake();
  EXPECT_NE(worker->WorkerLog().find("Ignoring ghost user (jsmith). "), std::string::npos);
  EXPECT_TRUE(worker->UserName().empty());
  for (const std::string& line : model.asked) EXPECT_EQ(line.find("user "), std::string::npos);
}

TEST_F(IntakeTest, NoMacAndTheNodesOwnNameIsNoVirtualDevice) {
  MakeNode(1, "vm1");
  node->SetPingWord(kOnline);
  MakeWorker();
  PK_WMI_Common& result = GiveAudit();
  result.macAddress = ~0ull;
  result.computerName = NewAuditText("VM1");
  Intake();
  const DeviceIdentity identity = settings->Device().plus.identity;
  EXPECT_EQ(identity.objectId.low, 0u);
  EXPECT_EQ(identity.objectId.high, 0u);
  EXPECT_EQ(settings->Device().basic.hardwareBits & kHwVirtualMachine, 0u);
  for (const std::string& line : model.asked) EXPECT_EQ(line.find("device "), std::string::npos);
}

TEST_F(IntakeTest, NoMacAndAnotherNameFindsTheVirtualHost) {
  MakeNode(1, "alias9");
  node->SetPingWord(kOnline);
  model.devices["HOST1"] = Record(321, 3, "host1");
  MakeWorker();
  PK_WMI_Common& result = GiveAudit();
  result.macAddress = ~0ull;
  result.computerName = NewAuditText("HOST1");
  Intake();
  EXPECT_NE(worker->WorkerLog().find("Virtual device, host: host1. "), std::string::npos);
  const DeviceIdentity identity = settings->Device().plus.identity;
  EXPECT_EQ(identity.objectId.low, 321u);
  EXPECT_NE(settings->Device().basic.hardwareBits & kHwVirtualMachine, 0u);
}

TEST_F(IntakeTest, ACpuLoadChangeCountsOnlyWhenItsSquareExceeds100) {
  for (const auto& [load, expected] : std::vector<std::pair<int, int>>{{48, 0}, {52, 1}}) {
    DynamicData record = Record(50, 1, "cpu1");
    record.flags |= kDdTrackCpuLoad;
    record.basic.SetCpuLoad(40);
    record.basic.pingResult = kOnline;
    record.basic.hardwareBits = 0x3;
    MakeNode(1, "cpu1", &record);
    node->SetPingWord(kOnline);
    node->SetDomainId(1);
    MakeWorker();
    PK_WMI_Common& result = GiveAudit();
    result.presence = 0x3;
    result.averageLoad = static_cast<uint32_t>(load);
    Intake();
    EXPECT_EQ(settings->BasicChanges(), expected) << "40 -> " << load;
    delete audit->record.result;
    audit->record.result = nullptr;
    audit.reset();
  }
}

TEST_F(IntakeTest, SnmpTextsGiveDomainDescriptionAndMemory) {
  DynamicData record = Record(60, 10, "switch1");
  record.flags |= kDdAutoDescription;
  MakeNode(10, "switch1", &record);
  node->SetPingWord(kOnline);
  node->SetFlags(kNodeSnmpAnswered);
  model.domains[8] = DomainWorkGroup("workgroup", 8, nullptr);
  MakeWorker();
  worker->SetSnmpTextsForTest("Linux box", "switch1", "rack", "WORKGROUP", "4194304");
  Intake();
  EXPECT_EQ(worker->DomainNameFound(), "workgroup");
  EXPECT_EQ(settings->Domain().id, 8);
  EXPECT_EQ(settings->Device().DescriptionHead(), "switch1");
  EXPECT_EQ(settings->Device().Description(), "Linux box");
  EXPECT_EQ(settings->Device().plus.identity.memoryMb, 4096u);
}

TEST(WmiErrorClassTest, CodesMapToTheirClassesAndTexts) {
  struct Case {
    int32_t code;
    int errorClass;
    const char* text;
  } cases[] = {
      {0, 0, "No error"},
      {5, 0, "No error"},
      {static_cast<int32_t>(0x80070005u), 2, "Access denied"},
      {static_cast<int32_t>(0x80080005u), 3, "WMI execution failure"},
      {static_cast<int32_t>(0x80040154u), 4, "WMI class not found"},
      {static_cast<int32_t>(0x800706BAu), 5, "RPC (Server) unavailable"},
      {static_cast<int32_t>(0x80041010u), 6, "WMI query invalid"},
      {static_cast<int32_t>(0x80041064u), 7, "Login credentials not allowed on local device"},
      {-2, 14, "Unknown WMI error"},
      {-1, 15, "Thread timeout"},
      {-77, 1, "Unresolved error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WmiErrorClass(c.code), c.errorClass) << c.code;
    EXPECT_EQ(WmiErrorClassText(WmiErrorClass(c.code)), c.text) << c.code;
  }
}

}  // namespace
}  // namespace qv::test
