// The audit's typed values and shared conversions.
#include "interface_library/audit/audit_value.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(AuditValue, VariantTypesByCimType) {
  const auto of = [](CimType type, WmiValue value, bool array = false) {
    return AuditValueOf(WmiProperty{"P", type, array, std::move(value)});
  };
  EXPECT_EQ(of(CimType::kUint16, WmiValue::Unsigned(12)).type, kVariantInt32);
  EXPECT_EQ(of(CimType::kUint32, WmiValue::Unsigned(0xFFFFFFFF)).integer, -1) << "VT_I4 keeps the bits";
  EXPECT_EQ(of(CimType::kSint16, WmiValue::Signed(-5)).integer, -5);
  const AuditValue big = of(CimType::kUint64, WmiValue::Unsigned(8589934592));
  EXPECT_EQ(big.type, kVariantText);
  EXPECT_EQ(big.text, "8589934592");
  EXPECT_EQ(of(CimType::kBoolean, WmiValue::Boolean(true)).boolean, true);
  EXPECT_EQ(of(CimType::kDateTime, WmiValue::Text("20220415103012.000000+120")).type, kVariantText);
  EXPECT_EQ(of(CimType::kString, WmiValue::Null()).type, kVariantNull);
  EXPECT_EQ(of(CimType::kString, WmiValue::Array({WmiValue::Text("a")}), true).type, kVariantArray);
  EXPECT_EQ(of(CimType::kReal64, WmiValue::Real(1.5)).real, 1.5);
}

TEST(AuditValue, SharedConversions) {
  EXPECT_EQ(AuditTextCopy("  abc "), std::optional<std::string_view>("abc "));
  EXPECT_EQ(AuditTextCopy("   "), std::nullopt);
  EXPECT_EQ(AuditTextCopy(""), std::nullopt);
  EXPECT_EQ(AuditWideCopy(" Grüße"), std::optional<std::u16string>(u"Grüße"));
  EXPECT_EQ(AuditDateNumber("20220415103012.000000+120"), 20220415u);
  EXPECT_EQ(AuditDateNumber("2022"), 2022u);
  EXPECT_EQ(AuditDecimal("9214360"), 9214360);
  EXPECT_EQ(AuditDecimal("13a"), 13);
  EXPECT_EQ(AuditDecimal(""), 0);
  EXPECT_EQ(AuditDecimal64("17057202176"), 17057202176);
  EXPECT_EQ(AuditHexDigit('0'), 0u);
  EXPECT_EQ(AuditHexDigit('9'), 9u);
  EXPECT_EQ(AuditHexDigit('c'), 12u);
  EXPECT_EQ(AuditHexDigit('F'), 15u);
  EXPECT_EQ(AuditHexDigit('g'), 0u);
  EXPECT_EQ(AuditMediaKind("removable Media"), 0);
  EXPECT_EQ(AuditMediaKind("Fixed hard disk media"), 1);
  EXPECT_EQ(AuditMediaKind("External"), 2);
}

TEST(AuditValue, MacValues) {
  const struct {
    const char* text;
    uint64_t value;
  } cases[] = {
      {"00:1A:2b:3C:4d:5E", 0x001A2B3C4D5Eu},
      {"00-1A-2B-3C-4D-5E", 0x001A2B3C4D5Eu},
      {"00:1A:2B", 0x001A2B000000u},       // read as far as it goes
      {"00:1A:2", 0x001A20000000u},        // a missing digit counts 0
      {"F", 0xF00000000000u},
      {"", 0},
      {"zz:1A:2B:3C:4D:5E", 0x001A2B3C4D5Eu},
  };
  for (const auto& c : cases) EXPECT_EQ(AuditMacValue(c.text), c.value) << c.text;
  const std::string exact = "00:1A:2B";  // nothing beyond the view is read
  EXPECT_EQ(AuditMacValue(std::string_view(exact.data(), 5)), 0x001A00000000u);
}

}  // namespace
}  // namespace qv
