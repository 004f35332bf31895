#include "interface_library/directory/directory_cells.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace qv {
namespace {

// Cells in UTC and the C locale's formats ("%x %X": "01/15/24 12:00:00").
class DirectoryCells : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) oldTz_ = tz;
    hadTz_ = std::getenv("TZ") != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
    setenv("LC_ALL", "C", 1);
  }
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", oldTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    unsetenv("LC_ALL");
  }
  std::string oldTz_;
  bool hadTz_ = false;
};

TEST_F(DirectoryCells, CellTextsByType) {
  struct Case {
    const char* name;
    DirectoryValueType type;
    std::vector<std::string> values;
    const char* cell;
  };
  const Case cases[] = {
      {"memberOf", DirectoryValueType::kDistinguishedName, {"cn=A,dc=x", "cn=B,dc=x"}, "cn=A,dc=x;cn=B,dc=x"},
      {"telephoneNumber", DirectoryValueType::kCaseIgnoreString, {"1", "2"}, "1"},
      {"isCriticalSystemObject", DirectoryValueType::kBoolean, {"TRUE"}, "1"},
      {"isCriticalSystemObject", DirectoryValueType::kBoolean, {"FALSE"}, "0"},
      {"userAccountControl", DirectoryValueType::kInteger, {"-514"}, "-514"},
      {"pwdLastSet", DirectoryValueType::kLargeInteger, {"0"}, "<No Value>"},
      {"accountExpires", DirectoryValueType::kLargeInteger, {"9223372036854775807"}, "<Never Expires>"},
      {"lastLogon", DirectoryValueType::kLargeInteger, {"4294967295"}, "<Never Expires>"},
      {"pwdLastSet", DirectoryValueType::kLargeInteger, {"133497936000000000"}, "01/15/24 12:00:00"},
      {"lockoutTime", DirectoryValueType::kLargeInteger, {"-5"}, "<Failed 3>"},
      {"lastLogoff", DirectoryValueType::kLargeInteger, {"4000000000000000000"}, "<Failed 1>"},
      {"uSNChanged", DirectoryValueType::kLargeInteger, {"-12345678901"}, "-12345678901"},
      {"uSNChanged", DirectoryValueType::kLargeInteger, {"0"}, "<No Value>"},
      {"logonCount", DirectoryValueType::kInteger, {"8589934592"}, "8589934592"},
      {"whenCreated", DirectoryValueType::kUtcTime, {"20240115120000.0Z"}, "01/15/24 12:00:00"},
      {"whenCreated", DirectoryValueType::kUtcTime, {"20240115000000Z"}, "01/15/24"},
      {"modifyTimestamp", DirectoryValueType::kUtcTime, {"202401151300+0100"}, "01/15/24 12:00:00"},
      {"objectSid", DirectoryValueType::kOctetString, {"\x01\x05"}, "<Unknown type>"},
      {"nTSecurityDescriptor", DirectoryValueType::kSecurityDescriptor, {"x"}, "<Value of type NT Security Descriptor>"},
      {"x", DirectoryValueType::kProviderSpecific, {"x"}, "<Value of type Provider Specific>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoryCellText(c.name, c.type, c.values), c.cell) << c.name << " " << c.values.front();
  }
}

TEST_F(DirectoryCells, TheDateRulesHoldForTheSixExactNamesOnly) {
  EXPECT_TRUE(IsFileTimeDateAttribute("pwdLastSet"));
  EXPECT_FALSE(IsFileTimeDateAttribute("pwdlastset"));
  EXPECT_EQ(DirectoryCellText("lastLogonTimestamp", DirectoryValueType::kLargeInteger, {"133497936000000000"}),
            "133497936000000000");
}

TEST_F(DirectoryCells, TypesComeFromTheTableThenTheSchemaThenText) {
  const std::unordered_map<std::string, std::string> schema = {
      {"pwdlastset", "1.3.6.1.4.1.1466.115.121.1.27"}, {"flag", "1.3.6.1.4.1.1466.115.121.1.7"},
      {"owner", "1.3.6.1.4.1.1466.115.121.1.12"},      {"photo", "1.3.6.1.4.1.1466.115.121.1.40"},
      {"born", "1.3.6.1.4.1.1466.115.121.1.24"},       {"mail", "1.3.6.1.4.1.1466.115.121.1.26"},
      {"big", "1.2.840.113556.1.4.906"}};
  EXPECT_EQ(DirectoryAttributeType("pwdLastSet", &schema), DirectoryValueType::kLargeInteger);
  EXPECT_EQ(DirectoryAttributeType("UserAccountControl", nullptr), DirectoryValueType::kInteger);
  EXPECT_EQ(DirectoryAttributeType("Flag", &schema), DirectoryValueType::kBoolean);
  EXPECT_EQ(DirectoryAttributeType("owner", &schema), DirectoryValueType::kDistinguishedName);
  EXPECT_EQ(DirectoryAttributeType("photo", &schema), DirectoryValueType::kOctetString);
  EXPECT_EQ(DirectoryAttributeType("born", &schema), DirectoryValueType::kUtcTime);
  EXPECT_EQ(DirectoryAttributeType("mail", &schema), DirectoryValueType::kCaseIgnoreString);
  EXPECT_EQ(DirectoryAttributeType("big", &schema), DirectoryValueType::kLargeInteger);
  EXPECT_EQ(DirectoryAttributeType("unknown", &schema), DirectoryValueType::kCaseIgnoreString);
}

TEST_F(DirectoryCells, FileTimesAndDatesConvertBothWays) {
  const auto date = FileTimeToLocalDateTime(133497936000000000);
  ASSERT_TRUE(date);
  EXPECT_EQ(*date->DateTimeText(), "2024-01-15, 12:00");
  EXPECT_EQ(LocalDateTimeToFileTime(*date), 133497936000000000);
  // Day 0 (1899-12-30) is a valid file time; 1600 is not.
  EXPECT_TRUE(LocalDateTimeToFileTime(DateTime(0.0)));
  EXPECT_FALSE(LocalDateTimeToFileTime(*DateTime::FromDate(1600, 1, 1)));
  EXPECT_FALSE(GeneralizedTimeToLocalDateTime("2024"));
  EXPECT_FALSE(GeneralizedTimeToLocalDateTime("20240115120000"));
  EXPECT_FALSE(GeneralizedTimeToLocalDateTime("20241315120000Z"));
}

}  // namespace
}  // namespace qv
