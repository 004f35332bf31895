#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_writer.h"
#include "common/database/zlib_binder.h"
#include "tests/support/file_contents.h"
#include "tests/support/name_exchange.h"
#include "tests/support/named_pipe.h"
#include "tests/support/temp_home.h"
#include "tests/support/ydb_test_util.h"

namespace qv {
namespace {

YDB_FileHeader ValidHeader() {
  YDB_FileHeader h{};
  h.writtenVersion = kYdbWrittenVersion;
  h.readVersion = kYdbReadVersion;
  h.writeVersion = kYdbWriteVersion;
  std::memcpy(h.signature, kYdbSignature, 12);
  h.tableCount = 3;
  h.firstDescriptor[0] = 4096;
  h.firstDescriptor[1] = 8192;
  h.firstDescriptor[2] = 12288;
  return h;
}

TEST(HeaderDecode, StatusesAndMountFlags) {
  struct Case {
    const char* what;
    void (*change)(YDB_FileHeader&);
    uint32_t status;
    uint32_t mountFlags;
    bool writable;
  };
  const Case cases[] = {
      {"current", [](YDB_FileHeader&) {}, 0, 0, true},
      {"signature one letter off", [](YDB_FileHeader& h) { h.signature[3] = 's'; }, 1, 0, false},
      {"signature zero byte", [](YDB_FileHeader& h) { h.signature[11] = '!'; }, 1, 0, false},
      {"four entries, count 3", [](YDB_FileHeader& h) { h.firstDescriptor[3] = 16384; }, 1, 0, false},
      {"count 4, three entries", [](YDB_FileHeader& h) { h.tableCount = 4; }, 1, 0, false},
      {"foreign version bits", [](YDB_FileHeader& h) { h.writeVersion = 0x3F007; }, 1, 0, false},
      {"foreign high bits", [](YDB_FileHeader& h) { h.readVersion = 0x10030006; }, 1, 0, false},
      {"needs newer program", [](YDB_FileHeader& h) { h.readVersion = 0x30009; }, 6, 0, false},
      {"too old", [](YDB_FileHeader& h) { h.writtenVersion = 0x20005; }, 2, 0, false},
      {"too old and needs newer", [](YDB_FileHeader& h) { h.writtenVersion = 0x20005; h.readVersion = 0x30009; }, 6, 0,
       false},
      {"newer writer", [](YDB_FileHeader& h) { h.writtenVersion = 0x30009; }, 0, 8, true},
      {"write version too new", [](YDB_FileHeader& h) { h.writeVersion = 0x30009; }, 0, 3, false},
      {"read-only flag", [](YDB_FileHeader& h) { h.headerFlags = kYdbHeaderFlagReadOnly; }, 0, 1, false},
      {"all 64 tables",
       [](YDB_FileHeader& h) {
         h.tableCount = 64;
         for (int i = 0; i < 64; ++i) h.firstDescriptor[i] = 4096 + 512ull * i;
       },
       0, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto h = ValidHeader();
    c.change(h);
    bool writable = true, valid = false;
    const auto info = DB_Info::FromHeader(h, writable, valid);
    EXPECT_EQ(info.status, c.status);
    EXPECT_EQ(info.mountFlags, c.mountFlags);
    EXPECT_EQ(writable, c.writable);
    EXPECT_EQ(valid, c.status == 0);
    EXPECT_EQ(info.unchanged, 1);
  }
}

TEST(HeaderDecode, StampWritesTheSummaryOnlyWhenChanged) {
  auto h = ValidHeader();
  bool w, v;
  auto info = DB_Info::FromHeader(h, w, v);
  info.segmentCount = 9;
  info.StampHeader(h, 0);
  EXPECT_EQ(h.segmentCount, 0u);
  info.unchanged = 0;
  info.StampHeader(h, 0x30010);
  EXPECT_EQ(h.segmentCount, 9u);
  EXPECT_EQ(h.writtenVersion, 0x30010u);
  EXPECT_NE(h.lastWriteTime, 0.0);
  const double stamped = h.lastWriteTime;
  info.StampHeader(h, 0, true);
  EXPECT_EQ(h.lastWriteTime, stamped);
  EXPECT_EQ(h.writtenVersion, kYdbWrittenVersion);
}

TEST(DatabaseBelowTheDataFolder, ALinkOnTheWayOrAtItsNameIsFollowedOnlyWhenRootOrThisAccountOwnsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another account needs root";
  test::TempHome home;
  test::TempFolder outside;
  const auto target = outside.Path() / "net.ydb";
  {
    YDB_DataBaseEngine writer;
    ASSERT_EQ(CreateStandardDatabase(writer, target.string(), {}), 1);
    ASSERT_EQ(writer.Close(false), 1);
  }
  const std::string before = test::ReadFile(target);
  const auto atName = home.Path() / "net.ydb";
  const auto onTheWay = home.Path() / "databases";
  const auto toMake = home.Path() / "new.ydb";
  std::filesystem::create_symlink(target, atName);
  std::filesystem::create_directory_symlink(outside.Path(), onTheWay);
  std::filesystem::create_symlink(outside.Path() / "new.ydb", toMake);
  for (const auto& link : {atName, onTheWay, toMake}) ASSERT_EQ(::lchown(link.c_str(), 4321, static_cast<gid_t>(-1)), 0);
  for (const auto& path : {atName, onTheWay / "net.ydb"}) {
    for (const bool write : {true, false}) {
      YDB_DataBaseEngine engine;
      EXPECT_EQ(engine.Open(path.string(), write), -30) << path;
      EXPECT_NE(engine.ErrorText().find("owned by uid 4321"), std::string::npos) << engine.ErrorText();
    }
  }
  {
    YDB_DataBaseEngine engine;
    EXPECT_LT(CreateStandardDatabase(engine, toMake.string(), {}), 0);
    EXPECT_NE(engine.ErrorText().find("owned by uid 4321"), std::string::npos) << engine.ErrorText();
  }
  EXPECT_FALSE(std::filesystem::exists(outside.Path() / "new.ydb"));
  EXPECT_EQ(test::ReadFile(target), before);
  // Root's own links are the administrator's: followed.
  for (const auto& link : {atName, onTheWay}) ASSERT_EQ(::lchown(link.c_str(), 0, static_cast<gid_t>(-1)), 0);
  for (const auto& path : {atName, onTheWay / "net.ydb"}) {
    YDB_DataBaseEngine engine;
    EXPECT_EQ(engine.Open(path.string(), true), 1) << path << ": " << engine.ErrorText();
    EXPECT_EQ(engine.Close(false), 1);
  }
}

// Root's own link at the database's name leads into a folder that a member
// exchanges, over and over, with its own link to a folder outside holding a
// root-only database of its choosing, while the engine mounts for writing
// and saves 100 times: every mount is the system's database or refused;
// the outside one is never mounted nor written.
TEST(DatabaseBelowTheDataFolder, ExchangingAFolderBehindRootsLinkNeverMountsTheDatabaseOutside) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another account needs root";
  test::TempHome home;
  test::TempFolder outside;
  const auto store = home.Path() / "store";
  std::filesystem::create_directories(store);
  const auto make = [](const std::filesystem::path& path) {
    YDB_DataBaseEngine writer;
    EXPECT_EQ(CreateStandardDatabase(writer, path.string(), {}), 1);
    EXPECT_EQ(writer.Close(false), 1);
    return test::ReadHeader(path).databaseIdentity;
  };
  const double inside = make(store / "net.ydb");
  const auto theirs = outside.Path() / "net.ydb";
  const double foreign = make(theirs);
  ASSERT_NE(inside, foreign);
  ASSERT_EQ(::chmod(theirs.c_str(), 0600), 0);
  const std::string theirBytes = test::ReadFile(theirs);
  const auto theirTime = std::filesystem::last_write_time(theirs);
  std::filesystem::create_symlink("store/net.ydb", home.Path() / "net.ydb");
  const auto swap = home.Path() / "swap";
  std::filesystem::create_directory_symlink(outside.Path(), swap);
  ASSERT_EQ(::lchown(swap.c_str(), 65534, static_cast<gid_t>(-1)), 0);

  int mounted = 0;
  int foreignMounts = 0;
  {
    test::NameExchange member(home.Path(), "store", "swap");
    for (int run = 0; run < 100; ++run) {
      member.WaitForExchange();
      ASSERT_FALSE(member.Refused()) << "the file system cannot exchange names: " << member.Error();
      YDB_DataBaseEngine engine;
      const int32_t opened = engine.Open((home.Path() / "net.ydb").string(), true);
      if (opened != 1) {
        EXPECT_EQ(opened, -30);
        continue;
      }
      ++mounted;
      if (engine.Header().databaseIdentity != inside) ++foreignMounts;
      // A save: the header written back.
      uint8_t block[16] = {static_cast<uint8_t>(run)};
      EXPECT_EQ(engine.WriteHeaderBlock(block, sizeof block), 1);
      EXPECT_EQ(engine.Close(false), 1);
    }
  }
  EXPECT_EQ(foreignMounts, 0);
  EXPECT_TRUE(test::ReadFile(theirs) == theirBytes) << "the database outside was written";
  EXPECT_TRUE(std::filesystem::last_write_time(theirs) == theirTime) << "the database outside was written";
  RecordProperty("mounted", mounted);
}

// A named pipe at the database's name is refused at once, and the refusal
// says the name and what stands there.
TEST(DatabaseBelowTheDataFolder, APipeAtTheNameIsRefusedWithItsNameAndWhy) {
  test::TempHome home;
  const auto path = home.Path() / "net.ydb";
  test::NamedPipe pipe(path);
  for (const bool write : {true, false}) {
    YDB_DataBaseEngine engine;
    EXPECT_EQ(engine.Open(path.string(), write), -30);
    EXPECT_EQ(engine.ErrorText(), "it is a named pipe, not a file");
    EXPECT_EQ(engine.LastOpenStatus().Text(), "cannot open " + path.string() + ": it is a named pipe, not a file");
  }
  EXPECT_FALSE(pipe.Released());
}

// A saved database with records in several tables and segments.
class ReadSideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (folder_.Path() / "net.ydb").string();
    YDB_DataBaseEngine w;
    ASSERT_EQ(CreateStandardDatabase(w, path_, {}), 1);
    small_ = w.CreateTable(kYdbTableFlagIdTable, "small", 1024, 2304);  // two records per segment
    for (uint32_t i = 0; i < 5; ++i) {
      records_.push_back(test::MakeRecord(1024, i));
      locators_.push_back(static_cast<uint64_t>(w.InsertRecord(small_, records_.back().data(), 1024)));
    }
    audit_ = test::MakeRecord(2000, 77);
    auditLocator_ = static_cast<uint64_t>(w.InsertRecord(kYdbTableAudit, audit_.data(), audit_.size()));
    std::vector<uint8_t> block(1024, 3);
    ASSERT_EQ(w.WriteHeaderBlock(block.data(), block.size()), 1);
    ASSERT_EQ(w.Close(false), 1);
  }

  test::TempFolder folder_;
  std::string path_;
  int32_t small_ = -1;
  std::vector<std::vector<uint8_t>> records_;
  std::vector<uint64_t> locators_;
  std::vector<uint8_t> audit_;
  uint64_t auditLocator_ = 0;
};

TEST_F(ReadSideTest, OpenResults) {
  YDB_DataBaseEngine engine;
  EXPECT_EQ(engine.Open((folder_.Path() / "missing.ydb").string(), false), -30);
  EXPECT_EQ(engine.LastSystemError(), ENOENT);
  EXPECT_FALSE(engine.ErrorText().empty());
  ASSERT_EQ(engine.Open(path_, false), 1);
  EXPECT_EQ(engine.Info()->tableCount, 13u);
  EXPECT_EQ(engine.Info()->readCount, 14u) << "the header and the 13 newest descriptors";
  std::filesystem::copy_file(path_, folder_.Path() / "copy.ydb");
  EXPECT_EQ(engine.Open((folder_.Path() / "copy.ydb").string(), false), -25);
  EXPECT_TRUE(engine.IsOpen());
  EXPECT_EQ(engine.Open(path_, false), 1) << "the same path mounts again";
  EXPECT_EQ(engine.Close(false), 1);
  EXPECT_EQ(engine.Close(false), 0);

  std::filesystem::resize_file(folder_.Path() / "copy.ydb", 4000);
  EXPECT_EQ(engine.Open((folder_.Path() / "copy.ydb").string(), false), -26);
  EXPECT_FALSE(engine.IsOpen());
}

TEST_F(ReadSideTest, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
  // Opening a FIFO for reading waits until some process opens it for
  // writing: a database path naming one must be refused at once instead.
  const std::string fifo = (folder_.Path() / "pipe.ydb").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> opened{false};
  std::atomic<bool> rescued{false};
  // Should the open hang, this opens the writer side after a while so that
  // the test ends and reports it.
  std::thread rescue([&] {
    for (int i = 0; i < 200 && !opened.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (opened.load()) return;
    rescued.store(true);
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) ::close(fd);
  });
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write);
    YDB_DataBaseEngine engine;
    EXPECT_EQ(engine.Open(fifo, write), -30);
    EXPECT_EQ(engine.LastOpenStatus().Code(), StatusCode::kNotRegularFile);
    EXPECT_EQ(engine.ErrorText(), "it is a named pipe, not a file");
  }
  opened.store(true);
  rescue.join();
  EXPECT_FALSE(rescued.load()) << "the open waited for a writer of the pipe";
}

TEST_F(ReadSideTest, OnlyARegularFileOpensAndARefusalSaysWhatIsThere) {
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {folder_.Path().string(), "it is a folder, not a file"},
      {"/dev/zero", "it is a device, not a file"},
      {"/dev/null", "it is a device, not a file"},
  };
  for (const Case& c : cases) {
    for (const bool write : {false, true}) {
      SCOPED_TRACE(c.path + (write ? " for writing" : " for reading"));
      YDB_DataBaseEngine engine;
      EXPECT_EQ(engine.Open(c.path, write), -30);
      EXPECT_EQ(engine.LastOpenStatus().Code(), StatusCode::kNotRegularFile);
      EXPECT_EQ(engine.ErrorText(), c.reason);
      EXPECT_FALSE(engine.IsOpen());
    }
  }
}

TEST_F(ReadSideTest, FindTableAndDescriptors) {
  YDB_DataBaseEngine engine;
  EXPECT_EQ(engine.FindTable("small"), -5);
  ASSERT_EQ(engine.Open(path_, false), 1);
  EXPECT_EQ(engine.FindTable("small"), small_);
  EXPECT_EQ(engine.FindTable("Small"), -6);
  EXPECT_EQ(engine.FindTable("Quorvantis 2: Pair"), 11);
  YDB_TableDescriptor d;
  EXPECT_EQ(engine.FindTableDescriptor(small_, 1, d), 1);
  EXPECT_EQ(d.segmentNumber, 1u);
  EXPECT_EQ(engine.FindTableDescriptor(small_, 9, d), 0);
  EXPECT_EQ(d.segmentNumber, 0u) << "the walk ends in the oldest segment";
  EXPECT_EQ(engine.FindTableDescriptor(40, 0, d), -11);
}

TEST_F(ReadSideTest, ReadsRecordsOfEverySegment) {
  YDB_DataBaseEngine engine;
  ASSERT_EQ(engine.Open(path_, false), 1);
  EXPECT_EQ(engine.Slot(small_).segmentNumber, 2u);
  for (size_t i = 0; i < locators_.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<uint8_t> back(1024);
    ASSERT_EQ(engine.ReadRecord(back.data(), back.size(), locators_[i]), 1);
    EXPECT_EQ(back, records_[i]);
  }
  std::vector<uint8_t> half(512);
  EXPECT_EQ(engine.ReadRecord(half.data(), half.size(), locators_[0]), 1);
}

TEST_F(ReadSideTest, LocatorBounds) {
  YDB_DataBaseEngine engine;
  std::vector<uint8_t> buf(4096);
  EXPECT_EQ(engine.ReadRecord(buf.data(), 64, locators_[0]), -40);
  ASSERT_EQ(engine.Open(path_, false), 1);
  const YDB_RecordLocator first{locators_[0]};
  EXPECT_EQ(first.Position(), 4u);
  EXPECT_EQ(engine.ReadRecord(buf.data(), 64, 0), -42);
  EXPECT_EQ(engine.ReadRecord(buf.data(), 64, locators_[0] | YDB_RecordLocator::kFlagBit), -42);
  EXPECT_EQ(engine.ReadRecord(buf.data(), 64, ~0ull), -42);
  EXPECT_EQ(engine.ReadRecord(buf.data(), 64, YDB_RecordLocator::Make(13, 0, 4).value), -43);
  EXPECT_EQ(engine.ReadRecord(buf.data(), 64, YDB_RecordLocator::Make(small_, 0, 36).value), -44);
  EXPECT_EQ(engine.ReadRecord(buf.data(), 1025, locators_[1]), -44);
  EXPECT_EQ(engine.ReadRecord(buf.data(), 1024, YDB_RecordLocator::Make(small_, 7, 4).value),
            YDB_DataBaseEngine::kSegmentNotInChain);
  engine.Close(false);
  EXPECT_EQ(engine.ReadRecord(buf.data(), 64, locators_[0]), -41);
}

TEST_F(ReadSideTest, CompressedRecordFillsOnlyItsUnpackedLength) {
  YDB_DataBaseEngine engine;
  ASSERT_EQ(engine.Open(path_, false), 1);
  std::vector<uint8_t> back(4096, 0xEE);
  ASSERT_EQ(engine.ReadRecord(back.data(), back.size(), auditLocator_), 1);
  EXPECT_TRUE(std::equal(audit_.begin(), audit_.end(), back.begin()));
  EXPECT_TRUE(std::all_of(back.begin() + 2000, back.end(), [](uint8_t b) { return b == 0xEE; }));
  std::vector<uint8_t> part(100);
  ASSERT_EQ(engine.ReadRecord(part.data(), part.size(), auditLocator_), 1);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), audit_.begin()));
}

TEST_F(ReadSideTest, WithoutZlibCompressedReadsFailAndPlainOnesWork) {
  YDB_DataBaseEngine engine;
  ASSERT_EQ(engine.Open(path_, false), 1);
  std::vector<uint8_t> back(2000);
  for (const std::string& name : {std::string("libz-absent.so.1"), std::string(QV_TEST_ZLIB_PARTIAL_PATH)}) {
    SCOPED_TRACE(name);
    SetZlibLibraryName(name);
    EXPECT_EQ(engine.ReadRecord(back.data(), back.size(), auditLocator_), -2);
    std::vector<uint8_t> plain(1024);
    EXPECT_EQ(engine.ReadRecord(plain.data(), plain.size(), locators_[0]), 1);
  }
  SetZlibLibraryName("libz.so.1");
  EXPECT_EQ(engine.ReadRecord(back.data(), back.size(), auditLocator_), 1);
  EXPECT_EQ(back, audit_);
}

TEST_F(ReadSideTest, CompressedHeadChecks) {
  const auto h = test::ReadHeader(path_);
  const uint64_t at = h.newestDescriptor[kYdbTableAudit] + 256;
  const auto head = test::ReadValue<YDB_CompressedHead>(path_, at);
  std::vector<uint8_t> back(2000);
  {
    test::PatchValue<uint32_t>(path_, at + 12, 0);
    YDB_DataBaseEngine engine;
    ASSERT_EQ(engine.Open(path_, false), 1);
    EXPECT_EQ(engine.ReadRecord(back.data(), back.size(), auditLocator_), -49);
  }
  {
    test::PatchValue<uint32_t>(path_, at + 12, 0xFFFFFFF0u);
    YDB_DataBaseEngine engine;
    ASSERT_EQ(engine.Open(path_, false), 1);
    EXPECT_EQ(engine.ReadRecord(back.data(), back.size(), auditLocator_), YDB_DataBaseEngine::kUnpackedLengthDamaged);
  }
  {
    test::PatchValue<uint32_t>(path_, at + 12, head.unpackedLength);
    test::PatchValue<uint32_t>(path_, at + 8, head.packedLength + 64);
    YDB_DataBaseEngine engine;
    ASSERT_EQ(engine.Open(path_, false), 1);
    EXPECT_EQ(engine.ReadRecord(back.data(), back.size(), auditLocator_), -44);
  }
  {
    test::PatchValue<uint32_t>(path_, at + 8, head.packedLength);
    test::PatchValue<uint8_t>(path_, at + 16 + 20, 0xFF);  // a damaged stream
    YDB_DataBaseEngine engine;
    ASSERT_EQ(engine.Open(path_, false), 1);
    const int32_t rc = engine.ReadRecord(back.data(), back.size(), auditLocator_);
    EXPECT_LT(rc, -2);  // zlib's data error minus 1
  }
}

TEST_F(ReadSideTest, ReadTableWalksSegments) {
  YDB_DataBaseEngine engine;
  ASSERT_EQ(engine.Open(path_, false), 1);
  int32_t segment = -1;
  const uint8_t* buffer = nullptr;
  uint64_t size = 0;
  ASSERT_EQ(engine.ReadTable(small_, segment, &buffer, &size), 1);
  EXPECT_EQ(segment, 2);
  EXPECT_EQ(size, 256u + 1024);
  const auto offsets = YdbFixedRecordOffsets({buffer, size}, 1024);
  ASSERT_TRUE(offsets.has_value());
  ASSERT_EQ(offsets->size(), 1u);
  EXPECT_EQ(std::memcmp(buffer + 256, records_[4].data(), 1024), 0);
  EXPECT_FALSE(YdbFixedRecordOffsets({buffer, size}, 768).has_value()) << "the table's record size is required";

  segment = 0;
  const uint8_t* oldest = nullptr;
  ASSERT_EQ(engine.ReadTable(small_, segment, &oldest, &size), 1);
  EXPECT_EQ(size, 256u + 2048);
  EXPECT_EQ(std::memcmp(oldest + 256 + 1024, records_[1].data(), 1024), 0);

  segment = 3;
  EXPECT_EQ(engine.ReadTable(small_, segment, &buffer), -53);
  segment = -1;
  EXPECT_EQ(engine.ReadTable(kYdbTableMeta, segment, &buffer), 0) << "an empty newest segment";
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(engine.ReadTable(13, segment, &buffer), -52);

  EXPECT_EQ(engine.FreeTable(oldest), 1);
  EXPECT_EQ(engine.FreeTable(oldest), -62);
  EXPECT_EQ(engine.FreeTable(), 1);
  EXPECT_EQ(engine.FreeTable(), -62);
  engine.Close(false);
  EXPECT_EQ(engine.FreeTable(), -61);
  EXPECT_EQ(engine.ReadTable(small_, segment, &buffer), -51);
}

TEST_F(ReadSideTest, ReadTableIntoReadsWhatReadTableReadsPastTheCache) {
  YDB_DataBaseEngine cached, direct;
  ASSERT_EQ(cached.Open(path_, false), 1);
  ASSERT_EQ(direct.Open(path_, false), 1);
  const uint64_t heldAtOpen = direct.Cache().BytesHeld();
  YdbSegmentBuffer buffer;
  const int32_t segments = static_cast<int32_t>(cached.Slot(small_).segmentNumber) + 1;
  for (int32_t s = segments - 1; s >= 0; --s) {
    SCOPED_TRACE(s);
    int32_t a = s, b = s;
    const uint8_t* image = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(cached.ReadTable(small_, a, &image, &size), 1);
    const uint8_t* before = buffer.Data();
    const uint64_t capacity = buffer.Capacity();
    ASSERT_EQ(direct.ReadTableInto(small_, b, buffer), 1);
    EXPECT_EQ(a, b);
    ASSERT_EQ(buffer.Size(), size);
    EXPECT_EQ(std::memcmp(buffer.Data(), image, size), 0);
    // One buffer for every segment: it is taken again only to grow.
    if (size <= capacity) {
      EXPECT_EQ(buffer.Data(), before);
    }
  }
  // The walks' descriptor reads may open units of a widened block each; the
  // segments' records never reach the cache.
  EXPECT_LE(direct.Cache().BytesHeld(), heldAtOpen + segments * YDB_Cache::kWidenedRead);

  // The newest segment (-1), an empty one, and the codes of ReadTable.
  int32_t newest = -1;
  ASSERT_EQ(direct.ReadTableInto(small_, newest, buffer), 1);
  EXPECT_EQ(newest, static_cast<int32_t>(direct.Slot(small_).segmentNumber));
  int32_t empty = 0;
  EXPECT_EQ(direct.ReadTableInto(kYdbTableMeta, empty, buffer), 0);
  EXPECT_EQ(buffer.Size(), 0u);
  int32_t beyond = 99;
  EXPECT_EQ(direct.ReadTableInto(small_, beyond, buffer), -53);
  int32_t any = 0;
  EXPECT_EQ(direct.ReadTableInto(40, any, buffer), -52);
  direct.Close(false);
  EXPECT_EQ(direct.ReadTableInto(small_, any, buffer), -51);
}

// Located segments read on several threads at once give what ReadTableInto
// gives, one segment after the other, and the reads count in the summary.
TEST_F(ReadSideTest, LocatedSegmentsReadSideBySide) {
  YDB_DataBaseEngine one, many;
  ASSERT_EQ(one.Open(path_, false), 1);
  ASSERT_EQ(many.Open(path_, false), 1);
  std::vector<YDB_TableDescriptor> located;
  std::vector<std::vector<uint8_t>> expected;
  for (int32_t s = static_cast<int32_t>(many.Slot(small_).segmentNumber); s >= 0; --s) {
    int32_t segment = s;
    YDB_TableDescriptor d;
    ASSERT_EQ(many.LocateTableSegment(small_, segment, d), 1);
    located.push_back(d);
    YdbSegmentBuffer buffer;
    int32_t same = s;
    ASSERT_EQ(one.ReadTableInto(small_, same, buffer), 1);
    expected.emplace_back(buffer.Data(), buffer.Data() + buffer.Size());
  }
  const uint64_t readsBefore = many.Info()->readCount;
  const uint64_t bytesBefore = many.Info()->bytesRead;
  ASSERT_EQ(many.BeginSegmentReads(), 1);
  YDB_DataBaseEngine::SegmentReadTally tally;
  std::vector<std::vector<uint8_t>> got(located.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < located.size(); ++i) {
    threads.emplace_back([&, i] {
      YdbSegmentBuffer buffer;
      for (int round = 0; round < 50; ++round) {
        if (many.ReadLocatedSegment(located[i], buffer, tally) != 1) return;
      }
      got[i].assign(buffer.Data(), buffer.Data() + buffer.Size());
    });
  }
  for (auto& thread : threads) thread.join();
  many.EndSegmentReads(tally);
  EXPECT_EQ(got, expected);
  uint64_t bytes = 0;
  for (const auto& image : expected) bytes += image.size();
  EXPECT_EQ(many.Info()->readCount - readsBefore, 50 * located.size());
  EXPECT_EQ(many.Info()->bytesRead - bytesBefore, 50 * bytes);

  // A segment that the file no longer holds whole is a short read.
  YDB_TableDescriptor beyond = located.front();
  beyond.segmentOffset = std::filesystem::file_size(path_) - 100;
  ASSERT_EQ(many.BeginSegmentReads(), 1);
  YdbSegmentBuffer buffer;
  EXPECT_EQ(many.ReadLocatedSegment(beyond, buffer, tally), -36);
  EXPECT_EQ(buffer.Size(), 0u);
  many.EndSegmentReads(tally);
  // A located segment is what ReadTableInto locates: the codes of ReadTable.
  int32_t segment = 99;
  YDB_TableDescriptor d;
  EXPECT_EQ(many.LocateTableSegment(small_, segment, d), -53);
  segment = 0;
  EXPECT_EQ(many.LocateTableSegment(kYdbTableMeta, segment, d), 0);
}

TEST(SegmentWalk, ReadingALongChainFromTheNewestDownTakesALinkPerSegment) {
  // One record per segment: 400 segments in one chain. Each lookup starts
  // at the nearest newer segment found before, so the descending read of
  // the whole table (the loader's) costs a few reads per segment, not a
  // walk from the newest each time.
  test::TempFolder folder;
  const std::string path = (folder.Path() / "chain.ydb").string();
  constexpr int32_t kSegments = 400;
  {
    YDB_DataBaseEngine w;
    ASSERT_EQ(w.CreateDatabase(path, kYdbCreatorCode, 0, "chain"), 1);
    const int32_t t = w.CreateTable(0, "one per segment", 256, 512);
    ASSERT_EQ(t, 0);
    for (int32_t i = 0; i < kSegments; ++i) {
      auto record = test::MakeRecord(256, static_cast<uint32_t>(i));
      ASSERT_GT(w.InsertRecord(0, record.data(), record.size()), 0);
    }
    ASSERT_EQ(w.Close(false), 1);
  }
  YDB_DataBaseEngine r;
  ASSERT_EQ(r.Open(path, false), 1);
  ASSERT_EQ(r.Slot(0).segmentNumber, static_cast<uint32_t>(kSegments - 1));
  r.Cache().SetEnabled(false);  // every descriptor read is a counted read
  const uint64_t readsBefore = r.Info()->readCount;
  for (int32_t s = kSegments - 1; s >= 0; --s) {
    int32_t segment = s;
    const uint8_t* image = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(r.ReadTable(0, segment, &image, &size), 1) << s;
    YDB_TableDescriptor d;
    std::memcpy(&d, image, sizeof d);
    EXPECT_EQ(d.segmentNumber, static_cast<uint32_t>(s));
    EXPECT_EQ(std::memcmp(image + 256, test::MakeRecord(256, static_cast<uint32_t>(s)).data(), 256), 0) << s;
    r.FreeTable(image);
  }
  EXPECT_LE(r.Info()->readCount - readsBefore, 4u * kSegments);
}

TEST_F(ReadSideTest, HeaderBlockAndReadOnly) {
  YDB_DataBaseEngine engine;
  std::vector<uint8_t> block(2561);
  EXPECT_EQ(engine.ReadHeaderBlock(block.data(), 16), -135);
  EXPECT_EQ(engine.SetReadOnly(), -150);
  ASSERT_EQ(engine.Open(path_, false), 1);
  EXPECT_EQ(engine.ReadHeaderBlock(block.data(), 2561), -137);
  ASSERT_EQ(engine.ReadHeaderBlock(block.data(), 2560), 1);
  EXPECT_EQ(block[1023], 3);
  EXPECT_EQ(block[1024], 0);
  EXPECT_EQ(engine.SetReadOnly(), 1);
  EXPECT_EQ(engine.Info()->mountFlags & 1, 1u);
}

TEST_F(ReadSideTest, CheckChangedFollowsTheWriter) {
  YDB_DataBaseEngine reader;
  ASSERT_EQ(reader.Open(path_, false), 1);
  EXPECT_EQ(reader.CheckChanged(), 0);
  {
    YDB_DataBaseEngine writer;
    ASSERT_EQ(writer.Open(path_, true), 1);
    ASSERT_EQ(writer.WriteHeaderBlock("x", 1), 1);
    ASSERT_EQ(writer.Close(false), 1);
  }
  EXPECT_EQ(reader.CheckChanged(), 1);
  std::filesystem::rename(path_, path_ + ".moved");
  EXPECT_EQ(reader.CheckChanged(), -35);
  EXPECT_EQ(reader.Info()->status & 8, 8u);
  std::filesystem::rename(path_ + ".moved", path_);
  EXPECT_EQ(reader.Open(path_, false), 1);
  EXPECT_EQ(reader.Info()->status, 0u);
}

TEST_F(ReadSideTest, KeepOpenModes) {
  YDB_DataBaseEngine engine;
  ASSERT_EQ(engine.Open(path_, false), 1);
  std::vector<uint8_t> back(1024);
  // Mode 0 reopens the file by name on every read: a moved file is noticed.
  engine.SetKeepOpen(0);
  ASSERT_EQ(engine.ReadRecord(back.data(), back.size(), locators_[3]), 1);
  std::filesystem::rename(path_, path_ + ".moved");
  EXPECT_EQ(engine.ReadRecord(back.data(), back.size(), locators_[2]), -35);
  std::filesystem::rename(path_ + ".moved", path_);
  // Mode 2 keeps the handle across change tests while the name still
  // holds the file it opened.
  engine.SetKeepOpen(2);
  ASSERT_EQ(engine.CheckChanged(), 0);
  ASSERT_EQ(engine.CheckChanged(), 0);
  EXPECT_EQ(engine.ReadRecord(back.data(), back.size(), locators_[2]), 1);
}

// A kept handle (mode 2) is compared with the name's file at each change
// test, as mode 1 opens the name each time: a file moved away leaves the
// database unreachable ("Database not found."), one put in its place is a
// change, and the same file is none.
TEST_F(ReadSideTest, AKeptHandleNoticesTheFileMovedOrReplaced) {
  struct Case {
    const char* what;
    int32_t mode;
    bool replace;  // else move away
  };
  const Case cases[] = {{"mode 1, moved", 1, false},
                        {"mode 2, moved", 2, false},
                        {"mode 1, replaced", 1, true},
                        {"mode 2, replaced", 2, true}};
  const std::string saved = path_ + ".saved";
  std::filesystem::copy_file(path_, saved, std::filesystem::copy_options::overwrite_existing);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::copy_file(saved, path_, std::filesystem::copy_options::overwrite_existing);
    YDB_DataBaseEngine engine;
    ASSERT_EQ(engine.Open(path_, false), 1);
    engine.SetKeepOpen(c.mode);
    ASSERT_EQ(engine.CheckChanged(), 0);
    if (c.replace) {
      // Another database written beside it and renamed over the name.
      const std::string other = path_ + ".other";
      {
        YDB_DataBaseEngine writer;
        ASSERT_EQ(CreateStandardDatabase(writer, other, {}), 1);
        ASSERT_EQ(writer.Close(false), 1);
      }
      std::filesystem::rename(other, path_);
      EXPECT_EQ(engine.CheckChanged(), 1);
      EXPECT_EQ(engine.Info()->status & DB_Info::kStatusUnreachable, 0u);
    } else {
      std::filesystem::rename(path_, path_ + ".moved");
      EXPECT_EQ(engine.CheckChanged(), -35);
      EXPECT_NE(engine.Info()->status & DB_Info::kStatusUnreachable, 0u);
      // Back under its name it is the same database again.
      std::filesystem::rename(path_ + ".moved", path_);
      EXPECT_EQ(engine.CheckChanged(), 0);
      EXPECT_EQ(engine.Info()->status & DB_Info::kStatusUnreachable, 0u);
    }
  }
}

}  // namespace
}  // namespace qv
