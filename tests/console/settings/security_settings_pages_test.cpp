#include "console/settings/security_settings_pages.h"

#include <gtest/gtest.h>

#include "common/model/commit_record.h"
#include "console/settings/settings_channels.h"
#include "console/settings/settings_pages.h"
#include "tests/console/settings/security_fixture.h"

namespace qv::test {
namespace {

class SecuritySettingsPagesTest : public SecurityFixture {};

TEST_F(SecuritySettingsPagesTest, EveryTagFindsItsPage) {
  for (const int32_t tag : {1304, 1305, 1310, 101, 102}) {
    const std::unique_ptr<SettingsPage> page = MakeSettingsPage(tag);
    ASSERT_NE(page, nullptr) << tag;
    EXPECT_EQ(page->Tag(), tag);
  }
  EXPECT_TRUE(MakeSettingsPage(1304)->HoldsBusy());
  EXPECT_FALSE(MakeSettingsPage(1305)->HoldsBusy());
}

TEST_F(SecuritySettingsPagesTest, TheSecurityPageSelectsShowsAndDeletes) {
  builder.AddLogin(MakeLogin(1, "spare", "pw"));
  builder.settings.highestRecordId = 1;
  MountWritable();
  SettingsChannels channels(*settings, false);
  SecurityLoginsPage page;
  page.Load(channels);
  EXPECT_FALSE(page.State(*settings).applyVisible);
  EXPECT_EQ(page.Value("UsageSummary"), "Usage");
  EXPECT_FALSE(page.Control("SecEdit")->enabled);
  ASSERT_TRUE(page.Set("SecItems", "0", &channels));
  EXPECT_EQ(page.Value("UsageSummary"), "Usage count: 0");
  EXPECT_TRUE(page.Control("SecDelete")->enabled);
  EXPECT_TRUE(page.Press("SecDelete", channels));
  EXPECT_TRUE(page.LoginIds().empty());
  EXPECT_EQ(CommitsOf(kCommitLogin).size(), 1u);
}

TEST_F(SecuritySettingsPagesTest, AccessMailAndOnlinePagesApplyThroughTheirChannels) {
  MountWritable();
  SettingsChannels channels(*settings, true);
  AccessControlPage access;
  access.Load(channels);
  ASSERT_TRUE(access.Set("SearchForPC", "pc-x", &channels));
  EXPECT_TRUE(access.Press("Button7", channels));
  EXPECT_EQ(access.Control("AccessBox")->choices, std::vector<std::string>{"pc-x"});
  ASSERT_TRUE(access.Set("Access", "0", &channels));
  access.Apply(channels);
  EXPECT_TRUE(channels.Result().Saved()) << channels.Result().StatusText();
  EXPECT_EQ(CommitsOf("PortMap_2").size(), 1u);

  MailServerPage mail;
  mail.Load(channels);
  ASSERT_TRUE(mail.Set("SenderName", "ops@example.org", &channels));
  ASSERT_TRUE(mail.Set("SMTP_Identity", "Ops", &channels));
  EXPECT_EQ(mail.Value("Label45"), "Sender: 'Ops <ops@example.org>'");
  // Clearing the name switches the line to the address alone at once.
  ASSERT_TRUE(mail.Set("SMTP_Identity", "", &channels));
  EXPECT_EQ(mail.Value("Label45"), "Sender: 'ops@example.org'");
  ASSERT_TRUE(mail.Set("NagTime", "23", &channels));
  channels.Reset();
  mail.Apply(channels);
  EXPECT_TRUE(channels.Result().Saved()) << channels.Result().StatusText();
  EXPECT_EQ(CommitsOf(kCommitEngineB).size(), 1u);

  OnlinePage online;
  online.Load(channels);
  EXPECT_FALSE(online.State(*settings).applyVisible);
  ASSERT_TRUE(online.Set("PageControl1", "2", &channels));
  EXPECT_TRUE(online.State(*settings).applyVisible);
  ASSERT_TRUE(online.Set("KXO_Enable", "0", &channels));
  EXPECT_FALSE(online.Control("CheckNow")->enabled);
  channels.Reset();
  EXPECT_TRUE(online.Press("CheckNow", channels));
  EXPECT_EQ(channels.Result().orders, (std::vector<SettingsOrder>{{0, 71, 0}}));
}

}  // namespace
}  // namespace qv::test
