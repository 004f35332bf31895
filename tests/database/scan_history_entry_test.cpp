#include "common/database/scan_history_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/database/ydb_format.h"

namespace qv {
namespace {

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t word) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + word * 4, 4);
  return value;
}

TEST(ScanHistoryEntry, TextAreaWordsAroundEveryMultipleOfFour) {
  // L + 1 a multiple of 4: b is L itself; otherwise (L + 5) / 4.
  const struct {
    uint64_t length;
    uint64_t words;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 3}, {4, 2}, {5, 2}, {6, 2}, {7, 7},
               {8, 3}, {11, 11}, {12, 4}, {15, 15}, {16, 5}, {1023, 1023}, {1024, 257}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(ScanHistoryTextWords(c.length), c.words);
    EXPECT_EQ(ScanHistoryEntryWords(c.length), c.words + 2);
  }
}

TEST(ScanHistoryEntry, EntryHoldsSizeCodeAndTheZeroPaddedText) {
  for (const std::string text : {"", "abc", "abcd", "Scan completed", "seven!!"}) {
    SCOPED_TRACE(text);
    std::vector<uint8_t> record(8, 0xEE);  // whatever came before stays
    AppendScanHistoryEntry(record, -1, text);
    const uint64_t words = ScanHistoryTextWords(text.size());
    ASSERT_EQ(record.size(), 8 + 8 + words * 4);
    EXPECT_EQ(record[7], 0xEE);
    EXPECT_EQ(WordAt(record, 2), words);
    EXPECT_EQ(WordAt(record, 3), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 16), text.size()), text);
    for (size_t i = 16 + text.size(); i < record.size(); ++i) ASSERT_EQ(record[i], 0) << "byte " << i;
  }
}

TEST(ScanHistoryEntry, NoticeCodeIsADecimalNumberOrMinusOne) {
  const struct {
    const char* text;
    int32_t code;
  } cases[] = {{"1", 1},   {"0", 0},      {"-2010", -2010}, {"+7", 7},   {"2147483647", 2147483647},
               {"", -1},   {"x", -1},     {"5x", -1},       {" 5", -1},  {"0x10", -1},
               {"-", -1},  {"+-3", -1},   {"++3", -1},      {"2147483648", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ScanHistoryNoticeCode(c.text), c.code);
  }
}

TEST(ScanHistoryEntry, ARecordOfTheSaveLineAloneAndTheChainBack) {
  // The first cycle of a database: only the save's own line, with code 1,
  // and nothing before it.
  ScanHistoryRecord first;
  first.scanTime = 0x2A0B1C00;
  first.news = {{1, "Scan completed (2024-03-05 10:11:12)"}};
  const auto bytes = first.Encode();
  const uint64_t b = ScanHistoryTextWords(first.news[0].text.size());
  EXPECT_EQ(WordAt(bytes, 0), 12 + 2 + b);
  EXPECT_EQ(bytes.size(), (12 + 2 + b + 1) * 4);
  EXPECT_EQ(first.SizeInWords(), 12 + 2 + b + 1);
  EXPECT_EQ(WordAt(bytes, 12), 2u);
  EXPECT_EQ(WordAt(bytes, 13), b);
  EXPECT_EQ(WordAt(bytes, 14), 1u);
  for (size_t word : {2, 3, 4, 7, 9, 10, 11}) EXPECT_EQ(WordAt(bytes, word), 0u) << word;

  // A text whose length + 1 is a multiple of 4 takes L words, and a reader
  // steps over it to the next entry.
  ScanHistoryRecord next;
  next.previousSize = first.SizeInWords();
  next.previousLocator = YDB_RecordLocator::Make(10, 0, 4).value;
  next.news = {{2, "abc"}, {1, "1234567"}, {3, "x"}};
  const auto image = next.Encode();
  EXPECT_EQ(WordAt(image, 2), first.SizeInWords());
  EXPECT_EQ(WordAt(image, 13), 3u);
  EXPECT_EQ(WordAt(image, 13 + 5), 7u);
  EXPECT_EQ(WordAt(image, 13 + 5 + 9), 1u);
  EXPECT_EQ(image.size(), size_t{next.SizeInWords()} * 4);
  const auto back = ScanHistoryRecord::Decode(image);
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->news.size(), 3u);
  EXPECT_EQ(back->news[1].text, "1234567");
  EXPECT_EQ(back->news[2].text, "x");
  EXPECT_EQ(back->news[2].kind, 3u);
  EXPECT_EQ(back->previousLocator, next.previousLocator);
}

}  // namespace
}  // namespace qv
