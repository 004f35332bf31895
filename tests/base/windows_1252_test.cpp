#include "common/base/windows_1252.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(Windows1252, ConvertsTheHighBytesAndKeepsUtf8) {
  EXPECT_EQ(Windows1252ToUtf8("K\xF6ln \x80 \x81 \x9F"), "K\xC3\xB6ln \xE2\x82\xAC \xC2\x81 \xC5\xB8");
  EXPECT_EQ(DecodeLegacyText("M\xC3\xBCller"), "M\xC3\xBCller");  // valid UTF-8 stays
  EXPECT_EQ(DecodeLegacyText("M\xFCller"), "M\xC3\xBCller");
}

TEST(Windows1252, TellsUtf16Apart) {
  struct Case {
    const char* name;
    std::string bytes;
    Utf16Kind kind;
  };
  const Case cases[] = {
      {"little-endian mark", std::string("\xFF\xFE[\0", 4), Utf16Kind::kLittleEndian},
      {"big-endian mark", std::string("\xFE\xFF\0[", 4), Utf16Kind::kBigEndian},
      {"little-endian, no mark", std::string("[\0Q\0u\0", 6), Utf16Kind::kLittleEndian},
      {"big-endian, no mark", std::string("\0[\0Q\0u", 6), Utf16Kind::kBigEndian},
      {"8-bit text", "[Quorvantis device List]\r\n", Utf16Kind::kNone},
      {"UTF-8 mark", "\xEF\xBB\xBF[Quorvantis", Utf16Kind::kNone},
      {"one character only", std::string("[\0", 2), Utf16Kind::kNone},
      {"empty", "", Utf16Kind::kNone},
      {"a stray zero byte", std::string("[Q\0uorvantis", 12), Utf16Kind::kNone},
      {"zero bytes, not alternating", std::string("[\0\0\0Q\0", 6), Utf16Kind::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectUtf16(c.bytes), c.kind) << c.name;
}

}  // namespace
}  // namespace qv
