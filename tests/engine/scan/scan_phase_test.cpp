// Whole scan phases with real workers: hosts lines on 127.0.1.x answering
// real ICMP, the devices they create and their history, a second phase over
// the known devices, the online and offline seconds, and the throughput
// rule (a pass starts as many workers as the limit allows, and the first
// round does not wait when devices are queued).
#include "engine/scan/scan_phase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "common/records/domain_work_group.h"
#include "common/records/engine_data_store.h"
#include "engine/worker/network_devices2.h"
#include "engine/scan/worker_management.h"
#include "tests/engine/scan/scan_fixture.h"
#include "tests/support/fake_icmp_echo.h"
#include "tests/support/fake_name_resolver.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/wmi_fixtures.h"

namespace qv {
namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ScanPhaseTest : public test::ScanEngineTest {
 protected:
  void SetUp() override {
    ScanEngineTest::SetUp();
    Model().store.discoveryOptions = kDiscoveryHostsFile;
    Model().store.engineOptions &= ~(1u << 17);
    Model().store.workerThreadLimit = 8;
    Model().store.probeTimeoutMs = 300;
    std::string hosts;
    for (int i = 1; i <= 20; ++i) hosts += "127.0.1." + std::to_string(i) + " host" + std::to_string(i) + "\n";
    hostsPath_ = Folder() + "hosts";
    std::ofstream(hostsPath_) << hosts;
    ::setenv("QUORVANTIS_HOSTS_FILE", hostsPath_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QUORVANTIS_HOSTS_FILE");
    ScanEngineTest::TearDown();
  }

  ScanPhaseOptions Options() {
    ScanPhaseOptions options;
    options.round = std::chrono::milliseconds(50);
    options.environment.snmpPort = 1;  // nothing answers SNMP here: the stage ends at once
    return options;
  }

  std::string hostsPath_;
};

TEST_F(ScanPhaseTest, TwentyHostsAreScannedAndCreated) {
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options());
  EXPECT_EQ(phase.ScanDevices(0), 1);
  EXPECT_EQ(phase.devicesFound, 20);
  EXPECT_EQ(phase.devicesDone, 20);
  EXPECT_EQ(phase.workersStarted, 20);
  EXPECT_TRUE(phase.running.empty());
  const std::string log = Log();
  EXPECT_EQ(Count(log, ": Worker thread started - "), 20);
  EXPECT_NE(log.find("Devices found during preprocessing: 20"), std::string::npos);
  EXPECT_NE(log.find("Discovery, HOSTS: 20 devices"), std::string::npos);
  EXPECT_NE(log.find("Scanning completed"), std::string::npos);
  for (int i = 1; i <= 20; ++i) {
    const DynamicData* device = Model().FindNodeByName(nullptr, "host" + std::to_string(i), kAnyDomainId, false);
    ASSERT_NE(device, nullptr) << i;
    EXPECT_TRUE(device->IsOnline()) << i;
    EXPECT_EQ(device->plus.identity.ipv4, 0x7F000100u + i);
    EXPECT_EQ(static_cast<int16_t>(device->basic.domainId), kDefaultDeviceDomainId);
    EXPECT_EQ(ScanStampOf(*device), phase.startStamp);
  }
  EXPECT_EQ(phase.answeredOthers, 20);
  EXPECT_EQ(Model().store.scansPerformed, 1u);
}

TEST_F(ScanPhaseTest, KnownDevicesComeBackAndSilentOnesGainOfflineTime) {
  {
    ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options());
    phase.ScanDevices(0);
  }
  // The second cycle: no hosts file, the devices are known; one has gone
  // silent (a scripted time-out answers it) and watches for that.
  ::unsetenv("QUORVANTIS_HOSTS_FILE");
  Model().store.discoveryOptions = 0;
  Model().store.lastScanEngine = DateTime::Now().Value() - 600.0 / 86400.0;
  DynamicData* silent = Model().FindNodeByName(nullptr, "host1", kAnyDomainId, false);
  ASSERT_NE(silent, nullptr);
  silent->basic.watchCode = kWatchOffline;
  silent->firstSeen = TimeTag::FromRaw(0x0B000000);  // first seen long before this minute
  silent->plus.identity.ipv4 = 0x7F000101;
  // A scripted echo that answers nothing: every device has gone silent.
  test::FakeIcmpEcho icmp;
  ScanPhaseOptions options = Options();
  options.environment.icmp = &icmp;
  Model().store.workerThreadLimit = 1;  // the fake answers one worker at a time
  for (int i = 0; i < 100; ++i) icmp.AddTimeout();
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), options);
  phase.ScanDevices(0);
  EXPECT_EQ(phase.devicesFound, 20);
  EXPECT_EQ(phase.devicesDone, 20);
  EXPECT_FALSE(silent->IsOnline());
  EXPECT_GE(silent->secondsOffline, 590u);
  EXPECT_LE(silent->secondsOffline, 610u);
  bool noticed = false;
  for (const auto& event : Model().Events()) {
    noticed |= event->Image().source == silent->recordId && event->HasFlag(1u << 13);
  }
  EXPECT_TRUE(noticed);
  // Going silent is a change: the state before it is kept as history, and
  // the record links to it.
  const DynamicData* other = Model().FindNodeByName(nullptr, "host2", kAnyDomainId, false);
  ASSERT_NE(other, nullptr);
  EXPECT_GT(other->trackingCount, 0u);
  EXPECT_NE(other->basic.trackingLocator, 0u);
  uint8_t stored[64];
  ASSERT_GT(engine_->Database().ReadRecord(stored, sizeof stored, other->basic.trackingLocator), 0);
  DynamicDataBasic before;
  std::memcpy(reinterpret_cast<uint8_t*>(&before), stored, sizeof before);
  EXPECT_TRUE(before.IsOnline());  // the state it was in before this cycle
  EXPECT_EQ(before.recordId, other->recordId);
}

TEST_F(ScanPhaseTest, APingOnlyDomainIsPingedButNotProcessed) {
  ::unsetenv("QUORVANTIS_HOSTS_FILE");
  Model().store.discoveryOptions = 0;
  DomainWorkGroup* later = Model().AppendDomain(std::make_unique<DomainWorkGroup>("later", 40, nullptr));
  later->scanInterval = 600;
  later->lastSeen.SetNow();
  later->flags |= kDwgPingWhenNotScanned;
  DynamicData* device = AddDevice(300, "pingonly", 1, 40);
  device->flags |= kDdAlwaysScan;
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options());
  phase.ScanDevices(0);
  EXPECT_EQ(phase.workersStarted, 1);
  EXPECT_EQ(phase.devicesDone, 1);
  EXPECT_TRUE(Logged("Skip processing")) << Log();
  EXPECT_FALSE(Logged("pingonly: Are not to be scanned"));
  EXPECT_FALSE(Logged("pingonly: Clean up"));
}

TEST_F(ScanPhaseTest, AKnownDeviceIsPingedAtItsRecordsAddressWhereItsNameDoesNotServe) {
  ::unsetenv("QUORVANTIS_HOSTS_FILE");
  Model().store.discoveryOptions = 0;
  test::FakeNameResolver resolver;  // knows only kiosk-9q
  resolver.Add("kiosk-9q", {"127.0.0.3"});
  struct Case {
    const char* name;
    uint32_t address;
    bool byName;
    uint32_t pinged;  // the address the record holds afterwards
  } cases[] = {
      {"kiosk-7q", 0x7F000001, false, 0x7F000001},  // connect by address
      {"kiosk-8q", 0x7F000002, true, 0x7F000002},   // by name, but the name does not resolve
      {"kiosk-9q", 0x7F000063, true, 0x7F000003},   // by name, and it resolves
  };
  uint32_t id = 400;
  for (const Case& c : cases) {
    DynamicData* device = AddDevice(++id, c.name, 1);
    device->flags |= kDdAlwaysScan;
    device->plus.identity.ipv4 = c.address;
    if (!c.byName) device->optionsA &= ~kDdOptionConnectByName;
  }
  ScanPhaseOptions options = Options();
  options.environment.resolver = &resolver;
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), options);
  phase.ScanDevices(0);
  EXPECT_EQ(phase.devicesDone, 3);
  for (const Case& c : cases) {
    const DynamicData* device = Model().FindNodeByName(nullptr, c.name, kAnyDomainId, false);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsOnline()) << c.name;
    EXPECT_EQ(device->plus.identity.ipv4, c.pinged) << c.name;
  }
  EXPECT_FALSE(Logged("Ping timeout.")) << Log();
}

// A history write that fails ends the phase with its fatal code, the status
// (-1, code) stays, and the worker that met it is not collected again (its
// history is not tried twice).
class ScanPhaseFaultTest : public ScanPhaseTest {
 protected:
  void SetUp() override {
    databaseFiles_ = faulty_;
    ScanPhaseTest::SetUp();
  }
  std::shared_ptr<test::FaultyFileSystem> faulty_ = std::make_shared<test::FaultyFileSystem>();
};

TEST_F(ScanPhaseFaultTest, AFailedHistoryWriteEndsThePhaseWithItsCode) {
  ::unsetenv("QUORVANTIS_HOSTS_FILE");
  Model().store.discoveryOptions = 0;
  const std::shared_ptr<test::FaultyFileSystem>& faulty = faulty_;
  // Known and offline; it answers now, a change whose state before is kept.
  DynamicData* device = AddDevice(500, "flaky", 1);
  device->flags |= kDdAlwaysScan;
  device->plus.identity.ipv4 = 0x7F000005;
  device->optionsA &= ~kDdOptionConnectByName;
  ASSERT_FALSE(device->IsOnline());
  // An append held for another table: the history record's append writes
  // it first, and that write fails.
  uint8_t meta[64] = {};
  ASSERT_GT(engine_->Database().InsertRecord(
                static_cast<uint32_t>(engine_->Tables()[YDB_Status::kMetaTable]), meta, sizeof meta),
            0);
  faulty->Reset();
  faulty->FailAt(0);
  int32_t code = 0;
  {
    ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options());
    try {
      phase.ScanDevices(0);
    } catch (const EngineFatalStop& stop) {
      code = stop.code;
      EXPECT_TRUE(stop.statusWritten);
    }
  }
  faulty->FailAt(-1);
  EXPECT_EQ(code, -2041) << Log();
  EXPECT_EQ(Number("Engine_Step"), -1);
  EXPECT_EQ(Number("Engine_Progress"), -2041);
  EXPECT_EQ(Count(Log(), "flaky: Saving basic tracking information"), 1) << Log();
  EXPECT_FALSE(Logged("Scanning completed"));
}

// The lists lie beside the database, in a folder whose name has capitals:
// they are read from that folder, not from its lower-cased spelling.
TEST_F(ScanPhaseTest, ListsAreReadFromADataFolderWithCapitals) {
  ::unsetenv("QUORVANTIS_HOSTS_FILE");
  const std::string lab = Folder() + "Lab/";
  std::filesystem::create_directories(lab);
  std::ofstream(lab + "qv2_pc_lab.txt", std::ios::binary) << "[Quorvantis device List 2]\r\nalpha\r\nbeta\r\n";
  RegistryValues values;
  values.Set("DatabaseDir", RegistryValue::String(lab));
  Put(test::kServiceKey, values);
  engine_->Database().Close(true);
  engine_ = std::make_unique<ScanningEngine>(EngineSetup());
  engine_->SetFatalSuppression(false);
  std::string log;
  ASSERT_EQ(LoadDatabaseSections(Model(), engine_->Database(), engine_->Tables(), log, lab + "net.ydb"),
            kMountCreated);
  ASSERT_EQ(engine_->Location().GivenPath(), lab + "net.ydb");
  Model().store.discoveryOptions = kDiscoveryComputerLists;
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options());
  EXPECT_EQ(phase.BuildQueue(0), 2);
  ASSERT_NE(phase.queue, nullptr);
  EXPECT_NE(phase.queue->FindByName("alpha"), nullptr);
  EXPECT_NE(phase.queue->FindByName("beta"), nullptr);
}

TEST_F(ScanPhaseTest, ListPairsOnlyWithAListSource) {
  const auto listPairs = [this](uint32_t options) {
    pairs_.clear();
    Model().store.discoveryOptions = options;
    ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options());
    phase.BuildQueue(0);
    std::vector<test::StatusPair> seen;
    for (const auto& pair : pairs_) {
      if (pair.first == 2 && pair.second >= 50 && pair.second <= 150) seen.push_back(pair);
    }
    return seen;
  };
  EXPECT_TRUE(listPairs(0).empty());
  EXPECT_EQ(listPairs(kDiscoveryHostsFile),
            (std::vector<test::StatusPair>{{2, 50}, {2, 59}, {2, 69}, {2, 79}, {2, 80}, {2, 150}}));
  EXPECT_EQ(listPairs(kDiscoveryComputerLists | kDiscoveryNetworkDeviceLists),
            (std::vector<test::StatusPair>{{2, 50}, {2, 59}, {2, 60}, {2, 69}, {2, 70}, {2, 79}, {2, 150}}));
  // Each bit reads the lists its name says: (2, 60) the network device
  // lists, (2, 70) the computer lists.
  EXPECT_EQ(listPairs(kDiscoveryNetworkDeviceLists),
            (std::vector<test::StatusPair>{{2, 50}, {2, 59}, {2, 60}, {2, 69}, {2, 79}, {2, 150}}));
  EXPECT_EQ(listPairs(kDiscoveryComputerLists),
            (std::vector<test::StatusPair>{{2, 50}, {2, 59}, {2, 69}, {2, 70}, {2, 79}, {2, 150}}));
}

// Before the first pass nothing runs that could end the first round's wait:
// a queue with devices ends it at once, an empty queue waits the round.
TEST_F(ScanPhaseTest, TheFirstRoundWaitsOnlyWhenNothingIsQueued) {
  {
    ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options());
    ASSERT_EQ(phase.BuildQueue(0), 20);
    EXPECT_TRUE(phase.WaitRound());
  }
  Model().store.discoveryOptions = 0;
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options());
  ASSERT_EQ(phase.BuildQueue(0), 0);
  EXPECT_FALSE(phase.WaitRound());
}

// A device that answers but whose audit failed keeps the audit's error code
// and the cycle raises a notification with it ("Scan error on ..."), which
// reaches the event log; a device that is offline keeps no error code.
TEST_F(ScanPhaseTest, AnAuditErrorOfAnAnsweringDeviceIsNotifiedAndAnOfflineDeviceKeepsNone) {
  ::unsetenv("QUORVANTIS_HOSTS_FILE");
  Model().store.discoveryOptions = 0;
  // No machine but this one is reachable for an audit: the audit of "pcq"
  // fails at once.
  test::ScopedVariable noRemote("QUORVANTIS_WMI_NO_REMOTE", "1");
  test::FakeNameResolver resolver;
  resolver.Add("pcq", {"127.0.1.50"});
  DynamicData* answering = AddDevice(300, "pcq", 1);
  answering->flags |= kDdAlwaysScan;
  answering->optionsA |= kDdOptionWmi | kDdOptionAudit | kDdOptionConnectByName;
  answering->optionsA &= ~kDdOptionSnmp;  // no agent to wait for after the failed audit
  answering->plus.identity.ipv4 = 0x7F000132;
  DynamicData* offline = AddDevice(301, "gone", 1);
  offline->flags |= kDdIgnore;  // not scanned: it stays as the last cycle left it
  offline->basic.pingResult = 0x8000;
  offline->basic.auditError = 5;
  ScanPhaseOptions options = Options();
  options.environment.resolver = &resolver;
#ifdef QV_PERNSOLL_PATH
  options.environment.library.fileName = QV_PERNSOLL_PATH;
#endif
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), options);
  ASSERT_EQ(phase.ScanDevices(0), 1);

  ASSERT_TRUE(answering->IsOnline()) << Log();
  ASSERT_NE(answering->basic.auditError, 0) << Log();
  EXPECT_EQ(offline->basic.auditError, 0);
  int notices = 0;
  for (const auto& event : Model().Events()) {
    if (event->Kind() != kEventKindNotification || event->Word20() == 0) continue;
    ++notices;
    EXPECT_EQ(event->Source(), answering->recordId);
    EXPECT_EQ(event->Word20(), answering->basic.auditError);
  }
  EXPECT_EQ(notices, 1);
  // The name is bold in the message: quoted in the plain text, its quotes
  // doubled in the CSV field.
  const std::string line = "Scan error on \"\"pcq\"\": " + DynamicData::AuditErrorText(answering->basic.auditError);
  EXPECT_NE(ReadFile(Folder() + "net_events.csv").find(line), std::string::npos)
      << ReadFile(Folder() + "net_events.csv");
}

// Each domain's directory synchronisation is due by its own spread: of
// domains a little past their interval, those whose spread moves the due
// time later wait for a later cycle (about half of them with 30 minutes),
// so they do not all synchronise in the same cycle.
TEST_F(ScanPhaseTest, TheDomainsSpreadSpreadsTheirDirectorySyncsOverCycles) {
  ::unsetenv("QUORVANTIS_HOSTS_FILE");
  Model().store.discoveryOptions = 0;
  // Two minutes past the interval: due unless the domain's offset (-29 to
  // 30 minutes) is 3 or more.
  const DateTime before = DateTime(DateTime::Now().Value() - (8 * 60 + 2) / 1440.0);
  constexpr int kDomains = 24;
  for (int i = 0; i < kDomains; ++i) {
    auto domain =
        std::make_unique<DomainWorkGroup>("d" + std::to_string(i) + ".example", static_cast<int16_t>(100 + i), nullptr);
    domain->optionsA |= kDwgOptionDirectory;
    domain->flags &= ~kDwgSyncNextCycle;
    domain->syncInterval = 8;
    domain->spreadMinutes = 30;
    domain->lastSync = TimeTag::FromRaw(TimeTag::Pack(before));
    Model().AppendDomain(std::move(domain));
  }
  ScanPhaseHooks hooks = DefaultScanPhaseHooks();
  hooks.updateStatistics = [](ScanPhase&, DomainWorkGroup*) { return 1; };
  std::set<int16_t> synced;
  hooks.syncDirectoryDomain = [&synced](ScanPhase&, DomainWorkGroup& domain) {
    synced.insert(domain.id);
    return 0;
  };
  ScanPhase phase(*engine_, hooks, Options());
  ASSERT_EQ(phase.ScanDevices(0), 1);
  // All or none would each happen about once in three million runs.
  EXPECT_GT(synced.size(), 0u);
  EXPECT_LT(synced.size(), static_cast<size_t>(kDomains));
}

TEST_F(ScanPhaseTest, APassStartsWorkersUpToTheLimit) {
  Model().store.workerThreadLimit = 5;
  ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options());
  phase.BuildQueue(0);
  ASSERT_EQ(phase.devicesFound, 20);
  EXPECT_EQ(ProcessWorkers(phase), 1);
  // The limit at once; more only where a worker ended within the pass and
  // its slot went to the next device, never more running than the limit.
  EXPECT_GE(phase.workersStarted, 5);
  EXPECT_LE(phase.running.size(), 5u);
  phase.discoveryThreads = 5;
  const int before = phase.workersStarted;
  for (int i = 0; i < 3; ++i) ProcessWorkers(phase);
  EXPECT_EQ(phase.workersStarted, before);  // discovery threads hold every slot
  phase.discoveryThreads = 0;
  while (phase.devicesDone < phase.devicesFound) {
    phase.WaitRound();
    ProcessWorkers(phase);
  }
  EXPECT_EQ(phase.workersStarted, 20);
  EXPECT_EQ(ProcessWorkers(phase), -100);
}

}  // namespace
}  // namespace qv
