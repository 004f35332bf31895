// Devices the scan creates, the answers to a paused worker's requests (a
// user looked up in the domain the worker names), and a worker that runs out
// of time: it is abandoned, counted done, and the phase's loop ends.
#include "engine/scan/worker_results.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/records/domain_work_group.h"
#include "engine/worker/computer_finder.h"
#include "engine/worker/network_devices2.h"
#include "engine/scan/scan_phase.h"
#include "engine/scan/worker_management.h"
#include "engine/worker/worker_records.h"
#include "engine/worker/worker_settings.h"
#include "common/records/audit_records.h"
#include "tests/engine/scan/scan_fixture.h"
#include "tests/support/manual_clock.h"

namespace qv {
namespace {

class WorkerResultsTest : public test::ScanEngineTest {};

TEST_F(WorkerResultsTest, CreationRules) {
  DomainWorkGroup* corp = Model().AppendDomain(std::make_unique<DomainWorkGroup>("corp", 9, nullptr));
  corp->flags |= kDwgNewServersWatchOffline | kDwgNotifyNewDevices;
  corp->serverAuditInterval = 8;
  corp->obsoleteDays = 30;
  struct Case {
    const char* name;
    uint8_t workerType;
    int16_t workerDomain, entryDomain;
    uint8_t preferred;
    bool delayed, online;
    int64_t result;  // > 0: created
    uint8_t type;
    int16_t domain;
  } cases[] = {
      {"printer", 11, 9, 0, kNoPreferredType, false, true, 1, 10, 9},
      {"server", 3, 9, 0, kNoPreferredType, false, true, 1, 3, 9},
      {"preferred", 1, 9, 0, 2, false, true, 1, 2, 9},
      {"nodomain", 1, 0, 77, kNoPreferredType, false, true, 1, 1, -1},  // names no domain
      {"quiet", 1, 9, 0, kNoPreferredType, true, false, 0, 0, 0},
      {"", 1, 9, 0, kNoPreferredType, false, true, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkDevices2 entry(10, c.name, 0, c.entryDomain);
    entry.delayed = c.delayed;
    entry.preferredType = c.preferred;
    entry.SetPingWord(c.online ? 1 : static_cast<int16_t>(0x8000));
    WorkerSettings copy;
    copy.ChangeDevice([&](DynamicData& d) { d.basic.deviceType = c.workerType; });
    if (c.workerDomain != 0) copy.SetDomain(Model().FindDomain(c.workerDomain));
    const int64_t id = CreateDeviceFromScan(*engine_, entry, copy, "", "", true);
    if (c.result <= 0) {
      EXPECT_EQ(id, c.result);
      continue;
    }
    ASSERT_GT(id, 0);
    const DynamicData* made = Model().FindNode(nullptr, static_cast<uint32_t>(id), false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->basic.deviceType, c.type);
    EXPECT_EQ(static_cast<int16_t>(made->basic.domainId), c.domain);
    EXPECT_EQ(entry.recordId, static_cast<uint32_t>(id));
    EXPECT_EQ(copy.Device().recordId, static_cast<uint32_t>(id));
    if (c.type == 3) {
      EXPECT_EQ(made->basic.watchCode, kWatchOffline);
      EXPECT_EQ(made->auditInterval, 8);
    }
  }
  NetworkDevices2 again(10, "PRINTER", 0, 0);
  again.SetPingWord(1);
  WorkerSettings copy;
  EXPECT_EQ(CreateDeviceFromScan(*engine_, again, copy, "", "", true), -1);  // known by name
  EXPECT_TRUE(Logged("quiet: The device is offline and will not be added to the database"));
  EXPECT_TRUE(Logged("printer: Created as '"));
  EXPECT_TRUE(Logged("New device: nodomain (Assigning to default domain)"));
}

TEST_F(WorkerResultsTest, AUserIsLookedUpInTheDomainTheWorkerNames) {
  Model().AppendDomain(std::make_unique<DomainWorkGroup>("corp", 9, nullptr));
  Model().AppendDomain(std::make_unique<DomainWorkGroup>("other", 10, nullptr));
  AddDevice(500, "administrator", 0, 10);  // another domain's administrator
  DynamicData* own = AddDevice(501, "administrator", 0, 9);
  auto node = std::make_shared<NetworkDevices2>(1, "pc", 0, 9);
  ScanPhase phase(*engine_);
  auto worker = ComputerFinder::Create(node, TimeTag(), std::make_shared<WorkerSettings>());
  const auto ask = [&](int32_t domain) {
    const DynamicData* answer = nullptr;
    std::thread asking([&] { answer = worker->RequestUser("Administrator", domain); });
    while (!worker->HasPendingRequest()) std::this_thread::yield();
    AnswerWorkerRequest(phase, *worker);
    asking.join();
    return answer != nullptr ? answer->recordId : 0u;
  };
  EXPECT_EQ(ask(9), own->recordId);
  EXPECT_EQ(ask(11), 0u);  // nobody of that name in domain 11
  EXPECT_EQ(ask(10), 500u);
}

TEST_F(WorkerResultsTest, AWorkerWhoseAuditNamesAnotherComputerIsAnAlias) {
  ScanPhase phase(*engine_);
  auto node = std::make_shared<NetworkDevices2>(1, "frontdoor", 0, -1);
  node->SetIPv4(0x7F000105);
  auto worker = ComputerFinder::Create(node, TimeTag(), std::make_shared<WorkerSettings>());
  PK_WMI_Common result;
  auto audit = std::make_shared<WorkerAuditRecord>();
  audit->record.result = &result;
  worker->SetAuditRecordForTest(audit);
  const struct {
    const char* reported;
    bool alias;
  } cases[] = {{nullptr, false}, {"FRONTDOOR", false}, {"backdoor", true}};
  for (const auto& c : cases) {
    ReplaceAuditText(result.computerName, c.reported != nullptr ? NewAuditText(c.reported) : nullptr);
    EXPECT_EQ(IsAliasWorker(phase, *node, *worker), c.alias) << (c.reported ? c.reported : "none");
  }
  EXPECT_TRUE(worker->Aliased());
  EXPECT_EQ(node->State(), kNodeDone);
  EXPECT_GT(worker->Stop(), 0);
  // A node named by its address is never an alias.
  auto byAddress = std::make_shared<NetworkDevices2>(99, "127.0.1.5", 0, -1);
  byAddress->SetIPv4(0x7F000105);
  EXPECT_FALSE(IsAliasWorker(phase, *byAddress, *worker));
  audit->record.result = nullptr;  // the result is this test's, not a library's
}

TEST_F(WorkerResultsTest, DiscoveredNodesTakeTheirDomain) {
  DomainWorkGroup* corp = Model().AppendDomain(std::make_unique<DomainWorkGroup>("corp", 9, nullptr));
  Model().AppendDomain(std::make_unique<DomainWorkGroup>("lab", 12, nullptr));
  corp->auditSelection = 0x0042;  // bits 1 and 6
  DynamicData* known = AddDevice(70, "known", 1, 12);
  known->flags |= kDdInheritAudit;
  known->auditSelection = 0x0002;
  ScanPhase phase(*engine_);

  NetworkDevices2 named(1, "KNOWN", 0, 0);
  named.SetDomainName("CORP");
  AssignDiscoveredDomain(phase, named);
  EXPECT_EQ(named.recordId, 70u);
  EXPECT_EQ(named.DomainId(), 9);  // the node's domain name wins over the record's
  EXPECT_EQ(known->auditSelection, 0x0042);
  EXPECT_NE(known->flags & (1u << 30), 0u);  // the effective audit changed

  NetworkDevices2 unnamed(1, "stranger", 0, 12);
  AssignDiscoveredDomain(phase, unnamed);
  EXPECT_EQ(unnamed.DomainId(), 12);
  NetworkDevices2 lost(1, "lost", 0, 55);  // no such domain
  AssignDiscoveredDomain(phase, lost);
  EXPECT_EQ(lost.DomainId(), kDefaultDeviceDomainId);
  NetworkDevices2 range(99, "127.0.1.9", 0, 55);
  AssignDiscoveredDomain(phase, range);
  EXPECT_EQ(range.DomainId(), 55);  // other types are left alone
}

TEST_F(WorkerResultsTest, ATimedOutWorkerIsAbandonedAndTheLoopEnds) {
  Model().store.discoveryOptions = 0;
  Model().store.workerThreadLimit = 1;
  AddDevice(1, "stuck", 1)->flags |= kDdAlwaysScan;
  test::ManualClock clock(DateTime::Now());
  // The worker hangs at its first run level until the test lets it go (the
  // flag outlives the test: an abandoned worker ends on its own).
  auto hold = std::make_shared<std::atomic<bool>>(true);
  ScanPhaseOptions options;
  options.round = std::chrono::milliseconds(20);
  options.environment.clock = &clock;
  options.environment.onRunLevel = [hold](int) {
    while (hold->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  engine_->Settings().Settings().workerTimeSec = 30;
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), options);
  phase.BuildQueue(0);
  ASSERT_EQ(ProcessWorkers(phase), 1);
  ASSERT_EQ(phase.running.size(), 1u) << Log();
  clock.Advance(std::chrono::seconds(58));
  ProcessWorkers(phase);
  EXPECT_EQ(phase.devicesDone, 0);  // 58 s of a 59-s time-out
  clock.Advance(std::chrono::seconds(2));
  ProcessWorkers(phase);
  EXPECT_EQ(phase.devicesDone, 1);
  EXPECT_EQ(phase.workersAbandoned, 1);
  EXPECT_TRUE(phase.running.empty());
  EXPECT_EQ(ProcessWorkers(phase), -100);
  EXPECT_TRUE(Logged("stuck: Timeout (Runtime 60 seconds). Runlevel: "));
  EXPECT_TRUE(Logged("Worker thread aborted"));
  // Let it go and wait for it: it still reads the test's clock.
  hold->store(false);
  ASSERT_EQ(phase.abandoned.size(), 1u);
  EXPECT_TRUE(phase.abandoned[0]->WaitUntilEnded(std::chrono::seconds(60)));
}

TEST_F(WorkerResultsTest, AWorkerTimedOutWithValidDataStoresCode15) {
  Model().store.discoveryOptions = 0;
  DynamicData* device = AddDevice(2, "slowpoke", 1);
  device->flags |= kDdAlwaysScan;
  test::ManualClock clock(DateTime::Now());
  auto hold = std::make_shared<std::atomic<bool>>(true);
  auto reached = std::make_shared<std::atomic<bool>>(false);
  ScanPhaseOptions options;
  options.environment.clock = &clock;
  options.environment.snmpPort = 1;
  // Past the audit intake (valid data), the worker hangs.
  options.environment.onRunLevel = [hold, reached](int level) {
    if (level < 80) return;
    reached->store(true);
    while (hold->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), options);
  phase.BuildQueue(0);
  ASSERT_EQ(ProcessWorkers(phase), 1);
  for (int i = 0; i < 2000 && !reached->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(reached->load());
  clock.Advance(std::chrono::seconds(61));
  ProcessWorkers(phase);
  EXPECT_EQ(phase.devicesDone, 1);
  EXPECT_EQ(device->basic.auditError, 15);
  EXPECT_FALSE(Logged("slowpoke: Thread terminated before valid data could be gathered"));
  hold->store(false);
  ASSERT_EQ(phase.abandoned.size(), 1u);
  EXPECT_TRUE(phase.abandoned[0]->WaitUntilEnded(std::chrono::seconds(60)));
}

}  // namespace
}  // namespace qv
