#include <gtest/gtest.h>

#include "common/database/ydb_cache.h"
#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_writer.h"
#include "tests/support/temp_home.h"
#include "tests/support/ydb_test_util.h"

namespace qv {
namespace {

// A descriptor image for a segment at `start` of `capacity` bytes.
std::vector<uint8_t> DescriptorBlock(uint64_t start, uint64_t capacity, uint64_t size, uint64_t writeCount = 0) {
  std::vector<uint8_t> block(size, 0);
  YDB_TableDescriptor d{};
  d.segmentOffset = start;
  d.capacity = capacity;
  d.writeCount = writeCount;
  std::memcpy(d.signature, kYdbSignature, 12);
  std::memcpy(block.data(), &d, sizeof d);
  return block;
}

void AddUnit(YDB_Cache& cache, uint64_t start, uint64_t bytes, int hits) {
  const auto block = DescriptorBlock(start, 1 << 20, bytes, 5);
  ASSERT_EQ(cache.OpenSegmentUnit(block.data(), block.size()), 1);
  ASSERT_EQ(cache.Store(block.data(), block.size(), start), 1);
  uint8_t b;
  for (int i = 0; i < hits; ++i) ASSERT_TRUE(cache.Lookup(&b, 1, start));
}

TEST(Cache, TrimRetiresTheLeastHitUnitsFirst) {
  YDB_Cache cache(16, 0, "");
  AddUnit(cache, 0x100000, 600 << 10, 0);
  AddUnit(cache, 0x200000, 600 << 10, 3);
  AddUnit(cache, 0x300000, 600 << 10, 9);
  EXPECT_EQ(cache.Trim(), 0) << "fits 16 MB";
  cache.SetLimits(1, 0, "");
  EXPECT_EQ(cache.Trim(), 1);
  ASSERT_EQ(cache.UnitCount(), 1u);
  EXPECT_EQ(cache.Units().front().start, 0x300000u);
  EXPECT_EQ(cache.BytesHeld(), 600u << 10);
  const auto s = cache.Statistics(nullptr);
  EXPECT_EQ(s[11], 12u) << "hits of retired units stay counted";
}

TEST(Cache, PinnedUnitsAreNeverEvicted) {
  YDB_Cache cache(4, 0, "");
  AddUnit(cache, 0x100000, 2 << 20, 0);
  const_cast<CacheUnit&>(cache.Units().front()).pinned = true;  // never done by the program itself
  cache.SetLimits(1, 0, "");
  EXPECT_EQ(cache.Trim(), 0);
  EXPECT_EQ(cache.UnitCount(), 1u);
}

TEST(Cache, AStoreKeepsTheMemoryLimit) {
  // Three units of 600 KB under a 1 MB limit: each store makes room by
  // retiring the least hit other unit, and the bytes held never pass 1 MB.
  YDB_Cache cache(1, 0, "");
  AddUnit(cache, 0x100000, 600 << 10, 5);
  EXPECT_EQ(cache.BytesHeld(), 600u << 10);
  AddUnit(cache, 0x200000, 600 << 10, 0);
  EXPECT_EQ(cache.UnitCount(), 1u) << "the first unit made room for the second";
  EXPECT_EQ(cache.Units().front().start, 0x200000u);
  EXPECT_LE(cache.BytesHeld(), 1u << 20);

  // A block larger than the limit keeps only what fits.
  YDB_Cache small(1, 0, "");
  const auto block = DescriptorBlock(0x100000, 4 << 20, 3 << 20);
  ASSERT_EQ(small.OpenSegmentUnit(block.data(), block.size()), 1);
  EXPECT_EQ(small.Store(block.data(), block.size(), 0x100000), 1);
  EXPECT_EQ(small.BytesHeld(), 1u << 20);
  uint8_t b[16];
  EXPECT_TRUE(small.Lookup(b, sizeof b, 0x100000 + (1 << 20) - 16));
  EXPECT_FALSE(small.Lookup(b, sizeof b, 0x100000 + (1 << 20)));

  // A pinned unit is never retired to make room; what does not fit is not kept.
  YDB_Cache pinned(1, 0, "");
  AddUnit(pinned, 0x100000, 1 << 20, 0);
  const_cast<CacheUnit&>(pinned.Units().front()).pinned = true;
  const auto other = DescriptorBlock(0x400000, 1 << 20, 4096);
  ASSERT_EQ(pinned.OpenSegmentUnit(other.data(), other.size()), 1);
  EXPECT_EQ(pinned.Store(other.data(), other.size(), 0x400000), -1);
  EXPECT_EQ(pinned.BytesHeld(), 1u << 20);
}

TEST(Cache, AUnitsBufferIsTakenOnceForItsSegment) {
  YDB_Cache cache(16, 0, "");
  const auto block = DescriptorBlock(8192, 65536, 2048);
  ASSERT_EQ(cache.OpenSegmentUnit(block.data(), block.size()), 1);
  const CacheUnit& unit = cache.Units().front();
  EXPECT_EQ(unit.allocated, 65536u);
  const uint8_t* buffer = unit.buffer.get();
  std::vector<uint8_t> more(1000, 7);
  uint64_t at = 8192;
  ASSERT_EQ(cache.Store(block.data(), block.size(), at), 1);
  for (at += block.size(); at + more.size() <= 8192 + 65536; at += more.size()) {
    ASSERT_EQ(cache.Store(more.data(), more.size(), at), 1);
  }
  EXPECT_EQ(unit.buffer.get(), buffer) << "stores never move the buffer";
  EXPECT_EQ(unit.filled, at - 8192);

  // A segment larger than the memory limit gets a buffer of the limit only.
  YDB_Cache small(1, 0, "");
  const auto huge = DescriptorBlock(1 << 20, uint64_t{1} << 40, 2048);  // a damaged capacity
  ASSERT_EQ(small.OpenSegmentUnit(huge.data(), huge.size()), 1);
  EXPECT_EQ(small.Units().front().allocated, 1u << 20);
  EXPECT_EQ(small.Units().front().limit, (1u << 20) + (1u << 20));
}

TEST(Cache, StatisticsBlock) {
  YDB_Cache cache(16, 0, "");
  AddUnit(cache, 0x100000, 4096, 2);
  AddUnit(cache, 0x200000, 1000, 0);  // less than 2048 bytes: counts -1 in the write-count sum
  uint8_t b[8];
  EXPECT_FALSE(cache.Lookup(b, 8, 0x900000));
  cache.SetLimits(16, 8, "/tmp/cache");
  std::string folder;
  const auto s = cache.Statistics(&folder);
  ASSERT_EQ(s.size(), 17u);
  EXPECT_EQ(s[0], 17u);
  EXPECT_EQ(s[1], 1u);
  EXPECT_EQ(s[2], 1u);
  EXPECT_EQ(s[3], 8u << 20);
  EXPECT_EQ(s[4], 16u << 20);
  EXPECT_EQ(s[5], 1u);
  EXPECT_EQ(s[6], 2u);
  EXPECT_EQ(s[7], 8u);
  EXPECT_EQ(s[8], 1u);
  EXPECT_EQ(s[9], 2u);
  EXPECT_EQ(s[10], 2u);
  EXPECT_EQ(s[11], 2u);
  EXPECT_EQ(s[12], 5096u);
  EXPECT_EQ(s[13], 0u);
  EXPECT_EQ(s[14], 4u);  // 5 - 1
  EXPECT_EQ(s[15], 2u);
  EXPECT_EQ(s[16], 0u);
  EXPECT_EQ(folder, "/tmp/cache");

  cache.SetEnabled(false);
  EXPECT_EQ(cache.UnitCount(), 0u);
  EXPECT_EQ(cache.OpenSegmentUnit(b, 8), -1);
  const auto after = cache.Statistics(nullptr);
  EXPECT_EQ(after[5], 0u);
  EXPECT_EQ(after[9], 2u);
  EXPECT_EQ(after[11], 2u);
}

TEST(Cache, StoreKeepsTheBufferContiguous) {
  YDB_Cache cache(16, 0, "");
  const auto block = DescriptorBlock(8192, 65536, 2048);
  cache.OpenSegmentUnit(block.data(), block.size());
  EXPECT_EQ(cache.Store(block.data(), block.size(), 8192), 1);
  std::vector<uint8_t> more(100, 7);
  EXPECT_EQ(cache.Store(more.data(), more.size(), 8192 + 4096), -2) << "a gap";
  uint64_t start = 8192 + 4096, end = start + 100;
  EXPECT_TRUE(cache.Widen(start, end));
  EXPECT_EQ(start, 8192u + 2048);
  EXPECT_EQ(cache.Store(more.data(), more.size(), 8192 + 2048), 1);
  EXPECT_EQ(cache.Units().front().filled, 2148u);
  // A block that runs past the segment is clipped to it.
  std::vector<uint8_t> tail(4096, 9);
  EXPECT_EQ(cache.Store(tail.data(), tail.size(), 8192 + 2148), 1);
  EXPECT_EQ(cache.Store(tail.data(), tail.size(), 8192 + 6244), 1);
  std::vector<uint8_t> big(65536, 1);
  EXPECT_EQ(cache.Store(big.data(), big.size(), 8192 + 10340), 1);
  EXPECT_EQ(cache.Units().front().filled, 65536u);
}

class EngineCache : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (folder_.Path() / "net.ydb").string();
    YDB_DataBaseEngine w;
    ASSERT_EQ(CreateStandardDatabase(w, path_, {}), 1);
    table_ = static_cast<uint32_t>(w.CreateTable(kYdbTableFlagIdTable, "small", 1024, 4352));  // 4 per segment
    for (uint32_t i = 0; i < 10; ++i) {
      records_.push_back(test::MakeRecord(1024, i));
      locators_.push_back(static_cast<uint64_t>(w.InsertRecord(table_, records_.back().data(), 1024)));
    }
    ASSERT_EQ(w.WriteHeaderBlock("", 0), 1);
    ASSERT_EQ(w.Close(false), 1);
  }

  test::TempFolder folder_;
  std::string path_;
  uint32_t table_ = 0;
  std::vector<std::vector<uint8_t>> records_;
  std::vector<uint64_t> locators_;
};

TEST_F(EngineCache, ADescriptorReadOpensASegmentUnitAndServesItsNeighbours) {
  YDB_DataBaseEngine e;
  ASSERT_EQ(e.Open(path_, false), 1);
  e.Cache().Clear();
  const uint64_t readsBefore = e.Info()->readCount;
  const uint64_t bytesBefore = e.Info()->bytesRead;
  YDB_TableDescriptor d;
  ASSERT_EQ(e.ReadAt(&d, 0, true, false, 256, 4096), 1);
  EXPECT_EQ(e.Info()->bytesRead - bytesBefore, 2048u);
  ASSERT_EQ(e.Cache().UnitCount(), 1u);
  const auto& unit = e.Cache().Units().front();
  EXPECT_EQ(unit.start, 4096u);
  EXPECT_EQ(unit.limit, 4096u + d.capacity);
  EXPECT_TRUE(unit.segmentUnit);
  std::vector<uint8_t> bytes(1024);
  ASSERT_EQ(e.ReadAt(bytes.data(), 0, true, false, 1024, 4352), 1);
  EXPECT_EQ(e.Info()->readCount - readsBefore, 1u) << "served from memory";

  // A read inside the unit beyond its filled end joins the buffer.
  ASSERT_EQ(e.ReadAt(bytes.data(), 0, true, false, 64, 4096 + 10000), 1);
  EXPECT_EQ(e.Cache().Units().front().filled, 10064u);
  std::vector<uint8_t> direct(64);
  e.Cache().SetEnabled(false);
  ASSERT_EQ(e.ReadAt(direct.data(), 0, true, false, 64, 4096 + 10000), 1);
  EXPECT_TRUE(std::equal(direct.begin(), direct.end(), bytes.begin()));
}

TEST_F(EngineCache, AWidenedReadPastTheEndOfTheFileSucceeds) {
  YDB_DataBaseEngine e;
  ASSERT_EQ(e.Open(path_, false), 1);
  const uint64_t size = std::filesystem::file_size(path_);
  std::vector<uint8_t> bytes(100);
  EXPECT_EQ(e.ReadAt(bytes.data(), 0, true, false, 100, size - 100), 1);
  EXPECT_EQ(e.ReadAt(bytes.data(), 0, true, false, 100, size - 50), -36);
}

TEST_F(EngineCache, RecordsReadThroughTheCacheMatchTheFile) {
  YDB_DataBaseEngine e;
  ASSERT_EQ(e.Open(path_, false), 1);
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < locators_.size(); ++i) {
      std::vector<uint8_t> back(1024);
      ASSERT_EQ(e.ReadRecord(back.data(), 1024, locators_[i]), 1);
      EXPECT_EQ(back, records_[i]);
    }
  }
  const auto s = e.Cache().Statistics(nullptr);
  EXPECT_GE(s[11], 10u);
}

TEST_F(EngineCache, ConfigureCache) {
  YDB_DataBaseEngine e;
  EXPECT_EQ(e.ConfigureCache(1, 0, ""), 1);
  EXPECT_EQ(e.Cache().Statistics(nullptr)[4], 16u << 20) << "nothing open: unchanged";
  ASSERT_EQ(e.Open(path_, false), 1);
  EXPECT_EQ(e.ConfigureCache(32, 4, ""), 1);
  EXPECT_EQ(e.Cache().Statistics(nullptr)[4], 16u << 20) << "a disk limit needs a folder";
  EXPECT_EQ(e.ConfigureCache(32, 4, "/var/cache/x"), 1);
  const auto s = e.Cache().Statistics(nullptr);
  EXPECT_EQ(s[4], 32u << 20);
  EXPECT_EQ(s[3], 4u << 20);
}

TEST_F(EngineCache, InvalidationDropsUnitsOfSegmentsThatChanged) {
  YDB_DataBaseEngine reader;
  ASSERT_EQ(reader.Open(path_, false), 1);
  std::vector<uint8_t> back(1024);
  ASSERT_EQ(reader.ReadRecord(back.data(), 1024, locators_[1]), 1);  // oldest segment, now cached
  ASSERT_EQ(reader.ReadRecord(back.data(), 1024, locators_[5]), 1);
  EXPECT_EQ(reader.InvalidateCache(false), 0u) << "nothing changed";

  auto rewritten = test::MakeRecord(1024, 500);
  {
    YDB_DataBaseEngine writer;
    ASSERT_EQ(writer.Open(path_, true), 1);
    ASSERT_EQ(writer.UpdateRecord(rewritten.data(), 1024, locators_[1]), 1);
    ASSERT_EQ(writer.WriteHeaderBlock("", 0), 1);
    ASSERT_EQ(writer.Close(false), 1);
  }
  ASSERT_EQ(reader.CheckChanged(), 1);
  ASSERT_EQ(reader.Open(path_, false), 1);  // a re-mount keeps older segments' units
  ASSERT_EQ(reader.ReadRecord(back.data(), 1024, locators_[1]), 1);
  EXPECT_EQ(back, records_[1]) << "the unit of the older segment is stale";

  EXPECT_EQ(reader.InvalidateCache(false), 1u);
  ASSERT_EQ(reader.ReadRecord(back.data(), 1024, locators_[1]), 1);
  EXPECT_EQ(back, rewritten);
  ASSERT_EQ(reader.ReadRecord(back.data(), 1024, locators_[5]), 1);
  EXPECT_EQ(back, records_[5]);

  const size_t units = reader.Cache().UnitCount();
  EXPECT_GT(units, 0u);
  EXPECT_EQ(reader.InvalidateCache(true), units);
  EXPECT_EQ(reader.Cache().UnitCount(), 0u);
}

// A unit whose descriptor changed in a field that a save leaves alone (here
// damage: another database's identity) is dropped as well: a re-mount walks
// the descriptor the file holds, and finds the damage as a first mount does.
TEST_F(EngineCache, InvalidationDropsUnitsWhoseDescriptorChangedInAnyField) {
  YDB_DataBaseEngine reader;
  ASSERT_EQ(reader.Open(path_, false), 1);
  std::vector<uint8_t> back(1024);
  ASSERT_EQ(reader.ReadRecord(back.data(), 1024, locators_[1]), 1);  // the oldest segment's unit
  YDB_TableDescriptor oldest;
  ASSERT_EQ(reader.FindTableDescriptor(table_, 0, oldest), 1);
  test::PatchValue<double>(path_, oldest.segmentOffset + offsetof(YDB_TableDescriptor, databaseIdentity), 4.5);
  EXPECT_EQ(reader.InvalidateCache(false), 1u);
  ASSERT_EQ(reader.Open(path_, false), 1);
  YDB_TableDescriptor now;
  ASSERT_EQ(reader.FindTableDescriptor(table_, 0, now), 1);
  EXPECT_EQ(now.databaseIdentity, 4.5);
}

}  // namespace
}  // namespace qv
