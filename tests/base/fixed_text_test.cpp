#include "common/base/fixed_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qv {
namespace {

TEST(FixedText, StoresZeroPaddedAndReadsBack) {
  char field[8];
  std::memset(field, 'x', sizeof field);
  EXPECT_EQ(StoreFixedText(field, "abc"), 3u);
  EXPECT_EQ(std::string(field, 8), std::string("abc\0\0\0\0\0", 8));
  EXPECT_EQ(ReadFixedText(field), "abc");
}

TEST(FixedText, AFullFieldHasNoTerminatingZero) {
  char field[4];
  EXPECT_EQ(StoreFixedText(field, "abcdef"), 4u);
  EXPECT_EQ(std::string(field, 4), "abcd");
  EXPECT_EQ(ReadFixedText(field), "abcd");
}

TEST(FixedText, NeverSplitsAUtf8Sequence) {
  struct Case {
    std::string text;
    std::size_t cap;
    std::string expected;
  };
  const std::string e = "\xC3\xA9";          // 2 bytes
  const std::string euro = "\xE2\x82\xAC";   // 3 bytes
  const std::string smile = "\xF0\x9F\x98\x80";  // 4 bytes
  const std::vector<Case> cases = {
      {"ab" + e, 3, "ab"},           {"ab" + e, 4, "ab" + e},       {"a" + euro, 2, "a"},
      {"a" + euro, 3, "a"},          {"a" + euro, 4, "a" + euro},   {"a" + smile, 4, "a"},
      {"a" + smile + "b", 5, "a" + smile}, {smile, 3, ""},          {euro + euro, 5, euro},
      // Bytes that are not UTF-8 are single characters.
      {"ab\x80\x80\x80\x80", 4, "ab\x80\x80"}, {"\xE9t\xE9", 2, "\xE9t"},
  };
  for (const auto& c : cases) {
    std::vector<char> field(c.cap, 'x');
    const std::size_t stored = StoreFixedText(field.data(), field.size(), c.text);
    EXPECT_EQ(stored, c.expected.size()) << c.text << " cap " << c.cap;
    EXPECT_EQ(ReadFixedText(field.data(), field.size()), c.expected) << c.text << " cap " << c.cap;
    for (std::size_t i = stored; i < c.cap; ++i) EXPECT_EQ(field[i], '\0');
  }
}

TEST(FixedText, StopsAtAnEmbeddedZero) {
  char field[6];
  EXPECT_EQ(StoreFixedText(field, std::string_view("ab\0cd", 5)), 2u);
  EXPECT_EQ(ReadFixedText(field), "ab");
}

TEST(Utf8Conversion, RoundTripsAndReplacesMalformedInput) {
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide, (std::u16string{u'A', 0x00E9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  EXPECT_TRUE(IsValidUtf8(text));

  EXPECT_FALSE(IsValidUtf8("\xE9t\xE9"));
  EXPECT_EQ(Utf8ToUtf16("\xE9t"), (std::u16string{0xFFFD, u't'}));
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));          // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));          // cut short
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), (std::u16string{0xFFFD, 0xFFFD}));
  // An unpaired surrogate becomes U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D, u'a'}), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDE00}), "\xEF\xBF\xBD");
}

TEST(FixedWideText, StoresAndReadsUtf16Fields) {
  char16_t field[5];
  EXPECT_EQ(StoreFixedWideText(field, u"ab"), 2u);
  EXPECT_EQ(ReadFixedWideText(field), u"ab");
  EXPECT_EQ(field[4], u'\0');

  EXPECT_EQ(StoreFixedWideText(field, u"abcdefg"), 5u);
  EXPECT_EQ(ReadFixedWideText(field), u"abcde");

  // A surrogate pair straddling the end is dropped whole.
  EXPECT_EQ(StoreFixedWideText(field, std::u16string{u'a', u'b', u'c', u'd', 0xD83D, 0xDE00}), 4u);
  EXPECT_EQ(ReadFixedWideText(field), u"abcd");

  EXPECT_EQ(StoreFixedWideTextUtf8(field, "x\xF0\x9F\x98\x80y"), 4u);
  EXPECT_EQ(ReadFixedWideTextUtf8(field), "x\xF0\x9F\x98\x80y");
}

}  // namespace
}  // namespace qv
