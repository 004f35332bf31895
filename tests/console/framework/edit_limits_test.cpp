#include "console/framework/edit_limits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {
namespace {

// The whole text of each kind of number field, and what it stores or the
// refusal that names the field's range.
TEST(NumberEditRule, TheWholeTextIsReadAndStoredOrRefusedWithTheRange) {
  const NumberRange hours{1, 744};         // audit interval
  const NumberRange port{1, 65535};        // a TCP port, a wake-on-LAN port
  const NumberRange amount{0, 0x7FFFFFFF};  // purchase value, whole currency units
  const NumberRange scan{1, 65535};        // a domain's scan interval
  const NumberRange signedRange{-40, 5};
  const struct {
    NumberRange range;
    std::string text;
    std::optional<long long> stored;  // none: refused
  } cases[] = {
      {hours, "-5", std::nullopt},   {hours, "0007", 7},          {hours, "12.5", std::nullopt},
      {hours, "99999999", std::nullopt}, {hours, "0", std::nullopt}, {hours, "", std::nullopt},
      {hours, "7x", std::nullopt},   {hours, " 7", 7},            {hours, "744", 744},
      {hours, "745", std::nullopt},  {hours, "-0", std::nullopt}, {hours, "+7", 7},
      {hours, "- 5", std::nullopt},  {hours, "7 5", std::nullopt}, {hours, "  ", std::nullopt},
      {port, "-5", std::nullopt},    {port, "0007", 7},           {port, "12.5", std::nullopt},
      {port, "99999999", std::nullopt}, {port, "0", std::nullopt}, {port, "", std::nullopt},
      {port, "7x", std::nullopt},    {port, " 7", 7},             {port, "65535", 65535},
      {amount, "-5", std::nullopt},  {amount, "0007", 7},         {amount, "12.5", std::nullopt},
      {amount, "12,5", std::nullopt}, {amount, "99999999", 99999999}, {amount, "0", 0},
      {amount, "", std::nullopt},    {amount, "7x", std::nullopt}, {amount, " 7", 7},
      {amount, "2147483648", std::nullopt}, {amount, "99999999999999999999999", std::nullopt},
      {scan, "99999999", std::nullopt}, {scan, "000000000000000000000042", 42},
      {signedRange, "-5", -5},       {signedRange, "-0040", -40}, {signedRange, "-41", std::nullopt},
      {signedRange, "6", std::nullopt}, {signedRange, "-", std::nullopt}, {signedRange, "--4", std::nullopt},
      {{-9223372036854775807LL - 1, 0}, "-9223372036854775808", -9223372036854775807LL - 1},
      {{-9223372036854775807LL - 1, 0}, "-9223372036854775809", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" in " + std::to_string(c.range.minimum) + ".." + std::to_string(c.range.maximum));
    const NumberRead read = ReadNumberText(c.text, c.range);
    EXPECT_EQ(read.value, c.stored);
    EXPECT_EQ(read.refusal, c.stored ? std::string() : NumberRangeRefusal(c.range));
  }
  EXPECT_EQ(NumberRangeRefusal(hours), "Enter a value between 1 and 744");
}

TEST(FieldLimitRule, ATextIsCutOnAWholeCharacterInTheFieldsUnits) {
  // "Zoë 🐝": Z o (1 byte each), ë (2 bytes), blank, a bee (4 bytes, two
  // UTF-16 units).
  const std::u16string text = u"Zo\u00EB \U0001F41D";
  EXPECT_EQ(FieldUse(text, FieldUnits::kUtf8Bytes), 9u);
  EXPECT_EQ(FieldUse(text, FieldUnits::kUtf16Units), 6u);
  const struct {
    std::size_t room;
    FieldUnits units;
    std::u16string kept;
  } cases[] = {
      {9, FieldUnits::kUtf8Bytes, text},         {8, FieldUnits::kUtf8Bytes, u"Zo\u00EB "},
      {5, FieldUnits::kUtf8Bytes, u"Zo\u00EB "}, {3, FieldUnits::kUtf8Bytes, u"Zo"},
      {5, FieldUnits::kUtf16Units, u"Zo\u00EB "}, {6, FieldUnits::kUtf16Units, text},
      {0, FieldUnits::kUtf8Bytes, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    EXPECT_EQ(CutToField(text, c.room, c.units), c.kept);
    // Measured by the field's units, the general cut keeps the same.
    const FieldMeasure measure = [&c](std::u16string_view t) { return FieldUse(t, c.units); };
    EXPECT_EQ(CutToMeasure(text, c.room, measure), c.kept);
  }
  // Half a pair alone counts as the replacement character it is stored as.
  EXPECT_EQ(FieldUse(std::u16string(1, char16_t{0xD83D}), FieldUnits::kUtf8Bytes), 3u);
}

}  // namespace
}  // namespace qv
