#include "common/mount/database_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/port_name_table.h"
#include "platform/forwarding_file_system.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/named_pipe.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::DatabaseBuilder;
using test::MakeNode;

class LoaderTest : public ::testing::Test {
 protected:
  std::filesystem::path DbPath() const { return folder_.Path() / "net.ydb"; }

  int32_t Load(EngineData& model) {
    log_.clear();
    return MountDatabase(model, engine_, slots_, log_, DbPath().string());
  }

  test::TempFolder folder_;
  YDB_DataBaseEngine engine_;
  MountTableSlots slots_{};
  std::string log_;
};

int CountChain(const DynamicData* node) {
  int n = 0;
  for (; node != nullptr; node = node->Next()) ++n;
  return n;
}

// A database with one of everything, including records that the loader
// must drop or convert.
DatabaseBuilder FullDatabase() {
  DatabaseBuilder b;
  b.AddNode(MakeNode(1, "pc1", 1, 0xFFFF));
  b.AddNode(MakeNode(2, "server1", 3, 5));
  DynamicData deleted = MakeNode(3, "gone", 1, 0xFFFF);
  deleted.flags |= kDdDeleted;
  b.AddNode(deleted);
  b.AddNode(MakeNode(4, "nodomain", 1, 0));
  DynamicData cpu = MakeNode(5, "loaded", 1, 0xFFFF);
  cpu.basic.cpuLoad = 0x7F;  // no stored mark: normalised away
  cpu.plus.identity.objectId.high = 0xFFFF0000u | 0x12;
  b.AddNode(cpu);
  DynamicData user = MakeNode(6, "alice", 0, 0xFFFE);
  user.devicesInUse = 2;
  b.AddNode(user);

  DomainWorkGroup corp("corp", 5, nullptr);
  corp.SetDnsSuffix(".corp.example");
  b.AddDomain(corp);
  DomainWorkGroup old("old", 6, nullptr);
  old.flags |= kDwgDeleted;
  b.AddDomain(old);
  DomainWorkGroup defaults("renamed default", kDefaultDeviceDomainId, nullptr);
  defaults.scanInterval = 77;
  b.AddDomain(defaults);

  SecurityObject login{};
  login.id = 11;
  b.AddLogin(login);
  SecurityObject deletedLogin{};
  deletedLogin.id = 12;
  deletedLogin.flags = kLoginDeleted;
  b.AddLogin(deletedLogin);

  PortMappings tcp(kPortMapTcpPorts);
  tcp.Add({80, "http"}, false);
  tcp.Add({443, "https"}, false);
  b.AddPortBlock(tcp);
  PortMappings ignored(1);
  ignored.Add({1, "printer7"}, false);
  b.AddPortBlock(ignored);
  b.AddRawPortBlock(2);
  b.AddRawPortBlock(4);
  b.AddRawPortBlock(7);

  MonitorObject port;
  port.Image().id = 1;
  port.Image().kind = 3;
  port.Image().options = 1u << 29;
  port.Image().query.valueKind = 2;
  port.SetName("web");
  b.AddMonitor(port);
  MonitorObject deletedMonitor;
  deletedMonitor.Image().id = 2;
  deletedMonitor.Image().options = kMonitorDeleted;
  b.AddMonitor(deletedMonitor);

  ResponseObject mail;
  mail.Image().id = 1;
  mail.Image().kind = 1;
  b.AddResponse(mail);
  ResponseObject deletedResponse;
  deletedResponse.Image().id = 2;
  deletedResponse.Image().options = kResponseDeleted;
  b.AddResponse(deletedResponse);

  Pairings pairs(kPairingsKindPairs);
  Pairings::Add(&pairs, 1, false, 1, 1);
  b.AddPairings(pairs);
  Pairings texts(kPairingsKindTexts);
  Pairings::AddText(&texts, 1, false, "ops@example.com");
  b.AddPairings(texts);
  b.AddPairings(Pairings(kPairingsKindPairs));  // empty: dropped
  return b;
}

TEST_F(LoaderTest, CurrentDatabaseLoadsEveryTableAndDropsDeletedRecords) {
  ASSERT_EQ(FullDatabase().Write(DbPath()), 1);
  EngineData model;
  ASSERT_EQ(Load(model), 1) << log_;

  // Devices: the deleted one and the one without a domain are gone.
  EXPECT_EQ(model.DeviceCount(), 3u);
  EXPECT_EQ(CountChain(model.FirstDevice()), 3);
  EXPECT_EQ(model.FindNode(nullptr, 3, true), nullptr);
  EXPECT_EQ(model.FindNode(nullptr, 4, true), nullptr);
  DynamicData* cpu = model.FindNode(nullptr, 5, false);
  ASSERT_NE(cpu, nullptr);
  EXPECT_EQ(cpu->basic.cpuLoad, 0x80);  // offline: a stored load of 0
  EXPECT_EQ(cpu->plus.identity.objectId.high & 0xFFFE0000u, 0u);
  ASSERT_EQ(model.UserCount(), 1u);
  EXPECT_TRUE(model.FirstUser()->IsOnline());  // a user logged on to devices

  // Domains: the two defaults stay first, the stored default's settings
  // are taken over, the deleted domain is gone and the suffix lost its dot.
  DomainWorkGroup* first = model.FirstDomain();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->id, kDefaultDeviceDomainId);
  EXPECT_EQ(first->scanInterval, 77);
  ASSERT_NE(first->Next(), nullptr);
  EXPECT_EQ(first->Next()->id, kDefaultUserDomainId);
  DomainWorkGroup* corp = model.FindDomain(5);
  ASSERT_NE(corp, nullptr);
  EXPECT_EQ(corp->DnsSuffix(), "corp.example");
  EXPECT_EQ(model.FindDomain(6), nullptr);

  ASSERT_EQ(model.Logins().size(), 1u);
  EXPECT_EQ(model.Logins()[0]->id, 11);

  ASSERT_NE(model.PortTable(0), nullptr);
  EXPECT_EQ(model.PortTable(0)->Count(), 2);
  EXPECT_NE(model.PortTable(1), nullptr);
  EXPECT_NE(model.PortTable(2), nullptr);
  EXPECT_NE(model.MergeMap(), nullptr);
  EXPECT_EQ(GlobalPortText(443, false), "https");

  ASSERT_NE(model.FirstMonitor(), nullptr);
  EXPECT_EQ(model.FirstMonitor()->Next(), nullptr);
  EXPECT_EQ(model.FirstMonitor()->Image().query.valueKind, 3);
  EXPECT_EQ(model.FirstMonitor()->Image().options & (1u << 29), 0u);
  ASSERT_NE(model.FirstResponse(), nullptr);
  EXPECT_EQ(model.FirstResponse()->Id(), 1);
  EXPECT_EQ(model.FirstResponse()->Next(), nullptr);

  ASSERT_NE(model.PairingChain(), nullptr);
  EXPECT_EQ(model.PairingChain()->BlockCount(), 1);
  EXPECT_TRUE(Pairings::Contains(model.PairingChain(), 1, false, 1, 1));
  ASSERT_NE(model.AddressTable(), nullptr);
  EXPECT_EQ(model.AddressTable()->BlockCount(), 1);

  for (size_t i = 0; i < slots_.size(); ++i) EXPECT_GE(slots_[i], 0) << "slot " << i;
  EXPECT_EQ(slots_[YDB_Status::kPairTable], static_cast<int32_t>(kYdbTablePair));

  for (const char* line : {". Mount start", ". Devices and users. Read bytes ", ". Domains. Read bytes ",
                           ". Security settings. Read bytes ", ". Mappings. Read bytes ", ". Monitors. Read bytes ",
                           ". TCPPort: Segment / Count: 1 / 2\n", ". IgnoreDevices: Segment / Count: 1 / 1\n",
                           ". AllowCommitNames: Segment / Count: 1 / 0\n", ". AuditMerge: Segment / Count: 1 / 0\n",
                           ". Responses. Read bytes ", ". Pairings. Read bytes ", ". Done. Read bytes ",
                           ". Email pairings: 1\n"}) {
    EXPECT_NE(log_.find(line), std::string::npos) << line << "\n" << log_;
  }
  EXPECT_TRUE(engine_.IsOpen());
}

TEST_F(LoaderTest, WholeTablesAreReadPastTheBlockCache) {
  // Enough devices for two segments of the Dynamic Data table: read through
  // the cache, they would all be copied into it.
  DatabaseBuilder b;
  for (uint32_t id = 1; id <= 1500; ++id) b.AddNode(MakeNode(id, "pc" + std::to_string(id), 1, 0xFFFF));
  ASSERT_EQ(b.Write(DbPath()), 1);
  EngineData model;
  ASSERT_EQ(Load(model), 1);
  EXPECT_EQ(model.DeviceCount(), 1500);
  // What the cache holds is the descriptors' blocks the walks read, never
  // the segments' records.
  EXPECT_LT(engine_.Cache().BytesHeld(), engine_.Cache().UnitCount() * YDB_Cache::kWidenedRead + 1);
  EXPECT_LT(engine_.Cache().BytesHeld(), 1500u * 1024 / 4);
  const auto& first = *model.NextNode(nullptr);
  EXPECT_EQ(first.basic.domainId, 0xFFFF);
}

// The segments of the device and user table, read side by side, give the
// chains of a read one segment after the other: segment 0's nodes first,
// each segment's last record first, the dropped records left out.
TEST_F(LoaderTest, NodesOfManySegmentsComeInTheOrderOfTheWalk) {
  constexpr uint32_t kRecords = 4200;  // five segments
  DatabaseBuilder b;
  for (uint32_t id = 1; id <= kRecords; ++id) {
    const bool user = id % 4 == 0;
    DynamicData node = MakeNode(id, "n" + std::to_string(id), user ? 0 : 1, user ? 0xFFFE : 0xFFFF);
    if (id % 97 == 0) node.flags |= kDdDeleted;
    if (id % 89 == 0) node.basic.domainId = 0;
    b.AddNode(node);
  }
  ASSERT_EQ(b.Write(DbPath()), 1);

  // The records as the file holds them, segment by segment.
  std::vector<std::vector<uint32_t>> segments;
  {
    YDB_DataBaseEngine reader;
    ASSERT_EQ(reader.Open(DbPath().string(), false), 1);
    const uint32_t newest = reader.Slot(kYdbTableDynamicData).segmentNumber;
    ASSERT_GE(newest, 4u);
    for (int32_t s = 0; s <= static_cast<int32_t>(newest); ++s) {
      int32_t segment = s;
      const uint8_t* image = nullptr;
      uint64_t size = 0;
      ASSERT_EQ(reader.ReadTable(kYdbTableDynamicData, segment, &image, &size), 1);
      segments.emplace_back();
      for (uint64_t at = kYdbDescriptorSize; at + kDynamicDataSize <= size; at += kDynamicDataSize) {
        DynamicDataImage record;
        std::memcpy(&record, image + at, sizeof record);
        segments.back().push_back(record.recordId);
      }
    }
  }
  std::vector<uint32_t> devices, users;
  for (const auto& segment : segments) {
    for (auto id = segment.rbegin(); id != segment.rend(); ++id) {
      if (*id % 97 == 0 || *id % 89 == 0) continue;
      (*id % 4 == 0 ? users : devices).push_back(*id);
    }
  }

  EngineData model;
  ASSERT_EQ(Load(model), 1);
  std::vector<uint32_t> loadedDevices, loadedUsers;
  for (const DynamicData* n = model.FirstDevice(); n != nullptr; n = n->Next()) loadedDevices.push_back(n->recordId);
  for (const DynamicData* n = model.FirstUser(); n != nullptr; n = n->Next()) loadedUsers.push_back(n->recordId);
  EXPECT_EQ(loadedDevices, devices);
  EXPECT_EQ(loadedUsers, users);
  EXPECT_EQ(model.DeviceCount(), devices.size());
  EXPECT_EQ(model.FindNode(nullptr, 4000, true)->Name(), "n4000");
  EXPECT_EQ(log_.find("Duplicate"), std::string::npos);
}

// Ids that two records carry are noted once each, in ascending order, the
// first 20 by name and then their number; whether the ids lie close together
// (as ids handed out in turn do) or far apart.
TEST_F(LoaderTest, DuplicateIdsAreNotedAlikeWhereverTheIdsLie) {
  for (const uint32_t spread : {1u, 100000u}) {
    SCOPED_TRACE(spread);
    std::filesystem::remove(DbPath());
    DatabaseBuilder b;
    for (uint32_t i = 1; i <= 1500; ++i) {
      // Ids 1 to 100 but 50 occur twice, a device and a user, in different
      // segments; id 7 four times.
      const uint32_t id = (i > 1400 ? i - 1400 : i) * spread;
      const bool user = (i + (i > 1400 ? 1 : 0)) % 2 == 0;
      b.AddNode(MakeNode(i == 1450 ? 7 * spread : id, "n", user ? 0 : 1, user ? 0xFFFE : 0xFFFF));
    }
    b.AddNode(MakeNode(7 * spread, "fourth", 1, 0xFFFF));
    ASSERT_EQ(b.Write(DbPath()), 1);
    EngineData model;
    ASSERT_EQ(Load(model), 1);
    std::vector<std::string> noted;
    for (size_t at = log_.find(". Duplicate id"); at != std::string::npos; at = log_.find(". Duplicate id", at + 1)) {
      noted.push_back(log_.substr(at, log_.find('\n', at) - at));
    }
    std::vector<std::string> expected;
    for (uint32_t id = 1; id <= 20; ++id) expected.push_back(". Duplicate id: " + std::to_string(id * spread));
    expected.push_back(". Duplicate ids: 99");
    EXPECT_EQ(noted, expected);
    engine_.Close(true);
  }
}

// An error raised while the device table's segments are read side by side
// reaches the caller, with the nodes built so far freed.
TEST_F(LoaderTest, AnErrorRaisedWhileSegmentsAreReadReachesTheCaller) {
  DatabaseBuilder b;
  for (uint32_t id = 1; id <= 3000; ++id) b.AddNode(MakeNode(id, "pc", 1, 0xFFFF));
  ASSERT_EQ(b.Write(DbPath()), 1);
  // Segment reads are the only reads of a megabyte or more.
  class Failing final : public ForwardingFileSystem {
    std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) override {
      struct Reads final : ForwardingFile {
        using ForwardingFile::ForwardingFile;
        Result<std::size_t> ReadAt(void* destination, std::size_t size, std::uint64_t offset) override {
          if (size >= 512 * 1024 && offset > 0) throw std::runtime_error("segment unreadable");
          return ForwardingFile::ReadAt(destination, size, offset);
        }
      };
      return std::make_unique<Reads>(std::move(file));
    }
  };
  YDB_DataBaseEngine engine(std::make_shared<Failing>());
  EngineData model;
  std::string log;
  try {
    MountDatabase(model, engine, slots_, log, DbPath().string());
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "segment unreadable");
  }
  engine.Close(true);
}

TEST_F(LoaderTest, SecondMountLogsTheEnginesReadCounters) {
  ASSERT_EQ(FullDatabase().Write(DbPath()), 1);
  EngineData first, second;
  ASSERT_EQ(Load(first), 1);
  ASSERT_EQ(Load(second), 1);
  EXPECT_NE(log_.find(". Read count: "), std::string::npos);
  EXPECT_NE(log_.find(". Read bytes: "), std::string::npos);
}

TEST_F(LoaderTest, DatabaseWithoutPairTableMountsWithoutPairings) {
  DatabaseBuilder b = FullDatabase();
  b.renames[kYdbTablePair] = "Quorvantis 2: Retired";
  ASSERT_EQ(b.Write(DbPath()), 1);
  EngineData model;
  ASSERT_EQ(Load(model), 1) << log_;
  EXPECT_EQ(slots_[YDB_Status::kPairTable], -1);
  EXPECT_FALSE(Pairings::Contains(model.PairingChain(), 1, false, 1, 1));
  EXPECT_EQ(log_.find(". Pairings. Read bytes "), std::string::npos);
}

TEST_F(LoaderTest, OlderGenerationsMountWithoutResponsesLoginsOrPairings) {
  for (int generation : {2, 3}) {
    SCOPED_TRACE(generation);
    std::filesystem::remove(DbPath());
    DatabaseBuilder b = FullDatabase();
    b.UseGeneration(generation);
    ASSERT_EQ(b.Write(DbPath()), 1);
    EngineData model;
    ASSERT_EQ(Load(model), generation) << log_;
    for (auto slot : {YDB_Status::kResponseTable, YDB_Status::kSecurityTable, YDB_Status::kAuditTable,
                      YDB_Status::kPairTable}) {
      EXPECT_EQ(slots_[slot], -1);
    }
    EXPECT_EQ(model.FirstResponse(), nullptr);
    EXPECT_TRUE(model.Logins().empty());
    EXPECT_FALSE(Pairings::Contains(model.PairingChain(), 1, false, 1, 1));
    EXPECT_EQ(model.DeviceCount(), 3u);
    EXPECT_NE(model.FirstMonitor(), nullptr);
    engine_.Close(true);
  }
}

TEST_F(LoaderTest, MissingRequiredTablesAnswerTheirCodesAndClose) {
  struct Case {
    int generation;
    YdbStandardTable table;
    int32_t code;
  };
  const Case cases[] = {
      {1, kYdbTableTracking, kLoadNoTrackingTable}, {1, kYdbTableMeta, kLoadNoMetaTable},
      {1, kYdbTableDynamicData, kLoadNoDynamicDataTable}, {1, kYdbTableAudit, kLoadNoAuditTable},
      {1, kYdbTableDomainData, kLoadNoDomainTable}, {1, kYdbTablePorts, kLoadNoPortTable},
      {1, kYdbTableMonitors, kLoadNoMonitorTable}, {1, kYdbTableResponse, kLoadNoResponseTable},
      {1, kYdbTableEvents, kLoadNoEventTable}, {1, kYdbTableInformation, kLoadNoInformationTable},
      {1, kYdbTableSecurity, kLoadNoSecurityTable}, {2, kYdbTableMeta, kLoadNoMetaTable},
      {2, kYdbTableDynamicData, kLoadNoDynamicDataTable}, {3, kYdbTableInformation, kLoadNoInformationTable},
      {2, kYdbTableTracking, kLoadNoTrackingTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "generation " << c.generation << " table " << c.table);
    std::filesystem::remove(DbPath());
    DatabaseBuilder b;
    if (c.generation != 1) b.UseGeneration(c.generation);
    b.renames[c.table] = "Elsewhere " + std::to_string(c.table);
    ASSERT_EQ(b.Write(DbPath()), 1);
    EngineData model;
    EXPECT_EQ(Load(model), c.code);
    EXPECT_FALSE(engine_.IsOpen());
  }
}

TEST_F(LoaderTest, MissingFileAnswersTheOpenCode) {
  EngineData model;
  EXPECT_EQ(Load(model), -30);
  EXPECT_NE(log_.find(". Mount start"), std::string::npos);
  EXPECT_NE(log_.find(". cannot open " + DbPath().string() + ": No such file or directory"), std::string::npos)
      << log_;
}

// A named pipe at the database's name is refused at once, and the mount log
// says the name and what stands there.
TEST_F(LoaderTest, APipeAtTheNameIsSaidInTheMountLog) {
  test::NamedPipe pipe(DbPath());
  EngineData model;
  EXPECT_EQ(Load(model), -30);
  EXPECT_NE(log_.find(". cannot open " + DbPath().string() + ": it is a named pipe, not a file"), std::string::npos)
      << log_;
  EXPECT_FALSE(pipe.Released());
}

TEST_F(LoaderTest, SegmentOfAnotherDatabaseAnswersTheTablesWrongSegmentCode) {
  struct Case {
    YdbStandardTable table;
    int32_t code;
  };
  const Case cases[] = {{kYdbTableDynamicData, kLoadWrongDeviceSegment}, {kYdbTableDomainData, kLoadWrongDomainSegment},
                        {kYdbTableSecurity, kLoadWrongSecuritySegment},  {kYdbTablePorts, kLoadWrongPortSegment},
                        {kYdbTableMonitors, kLoadWrongMonitorSegment},   {kYdbTableResponse, kLoadWrongResponseSegment},
                        {kYdbTablePair, kLoadWrongResponseSegment}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    std::filesystem::remove(DbPath());
    ASSERT_EQ(FullDatabase().Write(DbPath()), 1);
    // The segment's descriptor carries another database's identity.
    const uint64_t at = test::NewestDescriptorOffset(DbPath(), c.table);
    test::PatchValue<double>(DbPath(), at + offsetof(YDB_TableDescriptor, databaseIdentity), 12345.5);
    EngineData model;
    EXPECT_EQ(Load(model), c.code) << log_;
    engine_.Close(true);
  }
}

TEST_F(LoaderTest, ConversionsFollowTheWrittenVersion) {
  struct Case {
    uint32_t version;
    bool countMoved;
    bool flagsConverted;
    bool settingsConverted;
  };
  const Case cases[] = {{0x30004, true, true, false},
                        {0x30005, false, true, false},
                        {0x30006, false, false, true},
                        {0x30008, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.version);
    std::filesystem::remove(DbPath());
    DatabaseBuilder b;
    DynamicData user = MakeNode(40, "bob", 0, 0xFFFE);
    user.taskDeadline.SetRaw(3);  // the old layout's count
    user.flags = kDdUserPasswordRequired | kDdNotifyLocalUser;
    b.AddNode(user);
    DynamicData device = MakeNode(41, "pc", 1, 0xFFFF);
    device.auditCount = 5;
    device.trackingCount = 7;
    b.AddNode(device);
    DomainWorkGroup domain("corp", 50, nullptr);
    b.AddDomain(domain);
    SecurityObject login{};
    login.id = 60;
    b.AddLogin(login);
    b.settings.eventFileTargets = 0x80;      // word 52
    b.settings.informationLogTargets = 0x80; // word 56
    b.settings.idleMinutes = 0xABCD;         // word 28, never moved
    auto* raw = reinterpret_cast<uint8_t*>(&b.settings);
    raw[219] = 0x5A;  // the last byte of the moved range
    ASSERT_EQ(b.Write(DbPath()), 1);
    test::PatchWrittenVersion(DbPath(), c.version);

    EngineData model;
    ASSERT_EQ(Load(model), 1) << log_;
    const DynamicData* loaded = model.FindNode(nullptr, 40, true);
    ASSERT_NE(loaded, nullptr);
    DynamicData expected = user;
    if (c.countMoved) expected.UpgradeRecord();
    if (c.flagsConverted) expected.UpgradeUserFlagWord();
    EXPECT_EQ(loaded->devicesInUse, expected.devicesInUse);
    EXPECT_EQ(loaded->taskDeadline.Raw(), expected.taskDeadline.Raw());
    EXPECT_EQ(loaded->auditSelection, expected.auditSelection);
    EXPECT_EQ(loaded->IsOnline(), c.countMoved);

    DomainWorkGroup expectedDomain = domain;
    if (c.version < 0x30006) expectedDomain.UpgradeRecord();
    // From byte 8 on: the stored record carries its locator.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&model.FindDomain(50)->Image()) + 8,
                          reinterpret_cast<const uint8_t*>(&expectedDomain.Image()) + 8, 752),
              0);

    const auto* block = reinterpret_cast<const uint8_t*>(&model.store);
    uint32_t w52, w92, w104;
    std::memcpy(&w52, block + 52, 4);
    std::memcpy(&w92, block + 92, 4);
    std::memcpy(&w104, block + 104, 4);
    EXPECT_EQ(model.store.idleMinutes, 0xABCDu);
    if (c.settingsConverted) {
      EXPECT_EQ(block[223], 0);  // moved 0x5A to 223, then cleared
      EXPECT_EQ(w52 & 0x80, 0u);
      EXPECT_EQ(w52 & 0x3373, 0x3373u);
      EXPECT_EQ(w92, 61u);   // highest id (the login's 60) + 1
      EXPECT_EQ(w104, 7u);   // the devices' tracking counts
      EXPECT_EQ(model.store.scansPerformed, 1u);
    } else {
      EXPECT_EQ(block[219], 0x5A);
      EXPECT_EQ(w52, 0x80u);
    }
    engine_.Close(true);
  }
}

TEST_F(LoaderTest, DamagedDescriptorsAnswerCodesWithoutCrashing) {
  ASSERT_EQ(FullDatabase().Write(DbPath()), 1);
  const auto pristine = test::ReadFileBytes(DbPath());
  struct Patch {
    size_t field;
    uint64_t value;
  };
  const Patch patches[] = {
      {offsetof(YDB_TableDescriptor, usedBytes), ~0ull},
      {offsetof(YDB_TableDescriptor, usedBytes), 255},
      {offsetof(YDB_TableDescriptor, recordSize), 64},
      {offsetof(YDB_TableDescriptor, recordSize), 0},
      {offsetof(YDB_TableDescriptor, segmentNumber), 0x3FFFF},
      {offsetof(YDB_TableDescriptor, olderSegment), 0x7FFFFFFFFFFFull},
      {offsetof(YDB_TableDescriptor, capacity), 1},
  };
  for (uint32_t table : {kYdbTableDynamicData, kYdbTableDomainData, kYdbTablePorts, kYdbTablePair}) {
    for (const Patch& p : patches) {
      SCOPED_TRACE(testing::Message() << "table " << table << " field " << p.field);
      {
        std::ofstream out(DbPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(pristine.data()), static_cast<std::streamsize>(pristine.size()));
      }
      const uint64_t at = test::NewestDescriptorOffset(DbPath(), table);
      test::PatchFile(DbPath(), at + p.field, &p.value, p.field == offsetof(YDB_TableDescriptor, segmentNumber) ? 4 : 8);
      EngineData model;
      const int32_t rc = Load(model);
      EXPECT_TRUE(rc < 0 || rc == 1) << rc;
      engine_.Close(true);
    }
  }
}

}  // namespace
}  // namespace qv
