#include "console/framework/edit_limits.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(NumberEditRule, TheRangeDecidesTheDigitsAndTheVerdict) {
  const NumberRange hours{1, 744};
  const NumberRange severity{1, 99};
  const NumberRange signedRange{-40, 5};
  EXPECT_EQ(NumberDigits(hours), 3);
  EXPECT_EQ(NumberDigits(severity), 2);
  EXPECT_EQ(NumberDigits({0, 65535}), 5);
  EXPECT_EQ(NumberDigits(signedRange), 3);
  EXPECT_EQ(NumberRangeRefusal(hours), "Enter a value between 1 and 744");

  const struct {
    NumberRange range;
    std::string text;
    NumberTyped verdict;
  } cases[] = {
      {hours, "744", NumberTyped::kAcceptable},     {hours, "100", NumberTyped::kAcceptable},
      {hours, "745", NumberTyped::kIntermediate},   {hours, "0", NumberTyped::kIntermediate},
      {hours, "", NumberTyped::kIntermediate},      {hours, "9999", NumberTyped::kInvalid},
      {hours, "-1", NumberTyped::kInvalid},         {hours, "7a", NumberTyped::kInvalid},
      {severity, "150", NumberTyped::kInvalid},     {severity, "99", NumberTyped::kAcceptable},
      {signedRange, "-", NumberTyped::kIntermediate}, {signedRange, "-40", NumberTyped::kAcceptable},
      {signedRange, "-41", NumberTyped::kIntermediate}, {signedRange, "6", NumberTyped::kIntermediate},
      {signedRange, "--4", NumberTyped::kInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.range.minimum) + ".." + std::to_string(c.range.maximum));
    EXPECT_EQ(JudgeNumberText(c.text, c.range), c.verdict);
  }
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
