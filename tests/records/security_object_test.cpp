#include "common/records/security_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/records/choice_list.h"
#include "common/records/engine_data.h"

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

// A model with logins 1 (usable), 2 (disabled), 3 (not for SMTP), 4 (deleted).
class LoginModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto add = [&](std::int32_t id, const char* user, std::uint32_t flags) {
      auto login = std::make_unique<SecurityObject>(id);
      login->SetUserNameUtf8(user);
      login->SetPasswordUtf8(std::string("pw") + user);
      login->flags = flags;
      model.AddLogin(std::move(login));
    };
    add(1, "one", 0);
    add(2, "two", kLoginDisabled);
    add(3, "three", kLoginNotForSmtp);
    add(4, "four", kLoginDeleted);
  }

  DynamicData* AddDevice(std::uint32_t recordId, std::uint32_t loginId, std::int16_t domain) {
    auto node = std::make_unique<DynamicData>(1);
    node->recordId = recordId;
    node->loginId = loginId;
    node->basic.domainId = static_cast<std::uint16_t>(domain);
    return model.AppendNode(std::move(node));
  }

  EngineData model;
};

TEST_F(LoginModelTest, RunAsChoices) {
  VectorChoiceList list;
  EXPECT_EQ(model.FillRunAsComboBox(list, 0, false, false, true, "(inherited)"), 4);
  EXPECT_EQ(list.TextAt(0), "(inherited)");
  EXPECT_EQ(list.ValueAt(0), 0);
  EXPECT_EQ(list.TextAt(1), "None (Run as)");
  EXPECT_EQ(list.ValueAt(1), 0x1000000);
  EXPECT_EQ(list.TextAt(2), "one");
  EXPECT_EQ(list.TextAt(3), "three");
  EXPECT_EQ(list.SelectedIndex(), 1) << "id 0 selects None (Run as)";

  // A disabled login shows only when it is the selected one.
  EXPECT_EQ(model.FillRunAsComboBox(list, 2, false, false, true, ""), 4);
  EXPECT_EQ(list.TextAt(2), "two [Disabled]");
  EXPECT_EQ(list.SelectedIndex(), 2);

  // Only SMTP asked: the login barred from SMTP is not offered.
  EXPECT_EQ(model.FillRunAsComboBox(list, 0x1000000, true, false, false, ""), 2);
  EXPECT_EQ(list.TextAt(1), "one");
  EXPECT_EQ(list.SelectedIndex(), 0);
}

TEST_F(LoginModelTest, ResolutionOrder) {
  DomainWorkGroup* corp = model.AppendDomain(std::make_unique<DomainWorkGroup>("corp", 7, nullptr));
  DynamicData* own = AddDevice(100, 3, 7);
  DynamicData* inherits = AddDevice(101, 0, 7);
  DynamicData* none = AddDevice(102, kLoginNoneChoice, 7);
  std::u16string user;
  std::u16string password;

  // A device's own login answers its kind, 0, with the credentials given.
  EXPECT_EQ(model.ResolveSecurityObject(own->loginId, kLoginKindDevice, false, false, true, &password, &user, own),
            kLoginKindDevice);
  EXPECT_EQ(user, u"three");
  EXPECT_EQ(password, u"pwthree");
  EXPECT_EQ(model.lastResolvedLoginId, 3);

  struct Case {
    const char* name;
    std::uint32_t domainLogin;
    std::int32_t engineDefault;
    DynamicData* node;
    int kind;
    int expected;
    std::int32_t resolved;
  };
  const Case cases[] = {
      {"domain default", 1, 0, inherits, kLoginKindDevice, kLoginKindDomainDefault, 1},
      {"engine default", 0, 1, inherits, kLoginKindDevice, kLoginKindEngineDefault, 1},
      {"nothing at all", 0, 0, inherits, kLoginKindDevice, -1, 0},
      {"none chosen, no fallback", 1, 1, none, kLoginKindDevice, 0, 0},
      {"kind 11 never takes the engine default", 0, 1, inherits, kLoginKindNoEngineDefault, -1, 0},
      {"disabled domain default", 2, 1, inherits, kLoginKindUser, -1, 0},
      {"deleted engine default", 0, 4, inherits, kLoginKindDevice, -1, 0},
      {"monitor falls back to the engine", 0, 3, nullptr, kLoginKindMonitor, kLoginKindEngineDefault, 3},
  };
  for (const Case& c : cases) {
    corp->loginId = c.domainLogin;
    model.store.defaultLoginId = c.engineDefault;
    model.lastResolvedLoginId = 99;
    const std::uint32_t id = c.node != nullptr ? c.node->loginId : 0;
    EXPECT_EQ(model.ResolveSecurityObject(static_cast<std::int32_t>(id), c.kind, false, false, true, nullptr, nullptr,
                                          c.node),
              c.expected)
        << c.name;
    EXPECT_EQ(model.lastResolvedLoginId, c.resolved) << c.name;
  }

  // Use bits: login 3 is barred from SMTP.
  EXPECT_EQ(model.ResolveSecurityObject(3, kLoginKindResponse, true, false, false, nullptr, nullptr, nullptr), -1);

  // The mail settings' login.
  auto settings = std::make_unique<DefaultRegistrySettings>();
  settings->SetSmtpLogin(1);
  model.SetRegistrySettings(std::move(settings));
  EXPECT_EQ(model.ResolveSecurityObject(0, kLoginKindMail, true, false, false, nullptr, &user, nullptr), kLoginKindMail);
  EXPECT_EQ(user, u"one");
}

TEST_F(LoginModelTest, BypassServesOneResolution) {
  model.loginCheckBypass = 1;
  std::u16string user;
  EXPECT_EQ(model.ResolveSecurityObject(2, kLoginKindMonitor, false, false, true, nullptr, &user, nullptr),
            kLoginKindMonitor);
  EXPECT_EQ(user, u"two");
  EXPECT_EQ(model.loginCheckBypass, 0);
  EXPECT_EQ(model.ResolveSecurityObject(2, kLoginKindMonitor, false, false, true, nullptr, nullptr, nullptr), -1);
  // Cleared on the "explicitly none" path too.
  model.loginCheckBypass = 1;
  EXPECT_EQ(model.ResolveSecurityObject(kLoginNoneChoice, kLoginKindDevice, false, false, true, nullptr, nullptr,
                                        nullptr),
            0);
  EXPECT_EQ(model.loginCheckBypass, 0);
}

TEST_F(LoginModelTest, CountingUses) {
  DomainWorkGroup* corp = model.AppendDomain(std::make_unique<DomainWorkGroup>("corp", 7, nullptr));
  corp->loginId = 1;
  DynamicData* inherits = AddDevice(100, 0, 7);
  AddDevice(101, 1, -1);
  AddDevice(102, 3, 7);
  DynamicData* gone = AddDevice(103, 1, 7);
  gone->flags |= kDdDeleted;
  auto monitor = std::make_unique<MonitorObject>();
  monitor->Image().id = 1;
  monitor->Image().loginId = 1;
  model.InsertMonitorAtHead(std::move(monitor));
  model.store.defaultLoginId = 1;

  EXPECT_EQ(model.CountSecurityObjectUses(9, 0xFF, nullptr, nullptr), 0) << "no such login";
  EXPECT_EQ(model.CountSecurityObjectUses(1, 0, nullptr, nullptr), 1) << "the engine default alone";
  CountedArray<DynamicData*> nodes;
  CountedArray<MonitorObject*> monitors;
  EXPECT_EQ(model.CountSecurityObjectUses(1, kLoginUsesNodes | kLoginUsesMonitors, &nodes, &monitors), 4);
  ASSERT_EQ(nodes.Count(), 2u);
  EXPECT_EQ(nodes[0], inherits);
  EXPECT_EQ(monitors.Count(), 1u);
  EXPECT_EQ(model.lastResolvedLoginId, 0) << "counting leaves the model's state alone";
}

}  // namespace
}  // namespace qv
