// Databases of several sizes written with the writer and read back with the
// read side, compared with a plain map of what was written.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_writer.h"
#include "tests/support/temp_home.h"
#include "tests/support/ydb_test_util.h"

namespace qv {
namespace {

struct Written {
  uint32_t table;
  std::vector<uint8_t> bytes;
};

// Writes `count` records spread over fixed, variable and compressed tables of
// small segments, so that many records sit at segment boundaries.
std::map<uint64_t, Written> WriteDatabase(const std::string& path, int count, uint32_t seed, bool reopenMidway) {
  std::map<uint64_t, Written> oracle;
  YDB_DataBaseEngine w;
  EXPECT_EQ(CreateStandardDatabase(w, path, {}), 1);
  const int32_t fixed = w.CreateTable(kYdbTableFlagIdTable, "fixed", 192, 1024);       // 4 per segment, 64 spare
  const int32_t variable = w.CreateTable(0, "variable", 0, 2048);
  const int32_t packed = w.CreateTable(kYdbTableFlagCompressed, "packed", 0, 1024);
  std::mt19937 random(seed);
  for (int i = 0; i < count; ++i) {
    if (reopenMidway && i == count / 2) {
      EXPECT_EQ(w.WriteHeaderBlock("", 0), 1);
      EXPECT_EQ(w.Close(false), 1);
      EXPECT_EQ(w.Open(path, true), 1);
    }
    uint32_t table;
    std::vector<uint8_t> record;
    switch (i % 4) {
      case 0:
        table = static_cast<uint32_t>(fixed);
        record = test::MakeRecord(192, static_cast<uint32_t>(i));
        break;
      case 1: {
        table = static_cast<uint32_t>(variable);
        // Sizes around the 64-byte grid and the segment's room, now and then
        // larger than a whole segment.
        const uint64_t sizes[] = {1, 63, 64, 65, 127, 1791, 1792, 1793, 2048, 5000};
        record = test::MakeRecord(sizes[random() % std::size(sizes)], static_cast<uint32_t>(i), false);
        break;
      }
      case 2:
        table = static_cast<uint32_t>(packed);
        record = test::MakeRecord(100 + random() % 3000, static_cast<uint32_t>(i), random() % 2 == 0);
        break;
      default:
        table = kYdbTableDynamicData;
        record = test::MakeRecord(1024, static_cast<uint32_t>(i));
        break;
    }
    const int64_t l = w.InsertRecord(table, record.data(), record.size());
    EXPECT_GT(l, 0) << "record " << i;
    if (l <= 0) break;
    oracle[static_cast<uint64_t>(l)] = Written{table, record};
  }
  EXPECT_EQ(w.WriteHeaderBlock("", 0), 1);
  EXPECT_EQ(w.Close(false), 1);
  return oracle;
}

class RoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RoundTrip, EveryRecordReadsBackAsWritten) {
  test::TempFolder folder;
  const auto path = (folder.Path() / "round.ydb").string();
  const int count = GetParam();
  const auto oracle = WriteDatabase(path, count, static_cast<uint32_t>(count), count > 100);
  ASSERT_EQ(oracle.size(), static_cast<size_t>(count));

  for (const bool cacheOn : {true, false}) {
    SCOPED_TRACE(cacheOn ? "cache on" : "cache off");
    YDB_DataBaseEngine r;
    ASSERT_EQ(r.Open(path, false), 1);
    r.Cache().SetEnabled(cacheOn);
    for (const auto& [locator, written] : oracle) {
      std::vector<uint8_t> back(written.bytes.size());
      ASSERT_EQ(r.ReadRecord(back.data(), back.size(), locator), 1) << std::hex << locator;
      ASSERT_EQ(back, written.bytes) << std::hex << locator;
    }
    // Whole segments of the fixed table hold the same records in order.
    const int32_t fixed = r.FindTable("fixed");
    std::map<uint64_t, const Written*> fixedRecords;
    for (const auto& [locator, written] : oracle) {
      if (written.table == static_cast<uint32_t>(fixed)) fixedRecords[locator] = &written;
    }
    size_t seen = 0;
    for (int32_t segment = 0; segment <= static_cast<int32_t>(r.Slot(fixed).segmentNumber); ++segment) {
      int32_t s = segment;
      const uint8_t* buffer = nullptr;
      uint64_t size = 0;
      const int32_t rc = r.ReadTable(fixed, s, &buffer, &size);
      if (rc == 0) continue;
      ASSERT_EQ(rc, 1);
      const auto offsets = YdbFixedRecordOffsets({buffer, size}, 192);
      ASSERT_TRUE(offsets.has_value());
      for (const uint64_t at : *offsets) {
        const auto l = YDB_RecordLocator::Make(fixed, s, at / 64).value;
        ASSERT_TRUE(fixedRecords.count(l));
        EXPECT_EQ(std::memcmp(buffer + at, fixedRecords[l]->bytes.data(), 192), 0);
        ++seen;
      }
      r.FreeTable(buffer);
    }
    EXPECT_EQ(seen, fixedRecords.size());
    // The compressed table's segments walk by their heads.
    const int32_t packed = r.FindTable("packed");
    size_t packedSeen = 0;
    for (int32_t segment = 0; segment <= static_cast<int32_t>(r.Slot(packed).segmentNumber); ++segment) {
      int32_t s = segment;
      const uint8_t* buffer = nullptr;
      uint64_t size = 0;
      if (r.ReadTable(packed, s, &buffer, &size) != 1) continue;
      const auto offsets = YdbCompressedRecordOffsets({buffer, size});
      ASSERT_TRUE(offsets.has_value());
      packedSeen += offsets->size();
    }
    EXPECT_EQ(packedSeen, static_cast<size_t>((count + 1) / 4));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoundTrip, ::testing::Values(1, 3, 4, 5, 17, 64, 250, 1000));

}  // namespace
}  // namespace qv
