#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/presentation/event_message.h"
#include "common/presentation/event_texts.h"
#include "common/records/audit_records.h"
#include "engine/worker/computer_finder.h"
#include "tests/engine/worker/worker_fixture.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/snmpd_server.h"
#include "tests/support/wmi_fixtures.h"

namespace qv::test {
namespace {

constexpr int16_t kOnline = 0x1001;

// A port on 127.0.0.1 that never answers a SYN: a listener that never
// accepts, whose accept queue is full, so the kernel drops further SYNs.
class FilteredPort {
 public:
  FilteredPort() {
    listener_ = BindLoopback(SOCK_STREAM, port_);
    if (listener_ < 0 || ::listen(listener_, 0) != 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port_));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 16; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      fillers_.push_back(fd);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) continue;
      pollfd watch{fd, POLLOUT, 0};
      if (::poll(&watch, 1, 200) == 0) {
        ready_ = true;  // this one hangs: the queue is full
        return;
      }
    }
  }
  ~FilteredPort() {
    for (int fd : fillers_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
  }
  bool Ready() const { return ready_; }
  uint16_t Port() const { return static_cast<uint16_t>(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  bool ready_ = false;
  std::vector<int> fillers_;
};

class MonitorTest : public WorkerTest {
 protected:
  void SetUp() override {
    WorkerTest::SetUp();
    DynamicData record = Record(70, 3, "srv70");
    MakeNode(3, "srv70", &record);
    node->SetPingWord(kOnline);
    node->SetIPv4(0x7F000001);
    MakeWorker();
  }
  void TearDown() override {
    if (audit != nullptr) {
      delete audit->record.result;
      audit->record.result = nullptr;
    }
    WorkerTest::TearDown();
  }

  // A worker on the recorded machine pc1 through the real interface library;
  // the answered variable points the library at the recordings while it
  // lives.
  std::unique_ptr<ScopedVariable> RecordedWmiWorker() {
    auto recorded = std::make_unique<ScopedVariable>("QUORVANTIS_WMI_RECORDED", RecordedMachinesFixture().string());
    environment.library = PernsollLibrary();
    DynamicData record = Record(71, 1, "pc1");
    MakeNode(1, "pc1", &record);
    node->SetPingWord(kOnline);
    MakeWorker();
    return recorded;
  }

  static std::unique_ptr<MonitorObject> PortMonitor(const std::vector<uint16_t>& ports) {
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().kind = kMonitorKindPort;
    monitor->Image().id = 11;
    for (size_t i = 0; i < ports.size(); ++i) monitor->SetPort(static_cast<int>(i), ports[i], true);
    return monitor;
  }

  // Starts the agent and makes a worker that asks it.
  ::testing::AssertionResult StartAgent(SnmpdServer& agent) {
    std::string error;
    if (!agent.Start(&error)) return ::testing::AssertionFailure() << error;
    environment.snmpPort = agent.Port();
    MakeWorker();
    return ::testing::AssertionSuccess();
  }

  // An SNMP monitor (id 12) on `oid` whose string test is `comparison`
  // against `expected`.
  static void SetSnmpMonitor(MonitorObject& monitor, const std::string& oid, uint16_t comparison,
                             const std::string& expected) {
    monitor.Image().kind = kMonitorKindSnmp;
    monitor.Image().id = 12;
    monitor.SetLocation(oid);
    monitor.Image().query.valueKind = kValueKindString;
    monitor.Image().query.comparison = comparison;
    monitor.SetExpectedText(expected);
  }

  std::vector<EventObject> RunOne(MonitorObject& monitor) {
    RunStep([&] { worker->RunMonitor(monitor); });
    return node->Events();
  }

  std::shared_ptr<WorkerAuditRecord> audit;
};

TEST_F(MonitorTest, OnlyClosedPortsGoIntoTheEvent) {
  LoopbackListener open;
  ASSERT_TRUE(open.Start([](int) {}));
  const uint16_t closed = static_cast<uint16_t>(UnusedLoopbackTcpPort());
  auto monitor = PortMonitor({static_cast<uint16_t>(open.Port()), closed});
  const std::vector<EventObject> events = RunOne(*monitor);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Data(), (std::vector<int32_t>{closed}));
  EXPECT_EQ(events[0].MonitorId(), 11u);
  EXPECT_EQ(events[0].Source(), 70u);
  EXPECT_FALSE(events[0].HasFlag(kEventFlagCondition));
  EXPECT_NE(worker->WorkerLog().find("Event. "), std::string::npos);
}

TEST_F(MonitorTest, TheFirstUnusedEntryEndsTheList) {
  LoopbackListener open;
  ASSERT_TRUE(open.Start([](int) {}));
  const uint16_t closed = static_cast<uint16_t>(UnusedLoopbackTcpPort());
  auto monitor = PortMonitor({static_cast<uint16_t>(open.Port())});
  monitor->SetPort(2, closed, true);  // behind an unused entry: never probed
  EXPECT_TRUE(RunOne(*monitor).empty());

  auto none = PortMonitor({});
  none->SetPort(1, closed, true);  // the first entry is unused: nothing at all
  EXPECT_TRUE(RunOne(*none).empty());
  EXPECT_EQ(worker->WorkerLog().find("Port: " + std::to_string(closed)), std::string::npos);
}

TEST_F(MonitorTest, AFilteredPortWaitsOnlyItsProbeTimeOut) {
  FilteredPort filtered;
  ASSERT_TRUE(filtered.Ready());
  const uint16_t closed = static_cast<uint16_t>(UnusedLoopbackTcpPort());
  auto monitor = PortMonitor({filtered.Port(), closed});
  const std::vector<EventObject> events = RunOne(*monitor);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Data(), (std::vector<int32_t>{filtered.Port(), closed})) << "the list goes on past it";
  EXPECT_FALSE(events[0].HasFlag(kEventFlagCondition));
}

TEST_F(MonitorTest, ABudgetSpentAfterTwoOfFivePortsMarksTheEvent) {
  FilteredPort filtered;
  ASSERT_TRUE(filtered.Ready());
  environment.portListBudget = std::chrono::milliseconds(450);
  MakeWorker();
  const uint16_t p = filtered.Port();
  auto monitor = PortMonitor({p, p, p, p, p});  // 300 ms each by the ping time-out
  const std::vector<EventObject> events = RunOne(*monitor);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].HasFlag(kEventFlagCondition)) << "ports were left over";
  EXPECT_EQ(events[0].Data(), (std::vector<int32_t>{p, p})) << worker->WorkerLog();
}

TEST_F(MonitorTest, ARangeMonitorAppendsTheAddressAfterItsPorts) {
  node->deviceType = kNodeTypeRangeAddress;
  const uint16_t closed = static_cast<uint16_t>(UnusedLoopbackTcpPort());
  auto monitor = PortMonitor({closed});
  monitor->Image().kind = kMonitorKindIpRange;
  const std::vector<EventObject> events = RunOne(*monitor);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Data(), (std::vector<int32_t>{closed, 0x7F000001}));
}

class DiskMemoryTest : public MonitorTest {
 protected:
  PK_WMI_Common& GiveAudit() {
    audit = std::make_shared<WorkerAuditRecord>();
    audit->record.result = new PK_WMI_Common();
    audit->record.switches[kAuditSwitchBase] = 1;
    worker->SetAuditRecordForTest(audit);
    return *audit->record.result;
  }
  static void AddDisk(PK_WMI_Common& result, const char* name, uint32_t type, int64_t freeMb, int64_t sizeMb) {
    auto* disk = new PK_WMI_LogicalDisks();
    disk->caption = NewAuditText(name);
    disk->driveType = type;
    disk->freeSpace = freeMb;
    disk->size = sizeMb;
    disk->next = result.logicalDisks;
    result.logicalDisks = disk;
  }
  static std::unique_ptr<MonitorObject> DiskMonitor(bool perDrive) {
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().kind = kMonitorKindDiskMemory;
    monitor->Image().id = 12;
    MonitorDiskMemorySetup& setup = monitor->Image().diskMemory;
    setup.diskSetup = kCheckEnabled | kCheckAbsolute;
    setup.diskNotifyGb = 10;
    setup.diskEventGb = 5;
    setup.memorySetup = kCheckEnabled | kCheckAbsolute;
    setup.memoryNotifyMb = 512;
    setup.memoryEventMb = 256;
    setup.diskOptions = perDrive ? 1 : 0;
    return monitor;
  }
};

TEST_F(DiskMemoryTest, PerDriveTwoLowDisksGiveTwoEventsAndOnlyTheFirstHasTheMemoryBits) {
  PK_WMI_Common& result = GiveAudit();
  result.physicalMemoryMB = 4096;
  result.freePhysicalMemoryMB = 200;
  AddDisk(result, "D:", 3, 3 * 1024, 100 * 1024);
  AddDisk(result, "Z:", 4, 0, 100);  // a network drive: not checked
  AddDisk(result, "C:", 3, 8 * 1024, 100 * 1024);
  auto monitor = DiskMonitor(true);
  const std::vector<EventObject> events = RunOne(*monitor);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Text(), "C:");
  EXPECT_EQ(events[0].Data(), (std::vector<int32_t>{0x30001, 8 * 1024, 100 * 1024, 200, 4096}));
  EXPECT_EQ(events[1].Text(), "D:");
  EXPECT_EQ(events[1].Data()[0], 0x3) << "no memory bits on the second drive";
  EXPECT_FALSE(events[1].HasFlag(kEventFlagNotification)) << "a warning bit is set";
}

TEST_F(DiskMemoryTest, ADiskOfSizeZeroIsAConditionAndANotificationOnly) {
  PK_WMI_Common& result = GiveAudit();
  result.physicalMemoryMB = 4096;
  result.freePhysicalMemoryMB = 4000;
  auto monitor = DiskMonitor(false);
  const std::vector<EventObject> events = RunOne(*monitor);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Data(), (std::vector<int32_t>{1 << 15, 0, 0, 4000, 4096}));
  EXPECT_TRUE(events[0].HasFlag(kEventFlagNotification));
  EXPECT_TRUE(events[0].HasFlag(kEventFlagNotificationKind));
  EXPECT_EQ(worker->NotificationEvents(), 1);
}

TEST_F(DiskMemoryTest, WithoutAnAuditResultNothingIsChecked) {
  auto monitor = DiskMonitor(false);
  EXPECT_TRUE(RunOne(*monitor).empty());
}

// An SNMP monitor reads what its OID names: an instance (sysLocation.0) by
// its value, which the monitor judges ("create event if not equal to"), or
// a subtree by its values. An OID that names nothing raises the no-data
// event.
TEST_F(MonitorTest, AnSnmpMonitorOnAnInstanceJudgesThatInstancesValue) {
  SnmpdServer agent;
  std::string error;
  ASSERT_TRUE(agent.Start(&error)) << error;
  environment.snmpPort = agent.Port();
  const struct {
    const char* oid;
    const char* expected;
    size_t events;
    std::vector<std::string> lines;
  } cases[] = {
      {".1.3.6.1.2.1.1.6.0", "Loopback rack 7", 0, {"[.1.3.6.1.2.1.1.6.0]|Loopback rack 7"}},
      {".1.3.6.1.2.1.1.6.0", "Another rack", 1, {"[.1.3.6.1.2.1.1.6.0]|Loopback rack 7"}},
      {"1.6.0", "Loopback rack 7", 0, {"[.1.3.6.1.2.1.1.6.0]|Loopback rack 7"}},
      {".1.3.6.1.2.1.1.6", "Loopback rack 7", 0, {"[.1.3.6.1.2.1.1.6.0]|Loopback rack 7"}},
      {".1.3.6.1.2.1.1.99.0", "Loopback rack 7", 1, {"Error: No such object (.1.3.6.1.2.1.1.99.0)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.oid) + " / " + c.expected);
    DynamicData record = Record(70, 3, "srv70");
    MakeNode(3, "srv70", &record);
    node->SetPingWord(kOnline);
    node->SetIPv4(0x7F000001);
    MakeWorker();
    MonitorObject monitor;
    SetSnmpMonitor(monitor, c.oid, 2, c.expected);  // not equal
    const std::vector<EventObject> events = RunOne(monitor);
    EXPECT_EQ(worker->QueryLines(), c.lines);
    ASSERT_EQ(events.size(), c.events);
    if (c.events == 1) {
      EXPECT_EQ(events[0].MonitorId(), 12u);
      // The stored event keeps what the agent returned, or why it returned nothing.
      EXPECT_EQ(events[0].Text(), "{" + (c.lines.empty() ? std::string() : c.lines[0]) + "}");
    }
  }
}

// An agent that refuses the community does not answer at all: the event
// says so, and an error fails the monitor whatever its test ("equal to").
TEST_F(MonitorTest, AnSnmpMonitorWhoseCommunityIsRefusedSaysTheAgentDidNotAnswer) {
  SnmpdServer::Options options;
  options.community = "not-the-default";
  options.alsoIPv6 = false;
  SnmpdServer agent(options);
  ASSERT_TRUE(StartAgent(agent));
  MonitorObject monitor;
  SetSnmpMonitor(monitor, ".1.3.6.1.2.1.1.6.0", 1, "Loopback rack 7");  // equal
  const std::vector<EventObject> events = RunOne(monitor);
  const std::string line = "Error: The agent did not answer (time-out; an agent does not answer a wrong community)";
  EXPECT_EQ(worker->QueryLines(), std::vector<std::string>{line});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Text(), "{" + line + "}");
}

// A monitor on a subtree whose every value fails: the event keeps each
// failing value, and its headline names the first five with what they
// returned and counts the rest.
TEST_F(MonitorTest, AnSnmpMonitorOnASubtreeNamesTheFirstFailingValuesInItsHeadline) {
  SnmpdServer::Options options;
  options.tableRows = 36;
  options.alsoIPv6 = false;
  SnmpdServer agent(options);
  ASSERT_TRUE(StartAgent(agent));
  MonitorObject monitor;
  // Column 2, "row-<n>", none of them "ok".
  SetSnmpMonitor(monitor, std::string(SnmpdServer::kTableOid) + ".1.2", 2, "ok");  // not equal
  const std::vector<EventObject> events = RunOne(monitor);
  ASSERT_EQ(worker->QueryLines().size(), 36u);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Word20(), 36u);
  const std::unique_ptr<EventMessage> message =
      BuildEventMessage("srv70", &monitor, events[0], nullptr, {}, nullptr, nullptr,
                        TimeTag::FromRaw(TimeTag::Pack(DateTime(46000.5))));
  ASSERT_FALSE(message->Lines.empty());
  std::string named;
  for (int row = 1; row <= 5; ++row) {
    named += (row == 1 ? ": '" : ", '") + std::string(SnmpdServer::kTableOid) + ".1.2." + std::to_string(row) +
             "' returned 'row-" + std::to_string(row) + "'";
  }
  EXPECT_EQ(message->Lines[0], "S_The query returned 36 failures" + named + " and 31 more<br />");
  // The details list the failing values whole as far as a line renders,
  // and count the rest.
  ASSERT_GE(message->Lines.size(), 2u);
  const std::string details = EventMessage::LineHtml(message->Lines[1]);
  int listed = 0;
  while (details.find("returned: 'row-" + std::to_string(listed + 1) + "'</li>") != std::string::npos) ++listed;
  EXPECT_GT(listed, 5);
  EXPECT_TRUE(details.ends_with("<li>and " + std::to_string(36 - listed) + " more</li><br />")) << details;
}

TEST_F(MonitorTest, AWmiMonitorJudgesOneLinePerObject) {
  const auto recorded = RecordedWmiWorker();
  auto monitor = std::make_unique<MonitorObject>();
  monitor->Image().kind = kMonitorKindWmi;
  monitor->SetLocation("cimv2");
  monitor->SetQueryText("SELECT Name, State FROM Win32_Service");
  int objects = 0;
  RunStep([&] { objects = worker->RunWmiQuery(*monitor); });
  ASSERT_GT(objects, 0);
  ASSERT_EQ(worker->QueryLines().size(), static_cast<size_t>(objects));
  for (const std::string& line : worker->QueryLines()) {
    EXPECT_EQ(line.front(), '[') << line;
    EXPECT_NE(line.find("]|"), std::string::npos) << line;
  }
  monitor->SetQueryText("select Name from Win32_Service where Name = 'no-such-service'");
  RunStep([&] { objects = worker->RunWmiQuery(*monitor); });
  EXPECT_EQ(objects, -2);
}

// A query the provider refuses leaves the provider's reason as the one
// failing line, as an SNMP read without a value does: the stored event and
// its headline say why, not only that the query failed.
TEST_F(MonitorTest, AWmiQueryTheProviderRefusesSaysTheProvidersReason) {
  const auto recorded = RecordedWmiWorker();
  MonitorObject monitor;
  monitor.Image().kind = kMonitorKindWmi;
  monitor.Image().id = 12;
  monitor.SetLocation("cimv2");
  monitor.SetQueryText("SELECT Name FROM Win32_NoSuchClass");
  monitor.Image().query.valueKind = kValueKindString;
  monitor.Image().query.comparison = 2;  // not equal
  monitor.SetExpectedText("x");
  const std::vector<EventObject> events = RunOne(monitor);
  ASSERT_EQ(worker->QueryLines().size(), 1u);
  const std::string line = worker->QueryLines()[0];
  EXPECT_TRUE(line.starts_with("Error: ")) << line;
  EXPECT_NE(line.find("no class Win32_NoSuchClass on pc1"), std::string::npos) << line;
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Text(), "{" + line + "}");
  const auto message = BuildEventMessage("pc1", &monitor, events[0], nullptr, {}, nullptr, nullptr, TimeTag{});
  EXPECT_NE(message->SubjectText().find("The query returned with a failure: " + line), std::string::npos)
      << message->SubjectText();
}

// The shipped templates store the namespace from the root ("root\cimv2"),
// the WMI browser's field below it ("cimv2"): both reach root\cimv2 of the
// node (here this machine, the interface library's local provider).
TEST_F(MonitorTest, AWmiMonitorsNamespaceFromTheRootIsNotPutBelowTheRootAgain) {
  ScopedVariable recorded("QUORVANTIS_WMI_RECORDED", std::nullopt);
  environment.library = PernsollLibrary();
  MakeWorker();
  for (const char* location : {"root\\cimv2", "cimv2", "ROOT\\CIMV2"}) {
    SCOPED_TRACE(location);
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().kind = kMonitorKindWmi;
    monitor->SetLocation(location);
    monitor->SetQueryText("SELECT Caption FROM Win32_OperatingSystem");
    int objects = 0;
    RunStep([&] { objects = worker->RunWmiQuery(*monitor); });
    EXPECT_EQ(objects, 1);
  }
}

TEST_F(MonitorTest, AWmiMonitorWithoutTheLibraryAnswersMinusOne) {
  auto monitor = std::make_unique<MonitorObject>();
  monitor->Image().kind = kMonitorKindWmi;
  int objects = 0;
  RunStep([&] { objects = worker->RunWmiQuery(*monitor); });
  EXPECT_EQ(objects, -1);
}

}  // namespace
}  // namespace qv::test
