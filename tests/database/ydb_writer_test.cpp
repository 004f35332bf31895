#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <numeric>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_writer.h"
#include "tests/support/temp_home.h"
#include "tests/support/ydb_test_util.h"

namespace qv {
namespace {

class WriterTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name = "net.ydb") const { return (folder_.Path() / name).string(); }

  // A standard database, created and saved, then mounted for writing.
  void CreateSaved(YDB_DataBaseEngine& engine, uint32_t headerFlags = 0) {
    ASSERT_EQ(CreateStandardDatabase(engine, Path(), {}, headerFlags), 1);
    ASSERT_EQ(engine.Close(false), 1);
    ASSERT_EQ(engine.Open(Path(), true), 1);
  }

  test::TempFolder folder_;
};

TEST_F(WriterTest, NewDatabaseHoldsTheTwelveEmptyTables) {
  for (const uint32_t flags : {0u, kYdbHeaderFlagLateStart}) {
    SCOPED_TRACE(flags);
    std::filesystem::remove(Path());
    YDB_DataBaseEngine engine;
    ASSERT_EQ(CreateStandardDatabase(engine, Path(), {}, flags), 1);
    ASSERT_EQ(engine.Close(false), 1);

    const auto h = test::ReadHeader(Path());
    const uint64_t start = flags ? 8192 : 4096;
    uint64_t capacities = 0;
    for (const auto& table : YdbStandardTables()) capacities += table.capacity;
    EXPECT_EQ(h.tableCount, 12u);
    EXPECT_EQ(h.segmentCount, 12u);
    EXPECT_EQ(h.endOffset, start + capacities);
    EXPECT_EQ(h.writtenVersion, kYdbWrittenVersion);
    EXPECT_EQ(h.readVersion, kYdbReadVersion);
    EXPECT_EQ(h.writeVersion, kYdbWriteVersion);
    EXPECT_EQ(h.headerFlags, flags);
    EXPECT_EQ(h.creatorCode, kYdbCreatorCode);
    EXPECT_EQ(std::memcmp(h.signature, kYdbSignature, 12), 0);
    EXPECT_STREQ(h.databaseName, "Quorvantis 2 database");
    EXPECT_NE(h.lastWriteTime, 0.0);
    EXPECT_GE(h.databaseIdentity, h.creationTime);
    EXPECT_LE(h.databaseIdentity, h.creationTime + 17 * 65536.0);
    uint64_t expected = start;
    for (uint32_t t = 0; t < 12; ++t) {
      SCOPED_TRACE(t);
      EXPECT_EQ(h.firstDescriptor[t], expected);
      EXPECT_EQ(h.newestDescriptor[t], expected);
      const auto d = test::ReadDescriptor(Path(), expected);
      EXPECT_EQ(d.writtenVersion, kYdbWrittenVersion);  // the changed mark never reaches the file
      EXPECT_EQ(d.tableIndex, t);
      EXPECT_EQ(d.segmentNumber, 0u);
      EXPECT_EQ(d.usedBytes, 256u);
      EXPECT_EQ(d.segmentOffset, expected);
      EXPECT_EQ(d.capacity, YdbStandardTables()[t].capacity);
      EXPECT_EQ(d.recordSize, YdbStandardTables()[t].recordSize);
      EXPECT_EQ(d.tableFlags & ~kYdbTableFlagOpenForWriting, YdbStandardTables()[t].flags);
      EXPECT_EQ(d.Name(), YdbTableName(static_cast<YdbStandardTable>(t)));
      EXPECT_EQ(d.databaseIdentity, h.databaseIdentity);
      expected += d.capacity;
    }
    EXPECT_EQ(h.firstDescriptor[12], 0u);
  }
}

TEST_F(WriterTest, ANewDatabaseIsSharedWithTheGroupWhateverTheUmask) {
  // The consoles of the group read the file: 0600 would lock them out.
  for (const mode_t mask : {mode_t{077}, mode_t{022}, mode_t{0}}) {
    SCOPED_TRACE(mask);
    std::filesystem::remove(Path());
    const mode_t previous = ::umask(mask);
    YDB_DataBaseEngine engine;
    const int32_t rc = CreateStandardDatabase(engine, Path(), {});
    ::umask(previous);
    ASSERT_EQ(rc, 1);
    ASSERT_EQ(engine.Close(false), 1);
    struct stat st {};
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
  }
}

TEST_F(WriterTest, CreateDatabaseRefusals) {
  YDB_DataBaseEngine engine;
  EXPECT_EQ(engine.CreateDatabase(Path(), kYdbCreatorCode, 0, ""), -17);
  ASSERT_EQ(engine.CreateDatabase(Path(), kYdbCreatorCode, 0, "x"), 1);
  EXPECT_EQ(engine.CreateDatabase(Path("other.ydb"), kYdbCreatorCode, 0, "x"), -15);
  engine.Close(false);
  YDB_DataBaseEngine second;
  EXPECT_EQ(second.CreateDatabase(Path(), kYdbCreatorCode, 0, "x"), -16);  // exists
  EXPECT_EQ(second.LastSystemError(), EEXIST);
  EXPECT_FALSE(second.ErrorText().empty());
}

TEST_F(WriterTest, CreateTableRefusals) {
  YDB_DataBaseEngine engine;
  EXPECT_EQ(engine.CreateTable(0, "t", 64, 4096), YDB_DataBaseEngine::kNotOpenForWriting);
  ASSERT_EQ(engine.CreateDatabase(Path(), kYdbCreatorCode, 0, "x"), 1);
  EXPECT_EQ(engine.CreateTable(0, "t", 100, 4096), -125);
  EXPECT_EQ(engine.CreateTable(0, "t", 64, 256), -126);
  EXPECT_EQ(engine.CreateTable(0, std::string(64, 'n'), 64, 4096), -127);
  EXPECT_EQ(engine.CreateTable(0x22, "t", 0, 4096), -129);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(engine.CreateTable(0, fmt::format("t{}", i), 64, 512), i);
  EXPECT_EQ(engine.CreateTable(0, "t64", 64, 512), -128);
  EXPECT_EQ(engine.Close(false), 1);
  YDB_DataBaseEngine reader;
  ASSERT_EQ(reader.Open(Path(), false), 1);
  EXPECT_EQ(reader.Info()->mountFlags, 4u);
  EXPECT_EQ(reader.FindTable("t63"), 63);
}

TEST_F(WriterTest, RecordsArePlacedOn64ByteBoundaries) {
  YDB_DataBaseEngine engine;
  CreateSaved(engine);
  const int32_t variable = engine.CreateTable(kYdbTableFlagIdTable, "variable", 0, 65536);
  ASSERT_GE(variable, 0);

  auto device = test::MakeRecord(1024, 1);
  const int64_t first = engine.InsertRecord(kYdbTableDynamicData, device.data(), device.size());
  ASSERT_GT(first, 0);
  const YDB_RecordLocator l1{static_cast<uint64_t>(first)};
  EXPECT_EQ(l1.Table(), uint32_t{kYdbTableDynamicData});
  EXPECT_EQ(l1.Segment(), 0u);
  EXPECT_EQ(l1.Position(), 4u);
  uint64_t stored;
  std::memcpy(&stored, device.data(), 8);
  EXPECT_EQ(stored, l1.value) << "an id table's record carries its own locator";

  auto wrongSize = test::MakeRecord(1000, 2);
  EXPECT_EQ(engine.InsertRecord(kYdbTableDynamicData, wrongSize.data(), wrongSize.size()), -105);

  // 1024 then 100 bytes: positions 4 and 20; then 100 more: 356 rounds to 384.
  auto big = test::MakeRecord(1024, 3), small = test::MakeRecord(100, 4), small2 = test::MakeRecord(100, 5);
  const auto p1 = YDB_RecordLocator{static_cast<uint64_t>(engine.InsertRecord(variable, big.data(), 1024))};
  const auto p2 = YDB_RecordLocator{static_cast<uint64_t>(engine.InsertRecord(variable, small.data(), 100))};
  const auto p3 = YDB_RecordLocator{static_cast<uint64_t>(engine.InsertRecord(variable, small2.data(), 100))};
  EXPECT_EQ(p1.Position(), 4u);
  EXPECT_EQ(p2.Position(), 20u);
  EXPECT_EQ(p3.Position(), 22u);  // 1280 + 100 = 1380 -> 1408
  EXPECT_EQ(engine.Slot(variable).usedBytes, 1508u);

  EXPECT_EQ(engine.InsertRecord(kYdbTableDynamicData, nullptr, 1024), -100);
  EXPECT_EQ(engine.InsertRecord(40, device.data(), 1024), -103);
}

TEST_F(WriterTest, AnAppendThatDoesNotFitOpensANewSegment) {
  YDB_DataBaseEngine engine;
  CreateSaved(engine);
  const int32_t table = engine.CreateTable(0, "small segments", 256, 1024);  // three records per segment
  ASSERT_GE(table, 0);
  const uint64_t firstOffset = engine.Slot(table).segmentOffset;
  std::vector<uint64_t> locators;
  for (uint32_t i = 0; i < 4; ++i) {
    auto r = test::MakeRecord(256, i);
    const int64_t l = engine.InsertRecord(table, r.data(), r.size());
    ASSERT_GT(l, 0);
    locators.push_back(static_cast<uint64_t>(l));
  }
  const YDB_RecordLocator fourth{locators[3]};
  EXPECT_EQ(YDB_RecordLocator{locators[2]}.Position(), 12u);
  EXPECT_EQ(fourth.Segment(), 1u);
  EXPECT_EQ(fourth.Position(), 4u);
  const auto& newest = engine.Slot(table);
  EXPECT_EQ(newest.segmentNumber, 1u);
  EXPECT_EQ(newest.capacity, 1024u);
  EXPECT_EQ(newest.olderSegment, firstOffset);
  EXPECT_EQ(newest.segmentOffset, firstOffset + 1024);
  EXPECT_EQ(engine.Header().newestDescriptor[table], newest.segmentOffset);
  EXPECT_EQ(engine.Header().firstDescriptor[table], firstOffset);
  EXPECT_EQ(engine.Info()->endOffset, newest.segmentOffset + 1024);
  EXPECT_EQ(std::filesystem::file_size(Path()), newest.segmentOffset + 1024) << "the new segment is reserved whole";

  // A variable record larger than the segment: a segment of its own size.
  const int32_t variable = engine.CreateTable(0, "variable", 0, 1024);
  auto large = test::MakeRecord(3000, 9);
  const YDB_RecordLocator l{static_cast<uint64_t>(engine.InsertRecord(variable, large.data(), large.size()))};
  EXPECT_EQ(l.Segment(), 1u);
  EXPECT_EQ(engine.Slot(variable).capacity, 3264u);  // 3000 + 256 rounded up to 64

  // A fixed record larger than the table's first segment.
  const int32_t roomy = engine.CreateTable(0, "roomy", 1024, 512);
  auto device = test::MakeRecord(1024, 10);
  const YDB_RecordLocator r{static_cast<uint64_t>(engine.InsertRecord(roomy, device.data(), device.size()))};
  EXPECT_EQ(r.Segment(), 1u);
  EXPECT_EQ(engine.Slot(roomy).capacity, 1280u);

  ASSERT_EQ(engine.WriteHeaderBlock("", 0), 1);
  ASSERT_EQ(engine.Close(false), 1);
  {
    YDB_DataBaseEngine reader;
    ASSERT_EQ(reader.Open(Path(), false), 1);
    std::vector<uint8_t> back(3000);
    ASSERT_EQ(reader.ReadRecord(back.data(), 3000, l.value), 1);
    EXPECT_EQ(back, large);
    ASSERT_EQ(reader.ReadRecord(back.data(), 1024, r.value), 1);
    EXPECT_TRUE(std::equal(device.begin(), device.end(), back.begin()));
    int32_t segment = 0;
    const uint8_t* image = nullptr;
    EXPECT_EQ(reader.ReadTable(roomy, segment, &image), 0) << "the first, empty segment";
  }
  const auto older = test::ReadDescriptor(Path(), firstOffset);
  EXPECT_EQ(older.newerSegment, firstOffset + 1024);
  EXPECT_EQ(older.usedBytes, 1024u);
  const auto h = test::ReadHeader(Path());
  EXPECT_EQ(h.segmentCount, 12u + 2 + 2 + 2);
}

TEST_F(WriterTest, CompressedInsertStoresAHeadAndTheStream) {
  YDB_DataBaseEngine engine;
  CreateSaved(engine);
  auto audit = test::MakeRecord(1000, 7);
  const auto before = engine.Header();
  const int64_t l = engine.InsertRecord(kYdbTableAudit, audit.data(), audit.size());
  ASSERT_GT(l, 0);
  const YDB_RecordLocator loc{static_cast<uint64_t>(l)};
  EXPECT_EQ(loc.Position(), 4u);
  std::vector<uint8_t> back(1000);
  EXPECT_EQ(engine.ReadRecord(back.data(), back.size(), loc.value), 1);
  EXPECT_EQ(back, audit);
  const uint64_t at = engine.Slot(kYdbTableAudit).segmentOffset + 256;
  const auto head = test::ReadValue<YDB_CompressedHead>(Path(), at);
  EXPECT_EQ(head.unpackedLength, 1000u);
  EXPECT_LT(head.packedLength, 1000u);
  EXPECT_EQ(head.locator, 0u);
  EXPECT_EQ(engine.Header().packedBytes - before.packedBytes, head.packedLength + 16u);
  EXPECT_EQ(engine.Header().unpackedBytes - before.unpackedBytes, 1000u);
  EXPECT_EQ(engine.Slot(kYdbTableAudit).usedBytes, 256u + 16 + head.packedLength);
}

TEST_F(WriterTest, UpdateRecordRefusalsAndTrackerText) {
  YDB_DataBaseEngine engine;
  CreateSaved(engine);
  auto r = test::MakeRecord(1024, 1);
  const auto l = YDB_RecordLocator{static_cast<uint64_t>(engine.InsertRecord(kYdbTableDynamicData, r.data(), 1024))};

  EXPECT_EQ(engine.UpdateRecord(r.data(), 1024, YDB_RecordLocator::Make(40, 0, 4).value), -112);
  EXPECT_NE(engine.WriteTracker().find(". SectionsDefined: 12"), std::string::npos) << engine.WriteTracker();
  EXPECT_EQ(engine.UpdateRecord(r.data(), 1024, YDB_RecordLocator::Make(2, 0, 20).value), -113);  // past the fill
  EXPECT_EQ(engine.UpdateRecord(r.data(), 1024, YDB_RecordLocator::Make(2, 0, 0).value), -113);  // the descriptor
  auto two = test::MakeRecord(1024, 2);
  const auto l2 = YDB_RecordLocator{static_cast<uint64_t>(engine.InsertRecord(kYdbTableDynamicData, two.data(), 1024))};
  EXPECT_EQ(engine.UpdateRecord(r.data(), 512, YDB_RecordLocator::Make(2, 0, 12).value), -115);  // 256 + 512
  EXPECT_EQ(engine.UpdateRecord(r.data(), 2048, l.value), -114);
  EXPECT_EQ(engine.UpdateRecord(r.data(), 1024, YDB_RecordLocator::Make(2, 0, 36).value), -113);
  // A segment that the chain does not hold: nothing is written.
  const auto fileBefore = test::ReadFileBytes(Path());
  EXPECT_EQ(engine.UpdateRecord(r.data(), 1024, YDB_RecordLocator::Make(2, 5, 4).value),
            YDB_DataBaseEngine::kUpdateSegmentNotInChain);
  EXPECT_EQ(test::ReadFileBytes(Path()), fileBefore);

  auto changed = test::MakeRecord(1024, 99);
  ASSERT_EQ(engine.UpdateRecord(changed.data(), 1024, l2.value), 1);
  EXPECT_NE(engine.WriteTracker().find("Data written"), std::string::npos);
  std::vector<uint8_t> back(1024);
  ASSERT_EQ(engine.ReadRecord(back.data(), 1024, l2.value), 1);
  EXPECT_EQ(back, changed) << "the update writes the record as given";
}

TEST_F(WriterTest, CloseAfterOnlyInsertsPublishesThem) {
  // Appends alone are a change: close writes the descriptors and a header
  // with a new time, so the records are visible and readers notice the save.
  YDB_DataBaseEngine engine;
  CreateSaved(engine);
  const auto before = test::ReadHeader(Path());
  auto r = test::MakeRecord(1024, 1);
  const int64_t l = engine.InsertRecord(kYdbTableDynamicData, r.data(), 1024);
  ASSERT_GT(l, 0);
  ASSERT_EQ(engine.Close(false), 1);
  const auto h = test::ReadHeader(Path());
  EXPECT_NE(h.lastWriteTime, before.lastWriteTime);
  const auto d = test::ReadDescriptor(Path(), h.newestDescriptor[kYdbTableDynamicData]);
  EXPECT_EQ(d.usedBytes, 256u + 1024);

  YDB_DataBaseEngine reader;
  ASSERT_EQ(reader.Open(Path(), false), 1);
  std::vector<uint8_t> back(1024);
  ASSERT_EQ(reader.ReadRecord(back.data(), back.size(), static_cast<uint64_t>(l)), 1);
  EXPECT_EQ(back, r);
}

TEST_F(WriterTest, CloseAfterOnlyAnInPlaceRewriteStampsTheHeader) {
  YDB_DataBaseEngine engine;
  CreateSaved(engine);
  auto r = test::MakeRecord(1024, 1);
  const int64_t l = engine.InsertRecord(kYdbTableDynamicData, r.data(), 1024);
  ASSERT_GT(l, 0);
  ASSERT_EQ(engine.Close(false), 1);
  const auto saved = test::ReadHeader(Path());

  ASSERT_EQ(engine.Open(Path(), true), 1);
  auto changed = test::MakeRecord(1024, 2);
  ASSERT_EQ(engine.UpdateRecord(changed.data(), 1024, static_cast<uint64_t>(l)), 1);
  ASSERT_EQ(engine.Close(false), 1);
  EXPECT_NE(test::ReadHeader(Path()).lastWriteTime, saved.lastWriteTime) << "consoles must notice the rewrite";
}

TEST_F(WriterTest, CloseWritesDescriptorsThenTheHeader) {
  YDB_DataBaseEngine engine;
  CreateSaved(engine);
  const auto before = test::ReadHeader(Path());
  auto r = test::MakeRecord(1024, 1);
  const int64_t l = engine.InsertRecord(kYdbTableDynamicData, r.data(), 1024);
  std::vector<uint8_t> block(1024, 0x5A);
  ASSERT_EQ(engine.WriteHeaderBlock(block.data(), block.size()), 1);
  EXPECT_EQ(engine.WriteHeaderBlock(block.data(), 2561), -132);
  ASSERT_EQ(engine.Close(false, 0x30008), 1);
  const auto h = test::ReadHeader(Path());
  EXPECT_NE(h.lastWriteTime, before.lastWriteTime);
  EXPECT_EQ(h.recordWriteCount, before.recordWriteCount + 1);
  EXPECT_EQ(h.headerBlock[1023], 0x5A);
  EXPECT_EQ(h.headerBlock[1024], 0);
  const auto d = test::ReadDescriptor(Path(), h.newestDescriptor[kYdbTableDynamicData]);
  EXPECT_EQ(d.usedBytes, 256u + 1024);
  EXPECT_EQ(d.writeCount, 1u);
  EXPECT_EQ(d.tableFlags & kYdbTableFlagOpenForWriting, kYdbTableFlagOpenForWriting);

  YDB_DataBaseEngine reader;
  ASSERT_EQ(reader.Open(Path(), false), 1);
  std::vector<uint8_t> back(1024);
  ASSERT_EQ(reader.ReadRecord(back.data(), back.size(), static_cast<uint64_t>(l)), 1);
  EXPECT_EQ(back, r);
  std::vector<uint8_t> settings(1024);
  ASSERT_EQ(reader.ReadHeaderBlock(settings.data(), settings.size()), 1);
  EXPECT_EQ(settings, block);
}

TEST_F(WriterTest, InPlaceRewritePublishesAppendedRecordsFirst) {
  auto fs = std::make_shared<test::FaultyFileSystem>();
  YDB_DataBaseEngine engine(fs);
  ASSERT_EQ(CreateStandardDatabase(engine, Path(), {}), 1);
  auto existing = test::MakeRecord(1024, 1);
  const int64_t old = engine.InsertRecord(kYdbTableDynamicData, existing.data(), 1024);
  ASSERT_EQ(engine.WriteHeaderBlock(existing.data(), 16), 1);
  ASSERT_EQ(engine.Close(false), 1);
  const auto saved = test::ReadHeader(Path());

  ASSERT_EQ(engine.Open(Path(), true), 1);
  // A new audit record, then the device record that points at it rewritten.
  auto audit = test::MakeRecord(3000, 2);
  const int64_t auditLocator = engine.InsertRecord(kYdbTableAudit, audit.data(), audit.size());
  ASSERT_GT(auditLocator, 0);
  EXPECT_TRUE(engine.HasUnpublishedRecords());
  std::memcpy(existing.data() + 16, &auditLocator, 8);
  const int syncsBefore = test::CountOperations(*fs, "sync ");
  ASSERT_EQ(engine.UpdateRecord(existing.data(), 1024, static_cast<uint64_t>(old)), 1);
  EXPECT_FALSE(engine.HasUnpublishedRecords());
  EXPECT_GE(test::CountOperations(*fs, "sync ") - syncsBefore, 3)
      << "flush before descriptors, before and after the header";

  // The checkpoint made the audit record visible but kept the last-write time.
  const auto checkpoint = test::ReadHeader(Path());
  EXPECT_EQ(checkpoint.lastWriteTime, saved.lastWriteTime);
  YDB_DataBaseEngine reader;
  ASSERT_EQ(reader.Open(Path(), false), 1);
  std::vector<uint8_t> back(3000);
  ASSERT_EQ(reader.ReadRecord(back.data(), back.size(), static_cast<uint64_t>(auditLocator)), 1);
  EXPECT_EQ(back, audit);
  EXPECT_EQ(reader.CheckChanged(), 0) << "a checkpoint does not make consoles mount again";

  // A second rewrite with nothing appended does not publish again.
  const int syncsAfterFirst = test::CountOperations(*fs, "sync ");
  ASSERT_EQ(engine.UpdateRecord(existing.data(), 1024, static_cast<uint64_t>(old)), 1);
  EXPECT_EQ(test::CountOperations(*fs, "sync "), syncsAfterFirst);

  ASSERT_EQ(engine.Close(false), 1);
  EXPECT_NE(test::ReadHeader(Path()).lastWriteTime, saved.lastWriteTime) << "the final close stamps the time";
  EXPECT_EQ(reader.CheckChanged(), 1);
}

TEST_F(WriterTest, AppendsToOneSegmentReachTheFileInOneWrite) {
  auto fs = std::make_shared<test::FaultyFileSystem>();
  YDB_DataBaseEngine engine(fs);
  CreateSaved(engine);
  fs->Reset();
  std::vector<std::vector<uint8_t>> records;
  std::vector<int64_t> locators;
  for (uint32_t i = 0; i < 200; ++i) {
    records.push_back(test::MakeRecord(1024, i));
    locators.push_back(engine.InsertRecord(kYdbTableDynamicData, records.back().data(), 1024));
    ASSERT_GT(locators.back(), 0);
  }
  EXPECT_EQ(fs->Operations(), 0) << "appends wait in memory";

  // The writer reads what it appended; a record at least as large as the
  // buffer goes to the file at once.
  std::vector<uint8_t> back(1024);
  ASSERT_EQ(engine.ReadRecord(back.data(), back.size(), static_cast<uint64_t>(locators[7])), 1);
  EXPECT_EQ(back, records[7]);
  EXPECT_EQ(test::CountOperations(*fs, "write "), 1);
  const int32_t huge = engine.CreateTable(0, "huge", 0, 1 << 20);
  std::vector<uint8_t> large = test::MakeRecord(YDB_DataBaseEngine::kAppendBufferLimit, 5, false);
  const int64_t largeLocator = engine.InsertRecord(static_cast<uint32_t>(huge), large.data(), large.size());
  ASSERT_GT(largeLocator, 0);
  EXPECT_EQ(test::CountOperations(*fs, "write "), 3) << "a segment of its own, reserved, then the record";

  for (uint32_t i = 200; i < 300; ++i) {
    records.push_back(test::MakeRecord(1024, i));
    locators.push_back(engine.InsertRecord(kYdbTableDynamicData, records.back().data(), 1024));
  }
  fs->Reset();
  ASSERT_EQ(engine.Close(false), 1);
  const auto log = fs->Log();
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.front().starts_with("write ")) << "the pending appends, then the flush";
  EXPECT_TRUE(log[1].starts_with("sync "));

  YDB_DataBaseEngine reader;
  ASSERT_EQ(reader.Open(Path(), false), 1);
  for (size_t i = 0; i < records.size(); ++i) {
    ASSERT_EQ(reader.ReadRecord(back.data(), back.size(), static_cast<uint64_t>(locators[i])), 1);
    ASSERT_EQ(back, records[i]) << i;
  }
  std::vector<uint8_t> largeBack(large.size());
  ASSERT_EQ(reader.ReadRecord(largeBack.data(), largeBack.size(), static_cast<uint64_t>(largeLocator)), 1);
  EXPECT_EQ(largeBack, large);
}

// What a power cut leaves of the engine's database (keeping only what was
// flushed, of the file and of its folder's names): a new database once its
// creation answered success; during a save, at whatever step the power
// fails, a file that mounts and holds the records of the last save or of
// this one, never a part of them; after a save that answered success, this
// one's.
TEST_F(WriterTest, APowerCutLeavesTheLastSavedDatabaseOrTheNewWhole) {
  using Unsynced = test::FaultyFileSystem::Unsynced;
  auto fs = std::make_shared<test::FaultyFileSystem>();
  fs->TrackPowerCuts(folder_.Path().string());
  auto first = test::MakeRecord(1024, 1);
  int64_t firstLocator = 0;
  {
    YDB_DataBaseEngine engine(fs);
    ASSERT_EQ(CreateStandardDatabase(engine, Path(), {}), 1);
    firstLocator = engine.InsertRecord(kYdbTableDynamicData, first.data(), first.size());
    ASSERT_GT(firstLocator, 0);
    ASSERT_EQ(engine.Close(false), 1);
  }
  fs->CutPower();
  std::vector<uint8_t> back(1024);
  {
    YDB_DataBaseEngine reader;
    ASSERT_EQ(reader.Open(Path(), false), 1) << "the new database outlived the power cut";
    ASSERT_EQ(reader.ReadRecord(back.data(), back.size(), static_cast<uint64_t>(firstLocator)), 1);
    EXPECT_EQ(back, first);
  }
  const auto saved = test::ReadFileBytes(Path());
  const auto changed = test::MakeRecord(1024, 2);
  const auto added = test::MakeRecord(3000, 3);
  int64_t addedLocator = 0;
  // One save: a new record and a changed one; answers Close's code.
  const auto save = [&](int failAt) {
    YDB_DataBaseEngine engine(fs);
    EXPECT_EQ(engine.Open(Path(), true), 1);
    auto copy = added;
    addedLocator = engine.InsertRecord(kYdbTableAudit, copy.data(), copy.size());
    EXPECT_GT(addedLocator, 0);
    EXPECT_EQ(engine.UpdateRecord(changed.data(), changed.size(), static_cast<uint64_t>(firstLocator)), 1);
    fs->Reset();
    fs->FailAt(failAt);
    const int32_t closed = engine.Close(false);
    fs->FailAt(-1);
    return closed;
  };
  ASSERT_EQ(save(-1), 1);
  const int n = fs->Operations();
  ASSERT_GT(n, 0);
  for (const Unsynced unsynced : {Unsynced::kLost, Unsynced::kZeros}) {
    for (int k = -1; k < n; ++k) {
      SCOPED_TRACE(::testing::Message() << "power cut after failing operation " << k << " of " << n);
      {
        std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
      }
      fs->TrackPowerCuts(folder_.Path().string());
      const int32_t closed = save(k);
      fs->CutPower(unsynced);
      YDB_DataBaseEngine reader;
      ASSERT_EQ(reader.Open(Path(), false), 1);
      ASSERT_EQ(reader.ReadRecord(back.data(), back.size(), static_cast<uint64_t>(firstLocator)), 1);
      const bool renewed = back == changed;
      EXPECT_TRUE(renewed || back == first);
      if (closed == 1) { EXPECT_TRUE(renewed); }
      if (renewed) {
        std::vector<uint8_t> addedBack(added.size());
        ASSERT_EQ(reader.ReadRecord(addedBack.data(), addedBack.size(), static_cast<uint64_t>(addedLocator)), 1);
        EXPECT_EQ(addedBack, added);
      }
    }
  }
}

TEST_F(WriterTest, AShortWriteClosesTheDatabaseDiscarding) {
  auto fs = std::make_shared<test::FaultyFileSystem>();
  YDB_DataBaseEngine engine(fs);
  CreateSaved(engine);
  const auto before = test::ReadFileBytes(Path());
  auto r = test::MakeRecord(1024, 1);
  ASSERT_GT(engine.InsertRecord(kYdbTableDynamicData, r.data(), 1024), 0);
  fs->Reset();
  fs->FailAt(0);  // the first write of the save: the appended record
  EXPECT_EQ(engine.Close(false), -73);
  EXPECT_EQ(engine.Info(), nullptr);
  EXPECT_FALSE(engine.IsOpen());
  const auto after = test::ReadFileBytes(Path());
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 4096, after.begin()));
}

TEST_F(WriterTest, AFailedFlushIsReportedAndTheHeaderStaysUnwritten) {
  auto fs = std::make_shared<test::FaultyFileSystem>();
  YDB_DataBaseEngine engine(fs);
  CreateSaved(engine);
  const auto before = test::ReadHeader(Path());
  auto r = test::MakeRecord(1024, 1);
  ASSERT_GT(engine.InsertRecord(kYdbTableDynamicData, r.data(), 1024), 0);
  ASSERT_EQ(engine.WriteHeaderBlock(r.data(), 8), 1);
  fs->Reset();
  fs->FailAt(1);  // the record is written, then flushed
  EXPECT_EQ(engine.Close(false), YDB_DataBaseEngine::kFlushFailed);
  ASSERT_GE(fs->Log().size(), 2u);
  EXPECT_TRUE(fs->Log()[1].starts_with("sync ")) << fs->Log()[1];
  const auto after = test::ReadHeader(Path());
  EXPECT_EQ(std::memcmp(&before, &after, 4096), 0);
}

TEST_F(WriterTest, FailedHeaderWriteAtCreationRemovesTheFile) {
  auto fs = std::make_shared<test::FaultyFileSystem>();
  fs->FailAt(0);
  YDB_DataBaseEngine engine(fs);
  EXPECT_EQ(engine.CreateDatabase(Path(), kYdbCreatorCode, 0, "x"), -73);
  EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(WriterTest, OnlyOneWriterAtATime) {
  YDB_DataBaseEngine engine;
  CreateSaved(engine);
  YDB_DataBaseEngine second;
  EXPECT_EQ(second.Open(Path(), true), -30);
  EXPECT_EQ(second.LastSystemError(), EWOULDBLOCK);
  // A reader in the same process opens and closes its own descriptors; the
  // writer's lock stays.
  YDB_DataBaseEngine reader;
  ASSERT_EQ(reader.Open(Path(), false), 1);
  reader.Close(false);
  EXPECT_EQ(second.Open(Path(), true), -30);
  engine.Close(false);
  EXPECT_EQ(second.Open(Path(), true), 1);
}

TEST_F(WriterTest, OpenForWritingRefusesReadOnlyAndForeignFiles) {
  {
    YDB_DataBaseEngine engine;
    ASSERT_EQ(CreateStandardDatabase(engine, Path(), {}), 1);
    ASSERT_EQ(engine.Close(false), 1);
  }
  test::PatchValue<uint32_t>(Path(), 8, 0x30009);
  YDB_DataBaseEngine engine;
  EXPECT_EQ(engine.Open(Path(), true), -28);
  ASSERT_EQ(engine.Open(Path(), false), 1);
  EXPECT_EQ(engine.Info()->mountFlags, 3u);
  EXPECT_FALSE(engine.IsWritable());
  engine.Close(false);
  test::PatchValue<uint32_t>(Path(), 8, kYdbWriteVersion);
  test::PatchValue<char>(Path(), 56, 'k');
  EXPECT_EQ(engine.Open(Path(), true), -27);
}

TEST_F(WriterTest, UpgradeStepsAddCompressedSegmentsAndThePairTable) {
  {
    YDB_DataBaseEngine engine;
    ASSERT_EQ(engine.CreateDatabase(Path(), kYdbCreatorCode, 0, "old"), 1);
    for (uint32_t t = 0; t < 11; ++t) {
      const auto& table = YdbStandardTables()[t];
      const uint32_t flags = table.flags & ~kYdbTableFlagCompressed;
      ASSERT_EQ(engine.CreateTable(flags, YdbTableName(static_cast<YdbStandardTable>(t)), table.recordSize, table.capacity),
                static_cast<int32_t>(t));
    }
    ASSERT_EQ(engine.Close(false), 1);
  }
  test::PatchValue<uint32_t>(Path(), 0, 0x30002);
  YDB_DataBaseEngine engine;
  ASSERT_EQ(engine.Open(Path(), true), 1);
  auto plain = test::MakeRecord(500, 1);
  const int64_t plainLocator = engine.InsertRecord(kYdbTableAudit, plain.data(), plain.size());
  EXPECT_EQ(engine.UpgradeTables(0x30003), 3);
  EXPECT_TRUE(engine.Slot(kYdbTableAudit).Compressed());
  EXPECT_EQ(engine.Slot(kYdbTableAudit).segmentNumber, 1u);
  EXPECT_TRUE(engine.Slot(kYdbTableInformation).Compressed());
  EXPECT_EQ(engine.UpgradeTables(0x30004), 4);
  EXPECT_EQ(engine.FindTable(YdbTableName(kYdbTablePair)), 11);
  EXPECT_EQ(engine.UpgradeTables(0x30005), 0x30005);
  auto packed = test::MakeRecord(5000, 2);
  const int64_t packedLocator = engine.InsertRecord(kYdbTableAudit, packed.data(), packed.size());
  ASSERT_EQ(engine.Close(false), 1);

  YDB_DataBaseEngine reader;
  ASSERT_EQ(reader.Open(Path(), false), 1);
  std::vector<uint8_t> back(500);
  ASSERT_EQ(reader.ReadRecord(back.data(), 500, static_cast<uint64_t>(plainLocator)), 1);
  EXPECT_EQ(back, plain) << "older segments keep their plain records";
  back.assign(5000, 0);
  ASSERT_EQ(reader.ReadRecord(back.data(), 5000, static_cast<uint64_t>(packedLocator)), 1);
  EXPECT_EQ(back, packed);
}

TEST_F(WriterTest, StoreTableDescriptorAndWritePrimitiveCodes) {
  YDB_DataBaseEngine engine;
  YDB_TableDescriptor d{};
  EXPECT_EQ(engine.StoreTableDescriptor(2, 0, d), -20);
  CreateSaved(engine);
  const int32_t table = engine.CreateTable(0, "small", 256, 1024);
  std::vector<uint8_t> r(256, 1);
  for (int i = 0; i < 4; ++i) ASSERT_GT(engine.InsertRecord(table, r.data(), r.size()), 0);  // two segments
  EXPECT_EQ(engine.StoreTableDescriptor(70, 0, d), -22);
  d.tableIndex = 5;
  EXPECT_EQ(engine.StoreTableDescriptor(table, 0, d), -23);
  ASSERT_EQ(engine.FindTableDescriptor(table, 0, d), 1);  // held in memory since the overflow
  EXPECT_EQ(d.newerSegment, engine.Slot(table).segmentOffset);
  d.writeCount = 77;
  EXPECT_EQ(engine.StoreTableDescriptor(table, 0, d), 1);
  YDB_TableDescriptor again;
  ASSERT_EQ(engine.FindTableDescriptor(table, 0, again), 1);
  EXPECT_EQ(again.writeCount, 77u);
  EXPECT_EQ(engine.StoreTableDescriptor(table, 1, engine.Slot(table)), 1) << "the newest stays in its slot";
  EXPECT_EQ(engine.StoreTableDescriptor(table, 3, d), -24) << "a descriptor of another segment";
  ASSERT_EQ(engine.WriteHeaderBlock("", 0), 1);
  ASSERT_EQ(engine.Close(false), 1);
  EXPECT_EQ(test::ReadDescriptor(Path(), d.segmentOffset).writeCount, 77u);

  YDB_DataBaseEngine reader;
  ASSERT_EQ(reader.Open(Path(), false), 1);
  EXPECT_EQ(reader.WriteAt(r.data(), 1, nullptr, 0), -70);
  EXPECT_EQ(reader.WriteHeaderBlock(r.data(), 1), -130);
  EXPECT_EQ(reader.InsertRecord(table, r.data(), r.size()), -101);
  EXPECT_EQ(reader.UpdateRecord(r.data(), r.size(), 1), -110);
  EXPECT_EQ(reader.StoreTableDescriptor(table, 0, d), -21);
  EXPECT_EQ(reader.Close(false), 1) << "a reader never writes";
}

TEST_F(WriterTest, RenameTable) {
  YDB_DataBaseEngine engine;
  CreateSaved(engine);
  EXPECT_EQ(engine.RenameTable("Quorvantis 2: Meta", std::string(64, 'x')), -147);
  EXPECT_EQ(engine.RenameTable("no such", "y"), -146);
  EXPECT_EQ(engine.RenameTable("Quorvantis 2: Meta", "Quorvantis 2: Meta 2"), 1);
  EXPECT_EQ(engine.FindTable("Quorvantis 2: Meta 2"), 1);
  ASSERT_EQ(engine.WriteHeaderBlock("", 0), 1);
  ASSERT_EQ(engine.Close(false), 1);
  YDB_DataBaseEngine reader;
  ASSERT_EQ(reader.Open(Path(), false), 1);
  EXPECT_EQ(reader.FindTable("Quorvantis 2: Meta 2"), 1);
  EXPECT_EQ(reader.FindTable("Quorvantis 2: Meta"), -6);
}

TEST_F(WriterTest, ARenameOrANewSegmentAloneIsSavedAtClose) {
  // Neither may be lost when nothing else changed before the close: the
  // renamed table would keep its old name, and the new (compressed) segment
  // would lie in the file without a header that points at it.
  struct Case {
    const char* what;
    bool rename;
  };
  for (const Case c : {Case{"rename", true}, Case{"new segment", false}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path());
    YDB_DataBaseEngine engine;
    CreateSaved(engine);
    if (c.rename) {
      ASSERT_EQ(engine.RenameTable("Quorvantis 2: Meta", "Quorvantis 2: Meta 2"), 1);
    } else {
      ASSERT_EQ(engine.AddSegment(kYdbTableInformation, 0), 1);
    }
    ASSERT_EQ(engine.Close(false), 1);

    YDB_DataBaseEngine reader;
    ASSERT_EQ(reader.Open(Path(), false), 1);
    if (c.rename) {
      EXPECT_EQ(reader.FindTable("Quorvantis 2: Meta 2"), 1);
    } else {
      EXPECT_EQ(reader.Slot(kYdbTableInformation).segmentNumber, 1u);
      EXPECT_EQ(reader.Info()->segmentCount, 13u);
    }
  }
}

// A save of one scan cycle, failed at each of its writes and flushes in turn:
// every time the save answers a failure and the database still opens and
// reads whole. Its records keep their old contents (the one rewritten in
// place holds its old or its new bytes, or a mix of both when the fault hit
// that very write), and every appended record reads back exactly or not at
// all.
class SaveFaultTable : public WriterTest {
 protected:
  void SetUp() override {
    YDB_DataBaseEngine engine;
    ASSERT_EQ(CreateStandardDatabase(engine, Path(), {}), 1);
    small_ = static_cast<uint32_t>(engine.CreateTable(kYdbTableFlagIdTable, "small", 1024, 3328));  // 3 a segment
    for (uint32_t i = 0; i < 5; ++i) Keep(engine, kYdbTableDynamicData, test::MakeRecord(1024, i));
    for (uint32_t i = 0; i < 4; ++i) Keep(engine, small_, test::MakeRecord(1024, 100 + i));
    Keep(engine, kYdbTableAudit, test::MakeRecord(3000, 200));
    std::vector<uint8_t> block(1024, 1);
    ASSERT_EQ(engine.WriteHeaderBlock(block.data(), block.size()), 1);
    ASSERT_EQ(engine.Close(false), 1);
    original_ = test::ReadFileBytes(Path());
    rewritten_ = old_.begin()->first;
    newBytes_ = test::MakeRecord(1024, 999);
    std::memcpy(newBytes_.data(), &rewritten_, 8);
  }

  void Keep(YDB_DataBaseEngine& engine, uint32_t table, std::vector<uint8_t> record) {
    const int64_t l = engine.InsertRecord(table, record.data(), record.size());
    ASSERT_GT(l, 0);
    old_[static_cast<uint64_t>(l)] = std::move(record);
  }

  // The cycle's changes: appends into existing segments, into a new segment
  // and into a compressed table, an in-place rewrite (which publishes the
  // appends before it), one more append, the settings block and the close.
  // Answers 1, or the first failure's code (the database is then dropped).
  int64_t Save(YDB_DataBaseEngine& engine) {
    int64_t rc = engine.Open(Path(), true);
    const auto append = [&](uint32_t table, std::vector<uint8_t> record) {
      if (rc <= 0) return;
      rc = engine.InsertRecord(table, record.data(), record.size());
      if (rc > 0) appended_[static_cast<uint64_t>(rc)] = std::move(record);
    };
    for (uint32_t i = 0; i < 3; ++i) append(kYdbTableDynamicData, test::MakeRecord(1024, 300 + i));
    for (uint32_t i = 0; i < 4; ++i) append(small_, test::MakeRecord(1024, 400 + i));
    append(kYdbTableAudit, test::MakeRecord(5000, 500));
    if (rc > 0) rc = engine.UpdateRecord(newBytes_.data(), newBytes_.size(), rewritten_);
    append(kYdbTableDynamicData, test::MakeRecord(1024, 600));
    std::vector<uint8_t> block(1024, 2);
    if (rc > 0) rc = engine.WriteHeaderBlock(block.data(), block.size());
    if (rc > 0) rc = engine.Close(false);
    if (rc <= 0) engine.Close(true);
    return rc;
  }

  void CheckReadsWhole(bool rewriteMayBeTorn) {
    YDB_DataBaseEngine reader;
    ASSERT_EQ(reader.Open(Path(), false), 1);
    std::vector<uint8_t> back;
    for (const auto& [locator, bytes] : old_) {
      back.assign(bytes.size(), 0);
      ASSERT_EQ(reader.ReadRecord(back.data(), back.size(), locator), 1);
      if (locator != rewritten_) {
        EXPECT_EQ(back, bytes);
        continue;
      }
      if (back == bytes || back == newBytes_) continue;
      EXPECT_TRUE(rewriteMayBeTorn) << "the rewritten record changed without being written";
      for (size_t i = 0; i < back.size(); ++i) {
        ASSERT_TRUE(back[i] == bytes[i] || back[i] == newBytes_[i]) << "byte " << i;
      }
    }
    for (const auto& [locator, bytes] : appended_) {
      back.assign(bytes.size(), 0);
      const int32_t rc = reader.ReadRecord(back.data(), back.size(), locator);
      if (rc == 1) {
        EXPECT_EQ(back, bytes) << "a visible appended record is whole";
      } else {
        EXPECT_LT(rc, 0);
      }
    }
    for (uint32_t t = 0; t < reader.Info()->tableCount; ++t) {
      for (int32_t s = static_cast<int32_t>(reader.Slot(t).segmentNumber); s >= 0; --s) {
        int32_t segment = s;
        const uint8_t* image = nullptr;
        const int32_t rc = reader.ReadTable(t, segment, &image);
        EXPECT_GE(rc, 0) << "table " << t << " segment " << s;
      }
    }
  }

  uint32_t small_ = 0;
  std::map<uint64_t, std::vector<uint8_t>> old_, appended_;
  uint64_t rewritten_ = 0;
  std::vector<uint8_t> newBytes_, original_;
};

TEST_F(SaveFaultTable, EveryFailedWriteOrFlushLeavesTheDatabaseConsistent) {
  auto fs = std::make_shared<test::FaultyFileSystem>();
  {
    YDB_DataBaseEngine engine(fs);
    ASSERT_EQ(Save(engine), 1);
  }
  const int operations = fs->Operations();
  ASSERT_GT(operations, 10);
  CheckReadsWhole(false);
  {
    YDB_DataBaseEngine reader;
    ASSERT_EQ(reader.Open(Path(), false), 1);
    std::vector<uint8_t> back(1024);
    ASSERT_EQ(reader.ReadRecord(back.data(), back.size(), rewritten_), 1);
    EXPECT_EQ(back, newBytes_);
    for (const auto& [locator, bytes] : appended_) {
      back.assign(bytes.size(), 0);
      ASSERT_EQ(reader.ReadRecord(back.data(), back.size(), locator), 1) << "a complete save shows every append";
    }
  }

  for (int k = 0; k < operations; ++k) {
    test::WriteFileBytes(Path(), original_);
    appended_.clear();
    fs->Reset();
    fs->FailAt(k);
    int64_t rc;
    {
      YDB_DataBaseEngine engine(fs);
      rc = Save(engine);
    }
    const auto log = fs->Log();
    ASSERT_GT(log.size(), static_cast<size_t>(k));
    SCOPED_TRACE("failed operation " + std::to_string(k) + ": " + log[k]);
    EXPECT_LE(rc, 0) << "the failure must be answered";
    // A failed write may be the rewrite itself, which leaves the record
    // half new; a failed flush never changes it.
    CheckReadsWhole(log[k].starts_with("write "));
  }
  fs->FailAt(-1);
}

}  // namespace
}  // namespace qv
