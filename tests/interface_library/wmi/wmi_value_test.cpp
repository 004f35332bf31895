#include "interface_library/wmi/wmi_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "interface_library/wmi/wmi_object.h"

namespace qv {
namespace {

using V = WmiValue;

TEST(CoerceWmiValue, GivesEachTypeItsOneFormOrRefuses) {
  struct Case {
    const char* what;
    V value;
    CimType type;
    bool isArray;
    std::optional<V> expected;  // nullopt: a type mismatch
  };
  const std::vector<Case> cases = {
      {"null fits anything", V::Null(), CimType::kUint32, true, V::Null()},
      {"null fits an object", V::Null(), CimType::kObject, false, V::Null()},
      {"an object takes nothing else", V::Text("x"), CimType::kObject, false, std::nullopt},
      {"uint8 at its top", V::Signed(255), CimType::kUint8, false, V::Unsigned(255)},
      {"uint8 past its top", V::Signed(256), CimType::kUint8, false, std::nullopt},
      {"uint32 refuses a negative", V::Signed(-1), CimType::kUint32, false, std::nullopt},
      {"sint8 at its bottom", V::Signed(-128), CimType::kSint8, false, V::Signed(-128)},
      {"sint8 below it", V::Signed(-129), CimType::kSint8, false, std::nullopt},
      {"sint32 from unsigned", V::Unsigned(2147483647), CimType::kSint32, false, V::Signed(2147483647)},
      {"sint32 past its top", V::Unsigned(2147483648u), CimType::kSint32, false, std::nullopt},
      {"sint64 refuses 2^63", V::Unsigned(9223372036854775808u), CimType::kSint64, false, std::nullopt},
      {"uint64 from a text", V::Text("18446744073709551615"), CimType::kUint64, false,
       V::Unsigned(18446744073709551615u)},
      {"uint64 text past its top", V::Text("18446744073709551616"), CimType::kUint64, false, std::nullopt},
      {"sint64 from a negative text", V::Text("-42"), CimType::kSint64, false, V::Signed(-42)},
      {"a 32-bit integer takes no text", V::Text("42"), CimType::kUint32, false, std::nullopt},
      {"a 64-bit text must be all digits", V::Text("42 "), CimType::kUint64, false, std::nullopt},
      {"char16 is unsigned 16-bit", V::Signed(65), CimType::kChar16, false, V::Unsigned(65)},
      {"boolean takes booleans only", V::Signed(1), CimType::kBoolean, false, std::nullopt},
      {"boolean", V::Boolean(true), CimType::kBoolean, false, V::Boolean(true)},
      {"string takes texts only", V::Signed(1), CimType::kString, false, std::nullopt},
      {"reference takes a text", V::Text("Win32_X.Name=\"a\""), CimType::kReference, false, V::Text("Win32_X.Name=\"a\"")},
      {"real64 from an integer", V::Signed(-3), CimType::kReal64, false, V::Real(-3.0)},
      {"real32 is rounded to float", V::Real(0.1), CimType::kReal32, false, V::Real(static_cast<float>(0.1))},
      {"real32 refuses what float cannot hold", V::Real(1e300), CimType::kReal32, false, std::nullopt},
      {"a real is finite", V::Real(HUGE_VAL), CimType::kReal64, false, std::nullopt},
      {"an integer type takes no real", V::Real(1.0), CimType::kUint32, false, std::nullopt},
      {"datetime takes the CIM form", V::Text("20101231235959.000000+060"), CimType::kDateTime, false,
       V::Text("20101231235959.000000+060")},
      {"datetime refuses another text", V::Text("2010-12-31 23:59:59"), CimType::kDateTime, false, std::nullopt},
      {"an array type takes no scalar", V::Text("a"), CimType::kString, true, std::nullopt},
      {"a scalar type takes no array", V::Array({V::Text("a")}), CimType::kString, false, std::nullopt},
      {"array elements are typed", V::Array({V::Signed(1), V::Unsigned(2)}), CimType::kUint16, true,
       V::Array({V::Unsigned(1), V::Unsigned(2)})},
      {"one element that does not fit refuses the array", V::Array({V::Signed(1), V::Signed(-2)}), CimType::kUint16,
       true, std::nullopt},
      {"an array holds no null", V::Array({V::Null()}), CimType::kString, true, std::nullopt},
      {"an empty array", V::Array({}), CimType::kString, true, V::Array({})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CoerceWmiValue(c.value, c.type, c.isArray), c.expected) << c.what;
  }
}

TEST(IsCimDateTimeText, AcceptsDatesIntervalsAndWildcards) {
  struct Case {
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"20101231235959.000000+060", true},
      {"20101231235959.000000-300", true},
      {"00000001120000.000000:000", true},  // an interval
      {"2010123123****.******+***", true},  // fields not given
      {"20101231235959.000000:060", false},
      {"20101231235959.000000+06", false},
      {"20101231235959,000000+060", false},
      {"2010123123595a.000000+060", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCimDateTimeText(c.text), c.valid) << c.text;
}

TEST(CimTypeNames, ReadBackTheirType) {
  for (CimType type : {CimType::kSint8, CimType::kUint8, CimType::kSint16, CimType::kUint16, CimType::kSint32,
                       CimType::kUint32, CimType::kSint64, CimType::kUint64, CimType::kReal32, CimType::kReal64,
                       CimType::kBoolean, CimType::kString, CimType::kDateTime, CimType::kReference, CimType::kChar16,
                       CimType::kObject}) {
    EXPECT_EQ(CimTypeFromName(CimTypeName(type)), type) << CimTypeName(type);
  }
  EXPECT_EQ(CimTypeFromName("UINT32"), std::nullopt);
  EXPECT_EQ(CimTypeFromName("int"), std::nullopt);
}

TEST(WmiObject, FindsIgnoringCaseAndPutsTypedValues) {
  WmiObject object("Win32_Process");
  object.Add({"ProcessId", CimType::kUint32, false, V::Null()});
  object.Add({"WorkingSetSize", CimType::kUint64, false, V::Null()});
  object.Add({"Name", CimType::kString, false, V::Text("a")});

  ASSERT_NE(object.Find("processid"), nullptr);
  EXPECT_EQ(object.Find("PROCESSID")->name, "ProcessId");
  EXPECT_EQ(object.Find("Process"), nullptr);
  EXPECT_EQ(object.Get("Missing"), nullptr);

  EXPECT_EQ(object.Put("processId", V::Signed(1234)), kWbemSNoError);
  EXPECT_EQ(*object.Get("ProcessId"), V::Unsigned(1234));
  EXPECT_EQ(object.Put("WorkingSetSize", V::Text("4294967296")), kWbemSNoError);
  EXPECT_EQ(*object.Get("WorkingSetSize"), V::Unsigned(4294967296u));

  // A refused Put leaves the object as it was.
  const WmiObject before = object;
  EXPECT_EQ(object.Put("ProcessId", V::Text("1234")), kWbemETypeMismatch);
  EXPECT_EQ(object.Put("Handle", V::Text("1234")), kWbemENotFound);
  EXPECT_EQ(object, before);

  // Add replaces a property of the same name in its place.
  object.Add({"name", CimType::kString, false, V::Text("b")});
  ASSERT_EQ(object.Properties().size(), 3u);
  EXPECT_EQ(object.Properties()[2].value, V::Text("b"));
}

}  // namespace
}  // namespace qv
