// The engine's mount and save against real database files: the loader's
// codes and record tests, the save's records, history chain and settings
// fields, its fatal codes through a failing file system, and the round trip
// through the console's loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/database/ydb_database_engine.h"
#include "common/model/commit_id_delta.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/mount/database_loader.h"
#include "engine/core/engine_commit_files.h"
#include "engine/core/engine_fatal_stop.h"
#include "engine/core/scanning_engine.h"
#include "engine/database/database_save.h"
#include "engine/database/database_sections.h"
#include "tests/engine/engine_fixture.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::DatabaseBuilder;
using test::MakeNode;

uint32_t Word(const std::vector<uint8_t>& record, size_t word) {
  uint32_t value;
  std::memcpy(&value, record.data() + word * 4, 4);
  return value;
}

template <typename T>
T At(const EngineDataStore& store, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&store) + offset, sizeof value);
  return value;
}

DatabaseBuilder SmallDatabase() {
  DatabaseBuilder b;
  b.settings.highestRecordId = 3;  // below the ids of the records: a crash left them
  b.AddNode(MakeNode(1, "pc1", 1, 0xFFFF));
  b.AddNode(MakeNode(2, "server1", 3, 0xFFFF));
  DynamicData deleted = MakeNode(3, "gone", 1, 0xFFFF);
  deleted.flags |= kDdDeleted;
  b.AddNode(deleted);
  b.AddNode(MakeNode(4, "nodomain", 1, 0));
  b.AddNode(MakeNode(40, "alice", 0, 0xFFFE));
  DomainWorkGroup corp("corp", 5, nullptr);
  corp.SetDnsSuffix(".corp.example");
  b.AddDomain(corp);
  DomainWorkGroup defaults("renamed default", kDefaultDeviceDomainId, nullptr);
  defaults.scanInterval = 77;
  b.AddDomain(defaults);
  b.AddRawPortBlock(7);
  MonitorObject port;
  port.Image().id = 1;
  port.Image().kind = 3;
  port.SetName("web");
  b.AddMonitor(port);
  return b;
}

class DatabaseCycleTest : public test::EngineTest {
 protected:
  void SetUp() override { NameDatabase(); }

  std::unique_ptr<ScanningEngine> MakeEngine(std::shared_ptr<FileSystem> fs = nullptr) {
    ScanningEngineSetup setup = EngineSetup();
    setup.databaseFileSystem = std::move(fs);
    auto engine = std::make_unique<ScanningEngine>(std::move(setup));
    engine->SetFatalSuppression(false);
    return engine;
  }

  int32_t Load(ScanningEngine& engine) {
    log_.clear();
    return LoadDatabaseSections(engine.Model(), engine.Database(), engine.Tables(), log_, DatabasePath());
  }

  // Load, save and close, as a cycle without a scan does.
  SaveSummary LoadAndSave(const std::function<void(ScanningEngine&)>& change = {}) {
    auto engine = MakeEngine();
    EXPECT_EQ(Load(*engine), 1) << log_;
    if (change) change(*engine);
    SaveSummary summary;
    EXPECT_EQ(SaveDatabase(*engine, &summary), 1);
    EXPECT_EQ(engine->Database().Close(false), 1);
    return summary;
  }

  // The console's mount of the same file.
  int32_t ConsoleMount(EngineData& model) {
    YDB_DataBaseEngine reader;
    MountTableSlots slots{};
    std::string log;
    consoleLog_.clear();
    const int32_t rc = MountDatabase(model, reader, slots, consoleLog_, DatabasePath());
    reader.Close(true);
    return rc;
  }

  std::vector<uint8_t> ReadRecordAt(uint64_t locator, uint64_t words) {
    YDB_DataBaseEngine reader;
    EXPECT_EQ(reader.Open(DatabasePath(), false), 1);
    std::vector<uint8_t> record(words * 4);
    EXPECT_GT(reader.ReadRecord(record.data(), record.size(), locator), 0);
    reader.Close(true);
    return record;
  }

  std::string log_;
  std::string consoleLog_;
};

TEST_F(DatabaseCycleTest, LoaderAnswersCreatesOnlyMissingFilesAndRefusesOlderFormats) {
  {  // No file: a new database with all twelve tables.
    auto engine = MakeEngine();
    EXPECT_EQ(Load(*engine), kMountCreated);
    for (int32_t table : engine->Tables()) EXPECT_GE(table, 0);
    engine->Database().Close(false);
    EXPECT_TRUE(std::filesystem::exists(DatabasePath()));
  }
  std::filesystem::remove(DatabasePath());
  {  // A folder where the file should be: the open's code, never a creation.
    std::filesystem::create_directory(DatabasePath());
    auto engine = MakeEngine();
    EXPECT_EQ(Load(*engine), -30);
    std::filesystem::remove(DatabasePath());
  }
  struct Case {
    const char* what;
    int generation;
    bool pairTable;
    uint32_t version;
    int32_t expected;
  };
  const Case cases[] = {
      {"older prefix", 2, true, 0x30008, kLoadNoTrackingTable},
      {"3.3 without pair table", 1, false, 0x30003, 1},
      {"3.8 without pair table", 1, false, 0x30008, kLoadNoPairTable},
      {"3.8 whole", 1, true, 0x30008, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(DatabasePath());
    DatabaseBuilder b = SmallDatabase();
    if (c.generation != 1) b.UseGeneration(c.generation);
    if (!c.pairTable) b.renames[kYdbTablePair] = "Quorvantis 2: Retired";
    ASSERT_EQ(b.Write(DatabasePath()), 1);
    test::PatchWrittenVersion(DatabasePath(), c.version);
    auto engine = MakeEngine();
    EXPECT_EQ(Load(*engine), c.expected) << log_;
    if (c.expected == 1) {
      EXPECT_EQ(engine->Tables()[YDB_Status::kPairTable] >= 0, c.pairTable);
      EXPECT_TRUE(engine->Database().IsWritable());
    } else {
      EXPECT_FALSE(engine->Database().IsOpen());
    }
  }
}

TEST_F(DatabaseCycleTest, LoaderDropsConvertsAndRaisesTheIdCounter) {
  ASSERT_EQ(SmallDatabase().Write(DatabasePath()), 1);
  auto engine = MakeEngine();
  ASSERT_EQ(Load(*engine), 1) << log_;
  EngineData& model = engine->Model();
  EXPECT_EQ(model.DeviceCount(), 2u);  // "gone" deleted, "nodomain" without a domain
  EXPECT_EQ(model.UserCount(), 1u);
  EXPECT_EQ(model.FindNodeByName(nullptr, "gone", kAnyDomainId, true), nullptr);
  // The stored default domain replaced the built-in one in its place.
  int defaults = 0;
  for (DomainWorkGroup* d = model.FirstDomain(); d != nullptr; d = d->Next()) {
    if (d->id == kDefaultDeviceDomainId) ++defaults;
  }
  EXPECT_EQ(defaults, 1);
  EXPECT_EQ(model.FindDomain(kDefaultDeviceDomainId)->scanInterval, 77);
  EXPECT_EQ(model.FindDomain(5)->DnsSuffix(), "corp.example");
  EXPECT_EQ(model.PortTable(0), nullptr);  // the kind 7 block is skipped
  // The id counter covers every record read (the user's 40).
  EXPECT_EQ(model.store.highestRecordId, 40);
  EXPECT_NE(log_.find(". Pairings. Read bytes"), std::string::npos);
  EXPECT_NE(log_.find(". Done. Read bytes"), std::string::npos);
}

TEST_F(DatabaseCycleTest, ConsoleMountNotesDuplicateIds) {
  DatabaseBuilder b = SmallDatabase();
  b.AddNode(MakeNode(2, "server1-again", 3, 0xFFFF));
  ASSERT_EQ(b.Write(DatabasePath()), 1);
  EngineData model;
  EXPECT_EQ(ConsoleMount(model), 1);
  EXPECT_NE(consoleLog_.find(". Duplicate id: 2\n"), std::string::npos) << consoleLog_;
  EXPECT_EQ(consoleLog_.find(". Duplicate id: 1\n"), std::string::npos);
}

TEST_F(DatabaseCycleTest, RoundTripTheConsoleMountsWhatTheEngineSaved) {
  ASSERT_EQ(SmallDatabase().Write(DatabasePath()), 1);
  const SaveSummary first = LoadAndSave([](ScanningEngine& engine) {
    EngineData& model = engine.Model();
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().id = 9;
    monitor->SetName("new one");
    model.InsertMonitorAtHead(std::move(monitor));
    auto device = std::make_unique<DynamicData>(MakeNode(41, "typeless", 0, 5));
    device->flags |= (1u << 19) | (1u << 12);
    device->changeRequest = 7;
    model.AppendDevice(std::move(device));
    model.FirstUser()->basic.deviceType = 4;  // a user never keeps a device type
  });
  // Monitor, device, history record appended; everything loaded rewritten.
  EXPECT_EQ(first.appended, 4u);  // and the built-in "[local users]" domain
  EXPECT_GT(first.rewritten, 0u);
  EXPECT_GT(first.historyLocator, 0);

  EngineData model;
  ASSERT_EQ(ConsoleMount(model), 1) << consoleLog_;
  EXPECT_EQ(model.DeviceCount(), 3u);
  EXPECT_EQ(model.UserCount(), 1u);
  const DynamicData* typeless = model.FindNodeByName(nullptr, "typeless", kAnyDomainId, false);
  ASSERT_NE(typeless, nullptr);
  EXPECT_EQ(typeless->basic.deviceType, 10);
  EXPECT_EQ(typeless->flags & ((1u << 19) | (1u << 12)), 0u);
  EXPECT_EQ(typeless->changeRequest, 0u);
  EXPECT_NE(typeless->locator, 0u);
  EXPECT_EQ(model.FirstUser()->basic.deviceType, 0);
  const MonitorObject* added = model.FindMonitor(9, false, false, true);
  ASSERT_NE(added, nullptr);
  EXPECT_NE(added->Image().locator, 0u);
  EXPECT_EQ(model.store.settingsVersion, kEngineSettingsVersion);
  EXPECT_EQ(model.store.scanHistoryLocator, static_cast<uint64_t>(first.historyLocator));

  // The second save rewrites every record in place and appends only its
  // history record, which points back at the first.
  const EngineDataStore before = model.store;
  const SaveSummary second = LoadAndSave();
  EXPECT_EQ(second.appended, 1u);
  EXPECT_EQ(second.rewritten, first.rewritten + 3);
  EngineData again;
  ASSERT_EQ(ConsoleMount(again), 1);
  EXPECT_EQ(again.DeviceCount(), 3u);
  EXPECT_EQ(again.FindMonitor(9, false, false, true)->Image().locator, added->Image().locator);
  const auto record = ReadRecordAt(again.store.scanHistoryLocator, again.store.scanHistoryWords);
  EXPECT_EQ(Word(record, 0) + 1, again.store.scanHistoryWords);
  EXPECT_EQ(Word(record, 2), before.scanHistoryWords);
  EXPECT_EQ(Word(record, 3) | (uint64_t{Word(record, 4)} << 32), before.scanHistoryLocator);
  // The first-cycle time is stored once; the total duration grows.
  EXPECT_EQ(again.store.firstScan, before.firstScan);
  EXPECT_NE(again.store.firstScan, 0.0);
  EXPECT_GT(At<uint64_t>(again.store, 712), At<uint64_t>(before, 712));
}

TEST_F(DatabaseCycleTest, FirstHistoryRecordStartsTheChainAndHoldsTheNotices) {
  ASSERT_EQ(SmallDatabase().Write(DatabasePath()), 1);
  LoadAndSave();
  EngineData model;
  ASSERT_EQ(ConsoleMount(model), 1);
  const auto record = ReadRecordAt(model.store.scanHistoryLocator, model.store.scanHistoryWords);
  EXPECT_EQ(Word(record, 2), 0u);
  EXPECT_EQ(Word(record, 3), 0u);
  EXPECT_EQ(Word(record, 4), 0u);
  EXPECT_EQ(Word(record, 12), 2u);  // only "Scan completed (...)"
  EXPECT_EQ(Word(record, 14), 1u);  // its code
  const std::string text(reinterpret_cast<const char*>(record.data() + 15 * 4));
  EXPECT_EQ(text.rfind("Scan completed (", 0), 0u);
  EXPECT_EQ(Word(record, 0), 12 + 2 + Word(record, 13));
  // Per hour of the start: shortest and longest duration set.
  const auto civil = DateTime::Now().ToCivil();
  (void)civil;
  uint16_t shortest = 0;
  for (size_t hour = 0; hour < 24; ++hour) shortest |= At<uint16_t>(model.store, 616 + hour * 2);
  EXPECT_GT(shortest, 0);
}

TEST_F(DatabaseCycleTest, FailedHistoryInsertKeepsThePreviousChainHead) {
  ASSERT_EQ(SmallDatabase().Write(DatabasePath()), 1);
  LoadAndSave();
  EngineData saved;
  ASSERT_EQ(ConsoleMount(saved), 1);
  const uint64_t locator = saved.store.scanHistoryLocator;
  const uint32_t words = saved.store.scanHistoryWords;
  ASSERT_GT(locator, 0u);
  const SaveSummary failed = LoadAndSave([](ScanningEngine& engine) {
    engine.Tables()[YDB_Status::kInformationTable] = 60;  // no such table: the insert fails
  });
  EXPECT_LE(failed.historyLocator, 0);
  EngineData after;
  ASSERT_EQ(ConsoleMount(after), 1);
  EXPECT_EQ(after.store.scanHistoryLocator, locator);
  EXPECT_EQ(after.store.scanHistoryWords, words);
  EXPECT_NE(ReadFile(LogPath()).find("Critical: Could not write events"), std::string::npos);
}

TEST_F(DatabaseCycleTest, AnAppendOverflowingASegmentMidSaveAndTheRewriteAfterIt) {
  ASSERT_EQ(SmallDatabase().Write(DatabasePath()), 1);
  // More devices than the first segment of "Dynamic Data" holds (1 MiB).
  constexpr uint32_t kMany = 1500;
  const SaveSummary first = LoadAndSave([](ScanningEngine& engine) {
    for (uint32_t i = 0; i < kMany; ++i) {
      engine.Model().AppendDevice(
          std::make_unique<DynamicData>(MakeNode(1000 + i, "bulk" + std::to_string(i), 1, 0xFFFF)));
    }
  });
  EXPECT_GE(first.appended, kMany);
  const auto sizeAfterFirst = std::filesystem::file_size(DatabasePath());
  // The re-save rewrites every record of both segments in place: only the
  // history record is appended, no segment grows.
  const SaveSummary second = LoadAndSave();
  EXPECT_EQ(second.appended, 1u);
  EXPECT_LE(std::filesystem::file_size(DatabasePath()) - sizeAfterFirst, 64u * 1024);
  EngineData model;
  ASSERT_EQ(ConsoleMount(model), 1);
  EXPECT_EQ(model.DeviceCount(), 2u + kMany);
}

TEST_F(DatabaseCycleTest, CommitCollisionsBecomeLogLinesAndNotifications) {
  auto engine = MakeEngine();
  engine->Model().store.engineOptions |= kEngineOptionServiceLog;
  PortMappingEntry entry;
  entry.key = 1;
  entry.name = "console-a";
  engine->Model().EnsurePortTable(kPortMapWriteAccess).Add(entry, false);
  entry.key = 2;
  entry.name = "console-b";
  engine->Model().EnsurePortTable(kPortMapWriteAccess).Add(entry, false);
  MonitorObject created;
  created.Image().id = 7;
  created.Image().revision = 1;
  created.Image().kind = 3;
  created.SetName("web");
  for (const char* sender : {"console-a", "console-b"}) {
    const auto record = BuildCommitRecord(kCommitMonitor, sender, created.ToBytes());
    std::ofstream(engine->Location().CommitFileName(), std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  }
  std::string log;
  engine->Model().store.logLevel = 9;
  EXPECT_EQ(ApplyEngineCommitStage(*engine, log), 2) << log;
  ASSERT_EQ(engine->Model().Events().size(), 1u);
  EXPECT_EQ(engine->Model().Events()[0]->Kind(), kEventKindNotification);
  EXPECT_NE(engine->Model().Events()[0]->Text().find("[console-a] and [console-b]"), std::string::npos);
  EXPECT_NE(ReadFile(LogPath()).find("Two consoles created Monitor 7 at once"), std::string::npos);
}

// A record whose field mark is damaged is applied whole: a stale copy of a
// field may overwrite what another console changed, which the log says at
// the default level, not only in the notes written above level 4.
TEST_F(DatabaseCycleTest, ARecordAppliedWholeForADamagedFieldMarkIsLoggedAtTheDefaultLevel) {
  auto engine = MakeEngine();
  PortMappingEntry entry;
  entry.key = 1;
  entry.name = "console-a";
  engine->Model().EnsurePortTable(kPortMapWriteAccess).Add(entry, false);
  DynamicData* node = engine->Model().AppendDevice(std::make_unique<DynamicData>(MakeNode(5, "pc5", 1, 0xFFFF)));
  node->SetCustomerNumber("CUST-9");
  const auto sla = NodeSlaPayload(*node);
  std::vector<uint8_t> payload(sla.begin(), sla.end());
  for (const char byte : {'Q', 'V', 'F', 'M', '\1'}) payload.push_back(static_cast<uint8_t>(byte));
  const auto record = BuildCommitRecord(kCommitNodeSla, "console-a", payload);
  std::ofstream(engine->Location().CommitFileName(), std::ios::binary)
      .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  engine->Model().store.engineOptions |= kEngineOptionServiceLog;
  EngineDataStore defaults;
  defaults.SetDefaults();
  engine->Model().store.logLevel = defaults.logLevel;  // the default level, below the notes' 5
  std::string notes;
  EXPECT_EQ(ApplyEngineCommitStage(*engine, notes), 1);
  const std::string log = ReadFile(LogPath());
  EXPECT_NE(log.find("Commit record DD_SLA from [console-a]: field mark damaged (5 bytes, too few for its head), "
                     "applied whole; fields other consoles changed may have been overwritten"),
            std::string::npos)
      << log;
}

// What the commit files could not give the cycle is said at the default log
// level, not only in the notes written above level 4: an id list whose delta
// is damaged (the node's list stays as held, never replaced by the stale
// copy the record carries), and a symbolic link planted at the commit name
// (refused, not read).
TEST_F(DatabaseCycleTest, WhatTheCommitFilesCouldNotGiveIsLoggedAtTheDefaultLevel) {
  test::TempFolder outside;
  const struct {
    const char* name;
    bool link;
    const char* said;
  } cases[] = {
      {"a damaged id delta", false,
       "Commit record DD_Monitor from [console-a]: id delta damaged (entry 0 holds id -5, outside the ids 1 to "
       "32767), not applied; the lists stay as they were, without this console's change"},
      {"a link at the commit name", true, " was refused and not read (it is a symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(LogPath());
    auto engine = MakeEngine();
    PortMappingEntry entry;
    entry.key = 1;
    entry.name = "console-a";
    engine->Model().EnsurePortTable(kPortMapWriteAccess).Add(entry, false);
    DynamicData* node = engine->Model().AppendDevice(std::make_unique<DynamicData>(MakeNode(5, "pc5", 1, 0xFFFF)));
    node->AddMonitorId(7);
    DynamicData stale(*node);
    stale.RemoveMonitorId(7);
    std::vector<uint8_t> payload = [&] {
      const auto lists = NodeMonitorsPayload(stale);
      return std::vector<uint8_t>(lists.begin(), lists.end());
    }();
    const std::vector<uint8_t> delta = EncodeIdDelta({{IdDeltaList::kMonitors, true, -5, {}}});
    payload.insert(payload.end(), delta.begin(), delta.end());
    const auto record = BuildCommitRecord(kCommitNodeMonitors, "console-a", payload);
    const std::string commitFile = engine->Location().CommitFileName();
    std::filesystem::remove(engine->Location().SecondCommitFileName());  // the case before took its file over
    const std::string written = c.link ? (outside.Path() / "elsewhere.bdat").string() : commitFile;
    std::ofstream(written, std::ios::binary)
        .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    if (c.link) std::filesystem::create_symlink(written, commitFile);
    engine->Model().store.engineOptions |= kEngineOptionServiceLog;
    EngineDataStore defaults;
    defaults.SetDefaults();
    engine->Model().store.logLevel = defaults.logLevel;
    std::string notes;
    EXPECT_EQ(ApplyEngineCommitStage(*engine, notes), 0);
    EXPECT_TRUE(node->HasMonitorId(7)) << "the held list stays";
    const std::string log = ReadFile(LogPath());
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
  }
}

TEST(ScanHistoryRecordTest, TextAreasFollowTheStoredRule) {
  struct Case {
    std::string text;
    uint32_t b;
  };
  for (const Case& c : {Case{"abc", 3}, Case{"abcd", 2}, Case{"abcdefg", 7}}) {
    const auto record = BuildScanHistoryRecord(5, 0, 0, 0, 0, 1, {{"30", c.text}});
    EXPECT_EQ(Word(record, 13), c.b) << c.text;
    EXPECT_EQ(Word(record, 14), 30u);
    EXPECT_EQ(Word(record, 0), 12 + 2 + c.b);
  }
  const auto chained = BuildScanHistoryRecord(5, 20, 0x100000123ull, 2, 3, 65, {{"x", "y"}});
  EXPECT_EQ(Word(chained, 2), 20u);
  EXPECT_EQ(Word(chained, 3), 0x123u);
  EXPECT_EQ(Word(chained, 4), 1u);
  EXPECT_EQ(Word(chained, 14), 0xFFFFFFFFu);  // a code that is not a number
}

TEST_F(DatabaseCycleTest, EachFailedWriteStopsWithItsCode) {
  // Count the save's file operations once, then fail each one in turn: every
  // failure ends in the fatal code of the table and kind of write that met
  // it, and the file still mounts.
  DatabaseBuilder b = SmallDatabase();
  PortMappings tcp(kPortMapTcpPorts);
  tcp.Add({80, "http"}, false);
  b.AddPortBlock(tcp);
  SecurityObject login{};
  login.id = 11;
  b.AddLogin(login);
  ResponseObject response;
  response.Image().id = 1;
  response.Image().kind = 1;
  b.AddResponse(response);
  Pairings pairs(kPairingsKindPairs);
  Pairings::Add(&pairs, 1, false, 1, 1);
  b.AddPairings(pairs);
  ASSERT_EQ(b.Write(DatabasePath()), 1);
  const std::filesystem::path pristine = Folder() + "pristine.ydb";
  std::filesystem::copy_file(DatabasePath(), pristine);
  auto faulty = std::make_shared<test::FaultyFileSystem>();
  // A new record of every table after a stored one: each append flushes the
  // appends before it, so appends fail as well as rewrites.
  const auto addRecords = [](ScanningEngine& engine) {
    EngineData& model = engine.Model();
    PortMappings* tcpTable = model.PortTable(kPortMapTcpPorts);
    auto block = std::make_unique<PortMappings>(kPortMapTcpPorts);
    block->Add({443, "https"}, false);
    tcpTable->SetNext(std::move(block));
    auto login = std::make_unique<SecurityObject>();
    login->id = 12;
    model.AddLogin(std::move(login));
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().id = 9;
    model.InsertMonitorAtHead(std::move(monitor));
    auto response = std::make_unique<ResponseObject>();
    response->Image().id = 2;
    model.InsertResponseAtHead(std::move(response));
    auto more = std::make_unique<Pairings>(kPairingsKindPairs);
    Pairings::Add(more.get(), 2, false, 2, 1);
    model.PairingChain()->SetNext(std::move(more));
    model.AppendDomain(std::make_unique<DomainWorkGroup>("branch", 6, nullptr));
    model.AppendDevice(std::make_unique<DynamicData>(MakeNode(41, "new", 1, 0xFFFF)));
  };
  int operations = 0;
  {
    auto engine = MakeEngine(faulty);
    ASSERT_EQ(Load(*engine), 1);
    addRecords(*engine);
    faulty->Reset();
    SaveDatabase(*engine);
    operations = faulty->Operations();
    engine->Database().Close(true);
  }
  ASSERT_GT(operations, 0);
  std::set<int32_t> codes;
  for (int k = 0; k < operations; ++k) {
    std::filesystem::copy_file(pristine, DatabasePath(), std::filesystem::copy_options::overwrite_existing);
    faulty->FailAt(-1);
    auto engine = MakeEngine(faulty);
    ASSERT_EQ(Load(*engine), 1);
    addRecords(*engine);
    faulty->Reset();
    faulty->FailAt(k);
    int32_t code = 0;
    try {
      SaveDatabase(*engine);
    } catch (const EngineFatalStop& stop) {
      code = stop.code;
    }
    faulty->FailAt(-1);
    codes.insert(code);
    engine.reset();
    EngineData model;
    EXPECT_EQ(ConsoleMount(model), 1) << "failing operation " << k;
  }
  // Every failure surfaced as one of the save's fatal codes: every rewrite
  // code, and append codes where the append itself wrote (the writer holds
  // appends and writes them with the next operation that needs them, whose
  // code then answers: a rewrite after the publication).
  std::string met;
  for (int32_t code : codes) met += std::to_string(code) + " ";
  for (int32_t code : codes) EXPECT_TRUE(code <= -2010 && code >= -2023) << met;
  for (int32_t code = -2023; code <= -2011; code += 2) EXPECT_TRUE(codes.count(code)) << code << " not met: " << met;
  EXPECT_TRUE(codes.count(-2014) || codes.count(-2010) || codes.count(-2012) || codes.count(-2016) ||
              codes.count(-2018) || codes.count(-2020) || codes.count(-2022))
      << met;
}

}  // namespace
}  // namespace qv
