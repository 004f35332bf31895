// Damaged files: flipped bytes, truncations, links that form a cycle and
// lengths that lie. Every read must answer a code; none may crash or hang
// (the suite also runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_writer.h"
#include "tests/support/temp_home.h"
#include "tests/support/ydb_test_util.h"

namespace qv {
namespace {

class Corruption : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (folder_.Path() / "good.ydb").string();
    YDB_DataBaseEngine w;
    ASSERT_EQ(CreateStandardDatabase(w, path_, {}), 1);
    fixed_ = static_cast<uint32_t>(w.CreateTable(kYdbTableFlagIdTable, "fixed", 256, 1024));
    packed_ = static_cast<uint32_t>(w.CreateTable(kYdbTableFlagCompressed, "packed", 0, 2048));
    for (uint32_t i = 0; i < 40; ++i) {
      auto a = test::MakeRecord(256, i);
      auto b = test::MakeRecord(300 + 50 * i, i, i % 2 == 0);
      records_[static_cast<uint64_t>(w.InsertRecord(fixed_, a.data(), a.size()))] = a;
      records_[static_cast<uint64_t>(w.InsertRecord(packed_, b.data(), b.size()))] = b;
    }
    ASSERT_EQ(w.WriteHeaderBlock("", 0), 1);
    ASSERT_EQ(w.Close(false), 1);
    good_ = test::ReadFileBytes(path_);
    damaged_ = (folder_.Path() / "damaged.ydb").string();
  }

  void WriteDamaged(const std::vector<uint8_t>& bytes) {
    std::ofstream out(damaged_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Opens the damaged file and reads everything there is to read; answers
  // how many record reads succeeded.
  int ReadEverything() {
    YDB_DataBaseEngine r;
    if (r.Open(damaged_, false) != 1) return 0;
    int ok = 0;
    std::vector<uint8_t> buffer(20000);
    for (const auto& [locator, bytes] : records_) {
      const int32_t rc = r.ReadRecord(buffer.data(), bytes.size(), locator);
      EXPECT_TRUE(rc == 1 || rc < 0) << rc;
      ok += rc == 1;
    }
    for (uint32_t t = 0; t < r.Info()->tableCount; ++t) {
      for (int32_t segment = 0; segment < 40; ++segment) {
        int32_t s = segment;
        const uint8_t* image = nullptr;
        uint64_t size = 0;
        const int32_t rc = r.ReadTable(t, s, &image, &size);
        if (rc != 1) break;
        (void)YdbFixedRecordOffsets({image, size}, 256);
        (void)YdbCompressedRecordOffsets({image, size});
      }
      r.FreeTable();
    }
    return ok;
  }

  uint64_t DescriptorOffset(uint32_t table, uint32_t segment) {
    YDB_DataBaseEngine r;
    EXPECT_EQ(r.Open(path_, false), 1);
    YDB_TableDescriptor d;
    EXPECT_EQ(r.FindTableDescriptor(table, segment, d), 1);
    return d.segmentOffset;
  }

  test::TempFolder folder_;
  std::string path_, damaged_;
  uint32_t fixed_ = 0, packed_ = 0;
  std::map<uint64_t, std::vector<uint8_t>> records_;
  std::vector<uint8_t> good_;
};

TEST_F(Corruption, TheUndamagedCopyReadsWhole) {
  WriteDamaged(good_);
  EXPECT_EQ(ReadEverything(), static_cast<int>(records_.size()));
}

// 400 rounds of flipped bytes, drawn from one seed; the rounds are dealt to
// four shards that run side by side, each reading only its own.
constexpr int kFlipRounds = 400;
constexpr int kFlipShards = 4;

class FlippedBytes : public Corruption, public ::testing::WithParamInterface<int> {};

TEST_P(FlippedBytes, FailCleanly) {
  const int shard = GetParam();
  std::mt19937 random(42);
  // Descriptors of every segment, the header, and anywhere in the file.
  std::vector<uint64_t> descriptorStarts;
  for (uint32_t s = 0; s < 10; ++s) descriptorStarts.push_back(DescriptorOffset(fixed_, s));
  for (int round = 0; round < kFlipRounds; ++round) {
    auto bytes = good_;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f) {
      uint64_t at;
      switch (random() % 3) {
        case 0:
          at = random() % 4096;
          break;
        case 1:
          at = descriptorStarts[random() % descriptorStarts.size()] + random() % 256;
          break;
        default:
          at = random() % bytes.size();
          break;
      }
      bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
    }
    if (round % kFlipShards != shard) continue;
    SCOPED_TRACE(round);
    WriteDamaged(bytes);
    ReadEverything();
  }
}

INSTANTIATE_TEST_SUITE_P(Corruption, FlippedBytes, ::testing::Range(0, kFlipShards));

TEST_F(Corruption, TruncatedFilesFailCleanly) {
  const uint64_t size = good_.size();
  for (const uint64_t length : std::vector<uint64_t>{0, 100, 4095, 4096, 5000, 70000, size / 2, size - 1}) {
    SCOPED_TRACE(length);
    WriteDamaged(std::vector<uint8_t>(good_.begin(), good_.begin() + static_cast<ptrdiff_t>(length)));
    const int ok = ReadEverything();
    if (length <= 4096) {
      EXPECT_EQ(ok, 0);
    }
  }
}

TEST_F(Corruption, UsedBytesBeyondCapacityOrFile) {
  const uint64_t newest = test::ReadHeader(path_).newestDescriptor[fixed_];
  const YDB_RecordLocator l = YDB_RecordLocator::Make(fixed_, test::ReadDescriptor(path_, newest).segmentNumber, 4);
  std::vector<uint8_t> buffer(256);
  WriteDamaged(good_);
  test::PatchValue<uint64_t>(damaged_, newest + 88, 4096);  // capacity is 1024
  {
    YDB_DataBaseEngine r;
    ASSERT_EQ(r.Open(damaged_, false), 1);
    EXPECT_EQ(r.ReadRecord(buffer.data(), 256, l.value), YDB_DataBaseEngine::kRecordDescriptorDamaged);
    int32_t s = -1;
    const uint8_t* image = nullptr;
    EXPECT_EQ(r.ReadTable(fixed_, s, &image), YDB_DataBaseEngine::kTableDescriptorDamaged);
  }
  // Used bytes within the capacity but beyond the end of a truncated file:
  // the segment that lies last in the file.
  const auto h = test::ReadHeader(path_);
  const uint32_t last = static_cast<uint32_t>(
      std::max_element(h.newestDescriptor, h.newestDescriptor + h.tableCount) - h.newestDescriptor);
  const auto lastDescriptor = test::ReadDescriptor(path_, h.newestDescriptor[last]);
  ASSERT_GT(lastDescriptor.capacity, 1024u);
  WriteDamaged(good_);
  test::PatchValue<uint64_t>(damaged_, lastDescriptor.segmentOffset + 88, lastDescriptor.capacity);
  std::filesystem::resize_file(damaged_, lastDescriptor.segmentOffset + 600);
  {
    YDB_DataBaseEngine r;
    ASSERT_EQ(r.Open(damaged_, false), 1);
    EXPECT_EQ(r.ReadRecord(buffer.data(), 256, YDB_RecordLocator::Make(last, lastDescriptor.segmentNumber, 4).value),
              YDB_DataBaseEngine::kRecordDescriptorDamaged);
  }
}

TEST_F(Corruption, LinksThatFormACycleEndTheWalk) {
  const uint64_t newest = test::ReadHeader(path_).newestDescriptor[fixed_];
  const uint64_t older = test::ReadDescriptor(path_, newest).olderSegment;
  WriteDamaged(good_);
  // The next older segment links back to the newest one.
  test::PatchValue<uint64_t>(damaged_, older + 104, newest);
  YDB_DataBaseEngine r;
  ASSERT_EQ(r.Open(damaged_, false), 1);
  std::vector<uint8_t> buffer(256);
  EXPECT_EQ(r.ReadRecord(buffer.data(), 256, YDB_RecordLocator::Make(fixed_, 0, 4).value),
            YDB_DataBaseEngine::kChainDamaged);
  YDB_TableDescriptor d;
  EXPECT_EQ(r.FindTableDescriptor(fixed_, 0, d), YDB_DataBaseEngine::kChainDamaged);
}

TEST_F(Corruption, ACycleEndsWithinTheFileEvenWhenTheSegmentCountLies) {
  // The header's segment count is as damaged as the links: the walk may take
  // no more links than the file has room for descriptors.
  const uint64_t newest = test::ReadHeader(path_).newestDescriptor[fixed_];
  const uint64_t older = test::ReadDescriptor(path_, newest).olderSegment;
  WriteDamaged(good_);
  test::PatchValue<uint64_t>(damaged_, older + 104, newest);
  test::PatchValue<uint32_t>(damaged_, 12, 1'000'000);
  YDB_DataBaseEngine r;
  ASSERT_EQ(r.Open(damaged_, false), 1);
  r.Cache().SetEnabled(false);  // so that every link is one counted read
  const uint64_t readsBefore = r.Info()->readCount;
  YDB_TableDescriptor d;
  EXPECT_EQ(r.FindTableDescriptor(fixed_, 0, d), YDB_DataBaseEngine::kChainDamaged);
  EXPECT_LE(r.Info()->readCount - readsBefore, good_.size() / kYdbDescriptorSize + 1);
}

TEST_F(Corruption, ADescriptorNotWhereItsLinkPoints) {
  const uint64_t newest = test::ReadHeader(path_).newestDescriptor[fixed_];
  const uint64_t older = test::ReadDescriptor(path_, newest).olderSegment;
  WriteDamaged(good_);
  test::PatchValue<uint64_t>(damaged_, newest + 104, older + 64);  // into the middle of a segment
  YDB_DataBaseEngine r;
  ASSERT_EQ(r.Open(damaged_, false), 1);
  YDB_TableDescriptor d;
  const int32_t rc = r.FindTableDescriptor(fixed_, 0, d);
  EXPECT_TRUE(rc == YDB_DataBaseEngine::kChainDamaged || rc == -12) << rc;
}

TEST_F(Corruption, AZeroRecordSizeIsRefusedByTheSegmentWalk) {
  const uint64_t newest = test::ReadHeader(path_).newestDescriptor[fixed_];
  WriteDamaged(good_);
  test::PatchValue<uint64_t>(damaged_, newest + 80, 0);
  YDB_DataBaseEngine r;
  ASSERT_EQ(r.Open(damaged_, false), 1);
  int32_t s = -1;
  const uint8_t* image = nullptr;
  uint64_t size = 0;
  ASSERT_EQ(r.ReadTable(fixed_, s, &image, &size), 1);
  EXPECT_FALSE(YdbFixedRecordOffsets({image, size}, 256).has_value());
  EXPECT_FALSE(YdbFixedRecordOffsets({image, size}, 0).has_value());
}

TEST_F(Corruption, TheWriterRefusesADamagedFileCleanly) {
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    auto bytes = good_;
    for (int f = 0; f < 3; ++f) bytes[random() % 4096] ^= static_cast<uint8_t>(1u << (random() % 8));
    const uint64_t newest = test::ReadHeader(path_).newestDescriptor[fixed_];
    bytes[newest + random() % 256] ^= static_cast<uint8_t>(1u << (random() % 8));
    WriteDamaged(bytes);
    YDB_DataBaseEngine w;
    if (w.Open(damaged_, true) != 1) continue;
    auto r = test::MakeRecord(256, 1);
    (void)w.InsertRecord(fixed_, r.data(), r.size());
    (void)w.UpdateRecord(r.data(), r.size(), records_.begin()->first);
    w.Close(true);
  }
}

}  // namespace
}  // namespace qv
