#include "common/records/security_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace qv {
namespace {

TEST(SecurityObjectTest, NewRecordHoldsOnlyItsId) {
  const SecurityObject login(5);
  const auto bytes = login.ToBytes();
  std::int32_t id = 0;
  std::memcpy(&id, bytes.data() + 8, 4);
  EXPECT_EQ(id, 5);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i < 8 || i >= 12) {
      ASSERT_EQ(bytes[i], 0) << i;
    }
  }
  SecurityObject copy;
  EXPECT_FALSE(SecurityObject::FromBytes(std::span(bytes).first(1000), copy));
  ASSERT_TRUE(SecurityObject::FromBytes(bytes, copy));
  EXPECT_EQ(copy.id, 5);
}

TEST(SecurityObjectTest, TextsAreCutToTheirFields) {
  SecurityObject login(1);
  login.SetDescription("twenty characters!!!");
  EXPECT_EQ(login.Description(), "twenty character");
  EXPECT_EQ(login.ToBytes()[40], 0) << "the field after the description stays reserved";
  login.SetUserName(std::u16string(130, u'u'));
  EXPECT_EQ(login.UserName(), std::u16string(128, u'u'));
  login.SetUserNameUtf8("CORP\\alice");
  EXPECT_EQ(login.UserNameUtf8(), "CORP\\alice");
}

TEST(SecurityObjectTest, PasswordRules) {
  SecurityObject login(1);
  EXPECT_EQ(login.SetPassword(u""), kSetPasswordEmpty);
  EXPECT_FALSE(login.HasPassword());

  const std::u16string longest(kSecurityPasswordMaxLength, u'p');
  ASSERT_EQ(login.SetPassword(longest), 1);
  EXPECT_EQ(login.GetPassword(), longest);
  const auto before = login.ToBytes();

  // Refused instead of stored and later handed out cut.
  EXPECT_EQ(login.SetPassword(std::u16string(kSecurityPasswordMaxLength + 1, u'q')), kSetPasswordTooLong);
  EXPECT_EQ(login.ToBytes(), before);
  EXPECT_EQ(login.SetPassword(u""), kSetPasswordEmpty);
  EXPECT_EQ(login.ToBytes(), before) << "an empty password leaves the block as it was";

  ASSERT_EQ(login.SetPasswordUtf8("s3cr\xC3\xA9t"), 1);
  char16_t buffer[kSecurityPasswordBufferUnits];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(login.GetPassword(buffer), buffer);
  EXPECT_EQ(std::u16string(buffer), u"s3cr\u00E9t");
  EXPECT_EQ(login.GetPassword(nullptr), nullptr);
  // The password never appears in the clear in the record.
  const auto bytes = login.ToBytes();
  const std::string image(bytes.begin(), bytes.end());
  const std::u16string clear = u"s3cr";
  const std::string clearBytes(reinterpret_cast<const char*>(clear.data()), clear.size() * 2);
  EXPECT_EQ(image.find(clearBytes), std::string::npos);
}

TEST(SecurityObjectTest, CaptionAndUsability) {
  SecurityObject login(1);
  login.SetUserNameUtf8("corp\\svc");
  EXPECT_EQ(login.GetCaption(true), "corp\\svc");
  EXPECT_EQ(login.GetCaption(false), "corp\\svc");
  login.SetDescription("Audit");
  EXPECT_EQ(login.GetCaption(true), "corp\\svc | Audit");
  EXPECT_EQ(login.GetCaption(false), "Audit <corp\\svc>");

  struct Case {
    std::uint32_t flags;
    bool wmi, snmp, smtp;
    bool usable;
  };
  const Case cases[] = {
      {0, true, true, true, true},
      {kLoginNotForWmi, true, false, false, false},
      {kLoginNotForWmi, false, true, true, true},
      {kLoginNotForSnmp, false, true, false, false},
      {kLoginNotForSmtp, false, false, true, false},
      {kLoginDisabled, false, false, false, false},
      {kLoginDeleted, false, false, false, false},
  };
  for (const Case& c : cases) {
    login.flags = c.flags;
    EXPECT_EQ(login.IsUsable(c.wmi, c.snmp, c.smtp), c.usable) << c.flags << c.wmi << c.snmp << c.smtp;
  }
}

}  // namespace
}  // namespace qv
