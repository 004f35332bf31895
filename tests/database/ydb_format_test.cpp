#include <gtest/gtest.h>

#include <cstring>

#include "common/database/ydb_format.h"

namespace qv {
namespace {

TEST(Locator, FieldsAndBounds) {
  const auto l = YDB_RecordLocator::Make(11, 0x3FFFF, (1ull << 39) - 1);
  EXPECT_EQ(l.Table(), 11u);
  EXPECT_EQ(l.Segment(), 0x3FFFFu);
  EXPECT_EQ(l.Position(), (1ull << 39) - 1);
  EXPECT_FALSE(l.Flagged());
  const auto max = YDB_RecordLocator::Make(63, 0x3FFFF, (1ull << 39) - 1);
  EXPECT_EQ(max.value, 0x7FFFFFFFFFFFFFFFull) << "the top bit is never set by Make";
  // Fields wider than their bits are cut, never spill into their neighbours.
  const auto cut = YDB_RecordLocator::Make(64 + 2, 0x40001, 1ull << 39);
  EXPECT_EQ(cut.Table(), 2u);
  EXPECT_EQ(cut.Segment(), 1u);
  EXPECT_EQ(cut.Position(), 0u);
  EXPECT_EQ(YDB_RecordLocator::Make(2, 1, 4).SegmentOffset(), 256u);
  EXPECT_TRUE(YDB_RecordLocator{1ull << 63}.Flagged());
}

TEST(TableNames, CurrentAndOlderGenerations) {
  EXPECT_EQ(YdbTableName(kYdbTableDynamicData), "Quorvantis 2: Dynamic Data");
  EXPECT_EQ(YdbTableName(kYdbTablePair), "Quorvantis 2: Pair");
  EXPECT_EQ(YdbGenerationPrefix(2), "Pmk 5: ");
  EXPECT_EQ(YdbGenerationPrefix(3), "QVL: ");
  EXPECT_EQ(YdbGenerationPrefix(4), "");
  char field[8];
  YdbCopyName(field, sizeof field, "abcdefghij");
  EXPECT_EQ(YdbFieldText(field, sizeof field), "abcdefg");
  EXPECT_EQ(field[7], 0);
}

TEST(DescriptorSanity, Bounds) {
  YDB_TableDescriptor d{};
  d.segmentOffset = 4096;
  d.capacity = 4096;
  d.usedBytes = 1280;
  d.recordSize = 1024;
  EXPECT_TRUE(YdbDescriptorSane(d, 4096, 8192));
  EXPECT_FALSE(YdbDescriptorSane(d, 8192, 100000)) << "not where it was read";
  EXPECT_FALSE(YdbDescriptorSane(d, 4096, 5000)) << "used bytes past the end of the file";
  auto bad = d;
  bad.usedBytes = 5000;
  EXPECT_FALSE(YdbDescriptorSane(bad, 4096, 100000));
  bad = d;
  bad.usedBytes = 100;
  EXPECT_FALSE(YdbDescriptorSane(bad, 4096, 100000));
  bad = d;
  bad.recordSize = 100;
  EXPECT_FALSE(YdbDescriptorSane(bad, 4096, 100000));
  bad = d;
  bad.capacity = 256;
  bad.usedBytes = 256;
  EXPECT_FALSE(YdbDescriptorSane(bad, 4096, 100000));
}

TEST(UnpackedLimit, FollowsZlibsExpansionAndTheCeiling) {
  EXPECT_EQ(YdbUnpackedLimit(0), 64u);
  EXPECT_EQ(YdbUnpackedLimit(100), 100u * 1032 + 64);
  EXPECT_EQ(YdbUnpackedLimit(1ull << 30), kYdbMaxUnpackedLength);
  EXPECT_EQ(YdbUnpackedLimit(UINT64_MAX), kYdbMaxUnpackedLength);
}

TEST(ScanHistory, EncodeDecode) {
  ScanHistoryRecord r;
  r.scanTime = 0x12345678;
  r.previousSize = 20;
  r.previousLocator = YDB_RecordLocator::Make(10, 3, 100).value;
  r.users = 5;
  r.devices = 1000;
  r.scanSeconds = 77;
  r.news = {{3, "Scan finished"}, {1, ""}, {2, "abc"}};
  const auto bytes = r.Encode();
  ASSERT_EQ(bytes.size() % 4, 0u);
  EXPECT_EQ(bytes.size(), r.SizeInWords() * 4u);
  uint32_t words, lines;
  std::memcpy(&words, bytes.data(), 4);
  std::memcpy(&lines, bytes.data() + 48, 4);
  EXPECT_EQ(words + 1, r.SizeInWords());
  EXPECT_EQ(lines, 6u);
  uint64_t previous;
  std::memcpy(&previous, bytes.data() + 12, 8);
  EXPECT_EQ(previous, r.previousLocator);

  const auto back = ScanHistoryRecord::Decode(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->scanTime, r.scanTime);
  EXPECT_EQ(back->previousLocator, r.previousLocator);
  EXPECT_EQ(back->devices, 1000u);
  ASSERT_EQ(back->news.size(), 3u);
  EXPECT_EQ(back->news[0].text, "Scan finished");
  EXPECT_EQ(back->news[1].text, "");
  EXPECT_EQ(back->news[2].kind, 2u);

  // Damaged records: shorter than their word count, an entry past the end,
  // an odd line count.
  EXPECT_FALSE(ScanHistoryRecord::Decode(std::span(bytes).first(bytes.size() - 4)).has_value());
  auto damaged = bytes;
  const uint32_t hugeText = 0x40000000;
  std::memcpy(damaged.data() + 52, &hugeText, 4);
  EXPECT_FALSE(ScanHistoryRecord::Decode(damaged).has_value());
  damaged = bytes;
  const uint32_t odd = 7;
  std::memcpy(damaged.data() + 48, &odd, 4);
  EXPECT_FALSE(ScanHistoryRecord::Decode(damaged).has_value());
  damaged = bytes;
  const uint32_t manyLines = 200;
  std::memcpy(damaged.data() + 48, &manyLines, 4);
  EXPECT_FALSE(ScanHistoryRecord::Decode(damaged).has_value());
  // A text that fills its whole area without a terminating zero stays inside it.
  damaged = bytes;
  std::memset(damaged.data() + 52 + 8, 'x', 16);
  const auto unterminated = ScanHistoryRecord::Decode(damaged);
  ASSERT_TRUE(unterminated.has_value());
  EXPECT_EQ(unterminated->news[0].text, std::string(16, 'x'));
}

}  // namespace
}  // namespace qv
