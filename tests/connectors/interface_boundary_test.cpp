#include "common/connectors/interface_boundary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>

namespace qv {
namespace {

TEST(Variant, ScalarsCopyAsTheyAre) {
  const Variant scalars[] = {Variant{}, VariantOfNull(), VariantOfInt32(-7), VariantOfBool(true),
                             VariantOfBool(false), VariantOfDouble(2.5)};
  for (const Variant& source : scalars) {
    Variant copy{};
    ASSERT_TRUE(VariantCopy(copy, source));
    EXPECT_EQ(copy.type, source.type);
    EXPECT_EQ(std::memcmp(&copy, &source, sizeof copy), 0);
    VariantClear(copy);
  }
  EXPECT_EQ(VariantOfBool(true).boolValue, -1);
  EXPECT_EQ(VariantOfInt32(-7).int32Value, -7);
}

TEST(Variant, TextsAndArraysCopyDeepAndClearWhole) {
  Variant text{};
  ASSERT_TRUE(MakeVariantText(text, u"Win32_Service"));
  Variant copy{};
  ASSERT_TRUE(VariantCopy(copy, text));
  ASSERT_NE(copy.text, text.text) << "a copy of its own";
  EXPECT_EQ(WideTextView(copy.text), u"Win32_Service");

  // Copying over a value releases what it held; a text may be made from itself.
  ASSERT_TRUE(VariantCopy(copy, VariantOfInt32(3)));
  EXPECT_EQ(copy.type, kVariantInt32);
  ASSERT_TRUE(MakeVariantText(text, WideTextView(text.text).substr(6)));
  EXPECT_EQ(WideTextView(text.text), u"Service");

  const Variant elements[] = {VariantOfInt32(1), text, VariantOfNull(), Variant{}};
  Variant array{};
  ASSERT_TRUE(MakeVariantArray(array, elements));
  ASSERT_EQ(array.type, kVariantArray);
  ASSERT_EQ(array.array->count, 4u);
  EXPECT_NE(array.array->elements[1].text, text.text);
  Variant arrayCopy{};
  ASSERT_TRUE(VariantCopy(arrayCopy, array));
  EXPECT_EQ(WideTextView(arrayCopy.array->elements[1].text), u"Service");
  // An array made from its own elements.
  ASSERT_TRUE(MakeVariantArray(arrayCopy, std::span<const Variant>(arrayCopy.array->elements, 2)));
  EXPECT_EQ(arrayCopy.array->count, 2u);
  EXPECT_EQ(WideTextView(arrayCopy.array->elements[1].text), u"Service");

  Variant empty{};
  ASSERT_TRUE(MakeVariantArray(empty, {}));
  EXPECT_EQ(empty.array->count, 0u);
  EXPECT_EQ(empty.array->elements, nullptr);

  for (Variant* v : {&text, &copy, &array, &arrayCopy, &empty}) {
    VariantClear(*v);
    EXPECT_EQ(v->type, kVariantEmpty);
    EXPECT_EQ(v->array, nullptr);
  }
}

TEST(Variant, InvalidSourcesAreRefusedAndLeaveTheTargetEmpty) {
  Variant inner{};
  const Variant scalars[] = {VariantOfInt32(1)};
  ASSERT_TRUE(MakeVariantArray(inner, scalars));
  VariantArray noElements{3, 0, nullptr};
  Variant broken{};
  broken.type = kVariantArray;
  broken.array = &noElements;
  Variant unknown{};
  unknown.type = 0x4003;  // a reference: not a value this boundary carries
  Variant nullArray{};
  nullArray.type = kVariantArray;

  for (const Variant* source : {&broken, &unknown, &nullArray}) {
    Variant target{};
    ASSERT_TRUE(MakeVariantText(target, u"old"));
    EXPECT_FALSE(VariantCopy(target, *source));
    EXPECT_EQ(target.type, kVariantEmpty);
  }
  const Variant nested[] = {VariantOfInt32(1), inner};
  Variant target{};
  EXPECT_FALSE(MakeVariantArray(target, nested)) << "no arrays inside arrays";
  EXPECT_EQ(target.type, kVariantEmpty);
  VariantClear(inner);
}

TEST(Variant, ANullTextCopiesAsEmpty) {
  Variant source{};
  source.type = kVariantText;
  Variant copy{};
  ASSERT_TRUE(VariantCopy(copy, source));
  ASSERT_NE(copy.text, nullptr);
  EXPECT_EQ(WideTextView(copy.text), u"");
  VariantClear(copy);
  VariantClear(source);
}

TEST(AccessText, FourteenLettersAndDigits) {
  const std::u16string text(kAccessText);
  EXPECT_EQ(text.size(), 14u);
  for (char16_t c : text) {
    EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'));
  }
}

}  // namespace
}  // namespace qv
