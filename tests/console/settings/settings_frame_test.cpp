// The settings window's frame without widgets: the content tree and menus,
// page selection, the sticky status text, Apply's status rule and the
// orders it collects.
#include "console/settings/settings_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/console/tools/tools_fixture.h"
#include "tests/support/manual_clock.h"

namespace qv {
namespace {

std::vector<std::string> Captions(const std::vector<SettingsContentEntry>& entries) {
  std::vector<std::string> captions;
  for (const SettingsContentEntry& entry : entries) captions.push_back(entry.caption);
  return captions;
}

std::vector<std::string> Groups(const SettingsFrame& frame) {
  std::vector<std::string> groups;
  for (const SettingsContentGroup& group : frame.Content()) groups.push_back(group.caption);
  return groups;
}

class SettingsFrameTest : public test::ToolsFixture {
 protected:
  void MountAllowed() {
    MountDatabase();
    LoadServiceSettings();
  }
  test::ManualClock clock;
};

TEST_F(SettingsFrameTest, TheTreeKeepsPageOrderAndTheMenusSortByCaption) {
  MountAllowed();
  SettingsFrame frame(*settings, true, nullptr, clock);
  EXPECT_EQ(Groups(frame), (std::vector<std::string>{"Client", "Service", "Database", "Information"}));
  const std::vector<SettingsContentEntry>& service = frame.Content()[1].entries;
  EXPECT_EQ(Captions(service),
            (std::vector<std::string>{"Service installation", "Settings", "Log settings", "Discovery",
                                      "Access control", "Security", "Mail server", "Advanced options"}));
  EXPECT_EQ(Captions(frame.MenuEntries(1)),
            (std::vector<std::string>{"Access control", "Advanced options", "Discovery", "Log settings", "Mail server",
                                      "Security", "Service installation", "Settings"}));
}

TEST_F(SettingsFrameTest, WithoutAMountedDatabaseThereIsNoDatabaseGroupAndItsTagsSelectNothing) {
  settings = std::make_unique<ClientSetupData>(nullptr, options);
  SettingsFrame frame(*settings, true, nullptr, clock);
  EXPECT_EQ(Groups(frame), (std::vector<std::string>{"Client", "Service", "Information"}));
  ASSERT_TRUE(frame.SelectPage(2));
  EXPECT_FALSE(frame.SelectPage(203));
  EXPECT_FALSE(frame.SelectPage(4711));
  EXPECT_EQ(frame.Active()->Tag(), 2) << "the page that was active stays";
  // Service pages are listed but disabled while nothing is mounted.
  ASSERT_TRUE(frame.SelectPage(301));
  EXPECT_FALSE(frame.ActiveState().enabled);
  EXPECT_TRUE(frame.ActiveState().readOnlyMark);
}

TEST_F(SettingsFrameTest, AHiddenAdvancedPageCannotBeChosenInARestrictedConsole) {
  builder.settings.engineOptions |= kEngineOptionWriteAccessDeny;  // a restricted console
  builder.settings.restrictionWord = kRestrictAdvancedOptions;
  MountAllowed();
  SettingsFrame frame(*settings, true, nullptr, clock);
  bool listed = false;
  for (const SettingsContentEntry& entry : frame.Content()[1].entries) {
    if (entry.tag == 303) listed = entry.disabled;
  }
  EXPECT_TRUE(listed) << "listed, disabled";
  EXPECT_FALSE(frame.SelectPage(303));
  EXPECT_TRUE(frame.SelectPage(307));
}

TEST_F(SettingsFrameTest, APagesHintStaysFiveSecondsAgainstMouseHints) {
  MountAllowed();
  SettingsFrame frame(*settings, true, nullptr, clock);
  ASSERT_TRUE(frame.SelectPage(309));
  EXPECT_EQ(frame.WindowCaption(), "Quorvantis Server Monitoring setup | Discovery");
  EXPECT_TRUE(frame.HoldsBusy());
  EXPECT_EQ(frame.StatusText(), "Define discovery options and edit device lists");
  clock.Advance(std::chrono::seconds(4));
  frame.SetStatusText("Click to apply changes to this content page.", false);
  EXPECT_EQ(frame.StatusText(), "Define discovery options and edit device lists");
  clock.Advance(std::chrono::seconds(1));
  frame.SetStatusText("Click to apply changes to this content page.", false);
  EXPECT_EQ(frame.StatusText(), "Click to apply changes to this content page.");
  ASSERT_TRUE(frame.SelectPage(2));
  EXPECT_FALSE(frame.HoldsBusy());
}

TEST_F(SettingsFrameTest, ApplySavesOnlyTheActivePageAndSaysWhetherItWasSaved) {
  MountAllowed();
  SettingsFrame frame(*settings, true, nullptr, clock);
  ASSERT_TRUE(frame.SelectPage(303));
  ASSERT_TRUE(frame.Set("CPU_Threads", "8"));
  frame.TakeOrders();
  ASSERT_TRUE(frame.SelectPage(301));
  EXPECT_EQ(Model().store.workerThreadLimit, 4u) << "leaving a page drops its changes";
  frame.Apply();
  EXPECT_EQ(frame.StatusText(), "Data saved");
  EXPECT_EQ(frame.TakeOrders(), (std::vector<SettingsOrder>{{0, 32766, 0}}));
  EXPECT_TRUE(frame.TakeOrders().empty());

  ASSERT_TRUE(frame.SelectPage(203));
  ASSERT_TRUE(frame.Set("DB_MainDir", ""));
  clock.Advance(std::chrono::seconds(10));
  frame.Apply();
  EXPECT_EQ(frame.LastResult().refused, "Please select a location for the database");
  EXPECT_EQ(frame.StatusText(), "Database location and database backup settings") << "no text after a refusal";
}

}  // namespace
}  // namespace qv
