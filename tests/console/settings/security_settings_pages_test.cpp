#include "console/settings/security_settings_pages.h"

#include "console/settings/discovery_page.h"
#include "console/settings/name_list_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/records/port_mappings.h"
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

// The selected login's usage rows as the list's texts, "group|caption|
// colour=N": the engine default brings pc-01 and anna (never pinged: drawn
// offline), srv-02 uses the login itself.
TEST_F(SecuritySettingsPagesTest, TheUsageListShowsEveryRowWithItsGroupAndColour) {
  builder.AddLogin(MakeLogin(9, "CORP\\scan", "pw"));
  builder.settings.highestRecordId = 9;
  builder.settings.defaultLoginId = 9;
  DynamicData online = MakeNode(2, "srv-02", 3, 0xFFFF);
  online.basic.pingResult = 5;
  online.loginId = 9;
  builder.AddNode(online);
  MountWritable();
  SettingsChannels channels(*settings, false);
  SecurityLoginsPage page;
  page.Load(channels);
  ASSERT_TRUE(page.Set("SecItems", "0", &channels));
  std::vector<std::string> rows = page.Control("LoginList")->choices;
  EXPECT_EQ(rows.size(), page.UsageTree().Size() - 3);  // all but the group rows
  EXPECT_EQ(static_cast<int>(rows.size()), page.Uses()) << "a row for every use";
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"Devices|pc-01|colour=4", "Devices|srv-02|colour=1",
                                            "Settings|Default login of the engine|colour=0", "Users|anna|colour=4"}));
  EXPECT_FALSE(page.Control("SecDelete")->enabled);
  EXPECT_TRUE(page.Control("SecDeleteNote")->visible);
  EXPECT_EQ(page.Value("SecDeleteNote"), "Cannot be deleted: used by the engine's default login, 2 devices and 1 user");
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
  EXPECT_TRUE(channels.Result().orders.empty());
  EXPECT_FALSE(channels.Result().statusShown);
}

// "This device can change settings." only where this console's commits are
// taken: a write-access list that refuses it says so even when the kiosk
// restrictions are all off (restriction word 0) and the page stays enabled.
TEST_F(SecuritySettingsPagesTest, TheAccessLineFollowsTheRuleTheCommitWriterApplies) {
  PortMappings access(kPortMapWriteAccess);
  ASSERT_GT(access.Add({1, "another-console", false, false}, false), 0);
  builder.AddPortBlock(access);
  builder.settings.engineOptions |= kEngineOptionWriteAccessDeny;  // only the listed ones
  builder.settings.restrictionWord = 0;
  MountWritable();
  SettingsChannels channels(*settings, true);
  AccessControlPage page;
  page.Load(channels);
  EXPECT_EQ(page.Value("MyAccess"), kAccessDeniedText);
  const uint8_t payload[4] = {};
  EXPECT_EQ(settings->Commit("Merge", payload, sizeof payload), kCommitNotAllowed) << "the writer refuses too";

  // Listed (in other letter case, as an administrator may type it), it may.
  std::string upper = settings->ModelRef().senderName;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_GT(settings->ModelRef().EnsurePortTable(kPortMapWriteAccess).Add({2, upper, false, false}, false), 0);
  page.Load(channels);
  EXPECT_EQ(page.Value("MyAccess"), kAccessAllowedText);
  EXPECT_GT(settings->Commit("Merge", payload, sizeof payload), 0);
  settings->TakeCommitErrors();
}

// After an Apply the line says what is stored: this console's own name
// taken off the list of the consoles that may commit (the question
// answered Yes, as where no dialog can show) reads "cannot make changes"
// at once.
TEST_F(SecuritySettingsPagesTest, TheAccessLineFollowsWhatAnApplyStored) {
  MountWritable();
  EngineData& model = settings->ModelRef();
  const std::string me = model.senderName;
  model.store.engineOptions |= kEngineOptionWriteAccessDeny;  // only the listed ones
  PortMappings& list = model.EnsurePortTable(kPortMapWriteAccess);
  ASSERT_GT(list.Add({1, "console2", false, false}, false), 0);
  ASSERT_GT(list.Add({2, me, false, false}, false), 0);
  SettingsChannels channels(*settings, true);
  AccessControlPage page;
  page.Load(channels);
  EXPECT_EQ(page.Value("MyAccess"), kAccessAllowedText);
  ASSERT_TRUE(page.Set("AccessSelection", std::to_string(FindName(page.List(), me)), &channels));
  ASSERT_TRUE(page.Press("DeleteAccess", channels));
  page.Apply(channels);
  EXPECT_TRUE(channels.Result().Saved()) << channels.Result().StatusText();
  EXPECT_EQ(page.Messages(), std::vector<std::string>{kAccessShutOutQuestion});
  EXPECT_EQ(page.Control("AccessBox")->choices, std::vector<std::string>{"console2"});
  EXPECT_EQ(page.Value("MyAccess"), kAccessDeniedText);
  EXPECT_FALSE(model.IsCommitAllowed(me));
}

TEST(NameListControls, TheSelectionTextGivesItsRows) {
  const struct {
    const char* text;
    std::vector<int> rows;
  } cases[] = {
      {"", {}}, {"0,3", {0, 3}}, {"2,x,5", {2, 5}}, {"-1,4", {4}}, {"7,", {7}}, {"1 ,2", {2}},
  };
  for (const auto& c : cases) EXPECT_EQ(SelectedRows(c.text), c.rows) << c.text;
}

// The window hands the list's selection over as text: Delete is enabled
// while a row is selected and removes exactly the selected rows.
TEST_F(SecuritySettingsPagesTest, TheAccessListDeletesTheSelectedRows) {
  MountWritable();
  SettingsChannels channels(*settings, true);
  AccessControlPage access;
  access.Load(channels);
  for (const char* name : {"ws-1", "ws-2", "ws-3"}) {
    ASSERT_TRUE(access.Set("SearchForPC", name, &channels));
    access.Press("Button7", channels);
  }
  EXPECT_FALSE(access.Control("DeleteAccess")->enabled);
  ASSERT_TRUE(access.Set("AccessSelection", "0,2", &channels));
  EXPECT_TRUE(access.Control("DeleteAccess")->enabled);
  access.Press("DeleteAccess", channels);
  EXPECT_EQ(access.Control("AccessBox")->choices, std::vector<std::string>{"ws-2"});
  EXPECT_EQ(access.Value("AccessSelection"), "");
  EXPECT_FALSE(access.Control("DeleteAccess")->enabled);
}

// "_Discovery" saves its ignore list first: the entry records go before the
// settings block's.
TEST_F(SecuritySettingsPagesTest, DiscoverySavesItsIgnoreListFirst) {
  MountWritable();
  SettingsChannels channels(*settings, true);
  DiscoveryPage discovery;
  discovery.Load(channels);
  EXPECT_EQ(discovery.Value("IgnoreCount"), "") << "no ignore table yet";
  ASSERT_EQ(discovery.DeviceNames().Count(), 1);
  EXPECT_EQ(discovery.DeviceNames().NameAt(channels.Model(), 0), "pc-01");
  for (const char* name : {"a;b", "printer", "PRINTER"}) {
    ASSERT_TRUE(discovery.Set("IgnoreName", name, &channels));
    discovery.Press("AddToIgnore", channels);
  }
  EXPECT_EQ(discovery.Control("IgnoreBox")->choices, std::vector<std::string>{"printer"});
  EXPECT_EQ(discovery.Value("IgnoreCount"), "1 devices in the ignore list");
  channels.Reset();
  discovery.Apply(channels);
  EXPECT_TRUE(channels.Result().Saved()) << channels.Result().StatusText();
  const std::vector<CommitSeen> commits = Commits();
  ASSERT_EQ(commits.size(), 3u);
  EXPECT_EQ(commits[0].kind, "PortMap_1");
  EXPECT_EQ(commits[1].kind, kCommitEngine);
  EXPECT_EQ(discovery.IgnoreList().Items().at(0).number, 1u);
}

}  // namespace
}  // namespace qv::test
