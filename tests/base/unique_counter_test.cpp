#include "common/base/unique_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <locale>
#include <vector>

#include "tests/support/recording_rich_text.h"

namespace qv {
namespace {

std::vector<std::string> Texts(const UniqueCounterClass& counter) {
  std::vector<std::string> texts;
  for (const auto& item : counter.Items()) texts.push_back(item.text);
  return texts;
}

TEST(UniqueCounter, CountsDistinctTextsInFirstSeenOrder) {
  UniqueCounterClass counter;
  EXPECT_EQ(counter.Total(), 0);
  EXPECT_EQ(counter.Add("Windows XP"), 1);
  EXPECT_EQ(counter.Add("Windows 7"), 1);
  EXPECT_EQ(counter.Add("Windows XP"), 2);
  EXPECT_EQ(counter.Total(), 3);
  ASSERT_EQ(counter.Items().size(), 2u);
  EXPECT_EQ(counter.Items()[0].text, "Windows XP");
  EXPECT_EQ(counter.Items()[0].count, 2);
  EXPECT_EQ(counter.Items()[1].text, "Windows 7");
  EXPECT_EQ(counter.Items()[1].count, 1);
}

TEST(UniqueCounter, IsCaseSensitiveAndClears) {
  UniqueCounterClass counter;
  counter.Add("abc");
  counter.Add("ABC");
  counter.Add("");
  EXPECT_EQ(counter.Items().size(), 3u);
  counter.Clear();
  EXPECT_TRUE(counter.Items().empty());
  EXPECT_EQ(counter.Total(), 0);
  EXPECT_EQ(counter.Add("abc"), 1);
}

TEST(UniqueCounter, SortsByCollationBothWays) {
  UniqueCounterClass counter;
  for (const char* text : {"b", "a", "C", "c", "B"}) counter.Add(text);
  counter.Sort(true, std::locale::classic());
  EXPECT_EQ(Texts(counter), (std::vector<std::string>{"B", "C", "a", "b", "c"}));
  counter.Sort(false, std::locale::classic());
  EXPECT_EQ(Texts(counter), (std::vector<std::string>{"c", "b", "a", "C", "B"}));
  // The user's locale: whatever its order, the items stay the same set and
  // descending is the reverse of ascending.
  counter.Sort(true);
  auto ascending = Texts(counter);
  counter.Sort(false);
  auto descending = Texts(counter);
  std::reverse(descending.begin(), descending.end());
  EXPECT_EQ(ascending, descending);
  EXPECT_EQ(ascending.size(), 5u);
}

TEST(UniqueCounter, JoinsTextsWithSeparators) {
  UniqueCounterClass counter;
  EXPECT_EQ(counter.JoinedText(", "), "");
  counter.Add("a");
  counter.Add("b");
  EXPECT_EQ(counter.JoinedText(", "), "a, b");

  UniqueCounterClass emptyFirst;
  emptyFirst.Add("");
  emptyFirst.Add("x");
  EXPECT_EQ(emptyFirst.JoinedText(", "), "x");
}

TEST(UniqueCounter, WritesOnePlainLinePerItem) {
  UniqueCounterClass counter;
  counter.Add("Windows XP");
  counter.Add("Windows 7");
  counter.Add("Windows XP");

  test::RecordingRichTextSink sink;
  sink.SetStyle(RichTextStyle{true, true});
  counter.WriteToRichEdit(sink, 8, RichColour::Navy(), 5, false);
  ASSERT_EQ(sink.Lines().size(), 2u);
  EXPECT_EQ(sink.Lines()[0].text, "Windows XP (2)");
  EXPECT_EQ(sink.Lines()[1].text, "Windows 7 (1)");
  for (const auto& line : sink.Lines()) {
    EXPECT_EQ(line.style, RichTextStyle{});
    EXPECT_EQ(line.firstIndent, 5);
    EXPECT_EQ(line.pointSize, 8);
    EXPECT_EQ(line.colour, RichColour::Navy());
  }
  EXPECT_EQ(sink.FirstIndent(), 0);

  test::RecordingRichTextSink plain;
  counter.WriteToRichEdit(plain, 10, RichColour::Black(), 0, true);
  ASSERT_EQ(plain.Lines().size(), 2u);
  EXPECT_EQ(plain.Lines()[0].text, "Windows XP");
  EXPECT_EQ(plain.Lines()[0].firstIndent, 0);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(UniqueCounterIndex, CountsStayRightAfterSortClearAndCopy) {
  UniqueCounterClass counter;
  for (const char* text : {"b", "a", "c", "a"}) counter.Add(text);
  counter.Sort(true, std::locale::classic());
  EXPECT_EQ(counter.Add("b"), 2);
  EXPECT_EQ(counter.Add("a"), 3);
  UniqueCounterClass copy = counter;
  EXPECT_EQ(copy.Add("c"), 2);
  EXPECT_EQ(counter.Items()[2].count, 1);
  counter.Clear();
  EXPECT_EQ(counter.Add("a"), 1);
  ASSERT_EQ(counter.Items().size(), 1u);
  for (int i = 0; i < 20000; ++i) counter.Add("name" + std::to_string(i));
  EXPECT_EQ(counter.Add("name19999"), 2);
  EXPECT_EQ(counter.Total(), 20002);
}

}  // namespace
}  // namespace qv
