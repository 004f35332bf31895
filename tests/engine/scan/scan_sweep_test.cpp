// The scan phase with its pings on a sweep against the phase whose workers
// ping alone: over the same scripted network (an IP-range monitor with a
// port and an event for silent addresses, known computers with two ping
// attempts; odd addresses answer, even ones stay silent, one is
// unreachable) both give the same nodes, records, events, counters and log
// lines. And the look-ahead: with no worker slot free the queued nodes wait
// with their pings already out, and workers start in queue order. The
// workers run on a pool whose threads serve one device after another, and a
// slot a pass frees goes to the next queued node in that pass.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "common/records/monitor_object.h"
#include "common/records/port_mappings.h"
#include "engine/worker/computer_finder.h"
#include "engine/worker/network_devices2.h"
#include "engine/scan/scan_phase.h"
#include "engine/scan/worker_management.h"
#include "engine/worker/worker_pool.h"
#include "platform/unique_fd.h"
#include "tests/engine/scan/scan_fixture.h"
#include "tests/support/fake_icmp_echo.h"
#include "tests/support/fake_name_resolver.h"
#include "tests/support/manual_clock.h"

namespace qv {
namespace {

constexpr int kRangeSize = 12;
constexpr int kComputers = 6;

class ScanSweepTest : public test::ScanEngineTest {
 protected:
  void SetUp() override {
    ScanEngineTest::SetUp();
    icmp_.answerFor = [](const InetAddress& to) {
      const uint8_t last = to.bytes[3];
      if (last == 6) return test::FakeIcmpEcho::Unreachable();
      return last % 2 == 1 ? test::FakeIcmpEcho::Reply(2) : test::FakeIcmpEcho::Silence();
    };
    for (int i = 1; i <= kComputers; ++i) names_.Add("pc" + std::to_string(i), {"127.0.2." + std::to_string(i)});
    // A port every loopback address accepts.
    listener_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener_.Get(), 64), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }

  // The model of a fresh database: the range monitor and the computers.
  void Populate(int rangeSize = kRangeSize) {
    EngineData& model = Model();
    model.store.discoveryOptions = 0;
    model.store.workerThreadLimit = 4;
    model.store.probeTimeoutMs = 150;
    model.store.pingRetriesComputers = 2;
    model.store.pingRetriesNetworkDevices = 1;
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().id = 7;
    monitor->Image().kind = kMonitorKindIpRange;
    monitor->Image().options |= kMonitorEventWhenOffline;
    monitor->Image().ports.firstAddress = 0x7F000101;
    monitor->Image().ports.lastAddress = 0x7F000100 + static_cast<uint32_t>(rangeSize);
    monitor->Image().ports.ports[0] = static_cast<uint16_t>(port_);
    monitor->Image().ports.portOptions[0] = 1;
    model.InsertMonitorAtHead(std::move(monitor));
    for (int i = 1; i <= kComputers; ++i) AddDevice(100 + i, "pc" + std::to_string(i), 1)->flags |= kDdAlwaysScan;
  }

  ScanPhaseOptions Options(bool sweep) {
    ScanPhaseOptions options;
    options.round = std::chrono::milliseconds(20);
    options.environment.snmpPort = 1;
    options.environment.icmp = &icmp_;
    options.environment.resolver = &names_;
    options.sweep = sweep;
    return options;
  }

  // The nodes whose workers started, in the order of the log's lines.
  std::vector<std::string> StartedNodes() const {
    std::vector<std::string> started;
    std::istringstream in(Log());
    std::string line;
    while (std::getline(in, line)) {
      const size_t at = line.find(": Worker thread started - ");
      if (at == std::string::npos) continue;
      const size_t from = line.rfind(' ', at);
      const size_t begin = from == std::string::npos ? 0 : from + 1;
      started.push_back(line.substr(begin, at - begin));
    }
    return started;
  }

  // Everything a phase leaves that a silent or answering address decides.
  std::string Digest(const ScanPhase& phase) {
    std::ostringstream out;
    out << "found=" << phase.devicesFound << " done=" << phase.devicesDone << " started=" << phase.workersStarted
        << " abandoned=" << phase.workersAbandoned << " checks=" << phase.monitorChecks
        << " computers=" << phase.answeredComputers << " others=" << phase.answeredOthers << "\n";
    std::map<std::string, std::string> nodes;
    for (const NetworkDevices2* node = phase.queue.get(); node != nullptr; node = node->next.get()) {
      std::ostringstream line;
      line << "state=" << node->State() << " ping=" << node->PingWord() << " ipv4=" << node->IPv4Text()
           << " flags=" << node->Flags();
      for (const EventObject& event : node->Events()) {
        line << " event(" << event.MonitorId() << "," << event.Flags();
        for (const int32_t value : event.Data()) line << "," << value;
        line << ")";
      }
      nodes[node->deviceName] = line.str();
    }
    for (const auto& [name, line] : nodes) out << name << ": " << line << "\n";
    for (DynamicData* device = Model().FirstDevice(); device != nullptr; device = device->Next()) {
      out << device->Name() << ": online=" << device->IsOnline() << " ping=" << device->basic.pingResult
          << " ipv4=" << device->plus.identity.ipv4 << " seen=" << (device->lastSeen == phase.startStamp)
          << " tracking=" << device->trackingCount << "\n";
    }
    std::vector<std::string> events;
    for (const auto& event : Model().Events()) {
      std::ostringstream line;
      line << "event " << event->MonitorId() << " source=" << event->Source() << " kind=" << int(event->Kind())
           << " flags=" << event->Flags();
      for (const int32_t value : event->Data()) line << "," << value;
      events.push_back(line.str());
    }
    std::sort(events.begin(), events.end());
    for (const std::string& line : events) out << line << "\n";
    return out.str();
  }

  // The log lines a node's outcome writes, without times and the lines that
  // tell how far a worker had come when a pass looked at it.
  std::vector<std::string> OutcomeLines() {
    std::vector<std::string> lines;
    std::istringstream in(Log());
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 10 && line[2] == ':' && line[5] == ':' && line[8] == ':') line = line.substr(10);
      if (const size_t at = line.find("Worker thread started - "); at != std::string::npos) line.resize(at + 21);
      if (line.find("Runlevel") != std::string::npos || line.find("WMI level") != std::string::npos ||
          line.starts_with("[") || line.find("devices scanned") != std::string::npos) {
        continue;
      }
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  // Back to a fresh database, populated.
  void Fresh() {
    TearDown();
    engine_.reset();
    std::filesystem::remove(DatabasePath());
    std::filesystem::remove_all(std::filesystem::path(DatabasePath()).replace_extension(".ys3"));  // statistics
    std::filesystem::remove(LogPath());
    ScanEngineTest::SetUp();
    Populate();
  }

  // One phase on a fresh database.
  void RunPhase(bool sweep, std::string& digest, std::vector<std::string>& lines) {
    Fresh();
    ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options(sweep));
    EXPECT_EQ(phase.ScanDevices(0), 1);
    digest = Digest(phase);
    lines = OutcomeLines();
  }

  test::FakeIcmpEcho icmp_;
  test::FakeNameResolver names_;
  UniqueFd listener_;
  int port_ = 0;
};

TEST_F(ScanSweepTest, ThePhaseEndsAsItsWorkersPingingAloneWouldEndIt) {
  std::string alone;
  std::vector<std::string> aloneLines;
  RunPhase(false, alone, aloneLines);
  const size_t aloneRequests = icmp_.Requests().size();
  EXPECT_EQ(icmp_.sweepChannelsOpened, 0);
  std::string swept;
  std::vector<std::string> sweptLines;
  RunPhase(true, swept, sweptLines);
  EXPECT_EQ(icmp_.sweepChannelsOpened, 1);
  EXPECT_EQ(icmp_.Requests().size(), 2 * aloneRequests);
  EXPECT_EQ(swept, alone);
  std::vector<std::string> onlyAlone;
  std::vector<std::string> onlySwept;
  std::set_difference(aloneLines.begin(), aloneLines.end(), sweptLines.begin(), sweptLines.end(),
                      std::back_inserter(onlyAlone));
  std::set_difference(sweptLines.begin(), sweptLines.end(), aloneLines.begin(), aloneLines.end(),
                      std::back_inserter(onlySwept));
  EXPECT_EQ(onlyAlone, std::vector<std::string>());
  EXPECT_EQ(onlySwept, std::vector<std::string>());
  // What the scenario is made of: every address done, half of them
  // answering; the silent ones raised their event.
  EXPECT_NE(alone.find("found=18 done=18 started=18 abandoned=0 checks=12"), std::string::npos) << alone;
  EXPECT_NE(alone.find("127.0.1.2: state=99 ping=-28672"), std::string::npos) << alone;
  EXPECT_NE(alone.find("pc1: online=1"), std::string::npos) << alone;
  EXPECT_NE(alone.find("pc2: online=0"), std::string::npos) << alone;
}

TEST_F(ScanSweepTest, QueuedNodesWaitForASlotWithTheirPingsOut) {
  Populate();
  Model().store.workerThreadLimit = 1;
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options(true));
  phase.BuildQueue(0);
  phase.discoveryThreads = 1;  // the only slot is taken
  EXPECT_EQ(ProcessWorkers(phase), 1);
  EXPECT_EQ(phase.workersStarted, 0);
  EXPECT_EQ(phase.devicesDone, 0);
  EXPECT_EQ(phase.SweptPings(), static_cast<size_t>(kRangeSize + kComputers));
  for (const NetworkDevices2* node = phase.queue.get(); node != nullptr; node = node->next.get()) {
    EXPECT_EQ(node->State(), kNodeQueued) << node->deviceName;
  }
  // The slot comes free: a worker for the first queued node from the head,
  // with the sweep's answers of its ping. It may end within the pass, whose
  // second start step then starts the next node's.
  phase.discoveryThreads = 0;
  EXPECT_EQ(ProcessWorkers(phase), 1);
  ASSERT_GE(phase.workersStarted, 1);
  ASSERT_LE(phase.workersStarted, 2);
  ASSERT_FALSE(StartedNodes().empty()) << Log();
  EXPECT_EQ(StartedNodes().front(), phase.queue->deviceName);
  EXPECT_EQ(phase.SweptPings(), static_cast<size_t>(kRangeSize + kComputers - phase.workersStarted));
  const NetworkDevices2* waiting = phase.queue.get();
  for (int taken = 0; taken < phase.workersStarted; ++taken) {
    EXPECT_EQ(phase.TakeSweptPing(*waiting), nullptr);  // its worker has it
    waiting = waiting->next.get();
  }
  EXPECT_NE(phase.TakeSweptPing(*waiting), nullptr);
  // The worker uses the fixture's fakes: it is let finish (the slot taken
  // again, so no other starts) before they go.
  phase.discoveryThreads = 1;
  while (!phase.running.empty()) {
    ProcessWorkers(phase);
    phase.WaitRound();
  }
}

// Under a limit of one worker the sweep keeps at most kEchoesPerWorker
// pings in flight, however many nodes wait with their pings out.
TEST_F(ScanSweepTest, OneWorkerKeepsTheSweepToItsShareOfPings) {
  constexpr int kRange = 200;  // every second address silent
  Populate(kRange);
  Model().store.workerThreadLimit = 1;
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options(true));
  phase.BuildQueue(0);
  phase.discoveryThreads = 1;  // the only slot is taken: every ping goes out on the sweep
  EXPECT_EQ(ProcessWorkers(phase), 1);
  EXPECT_EQ(phase.workersStarted, 0);
  for (int i = 0; i < 2000 && icmp_.Requests().size() < static_cast<size_t>(kRange + kComputers); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(icmp_.Requests().size(), static_cast<size_t>(kRange + kComputers));
  EXPECT_LE(icmp_.MaxInFlight(), NetworkSweep::kEchoesPerWorker);
}

// A worker that starts more than a minute (by the phase's clock) after the
// sweep recorded its node's answer pings again rather than replay it.
TEST_F(ScanSweepTest, AWorkerStartingLongAfterItsNodesAnswerPingsAgain) {
  Populate();
  Model().store.workerThreadLimit = 1;
  test::ManualClock clock;
  ScanPhaseOptions options = Options(true);
  options.environment.clock = &clock;
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), options);
  phase.BuildQueue(0);
  phase.discoveryThreads = 1;
  EXPECT_EQ(ProcessWorkers(phase), 1);
  // The head's answer is in.
  const NetworkDevices2& head = *phase.queue;
  std::shared_ptr<SweepTarget> target = phase.TakeSweptPing(head);
  ASSERT_NE(target, nullptr);
  for (int i = 0; i < 2000 && !target->Settled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(target->Settled());
  ASSERT_FALSE(target->Echoes().empty());
  const InetAddress address = target->Echoes().front().to;
  phase.AddSweptPing(head, std::move(target));
  const auto sentTo = [&] {
    size_t n = 0;
    for (const test::FakeIcmpEcho::Request& request : icmp_.Requests()) n += request.to == address ? 1 : 0;
    return n;
  };
  const size_t swept = sentTo();
  ASSERT_GE(swept, 1u);

  clock.Advance(SweepTarget::kLongestReplayAge + std::chrono::seconds(1));
  phase.discoveryThreads = 0;
  EXPECT_EQ(ProcessWorkers(phase), 1);
  ASSERT_GE(phase.workersStarted, 1);
  EXPECT_EQ(StartedNodes().front(), head.deviceName);
  for (int i = 0; i < 2000 && sentTo() == swept; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(sentTo(), swept) << "the worker replayed an answer older than the bound";
  phase.discoveryThreads = 1;
  while (!phase.running.empty()) {
    ProcessWorkers(phase);
    phase.WaitRound();
  }
}

// A node pushed in front while others wait with their pings out (as
// discovery pushes them) starts first, its ping swept in the same pass; a
// node the skip rules pass over gets no ping and is skipped when its turn
// comes, its line where the one-by-one start step writes it.
TEST_F(ScanSweepTest, NodesPushedInFrontStartFirstAndIgnoredOnesAreNotPinged) {
  Populate();
  Model().store.workerThreadLimit = 1;
  Model().EnsurePortTable(1).Add(PortMappingEntry{1, "pc2"}, false);
  names_.Add("pc9", {"127.0.2.9"});
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options(true));
  phase.BuildQueue(0);
  phase.discoveryThreads = 1;
  EXPECT_EQ(ProcessWorkers(phase), 1);
  EXPECT_EQ(phase.SweptPings(), static_cast<size_t>(kRangeSize + kComputers - 1));
  EXPECT_FALSE(Logged("pc2: Are not to be scanned"));
  auto late = std::make_shared<NetworkDevices2>(1, "pc9", 0, kDefaultDeviceDomainId);
  late->next = phase.queue;
  phase.queue = late;
  ++phase.devicesFound;
  phase.discoveryThreads = 0;
  EXPECT_EQ(ProcessWorkers(phase), 1);
  // pc9 starts first. Its worker may end within the pass, whose second
  // start step then gives the slot to the next node.
  ASSERT_GE(phase.workersStarted, 1);
  EXPECT_LE(phase.workersStarted, 2);
  ASSERT_FALSE(StartedNodes().empty()) << Log();
  EXPECT_EQ(StartedNodes().front(), "pc9");
  // pc9's ping went out in the pass; every worker started took its own.
  EXPECT_EQ(phase.SweptPings(), static_cast<size_t>(kRangeSize + kComputers - phase.workersStarted));
  while (ProcessWorkers(phase) != -100) phase.WaitRound();
  EXPECT_TRUE(Logged("pc2: Are not to be scanned"));
  // Every request the fake saw was one of the sweep's or a worker's own
  // taken from it: none to pc2's address.
  for (const test::FakeIcmpEcho::Request& request : icmp_.Requests()) {
    EXPECT_NE(request.to.Text(), "127.0.2.2");
  }
}

TEST_F(ScanSweepTest, WorkersRunOnPooledThreadsNoMoreThanTheLimitInQueueOrder) {
  Populate();
  constexpr int kLimit = 3;
  Model().store.workerThreadLimit = kLimit;
  auto pool = std::make_shared<WorkerPool>();
  std::mutex lock;
  std::set<std::thread::id> threads;
  ScanPhaseOptions options = Options(true);
  options.environment.pool = pool;
  options.environment.onRunLevel = [&](int) {
    std::lock_guard guard(lock);
    threads.insert(std::this_thread::get_id());
  };
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), options);
  phase.BuildQueue(0);
  std::vector<std::string> queued;
  for (const NetworkDevices2* node = phase.queue.get(); node != nullptr; node = node->next.get()) {
    queued.push_back(node->deviceName);
  }
  while (ProcessWorkers(phase) != -100) phase.WaitRound();

  EXPECT_EQ(phase.workersStarted, kRangeSize + kComputers);
  EXPECT_EQ(phase.workersAbandoned, 0);
  {
    std::lock_guard guard(lock);
    EXPECT_LE(threads.size(), static_cast<size_t>(kLimit));
  }
  EXPECT_LE(pool->ThreadsCreated(), static_cast<uint64_t>(kLimit));
  // The starts follow the queue.
  EXPECT_EQ(StartedNodes(), queued);
}

// A worker released at run level 99 has no thread left that ends later and
// wakes the phase: the pass that collects it starts the next queued node
// itself, or that node would wait for another worker's request or a whole
// round. Between passes every worker comes to its next pause, as the phase's
// wait lets it.
TEST_F(ScanSweepTest, NoPassLeavesASlotFreeWhileANodeIsQueued) {
  for (const size_t limit : {1u, 3u}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    Fresh();
    Model().store.workerThreadLimit = static_cast<uint32_t>(limit);
    ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options(true));
    phase.BuildQueue(0);
    int passes = 0;
    while (ProcessWorkers(phase) != -100) {
      ++passes;
      bool queued = false;
      for (const NetworkDevices2* node = phase.queue.get(); node != nullptr; node = node->next.get()) {
        queued = queued || node->State() == kNodeQueued;
      }
      if (queued) {
        ASSERT_EQ(phase.running.size(), limit) << "after pass " << passes;
      }
      for (const auto& entry : phase.running) {
        ASSERT_TRUE(entry.worker->WaitUntilPaused(std::chrono::seconds(10)));
      }
    }
    EXPECT_EQ(phase.workersStarted, kRangeSize + kComputers);
    EXPECT_EQ(phase.devicesDone, phase.devicesFound);
    EXPECT_EQ(phase.workersAbandoned, 0);
  }
}

}  // namespace
}  // namespace qv
