// The security logins in the model: the run-as choices, the resolution order
// of a device's or monitor's login, and counting a login's uses.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/base/choice_list.h"
#include "common/model/engine_data.h"
#include "common/records/security_object.h"

namespace qv {
namespace {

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
  // Uses asked: WMI only or SMTP only.
  enum Uses { kWmi, kSmtp };
  struct Case {
    const char* name;
    std::string extra;
    std::int32_t stored;
    Uses uses;
    std::vector<std::string> texts;
    int selectedIndex;
    std::int64_t selectedValue;  // what an unchanged Apply stores back
  };
  const std::string none = "None (Run as)";
  const std::vector<Case> cases = {
      // A stored 0 selects the first entry, so an unchanged Apply stores 0
      // again; without a first entry it selects "None (Run as)".
      {"0 with a first entry", "(inherited)", 0, kWmi, {"(inherited)", none, "one", "three"}, 0, 0},
      {"0 without a first entry", "", 0, kWmi, {none, "one", "three"}, 0, kLoginNoneChoice},
      {"None with a first entry", "Public", kLoginNoneChoice, kWmi, {"Public", none, "one", "three"}, 1,
       kLoginNoneChoice},
      {"an id above the range", "Default", 0x7FFFFFFF, kWmi, {"Default", none, "one", "three"}, 1, kLoginNoneChoice},
      {"a login", "Default", 3, kWmi, {"Default", none, "one", "three"}, 3, 3},
      // A disabled login shows only when it is the selected one.
      {"disabled and selected", "", 2, kWmi, {none, "one", "two [Disabled]", "three"}, 2, 2},
      // A deleted login is not offered: nothing is selected.
      {"deleted login", "Default", 4, kWmi, {"Default", none, "one", "three"}, -1, 0},
      // Only SMTP asked: the login barred from SMTP is not offered.
      {"SMTP only", "", kLoginNoneChoice, kSmtp, {none, "one"}, 0, kLoginNoneChoice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectorChoiceList list;
    const int count = model.FillRunAsComboBox(list, c.stored, c.uses == kSmtp, false, c.uses == kWmi, c.extra);
    ASSERT_EQ(count, static_cast<int>(c.texts.size()));
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i) texts.push_back(list.TextAt(i));
    EXPECT_EQ(texts, c.texts);
    ASSERT_EQ(list.SelectedIndex(), c.selectedIndex);
    if (c.selectedIndex >= 0) {
      EXPECT_EQ(list.ValueAt(c.selectedIndex), c.selectedValue);
    }
    EXPECT_EQ(list.ValueAt(c.extra.empty() ? 0 : 1), kLoginNoneChoice);
  }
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
