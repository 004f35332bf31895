// The queue of the scan phase and the start step of its workers: which known
// devices are queued, the addresses of IP-range monitors (exclusions, the
// bounds of a range), the time-out of a worker, the skip rules, the limit
// that workers share with discovery threads and the order of starts.
#include "engine/scan/worker_management.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "common/records/monitor_object.h"
#include "common/records/port_mappings.h"
#include "engine/worker/network_devices2.h"
#include "engine/scan/scan_phase.h"
#include "tests/engine/scan/scan_fixture.h"
#include "tests/support/fake_name_resolver.h"

namespace qv {
namespace {

class WorkerManagementTest : public test::ScanEngineTest {
 protected:
  void SetUp() override {
    ScanEngineTest::SetUp();
    Model().store.discoveryOptions = 0;  // no lists, no hosts file, not this machine
    Model().store.rediscoverMinutes = 60;
    Model().store.engineOptions &= ~(1u << 17);  // not every device in every cycle
  }

  std::vector<std::string> QueuedNames(ScanPhase& phase) {
    std::vector<std::string> names;
    for (NetworkDevices2* n = phase.queue.get(); n != nullptr; n = n->next.get()) names.push_back(n->deviceName);
    return names;
  }

  MonitorObject* AddRange(int16_t id, uint32_t first, uint32_t last) {
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().id = id;
    monitor->Image().kind = kMonitorKindIpRange;
    monitor->Image().ports.firstAddress = first;
    monitor->Image().ports.lastAddress = last;
    std::snprintf(monitor->Image().name, sizeof monitor->Image().name, "range%d", id);
    return Model().InsertMonitorAtHead(std::move(monitor));
  }

  static TimeTag MinutesAgo(double minutes) {
    TimeTag tag;
    tag.Set(DateTime(DateTime::Now().Value() - minutes / 1440.0));
    return tag;
  }
};

TEST_F(WorkerManagementTest, KnownDevicesAreQueuedByTheirRules) {
  AddDevice(1, "answers", 1)->basic.pingResult = 3;
  AddDevice(2, "always", 1)->flags |= kDdAlwaysScan;
  DynamicData* recent = AddDevice(3, "recent", 1);
  recent->basic.pingResult = 0x8000;
  recent->lastSeen = MinutesAgo(30);
  DynamicData* old = AddDevice(4, "old", 1);
  old->lastSeen = MinutesAgo(120);
  DynamicData* obsolete = AddDevice(5, "obsolete", 1);
  obsolete->flags |= kDdAlwaysScan;
  obsolete->obsoleteDays = 1;
  obsolete->lastSeen = MinutesAgo(3 * 1440);
  AddDevice(6, "deleted", 1)->flags |= kDdDeleted | kDdAlwaysScan;
  AddDevice(7, "ANSWERS", 1)->basic.pingResult = 3;  // the name is queued already

  {
    ScanPhase phase(*engine_);
    EXPECT_EQ(phase.BuildQueue(0), 3);
    EXPECT_EQ(QueuedNames(phase), (std::vector<std::string>{"recent", "always", "answers"}));
  }
  {
    Model().store.rediscoverMinutes = 0;  // automatic rediscovery off
    ScanPhase phase(*engine_);
    EXPECT_EQ(phase.BuildQueue(0), 2);
  }
  {
    Model().store.engineOptions |= 1u << 17;  // probe all devices
    ScanPhase phase(*engine_);
    EXPECT_EQ(phase.BuildQueue(0), 4);  // every silent device but the obsolete one
    EXPECT_EQ(QueuedNames(phase), (std::vector<std::string>{"old", "recent", "always", "answers"}));
  }
  EXPECT_TRUE(Logged("Added to scanning queue: 'answers'"));
}

TEST_F(WorkerManagementTest, RangeAddressesExclusionsAndBounds) {
  MonitorObject* a = AddRange(1, 0x0A000001, 0x0A000004);
  a->Image().ports.rangeFlags[1] = 1;  // 10.0.0.2 excluded
  MonitorObject* b = AddRange(2, 0x0A000101, 0x0A000102);
  b->Image().ports.rangeFlags[0] = 1;  // its own first address
  AddRange(3, 0x0A000205, 0x0A000201);  // reversed
  MonitorObject* wide = AddRange(4, 0x0B000000, 0x0B0001FF);  // 512 addresses
  for (auto& flag : wide->Image().ports.rangeFlags) flag = 1;  // only the first 256 can be excluded
  AddRange(5, 0xFFFFFFFE, 0xFFFFFFFF);  // ends at the top: no wrap

  ScanPhase phase(*engine_);
  EXPECT_EQ(QueueRangeAddresses(phase), 1);
  std::vector<std::string> names = QueuedNames(phase);
  auto has = [&names](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  EXPECT_TRUE(has("10.0.0.1") && has("10.0.0.3") && has("10.0.0.4"));
  EXPECT_FALSE(has("10.0.0.2"));
  EXPECT_FALSE(has("10.0.1.1"));
  EXPECT_TRUE(has("10.0.1.2"));
  EXPECT_FALSE(has("10.0.2.1"));
  EXPECT_FALSE(has("11.0.0.255"));
  EXPECT_TRUE(has("11.0.1.0") && has("11.0.1.255"));
  EXPECT_TRUE(has("255.255.255.254") && has("255.255.255.255"));
  EXPECT_EQ(names.size(), 3u + 1u + 256u + 2u);
  EXPECT_EQ(phase.devicesFound, static_cast<int>(names.size()));
  EXPECT_EQ(phase.monitorChecks, names.size());
  NetworkDevices2* node = phase.queue->FindByName("10.0.0.3");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->deviceType, kNodeTypeRangeAddress);
  EXPECT_EQ(node->IPv4(), 0x0A000003u);
  ASSERT_EQ(node->monitors.size(), 1u);
  EXPECT_EQ(node->monitors[0]->Id(), 1);
  EXPECT_NE(a->Options() & (1u << 29), 0u);
  EXPECT_TRUE(Logged("range3: IP range 10.0.2.5 - 10.0.2.1 is reversed and queues nothing"));
}

TEST_F(WorkerManagementTest, AHugeRangeQueuesAtMost65536) {
  AddRange(1, 0x0A000000, 0x0AFFFFFF);  // a /8
  ScanPhase phase(*engine_);
  QueueRangeAddresses(phase);
  EXPECT_EQ(phase.devicesFound, 65536);
  EXPECT_TRUE(Logged("range1: IP range of 16777216 addresses; the first 65536 are scanned"));
}

TEST(WorkerTimeout, SecondsOfTheSetting) {
  const struct {
    int setting, seconds;
  } cases[] = {{1, 59}, {30, 59}, {59, 59}, {60, 60}, {61, 61}, {3599, 3599}};
  for (const auto& c : cases) EXPECT_EQ(WorkerTimeoutSeconds(c.setting), c.seconds) << c.setting;
}

TEST_F(WorkerManagementTest, NothingQueuedAndNothingRunning) {
  ScanPhase phase(*engine_);
  EXPECT_EQ(ProcessWorkers(phase), -100);
  EXPECT_EQ(phase.devicesDone, 0);
}

TEST_F(WorkerManagementTest, SkipRulesGiveTheirReasons) {
  auto add = [this](uint32_t id, const std::string& name, int16_t domain) {
    DynamicData* d = AddDevice(id, name, 1, domain);
    d->flags |= kDdAlwaysScan;
    return d;
  };
  DomainWorkGroup* slow = Model().AppendDomain(std::make_unique<DomainWorkGroup>("slow", 20, nullptr));
  slow->scanInterval = 600;
  slow->lastSeen.SetNow();
  DomainWorkGroup* ignoredDomain = Model().AppendDomain(std::make_unique<DomainWorkGroup>("quiet", 21, nullptr));
  ignoredDomain->flags |= kDwgIgnore;
  add(1, "notdue", 20);
  add(2, "ignored", -1)->flags |= kDdIgnore;
  add(3, "indomain", 21);
  add(4, "listed", -1);
  PortMappings& ignoreList = Model().EnsurePortTable(1);
  ignoreList.Add(PortMappingEntry{1, "LISTED"}, false);
  Model().store.workerThreadLimit = 1;

  ScanPhase phase(*engine_);
  phase.BuildQueue(0);
  phase.discoveryThreads = 1;  // the only slot is taken: no worker starts, no rule runs
  EXPECT_EQ(ProcessWorkers(phase), 1);
  EXPECT_EQ(phase.devicesDone, 0);
  EXPECT_TRUE(phase.running.empty());
  phase.discoveryThreads = 0;
  // Every node is skipped, one after the other, within one pass.
  EXPECT_EQ(ProcessWorkers(phase), 1);
  EXPECT_EQ(phase.devicesDone, 4);
  EXPECT_TRUE(phase.running.empty());
  EXPECT_TRUE(Logged("notdue: Are not to be scanned [The domain or device are not to be processed during this scan cycle]"));
  EXPECT_TRUE(Logged("ignored: Are not to be scanned [The device is set to be ignored]"));
  EXPECT_TRUE(Logged("indomain: Are not to be scanned [The domain is set to be ignored]"));
  EXPECT_TRUE(Logged(
      "listed: Are not to be scanned [The device name is present in the ignore list, and is therefore being ignored]"));
  EXPECT_EQ(ProcessWorkers(phase), -100);
}

TEST_F(WorkerManagementTest, StartsTakeTheFirstQueuedNodeFromTheHead) {
  // Known devices are pushed in front in chain order: the queue is d, c, b, a.
  for (const auto& [id, name] : {std::pair{1u, "a"}, {2u, "b"}, {3u, "c"}, {4u, "d"}}) {
    AddDevice(id, name, 1)->flags |= kDdAlwaysScan;
  }
  PortMappings& ignoreList = Model().EnsurePortTable(1);
  ignoreList.Add(PortMappingEntry{1, "a"}, false);
  ignoreList.Add(PortMappingEntry{2, "c"}, false);
  Model().store.workerThreadLimit = 1;
  test::FakeNameResolver noNames;  // no name resolves: each worker ends offline at once
  // Each worker waits at its first run level until the test lets one more
  // go, so a worker ends only between the steps below.
  struct Gate {
    std::mutex lock;
    std::condition_variable wake;
    int open = 0;
    int passed = 0;
  };
  const auto gate = std::make_shared<Gate>();
  const auto letGo = [gate](int workers) {
    {
      std::lock_guard guard(gate->lock);
      gate->open += workers;
    }
    gate->wake.notify_all();
  };
  ScanPhaseOptions options;
  options.round = std::chrono::milliseconds(20);
  options.environment.resolver = &noNames;
  options.environment.snmpPort = 1;
  options.environment.onRunLevel = [gate](int level) {
    if (level != 1) return;
    std::unique_lock guard(gate->lock);
    gate->wake.wait(guard, [&] { return gate->passed < gate->open; });
    ++gate->passed;
  };
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), options);
  phase.BuildQueue(0);
  const auto pushFront = [&phase](const std::string& name, int32_t state) {
    auto node = std::make_shared<NetworkDevices2>(1, name, 0, kDefaultDeviceDomainId);
    node->SetState(state);
    node->next = std::move(phase.queue);
    phase.queue = std::move(node);
    if (state == kNodeQueued) ++phase.devicesFound;
  };
  // One worker runs at a time; nodes pushed in front in between (as
  // discovery pushes them) come before the older ones.
  const auto passUntilStarted = [&phase](int started) {
    while (phase.workersStarted < started && ProcessWorkers(phase) != -100) phase.WaitRound();
  };
  passUntilStarted(1);  // d
  pushFront("x", kNodeQueued);
  pushFront("y", kNodeDone);
  letGo(1);
  passUntilStarted(2);  // x, in the pass that collects d
  letGo(1);
  passUntilStarted(3);  // c skipped, b
  pushFront("z", kNodeQueued);
  letGo(2);
  while (ProcessWorkers(phase) != -100) phase.WaitRound();  // z, a skipped

  // The names of the lines "<time>: <name>: Worker thread started ..." and
  // "<time>: <name>: Are not to be scanned ...", in the log's order.
  std::vector<std::string> order;
  const std::string log = Log();
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    for (const char* mark : {": Worker thread started", ": Are not to be scanned"}) {
      const std::size_t found = line.find(mark);
      if (found == std::string::npos) continue;
      const std::size_t space = line.rfind(' ', found);
      const std::size_t begin = space == std::string::npos ? 0 : space + 1;
      order.push_back(line.substr(begin, found - begin));
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"d", "x", "c", "b", "z", "a"})) << log;
  EXPECT_EQ(phase.devicesDone, 6);
}

TEST_F(WorkerManagementTest, MachineDomainOnly) {
  Model().AppendDomain(std::make_unique<DomainWorkGroup>("home", 30, nullptr));
  std::snprintf(Model().store.engineDomain, sizeof Model().store.engineDomain, "HOME");
  Model().store.engineOptions |= 1u;
  AddDevice(1, "elsewhere", 1, -1)->flags |= kDdAlwaysScan | kDdIgnore;
  ScanPhase phase(*engine_);
  phase.BuildQueue(0);
  ProcessWorkers(phase);
  // The machine-domain rule replaces the ignore rules.
  EXPECT_TRUE(Logged("elsewhere: Are not to be scanned [Device not in local domain]"));
}

}  // namespace
}  // namespace qv
