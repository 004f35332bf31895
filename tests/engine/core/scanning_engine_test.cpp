#include "engine/core/scanning_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/connectors/service_names.h"
#include "common/database/ydb_writer.h"
#include "common/model/commit_record.h"
#include "engine/core/engine_log.h"
#include "engine/database/database_sections.h"
#include "engine/worker/local_server_info.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/file_contents.h"
#include "tests/support/named_pipe.h"
#include "tests/support/scoped_umask.h"
#include "tests/support/source_folder.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::vector<StatusPair> kCleanNewDatabasePairs = {
    {1, 10}, {1, 20}, {1, 30}, {1, 50}, {1, 51}, {1, 60}, {1, 70}, {1, 71}, {1, 72}, {1, 73},
    {1, 74}, {1, 75}, {1, 76}, {1, 78}, {1, 79},
    {1, 100}, {1, 101}, {9, 600}, {9, 700}, {9, 750}, {9, 800}, {9, 810}, {9, 850},
    {9, 860}, {9, 861}, {9, 870}, {9, 880}, {9, 890}, {9, 900}, {9, 950}, {0, 0},
};

class ScanningEngineTest : public EngineTest {};

TEST_F(ScanningEngineTest, ACleanCycleWritesEveryPairInOrderAndEndsClean) {
  NameDatabase();
  ASSERT_EQ(RunCycle(EngineSetup()), 0);
  // The cycle's own pairs, and between (1, 101) and (9, 600) the scan
  // phase's (steps 2 and 3).
  std::vector<StatusPair> cycle, scan;
  for (const StatusPair& pair : pairs_) (pair.first == 2 || pair.first == 3 ? scan : cycle).push_back(pair);
  EXPECT_EQ(cycle, kCleanNewDatabasePairs);
  const auto at = [this](StatusPair pair) { return std::find(pairs_.begin(), pairs_.end(), pair) - pairs_.begin(); };
  EXPECT_LT(at({1, 101}), at({2, 1}));
  EXPECT_LT(at({2, 999}), at({9, 600}));
  std::vector<StatusPair> marks;
  for (const StatusPair& pair : scan) {
    if (pair.first == 2 && (pair.second % 100 == 0 || pair.second <= 2 || pair.second == 999)) marks.push_back(pair);
  }
  EXPECT_EQ(marks, (std::vector<StatusPair>{{2, 1}, {2, 2}, {2, 200}, {2, 400}, {2, 500}, {2, 600}, {2, 700},
                                            {2, 800}, {2, 900}, {2, 999}}));
  EXPECT_EQ(Number("Engine_Step"), 0);
  EXPECT_EQ(Number("Engine_Progress"), 0);
  EXPECT_EQ(Text("Engine_Message"), "");
  // The database was created and the settings written back with its identity.
  EXPECT_TRUE(std::filesystem::exists(DatabasePath()));
  EXPECT_NE(Text("YDB_ID"), "<missing>");
  EXPECT_EQ(Number("Engine_Sleep"), 5);
  EXPECT_TRUE(GetValue(kServiceKey, "LastBackupDate").has_value());
  EXPECT_NE(Number("TimeTag_EndScan"), 0);

  // The next cycle reads the identity back (2) and no longer runs as an
  // initial scan; its log has no "[Initial scan]" line.
  pairs_.clear();
  std::filesystem::remove(LogPath());
  bool initial = true;
  ASSERT_EQ(RunCycle(EngineSetup(), [&](ScanningEngine& engine) {
              initial = engine.InitialScan();
              EXPECT_EQ(engine.SettingsResult(), 2);
            }),
            0);
  EXPECT_FALSE(initial);
  EXPECT_THAT(ReadFile(LogPath()), Not(HasSubstr("[Initial scan]")));
  EXPECT_EQ(pairs_.back(), StatusPair(0, 0));
}

TEST_F(ScanningEngineTest, TheNewDatabaseBranchLogsTwoMoreLevels) {
  NameDatabase();
  ASSERT_EQ(RunCycle(EngineSetup()), 0);
  const std::string log = ReadFile(LogPath());
  EXPECT_THAT(log, HasSubstr("New Database created"));
  EXPECT_THAT(log, HasSubstr("mount code (#1003)"));   // level 5, written at log level 3
  EXPECT_THAT(log, HasSubstr("Parsing commits"));       // level 5
  EXPECT_THAT(log, Not(HasSubstr("Deleting secondary")));
  // The header carries the settings block and the revision.
  YDB_DataBaseEngine database;
  ASSERT_EQ(database.Open(DatabasePath(), false), 1);
  EXPECT_EQ(database.Header().creatorCode, kNewDatabaseCreatorCode);
  EngineDataStore store;
  ASSERT_GT(database.ReadHeaderBlock(&store, sizeof store), 0);
  EXPECT_EQ(store.blockMarker, 1u);
  EXPECT_EQ(store.settingsVersion, kEngineSettingsVersion);
}

// "Engine time" ends where the save begins; the cycle's whole time, save
// and unmount included, follows the unmount and closes the cycle's lines.
TEST_F(ScanningEngineTest, TheCycleTimeCoversTheSaveAndClosesTheCyclesLines) {
  NameDatabase();
  ScanningEngineSetup setup = EngineSetup();
  // A save whose writing takes a while after it took the engine time.
  setup.stages.saveDatabase = [save = setup.stages.saveDatabase](ScanningEngine& engine) {
    const int32_t saved = save(engine);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    return saved;
  };
  ASSERT_EQ(RunCycle(std::move(setup)), 0);
  const std::string log = ReadFile(LogPath());
  const std::string engineLine = "Engine time (sec): ";
  const std::string cycleLine = "Cycle time (sec): ";
  const std::size_t engineAt = log.find(engineLine);
  const std::size_t cycleAt = log.find(cycleLine);
  ASSERT_NE(engineAt, std::string::npos) << log;
  ASSERT_NE(cycleAt, std::string::npos) << log;
  EXPECT_LT(engineAt, cycleAt);
  const long engineSeconds = std::stol(log.substr(engineAt + engineLine.size()));
  const long cycleSeconds = std::stol(log.substr(cycleAt + cycleLine.size()));
  EXPECT_GE(cycleSeconds, engineSeconds + 1);
  // The engine time's line is a line of its own; the separator comes last.
  EXPECT_EQ(log.substr(engineAt, log.find("\r\n", engineAt) - engineAt),
            engineLine + std::to_string(engineSeconds));
  EXPECT_TRUE(log.substr(cycleAt).starts_with(cycleLine + std::to_string(cycleSeconds) +
                                               "\r\n--------------------\r\n\r\n\r\n"))
      << log.substr(cycleAt);
}

TEST_F(ScanningEngineTest, AnEmptyPortTableIsNamedFromTheServicesFileBeforeTheCommits) {
  NameDatabase();
  const std::string services = (SourceFolder() / "tests/connectors/fixtures/services").string();
  int seeds = 0;
  const auto setupWith = [&] {
    ScanningEngineSetup setup = EngineSetup();
    setup.stages.seedPortNames = [&](ScanningEngine&, PortMappings& table) {
      ++seeds;
      return SeedPortNamesFromServices(table, services);
    };
    return setup;
  };
  // A console's import of the news file's port list, committed before the
  // first cycle (by this machine, which a new database's access list
  // names), still renames a port the services file named.
  PortMappingEntry web;
  web.key = 80;
  web.name = "Web";
  web.definedOnline = true;
  test::WriteFile(Folder() + "net_commit.bdat",
                  [&] {
                    const std::vector<uint8_t> record =
                        BuildCommitRecord(PortMappingKind(0), "engine-host", PortMappingPayload(web));
                    return std::string(record.begin(), record.end());
                  }());
  ASSERT_EQ(RunCycle(setupWith()), 0);
  EXPECT_EQ(seeds, 1);
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr("Port names: 9 taken from " + services + ", 7 lines skipped"));

  // The next cycle finds the names stored and names nothing again.
  std::vector<PortMappingEntry> stored;
  ScanningEngineSetup next = setupWith();
  next.stages.scanDevices = [&](ScanningEngine& engine, int64_t) {
    if (const PortMappings* table = engine.Model().PortTable(kPortMapTcpPorts)) table->CollectEntries(stored);
  };
  ASSERT_EQ(RunCycle(std::move(next)), 0);
  EXPECT_EQ(seeds, 1);
  ASSERT_EQ(stored.size(), 9u);
  const auto named = [&](uint32_t port) {
    for (const PortMappingEntry& entry : stored) {
      if (entry.key == port) return entry;
    }
    return PortMappingEntry{};
  };
  EXPECT_EQ(named(22).name, "ssh");
  EXPECT_EQ(named(8443).name, "last-without-newline");
  EXPECT_EQ(named(80), web);
}

TEST_F(ScanningEngineTest, TheSettingsBlockNamesThisMachineAfterTheMount) {
  NameDatabase();
  EngineDataStore seen;
  ScanningEngineSetup setup = EngineSetup();
  setup.stages.scanDevices = [&](ScanningEngine& engine, int64_t) { seen = engine.Model().store; };
  ASSERT_EQ(RunCycle(std::move(setup)), 0);
  EXPECT_STREQ(seen.hostName, "engine-host");
  EXPECT_EQ(seen.hostServerCode, 0xA00F);
  EXPECT_STREQ(seen.engineDomain, LocalDomainLabel().c_str());
}

// The server is always granted update permissions: on a list of the
// machines that may commit it is added, from a list of those that may not
// it is taken (an earlier cycle put it there), and its console's commits are
// applied under either policy.
TEST_F(ScanningEngineTest, TheServersOwnConsoleMayCommitUnderEitherWriteAccessPolicy) {
  NameDatabase();
  for (const bool onlyListed : {false, true}) {
    SCOPED_TRACE(onlyListed ? "only the listed machines commit" : "every machine but the listed commits");
    // One cycle stores the policy and a list as an earlier engine left it.
    ScanningEngineSetup first = EngineSetup();
    first.stages.scanDevices = [onlyListed](ScanningEngine& engine, int64_t) {
      EngineDataStore& store = engine.Model().store;
      store.engineOptions = onlyListed ? (store.engineOptions | kEngineOptionWriteAccessDeny)
                                       : (store.engineOptions & ~kEngineOptionWriteAccessDeny);
      PortMappings& list = engine.Model().EnsurePortTable(kPortMapWriteAccess);
      list.AddNameIfMissing("intruder");
      list.AddNameIfMissing("ENGINE-HOST");
      if (onlyListed) list.RemoveNameIgnoringCase("engine-host");
    };
    ASSERT_EQ(RunCycle(std::move(first)), 0);
    // The next one applies the commits with the list it made of it.
    bool serverAllowed = false;
    bool intruderAllowed = true;
    bool listed = false;
    ScanningEngineSetup next = EngineSetup();
    next.stages.applyCommits = [&](ScanningEngine& engine, std::string&) {
      serverAllowed = engine.Model().IsCommitAllowed("Engine-Host");
      intruderAllowed = engine.Model().IsCommitAllowed("intruder");
      const PortMappings* list = engine.Model().PortTable(kPortMapWriteAccess);
      listed = list != nullptr && list->HasNameIgnoringCase("engine-host");
      return 0;
    };
    ASSERT_EQ(RunCycle(std::move(next)), 0);
    EXPECT_TRUE(serverAllowed);
    EXPECT_EQ(intruderAllowed, onlyListed) << "the administrator's own entry keeps its meaning";
    EXPECT_EQ(listed, onlyListed);
  }
}

TEST_F(ScanningEngineTest, AFatalLineWritesItsStatusAndTextAndStopsTheCycle) {
  NameDatabase();
  ScanningEngineSetup setup = EngineSetup();
  bool mailed = false;
  setup.stages.scanDevices = [](ScanningEngine& engine, int64_t) {
    WriteEngineLog(engine, 0, -2040, nullptr, false, "STOP: Database write failure (test)");
  };
  setup.stages.sendEventMail = [&](ScanningEngine&) { mailed = true; };
  EXPECT_EQ(RunCycle(std::move(setup)), -2040);
  EXPECT_TRUE(statusWritten_);
  EXPECT_FALSE(mailed);
  EXPECT_EQ(Number("Engine_Step"), -1);
  EXPECT_EQ(Number("Engine_Progress"), -2040);
  EXPECT_EQ(Text("Engine_Message"), "STOP: Database write failure (test)");
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr("[E2040]: STOP: Database write failure (test)"));
  EXPECT_EQ(EngineExitStatus(-2040), kEngineExitFatal);

  // The next cycle reads the failure back and reports the downtime. The
  // failed cycle was the new database's first: there is no last scan to
  // measure the lost time from, so none is counted.
  ScanningEngineSetup next = EngineSetup();
  int64_t lost = -1;
  uint32_t downtime = 1;
  next.stages.scanDevices = [&](ScanningEngine& engine, int64_t lostSeconds) {
    lost = lostSeconds;
    downtime = engine.Model().store.accumulatedDowntime;
  };
  ASSERT_EQ(RunCycle(std::move(next)), 0);
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr("reloaded from a scan failure during the last scan (-1E-2040 ["));
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr("The issue lasted for  0s."));
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(downtime, 0u);
}

TEST_F(ScanningEngineTest, TheDowntimeOfACrashIsMeasuredFromTheLastScanAndItsSumSaturates) {
  NameDatabase();
  ASSERT_EQ(RunCycle(EngineSetup()), 0);
  struct Case {
    uint32_t before;
    uint32_t after;
  } cases[] = {
      {1000, 1000 + 3600 - 5 * 60},  // an hour since the last scan, less the sleep between cycles
      {0xFFFFFF00u, 0xFFFFFFFFu},    // the sum stops at the top instead of wrapping
  };
  for (const Case& c : cases) {
    SetPreviousStatus(2, 500, "scanning");
    ScanningEngineSetup setup = EngineSetup();
    const auto mount = setup.stages.mount;
    setup.stages.mount = [&](ScanningEngine& engine, const std::string& path) {
      const int32_t mounted = mount(engine, path);
      EngineDataStore& store = engine.Model().store;
      store.lastScanEngine = DateTime::Now().Value() - 1.0 / 24;
      store.idleMinutes = 5;
      store.accumulatedDowntime = c.before;
      return mounted;
    };
    int64_t lost = 0;
    uint32_t downtime = 0;
    setup.stages.scanDevices = [&](ScanningEngine& engine, int64_t lostSeconds) {
      lost = lostSeconds;
      downtime = engine.Model().store.accumulatedDowntime;
    };
    ASSERT_EQ(RunCycle(std::move(setup)), 0);
    EXPECT_NEAR(static_cast<double>(lost), 3600 - 5 * 60, 5) << c.before;
    EXPECT_NEAR(static_cast<double>(downtime), static_cast<double>(c.after), 5) << c.before;
    EXPECT_LE(downtime, 0xFFFFFFFFu);
    EXPECT_GE(downtime, c.before) << "the sum never wraps";
  }
}

TEST_F(ScanningEngineTest, ASettingStoredWhileTheCycleRunsIsNotPutBack) {
  NameDatabase();
  PutOne(kServiceKey, "SMTP_Server", RegistryValue::String("mail.local"));
  ASSERT_EQ(RunCycle(EngineSetup()), 0);
  ScanningEngineSetup setup = EngineSetup();
  setup.stages.scanDevices = [](ScanningEngine&, int64_t) {
    PutOne(kServiceKey, "SMTP_Server", RegistryValue::String("relay.local"));
  };
  ASSERT_EQ(RunCycle(std::move(setup)), 0);
  EXPECT_EQ(Text("SMTP_Server"), "relay.local");
  EXPECT_EQ(Number("Engine_Step"), 0);  // the cycle's own values are written
  EXPECT_NE(Number("TimeTag_EndScan"), 0);
}

TEST_F(ScanningEngineTest, EarlyEndsWithoutAStatus) {
  // An empty store: the settings cannot be read.
  EXPECT_EQ(RunCycle(EngineSetup()), kExitSettingsUnreadable);
  EXPECT_FALSE(statusWritten_);
  EXPECT_FALSE(GetValue(kServiceKey, "Engine_Step").has_value());
  EXPECT_EQ(EngineExitStatus(kExitSettingsUnreadable), 10);

  // A failing probe.
  NameDatabase();
  ScanningEngineSetup failing = EngineSetup();
  failing.serverProbe = [](NetworkDevices2&) { return -1; };
  EXPECT_EQ(RunCycle(std::move(failing)), kExitServerProbeFailed);
  EXPECT_FALSE(GetValue(kServiceKey, "Engine_Step").has_value());
  EXPECT_EQ(EngineExitStatus(kExitServerProbeFailed), 11);

  // A mount that answers 0.
  ScanningEngineSetup zero = EngineSetup();
  zero.stages.mount = [](ScanningEngine&, const std::string&) { return int32_t{0}; };
  EXPECT_EQ(RunCycle(std::move(zero)), kExitMountAnsweredZero);
  EXPECT_FALSE(statusWritten_);
  EXPECT_EQ(Number("Engine_Step"), 1);  // (1, 10) stays
  EXPECT_EQ(EngineExitStatus(kExitMountAnsweredZero), 13);
  EXPECT_EQ(EngineExitStatus(kExitUnrecoverableCycle), 12);
}

TEST_F(ScanningEngineTest, CrashCheckCases) {
  struct Case {
    int progress;
    bool recovery;
    int32_t result;
    bool recovering;
  };
  const Case cases[] = {
      {850, true, 0, true},
      {850, false, kExitUnrecoverableCycle, false},
      {849, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.progress << " " << c.recovery);
    std::filesystem::remove_all(home_.Path());
    std::filesystem::create_directories(home_.Path());
    NameDatabase();
    SetPreviousStatus(9, c.progress, "saving");
    PutOne(kServiceKey, "Backup_EnableCriticalRecovery", RegistryValue::Int32(c.recovery ? 1 : 0));
    pairs_.clear();
    std::vector<ScanningEngine::Notice> notices;
    ScanningEngineSetup setup = EngineSetup();
    setup.stages.sendHeartbeat = [&](ScanningEngine& engine) { notices = engine.Notices(); };
    EXPECT_EQ(RunCycle(std::move(setup)), c.result);
    const std::string log = ReadFile(LogPath());
    EXPECT_EQ(log.find("Recovering from critical error: 9E850 [") != std::string::npos, c.recovering);
    if (c.result == 0) {
      EXPECT_THAT(log, HasSubstr("reloaded from a scan failure during the last scan (9E" +
                                 std::to_string(c.progress) + " ["));
      bool reloaded = false;
      for (const auto& [code, text] : notices) reloaded |= code == "3" && text.find("reloaded") != std::string::npos;
      EXPECT_TRUE(reloaded);
    } else {
      // Refused: the status stays (9, 850), the message says why.
      EXPECT_TRUE(pairs_.empty());
      EXPECT_EQ(Number("Engine_Step"), 9);
      EXPECT_EQ(Number("Engine_Progress"), 850);
      EXPECT_THAT(Text("Engine_Message"), HasSubstr("detected that the last scan stopped at a non-recoverable time"));
      EXPECT_THAT(log, HasSubstr("[E2039]: "));
    }
  }
}

TEST_F(ScanningEngineTest, AHeaderOnlyFileIsDeletedAndStopsWith2665) {
  NameDatabase();
  {
    std::ofstream out(DatabasePath(), std::ios::binary);
    const std::string zeros(4096, '\0');
    out << zeros;
  }
  EXPECT_EQ(RunCycle(EngineSetup()), kExitEmptyDatabaseFile);
  EXPECT_TRUE(statusWritten_);
  EXPECT_FALSE(std::filesystem::exists(DatabasePath()));
  EXPECT_EQ(Number("Engine_Step"), -1);
  EXPECT_EQ(Number("Engine_Progress"), -2665);
  EXPECT_EQ(Text("Engine_Message"), "STOP error: Database mount error (#-2665)");
}

TEST_F(ScanningEngineTest, ADatabaseLinkOfAnotherAccountIsRefusedSaidAndLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another account needs root";
  NameDatabase();
  TempFolder outside;
  const auto target = outside.Path() / "net.ydb";
  {
    // A header-only file, which a mount would otherwise delete.
    std::ofstream out(target, std::ios::binary);
    out << std::string(4096, '\0');
  }
  std::filesystem::create_symlink(target, DatabasePath());
  ASSERT_EQ(::lchown(DatabasePath().c_str(), 4321, static_cast<gid_t>(-1)), 0);
  // The cycle stops with the open's code, and says why in the log and the
  // status message.
  EXPECT_EQ(RunCycle(EngineSetup()), -30);
  const std::string said = "Database: cannot use the file " + DatabasePath() +
                           ": it is a symbolic link owned by uid 4321, neither root nor this program's account";
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr(said));
  EXPECT_EQ(Text("Engine_Message"), said);
  EXPECT_TRUE(std::filesystem::is_symlink(DatabasePath()));
  EXPECT_EQ(std::filesystem::file_size(target), 4096u);
}

// A named pipe at the database's name is not waited on: the log says the
// name and what stands there before the mount error ends the cycle.
TEST_F(ScanningEngineTest, APipeAtTheDatabasesNameIsSaidWithItsName) {
  NameDatabase();
  NamedPipe pipe(DatabasePath());
  EXPECT_EQ(RunCycle(EngineSetup()), -30);
  EXPECT_THAT(ReadFile(LogPath()),
              HasSubstr("Database: cannot open " + DatabasePath() + ": it is a named pipe, not a file"));
  EXPECT_EQ(Text("Engine_Message"), "STOP error: Database mount error (#-30)");
  EXPECT_FALSE(pipe.Released());
}

// Service settings that the store refuses (a named pipe at "\Service"'s
// values file, another account's link at the key) stop the engine with
// -2000, and the stop carries the store's words: the key or file, and why.
TEST_F(ScanningEngineTest, SettingsTheStoreRefusesStopWithItsReason) {
  const auto service = home_.Path() / "registry" / "Software" / "KX Software" / "Quorvantis Pro" / "Service";
  const auto stopReason = [this] {
    try {
      ScanningEngine engine(EngineSetup());
    } catch (const EngineFatalStop& stop) {
      EXPECT_EQ(stop.code, kExitSettingsUnreadable);
      return stop.reason;
    }
    return std::string("no stop");
  };
  // An empty store: nothing to refuse, but said all the same.
  EXPECT_THAT(stopReason(), HasSubstr("the service settings cannot be read: the registry folder"));
  NameDatabase();
  std::filesystem::remove(service / ".values");
  {
    NamedPipe pipe(service / ".values");
    EXPECT_EQ(stopReason(), "the service settings cannot be read: cannot open " + (service / ".values").string() +
                                ": it is a named pipe, not a file; the store refuses it");
    EXPECT_FALSE(pipe.Released());
  }
  if (::geteuid() != 0) return;  // giving a link away needs root
  TempFolder outside;
  std::filesystem::remove_all(service);
  std::filesystem::create_directory_symlink(outside.Path(), service);
  ASSERT_EQ(::lchown(service.c_str(), 65534, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(stopReason(), "the service settings cannot be read: the key folder " + service.string() +
                              " is a symbolic link owned by uid 65534; the store refuses it");
  EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
}

// A link or a named pipe at the lock file of "\Service": the store refuses
// every write of the key, so no status and no settings are stored. The
// cycle says what the store refused, naming the file, once; and it ends as
// a registry failure (-2002, exit status 10) instead of a clean end that
// leaves Engine_Time frozen. Nothing the link points to changes, and the
// pipe is not waited on.
TEST_F(ScanningEngineTest, ALinkOrPipeAtTheServiceLockIsSaidAndEndsAsARegistryFailure) {
  namespace fs = std::filesystem;
  NameDatabase();
  ASSERT_EQ(RunCycle(EngineSetup()), 0);
  const fs::path lock = home_.Path() / "registry" / "Software" / "KX Software" / "Quorvantis Pro" / "Service" / ".lock";
  ASSERT_TRUE(fs::is_regular_file(lock)) << lock;
  TempFolder outside;
  const fs::path victim = outside.Path() / "victim";
  std::ofstream(victim) << "kept";
  const auto frozen = GetValue(kServiceKey, "Engine_Time");
  ASSERT_TRUE(frozen);
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "a named pipe" : "a link");
    fs::remove(lock);
    if (pipe) {
      ASSERT_EQ(::mkfifo(lock.c_str(), 0660), 0);
    } else {
      fs::create_symlink(victim, lock);
    }
    const std::size_t logged = ReadFile(LogPath()).size();
    EXPECT_EQ(RunCycle(EngineSetup()), kExitSettingsUnwritable);
    const std::string log = ReadFile(LogPath()).substr(logged);
    const std::string said = "Cannot write the engine status to the registry key ";
    const std::size_t at = log.find(said);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(at, log.rfind(said)) << log;
    EXPECT_NE(log.find(lock.string(), at), std::string::npos) << log;
    EXPECT_THAT(log, HasSubstr("[E2002]: STOP error: Could not write the settings to the registry (#-3): "));
    EXPECT_THAT(log, Not(HasSubstr("Cycle time (sec)")));
    EXPECT_EQ(GetValue(kServiceKey, "Engine_Time")->dateTime, frozen->dateTime);
    EXPECT_EQ(ReadFile(victim.string()), "kept");
  }
  EXPECT_EQ(EngineExitStatus(kExitSettingsUnwritable), kEngineExitSettings);
}

TEST_F(ScanningEngineTest, TheDayShiftRunsOnlyOnANewDay) {
  NameDatabase();
  for (const bool sameDay : {true, false}) {
    SCOPED_TRACE(sameDay);
    pairs_.clear();
    bool shifted = false;
    ScanningEngineSetup setup = EngineSetup();
    setup.stages.mount = [&](ScanningEngine& engine, const std::string& path) {
      const int32_t result = MountEngineDatabase(engine, path);
      engine.Model().store.lastScanEngine = (sameDay ? DateTime::Now() : DateTime(DateTime::Now().Value() - 1)).Value();
      return result;
    };
    setup.stages.dayShift = [&](ScanningEngine&) { shifted = true; };
    ASSERT_EQ(RunCycle(std::move(setup)), 0);
    EXPECT_EQ(shifted, !sameDay);
    EXPECT_EQ(std::count(pairs_.begin(), pairs_.end(), StatusPair(1, 70)), sameDay ? 0 : 1);
  }
}

TEST_F(ScanningEngineTest, AFailedUnmountIsFatalAndKeepsTheSecondaryCommitFile) {
  NameDatabase();
  ASSERT_EQ(RunCycle(EngineSetup()), 0);  // creates the database
  const std::string secondary = Folder() + "net_2commit.bdat";
  { std::ofstream(secondary) << "pending"; }

  auto faulty = std::make_shared<FaultyFileSystem>();
  ScanningEngineSetup setup = EngineSetup();
  setup.databaseFileSystem = faulty;
  setup.stages.applyCommits = [](ScanningEngine& engine, std::string&) {
    engine.Model().secondaryApplied = 1;  // the application marked it for deletion
    return int32_t{3};
  };
  setup.stages.saveDatabase = [&](ScanningEngine& engine) {
    // The header write at the unmount fails.
    engine.Model().store.scansPerformed = 1;
    engine.Database().WriteHeaderBlock(&engine.Model().store, sizeof engine.Model().store);
    faulty->Reset();
    faulty->FailAt(0);
    return int32_t{1};
  };
  const int32_t code = RunCycle(std::move(setup));
  EXPECT_LT(code, 0);
  EXPECT_TRUE(statusWritten_);
  EXPECT_EQ(Number("Engine_Step"), -1);
  EXPECT_EQ(Number("Engine_Progress"), code);
  EXPECT_THAT(Text("Engine_Message"), HasSubstr("STOP error: Database unmount error (#"));
  EXPECT_TRUE(std::filesystem::exists(secondary));

  // A clean unmount deletes it.
  ScanningEngineSetup clean = EngineSetup();
  clean.stages.applyCommits = [](ScanningEngine& engine, std::string&) {
    engine.Model().secondaryApplied = 1;
    return int32_t{1};
  };
  ASSERT_EQ(RunCycle(std::move(clean)), 0);
  EXPECT_FALSE(std::filesystem::exists(secondary));
}

TEST_F(ScanningEngineTest, LastScanEventsAreReReadAtTheAskedSizeAndCarriedOverOnce) {
  NameDatabase();
  ASSERT_EQ(RunCycle(EngineSetup()), 0);
  // Put an events record into the database and point the settings block at it.
  uint64_t locator = 0;
  {
    YDB_DataBaseEngine database;
    ASSERT_EQ(database.Open(DatabasePath(), true), 1);
    const int32_t table = database.FindTable(YdbTableName(kYdbTableEvents));
    ASSERT_GE(table, 0);
    std::vector<uint8_t> record(database.Slot(table).recordSize ? database.Slot(table).recordSize : 64, 0x5A);
    const int64_t inserted = database.InsertRecord(table, record.data(), record.size());
    ASSERT_GT(inserted, 0);
    locator = static_cast<uint64_t>(inserted);
    ASSERT_EQ(database.Close(false), 1);
  }
  std::vector<uint64_t> sizes;
  uint32_t parsedRecordSize = 0;
  ScanningEngineSetup setup = EngineSetup();
  setup.stages.mount = [&](ScanningEngine& engine, const std::string& path) {
    const int32_t result = MountEngineDatabase(engine, path);
    EngineDataStore& store = engine.Model().store;
    store.eventsLocator = locator;
    store.eventsRecordSize = 16;
    store.eventsScanTimeTag = store.lastScanTimeTag = 77;
    store.logLevel = 5;
    return result;
  };
  setup.stages.parseLastEvents = [&](ScanningEngine&, std::span<const uint8_t> record, bool acceptOther,
                                     CycleStages::EventList& events) -> int32_t {
    sizes.push_back(record.size());
    if (record.size() < 64) return -(64 + 1000);  // too small: ask for 64 bytes
    EXPECT_TRUE(acceptOther);
    parsedRecordSize = record[20];
    for (const uint32_t flags : {0x4u, 0x80000000u, 0x5u}) {
      events.push_back(std::make_unique<EventObject>(kEventKindNotification, "event"));
      events.back()->SetFlags(flags);
    }
    return 3;
  };
  std::vector<uint32_t> flags;
  setup.stages.scanDevices = [&](ScanningEngine& engine, int64_t) {
    for (const auto& event : engine.LastScanEvents()) flags.push_back(event->Flags());
  };
  ASSERT_EQ(RunCycle(std::move(setup)), 0);
  EXPECT_EQ(sizes, (std::vector<uint64_t>{16, 64}));
  EXPECT_EQ(parsedRecordSize, 0x5A);
  EXPECT_EQ(flags, (std::vector<uint32_t>{0x80000000u, 0x80000001u}));
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr("2 events from last scan loaded"));
}

TEST_F(ScanningEngineTest, AParserThatKeepsAskingForTheSameSizeEndsTheRead) {
  NameDatabase();
  ScanningEngineSetup setup = EngineSetup();
  int calls = 0;
  setup.stages.parseLastEvents = [&](ScanningEngine&, std::span<const uint8_t> record, bool,
                                     CycleStages::EventList&) -> int32_t {
    ++calls;
    return -static_cast<int32_t>(record.size() + 1000);
  };
  setup.stages.scanDevices = [&](ScanningEngine& engine, int64_t) {
    const int32_t table = engine.Database().FindTable(YdbTableName(kYdbTableEvents));
    std::vector<uint8_t> record(64, 1);
    const int64_t locator = engine.Database().InsertRecord(table, record.data(), record.size());
    engine.Model().store.eventsLocator = static_cast<uint64_t>(locator);
    engine.Database().Publish();
    EXPECT_EQ(engine.LoadLastScanEvents(32), -2);
  };
  ASSERT_EQ(RunCycle(std::move(setup)), 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(ScanningEngineTest, CountsEmptyPairingBlocks) {
  auto chain = std::make_unique<Pairings>(kPairingsKindPairs);
  chain->SetNext(std::make_unique<Pairings>(kPairingsKindPairs));
  EXPECT_EQ(ScanningEngine::CountEmptyPairingBlocks(chain.get()), 2);
  ASSERT_GT(Pairings::Add(chain.get(), 5, false, 3, 0), 0);
  EXPECT_EQ(ScanningEngine::CountEmptyPairingBlocks(chain.get()), 1);
  EXPECT_EQ(ScanningEngine::CountEmptyPairingBlocks(nullptr), 0);
}

TEST_F(ScanningEngineTest, AnIdentityMismatchKeepsTheServiceSettingsAndRenewsTheIdentity) {
  NameDatabase();
  PutOne(kServiceKey, "SMTP_Server", RegistryValue::String("mail.local"));
  ASSERT_EQ(RunCycle(EngineSetup()), 0);
  const std::string identity = Text("YDB_ID");
  // A database made anew meets the old identity.
  std::filesystem::remove(DatabasePath());
  RegistryValues commit;
  commit.Set("DatabaseName", RegistryValue::String("net"));
  commit.Set("DatabaseDir", RegistryValue::String(Folder()));
  commit.Set("SMTP_Port", RegistryValue::Int32(2525));
  Put(kCommitKey, commit);
  pairs_.clear();
  std::string dir;
  ScanningEngineSetup setup = EngineSetup();
  setup.stages.scanDevices = [&](ScanningEngine& engine, int64_t) {
    dir = engine.Settings().Settings().databaseDir;
    EXPECT_EQ(engine.Settings().Settings().smtpPort, 25);  // no "\Commit" pass
  };
  ASSERT_EQ(RunCycle(std::move(setup)), 0);
  EXPECT_EQ(dir, Folder());
  EXPECT_EQ(pairs_.back(), StatusPair(0, 0));
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr("Database ID mismatch between the database and the Registry"));
  EXPECT_NE(Text("YDB_ID"), identity);
  EXPECT_EQ(Text("DatabaseName"), "net");
  EXPECT_EQ(Text("SMTP_Server"), "mail.local");
  EXPECT_EQ(Number("SMTP_Port"), 25);
  EXPECT_EQ(GetValue(kCommitKey, "SMTP_Port")->number, 2525) << "\\Commit, never merged, stays";

  // The renewed identity reads back: the next cycle takes "\Commit" and,
  // once "\Service" holds it, clears it.
  ASSERT_EQ(RunCycle(EngineSetup()), 0);
  EXPECT_EQ(Number("SMTP_Port"), 2525);
  EXPECT_TRUE(Get(kCommitKey).Empty());
}

TEST_F(ScanningEngineTest, AnAppliedCommitRequestIsClearedAndOneSavedMeanwhileStays) {
  NameDatabase();
  ASSERT_EQ(RunCycle(EngineSetup()), 0);
  RegistryValues commit;
  commit.Set("DatabaseName", RegistryValue::String("net"));
  commit.Set("DatabaseDir", RegistryValue::String(Folder()));
  commit.Set("SMTP_Port", RegistryValue::Int32(2525));
  Put(kCommitKey, commit);
  ASSERT_EQ(RunCycle(EngineSetup()), 0);
  EXPECT_EQ(Number("SMTP_Port"), 2525);
  EXPECT_TRUE(Get(kCommitKey).Empty()) << "applied once, never again";
  // "\Service" changed by hand afterwards keeps its value.
  PutOne(kServiceKey, "SMTP_Port", RegistryValue::Int32(25));
  ASSERT_EQ(RunCycle(EngineSetup()), 0);
  EXPECT_EQ(Number("SMTP_Port"), 25);

  // A console saves while the cycle runs: its request waits for the next.
  Put(kCommitKey, commit);
  ScanningEngineSetup setup = EngineSetup();
  setup.stages.scanDevices = [](ScanningEngine&, int64_t) {
    PutOne(kCommitKey, "SMTP_Port", RegistryValue::Int32(2526));
  };
  ASSERT_EQ(RunCycle(std::move(setup)), 0);
  EXPECT_EQ(GetValue(kCommitKey, "SMTP_Port")->number, 2526);
  ASSERT_EQ(RunCycle(EngineSetup()), 0);
  EXPECT_EQ(Number("SMTP_Port"), 2526);
  EXPECT_TRUE(Get(kCommitKey).Empty());
}

struct MoveCall {
  std::string from;
  std::string to;
  std::string pattern;
  bool operator==(const MoveCall&) const = default;
};

class FolderMoveTest : public ScanningEngineTest {
 protected:
  void SetUp() override {
    NameDatabase();
    ASSERT_EQ(RunCycle(EngineSetup()), 0);
    newFolder_ = Folder() + "moved/";
    pairs_.clear();
  }
  ScanningEngineSetup MoveSetup(bool fail) {
    ScanningEngineSetup setup = EngineSetup();
    setup.stages.moveFilesByPattern = [this, fail](ScanningEngine& engine, const std::string& from,
                                                   const std::string& to, const std::string& pattern) {
      calls_.push_back({from, to, pattern});
      if (!fail) return int32_t{1};
      engine.MoveErrorText() = "disk full";
      return int32_t{-1};
    };
    setup.stages.moveFolder = [this](ScanningEngine&, const std::string& from, const std::string& to) {
      calls_.push_back({from, to, "<folder>"});
      return int32_t{1};
    };
    setup.stages.scanDevices = [this](ScanningEngine& engine, int64_t) {
      for (const auto& event : engine.Model().Events()) events_.push_back(event->Text());
    };
    return setup;
  }
  // A console saved another log folder.
  void CommitLogFolder() {
    RegistryValues commit;
    commit.Set("DatabaseName", RegistryValue::String("net"));
    commit.Set("DatabaseDir", RegistryValue::String(Folder()));
    commit.Set("DatabaseLog", RegistryValue::String(newFolder_));
    Put(kCommitKey, commit);
  }
  std::string newFolder_;
  std::vector<MoveCall> calls_;
  std::vector<std::string> events_;
};

TEST_F(FolderMoveTest, ChangedLogAndScriptFoldersAreMoved) {
  RegistryValues commit;
  commit.Set("DatabaseName", RegistryValue::String("net"));
  commit.Set("DatabaseDir", RegistryValue::String(Folder()));
  commit.Set("DatabaseLog", RegistryValue::String(newFolder_));
  commit.Set("DatabaseScript", RegistryValue::String(newFolder_));
  Put(kCommitKey, commit);
  ASSERT_EQ(RunCycle(MoveSetup(false)), 0);
  const std::vector<MoveCall> expected = {
      {Folder(), newFolder_, "net.log"},
      {Folder(), newFolder_, "net_events.csv"},
      {Folder(), newFolder_, "*.ys3"},
      {Folder() + "Devices", newFolder_ + "Devices", "<folder>"},
      {Folder() + "Users", newFolder_ + "Users", "<folder>"},
  };
  EXPECT_EQ(calls_, expected);
  EXPECT_EQ(std::count(pairs_.begin(), pairs_.end(), StatusPair(1, 61)), 0);
  EXPECT_EQ(std::count(pairs_.begin(), pairs_.end(), StatusPair(1, 62)), 1);
  EXPECT_EQ(std::count(pairs_.begin(), pairs_.end(), StatusPair(1, 63)), 1);
  EXPECT_EQ(pairs_.back(), StatusPair(0, 0));
}

TEST_F(FolderMoveTest, AFailedMoveIsFatalAndTheNextCycleCancelsIt) {
  struct Case {
    const char* value;
    int32_t code;
    const char* stop;
    const char* event;
    const char* line;
  };
  const Case cases[] = {
      {"DatabaseDir", -2030, "STOP error: Database movement error (disk full)",
       "Online database movement cancelled due to a movement error ()",
       "Online database movement cancelled due to a movement error"},
      {"DatabaseLog", -2031, "STOP error: Database log movement error (disk full)",
       "Online database log movement cancelled due to a movement error ()",
       "Online database log movement cancelled due to a movement error ()"},
      {"DatabaseScript", -2032, "STOP error: Database script file movement error",
       "Online script files movement cancelled due to a movement error ()",
       "Online script log movement cancelled due to a movement error ()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    RegistryValues commit;
    commit.Set("DatabaseName", RegistryValue::String("net"));
    commit.Set("DatabaseDir", RegistryValue::String(Folder()));
    commit.Set(c.value, RegistryValue::String(newFolder_));
    Put(kCommitKey, commit);
    calls_.clear();
    EXPECT_EQ(RunCycle(MoveSetup(true)), c.code);
    EXPECT_EQ(Number("Engine_Step"), -1);
    EXPECT_EQ(Number("Engine_Progress"), c.code);
    EXPECT_EQ(Text("Engine_Message"), c.stop);

    // The next cycle finds its own fatal code: nothing moves, the folder is
    // set back in "\Commit", an event and a line say so.
    calls_.clear();
    events_.clear();
    std::filesystem::remove(LogPath());
    ASSERT_EQ(RunCycle(MoveSetup(true)), 0);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(Text(c.value), Folder());
    EXPECT_TRUE(Get(kCommitKey).Empty()) << "the request, set back, is cleared";
    EXPECT_THAT(events_, ::testing::Contains(std::string(c.event)));
    EXPECT_THAT(ReadFile(LogPath()), HasSubstr(c.line));
    EXPECT_EQ(Number("Engine_Step"), 0);
  }
}

TEST_F(FolderMoveTest, AFailedCommitApplicationMovesNothingAndKeepsTheFoldersAndTheRequest) {
  CommitLogFolder();
  std::filesystem::create_directories(newFolder_);
  ScanningEngineSetup setup = MoveSetup(false);
  setup.stages.applyCommits = [](ScanningEngine&, std::string&) { return int32_t{-1}; };
  ASSERT_EQ(RunCycle(std::move(setup)), 0);
  EXPECT_TRUE(calls_.empty());
  // The log stays where its files are, and "\Service" keeps naming it.
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr("Could not commit pending changes"));
  EXPECT_FALSE(std::filesystem::exists(newFolder_ + "net.log"));
  EXPECT_EQ(Text("DatabaseLog"), Folder());
  EXPECT_EQ(Text("DatabaseLog", kCommitKey), newFolder_) << "the request waits for the next cycle";

  ASSERT_EQ(RunCycle(MoveSetup(false)), 0);
  EXPECT_EQ(calls_.size(), 2u) << "moved now";
  EXPECT_EQ(Text("DatabaseLog"), newFolder_);
  EXPECT_TRUE(Get(kCommitKey).Empty());
}

TEST_F(FolderMoveTest, ACycleMovesItsThreeFoldersForReal) {
  const std::string oldScript = Folder() + "script/";
  PutOne(kServiceKey, "DatabaseScript", RegistryValue::String(oldScript));
  PutOne(kServiceKey, "DatabaseLog", RegistryValue::String(Folder()));
  std::filesystem::create_directories(oldScript + "Devices/pc1");
  std::ofstream(oldScript + "Devices/pc1/Events.csv") << "line\n";
  std::ofstream(oldScript + "net.ys3") << "stats";
  std::ofstream(Folder() + "qv2_pc_1.txt") << "pc1\n";
  const std::string db = Folder() + "new/db/", log = Folder() + "new/log/", script = Folder() + "new/script/";
  RegistryValues commit;
  commit.Set("DatabaseName", RegistryValue::String("net"));
  commit.Set("DatabaseDir", RegistryValue::String(db));
  commit.Set("DatabaseLog", RegistryValue::String(log));
  commit.Set("DatabaseScript", RegistryValue::String(script));
  Put(kCommitKey, commit);
  std::string mounted;
  ScanningEngineSetup setup = EngineSetup();
  setup.stages.scanDevices = [&](ScanningEngine& engine, int64_t) { mounted = engine.Database().Path(); };
  {
    ScopedUmask mask(022);
    ASSERT_EQ(RunCycle(std::move(setup)), 0);
  }
  EXPECT_EQ(mounted, db + "net.ydb");
  for (const std::string& made : {Folder() + "new", db, log, script}) {
    EXPECT_EQ(PermissionBitsOf(made), 02770u) << made << ": every folder the engine makes is the group's";
  }
  for (const std::string& moved : {db + "net.ydb", db + "qv2_pc_1.txt", log + "net.log", script + "net.ys3",
                                   script + "Devices/pc1/Events.csv"}) {
    EXPECT_TRUE(std::filesystem::exists(moved)) << moved;
  }
  for (const std::string& gone : {Folder() + "net.ydb", Folder() + "qv2_pc_1.txt", oldScript + "net.ys3",
                                  oldScript + "Devices"}) {
    EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
  }
  EXPECT_EQ(Text("DatabaseDir"), db);
  EXPECT_EQ(Text("DatabaseScript"), script);
  EXPECT_EQ(pairs_.back(), StatusPair(0, 0));
}

TEST_F(FolderMoveTest, AMovedDatabaseIsMountedAtItsNewPlace) {
  RegistryValues commit;
  commit.Set("DatabaseName", RegistryValue::String("net"));
  commit.Set("DatabaseDir", RegistryValue::String(newFolder_));
  commit.Set("DatabaseLog", RegistryValue::String(Folder()));
  commit.Set("DatabaseScript", RegistryValue::String(Folder()));
  Put(kCommitKey, commit);
  ScanningEngineSetup setup = MoveSetup(false);
  setup.stages.moveFilesByPattern = [this](ScanningEngine&, const std::string& from, const std::string& to,
                                           const std::string& pattern) {
    calls_.push_back({from, to, pattern});
    std::filesystem::create_directories(to);
    if (pattern == "net.ydb") std::filesystem::rename(from + pattern, to + pattern);
    return int32_t{1};
  };
  std::string mounted;
  setup.stages.scanDevices = [&](ScanningEngine& engine, int64_t) { mounted = engine.Database().Path(); };
  ASSERT_EQ(RunCycle(std::move(setup)), 0);
  const std::vector<MoveCall> expected = {
      {Folder(), newFolder_, "net.ydb"},
      {Folder(), newFolder_, "qv2_net_*.txt"},
      {Folder(), newFolder_, "qv2_pc_*.txt"},
  };
  EXPECT_EQ(calls_, expected);
  EXPECT_EQ(std::count(pairs_.begin(), pairs_.end(), StatusPair(1, 61)), 1);
  EXPECT_EQ(mounted, newFolder_ + "net.ydb");
  EXPECT_EQ(Text("DatabaseDir"), newFolder_);
  EXPECT_EQ(pairs_.back(), StatusPair(0, 0));
}

TEST_F(FolderMoveTest, ADatabaseNeverMovesOverAnotherAndOntoItselfNothingMoves) {
  // Another database of the name in the requested folder (a copy): refused,
  // both kept, the cycle runs on where it was.
  std::filesystem::create_directories(newFolder_);
  std::ofstream(newFolder_ + "net.ydb") << "the copy";
  const std::string original = ReadFile(DatabasePath());
  RegistryValues commit;
  commit.Set("DatabaseName", RegistryValue::String("net"));
  commit.Set("DatabaseDir", RegistryValue::String(newFolder_));
  Put(kCommitKey, commit);
  std::string mounted;
  ScanningEngineSetup setup = EngineSetup();
  setup.stages.scanDevices = [&](ScanningEngine& engine, int64_t) {
    mounted = engine.Database().Path();
    for (const auto& event : engine.Model().Events()) events_.push_back(event->Text());
  };
  ASSERT_EQ(RunCycle(std::move(setup)), 0);
  EXPECT_EQ(mounted, DatabasePath());
  EXPECT_EQ(ReadFile(newFolder_ + "net.ydb"), "the copy");
  ASSERT_TRUE(std::filesystem::exists(DatabasePath()));
  EXPECT_NE(ReadFile(DatabasePath()), original) << "saved in place";
  const std::string refusal = "Database movement refused: " + newFolder_ +
                              "net.ydb already holds a database; both are kept and the database stays in " + Folder();
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr(refusal));
  EXPECT_THAT(events_, ::testing::Contains(refusal));
  EXPECT_EQ(Text("DatabaseDir"), Folder());
  EXPECT_TRUE(Get(kCommitKey).Empty());
  EXPECT_EQ(pairs_.back(), StatusPair(0, 0));

  // The folder it is in, named by another path: nothing to move.
  const std::string alias = Folder() + "alias/";
  std::filesystem::create_directory_symlink(home_.Path(), Folder() + "alias");
  commit.Set("DatabaseDir", RegistryValue::String(alias));
  Put(kCommitKey, commit);
  mounted.clear();
  ScanningEngineSetup again = EngineSetup();
  again.stages.scanDevices = [&](ScanningEngine& engine, int64_t) { mounted = engine.Database().Path(); };
  ASSERT_EQ(RunCycle(std::move(again)), 0);
  EXPECT_TRUE(std::filesystem::exists(DatabasePath()));
  EXPECT_EQ(mounted, DatabasePath()) << "still the file it opened";
  EXPECT_EQ(Text("DatabaseDir"), alias);
  EXPECT_EQ(pairs_.back(), StatusPair(0, 0));
}

TEST_F(FolderMoveTest, AMovedFolderIsInTheServiceKeyBeforeTheCycleCanDie) {
  // Each move stops the cycle on the file after the folder's main one: by
  // then "\Service" names the new folder, so the next cycle starts there.
  struct Case {
    const char* value;
    const char* failing;
    int32_t code;
  };
  const Case cases[] = {
      {"DatabaseDir", "qv2_net_*.txt", -2036},
      {"DatabaseLog", "net_events.csv", -2033},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    RegistryValues commit;
    commit.Set("DatabaseName", RegistryValue::String("net"));
    commit.Set("DatabaseDir", RegistryValue::String(Folder()));
    commit.Set("DatabaseLog", RegistryValue::String(Folder()));
    commit.Set(c.value, RegistryValue::String(newFolder_));
    Put(kCommitKey, commit);
    ScanningEngineSetup setup = EngineSetup();
    setup.stages.moveFilesByPattern = [&c](ScanningEngine& engine, const std::string&, const std::string&,
                                           const std::string& pattern) {
      if (pattern != c.failing) return int32_t{1};
      engine.MoveErrorText() = "disk full";
      return int32_t{-1};
    };
    EXPECT_EQ(RunCycle(std::move(setup)), c.code);
    EXPECT_EQ(Text(c.value), newFolder_);
    PutOne(kServiceKey, c.value, RegistryValue::String(Folder()));
    SetPreviousStatus(0, 0);
  }
}

}  // namespace
}  // namespace qv::test
