#include "interface_library/requests/variant_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

TEST(VariantValue, EachVariantBecomesAValueOfItsKind) {
  Variant text{};
  ASSERT_TRUE(MakeVariantText(text, u"M\u00fcller \U0001F600"));
  Variant broken{};
  ASSERT_TRUE(MakeVariantText(broken, std::u16string(1, u'\xD800')));
  Variant nullText{};
  nullText.type = kVariantText;  // a null text counts as empty
  Variant unknown{};
  unknown.type = 0x4003;
  const Variant numbers[] = {VariantOfInt32(1), VariantOfInt32(-2)};
  Variant array{};
  ASSERT_TRUE(MakeVariantArray(array, numbers));
  const Variant withNull[] = {VariantOfInt32(1), VariantOfNull()};
  Variant holey{};
  ASSERT_TRUE(MakeVariantArray(holey, withNull));
  Variant damaged{};
  damaged.type = kVariantArray;  // no array behind it

  struct Case {
    const char* what;
    const Variant* value;
    std::optional<WmiValue> expected;
  };
  const Variant empty{};
  const Variant null = VariantOfNull();
  const Variant integer = VariantOfInt32(-7);
  const Variant real = VariantOfDouble(2.5);
  const Variant hive = VariantOfUInt32(0x80000003u);
  const Variant yes = VariantOfBool(true);
  const Variant no = VariantOfBool(false);
  const Case cases[] = {
      {"empty", &empty, WmiValue::Null()},
      {"null", &null, WmiValue::Null()},
      {"integer", &integer, WmiValue::Signed(-7)},
      {"double", &real, WmiValue::Real(2.5)},
      {"unsigned above the int32 range", &hive, WmiValue::Unsigned(0x80000003u)},
      {"true", &yes, WmiValue::Boolean(true)},
      {"false", &no, WmiValue::Boolean(false)},
      {"text", &text, WmiValue::Text("M\xc3\xbcller \xf0\x9f\x98\x80")},
      {"unpaired surrogate", &broken, WmiValue::Text("\xef\xbf\xbd")},
      {"null text", &nullText, WmiValue::Text("")},
      {"array", &array, WmiValue::Array({WmiValue::Signed(1), WmiValue::Signed(-2)})},
      {"array with a null", &holey, std::nullopt},
      {"array without elements", &damaged, std::nullopt},
      {"unknown type", &unknown, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(WmiValueOfVariant(*c.value), c.expected) << c.what;

  EXPECT_EQ(TextOfVariant(text), "M\xc3\xbcller \xf0\x9f\x98\x80");
  EXPECT_EQ(TextOfVariant(integer), std::nullopt);
  VariantClear(text);
  VariantClear(broken);
  VariantClear(array);
  VariantClear(holey);
}

}  // namespace
}  // namespace qv
