// The Overview page's values and tree, and the Notifications list, of the
// user information window over a model filled by hand.
#include "console/information/user_overview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/engine_data_store.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "console/framework/row_tree.h"
#include "tests/support/model_nodes.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

// "key=value" of every row under the group with that caption.
std::vector<std::string> GroupRows(const RowTree& tree, const std::string& group) {
  std::vector<std::string> rows;
  for (const TreeRowTree::RowId top : tree.Children(TreeRowTree::kNoRow)) {
    if (tree.Row(top)->caption != group) continue;
    for (const TreeRowTree::RowId row : tree.Children(top)) {
      rows.push_back(tree.Row(row)->caption + "=" + tree.Row(row)->secondText);
    }
  }
  return rows;
}

const TreeRowRecord* FindRow(const RowTree& tree, const std::string& key) {
  for (const TreeRowTree::RowId row : tree.AllRows()) {
    if (tree.Row(row)->caption == key) return tree.Row(row);
  }
  return nullptr;
}

class UserOverviewTest : public ::testing::Test {
 protected:
  UserOverviewTest() {
    model.AppendDomain(std::make_unique<DomainWorkGroup>("corp", 5, nullptr));
    user = model.AppendNode(test::MakeNode(0, 50, "anna", 5));
    user->SetDescription("Anna Berg");
  }
  std::unique_ptr<RowTree> Tree(const UserOverviewFacts& facts = {}) {
    auto tree = std::make_unique<RowTree>();
    FillUserOverviewTree(*tree, *user, model, facts, DateTime::Now());
    return tree;
  }

  EngineData model;
  DynamicData* user = nullptr;
};

TEST_F(UserOverviewTest, LocalAndDomainUsersNameTheirDomain) {
  UserOverview page = UserOverviewOf(*user, model, model.FindDomain(5));
  EXPECT_EQ(page.Label("UserName")->text, "Anna Berg (anna)");
  EXPECT_EQ(page.Label("LoginName")->text, "corp\\anna");
  EXPECT_EQ(page.Label("Info_Domain")->colour, OverviewColour::kWindowText);
  // The default domains and a domain not found are local, in blue.
  for (const DomainWorkGroup* domain : {static_cast<const DomainWorkGroup*>(nullptr),
                                        static_cast<const DomainWorkGroup*>(model.FindDomain(-2))}) {
    page = UserOverviewOf(*user, model, domain);
    EXPECT_EQ(page.Label("LoginName")->text, "");
    EXPECT_EQ(page.Label("Info_Domain")->text, "[Local]");
    EXPECT_EQ(OverviewColourRgb(page.Label("Info_Domain")->colour), 0x0000FFu);
  }
  EXPECT_EQ(page.Label("Info_UpPro")->text, "Uptime: <n/a>");
  EXPECT_EQ(page.Label("NotificationInfo")->text, "No notifications");
  EXPECT_EQ(page.statusText, "");
}

TEST_F(UserOverviewTest, DeletedAndIgnoredShowInTheStatusAndTheTree) {
  user->flags |= kDdDeleted | kDdIgnore;
  EXPECT_EQ(UserOverviewOf(*user, model, nullptr).statusText, ". Delete pending. Ignored");
  const auto tree = Tree();
  ASSERT_NE(FindRow(*tree, "Ignored"), nullptr);
  EXPECT_EQ(FindRow(*tree, "Ignored")->flags, 0x400);
  user->flags = kDdIgnore;
  EXPECT_EQ(UserOverviewOf(*user, model, nullptr).statusText, ". Ignored");
}

TEST_F(UserOverviewTest, DeviceCountsAndUptimeRows) {
  // One device in use with no login allowed is red; the timeline knows 3
  // of the 5 devices used.
  user->devicesInUse = 1;
  user->basic.watchCode = 0;
  user->basic.devicesUsed = 5;
  user->secondsOffline = 90;
  auto tree = Tree({3, {}});
  EXPECT_EQ(FindRow(*tree, "Devices used now")->flags, 0x400);
  EXPECT_EQ(FindRow(*tree, "Devices used now")->secondText, "1");
  EXPECT_EQ(FindRow(*tree, "")->secondText, "3 known and 2 deleted");
  EXPECT_EQ(FindRow(*tree, "")->flags, 0x2);
  EXPECT_EQ(FindRow(*tree, "Uptime")->secondText, "Never online");
  EXPECT_EQ(FindRow(*tree, "Last seen")->secondText, "Never");

  // Within the allowed logins; all devices known; no downtime.
  user->basic.watchCode = 2;
  user->secondsOnline = 3600;
  user->secondsOffline = 0;
  tree = Tree({5, {}});
  EXPECT_EQ(FindRow(*tree, "Devices used now")->flags, 0x100);
  EXPECT_EQ(FindRow(*tree, ""), nullptr);
  EXPECT_EQ(FindRow(*tree, "Downtime")->secondText, "Never offline");
  // Neither counter: no rows.
  user->secondsOnline = 0;
  EXPECT_EQ(FindRow(*Tree(), "Uptime"), nullptr);
}

TEST_F(UserOverviewTest, TheNotificationsRowNeedsTheDatabaseOption) {
  user->notificationCount = 4;
  model.store.engineOptions &= ~kEngineOptionNotifications;
  EXPECT_EQ(FindRow(*Tree(), "Notifications"), nullptr);
  model.store.engineOptions |= kEngineOptionNotifications;
  const auto tree = Tree();
  const TreeRowRecord* row = FindRow(*tree, "Notifications");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->secondText, "4");
  EXPECT_EQ(row->flags, 0x200);
  EXPECT_EQ(UserOverviewOf(*user, model, nullptr).Label("NotificationInfo")->text, "4 notifications");
}

TEST_F(UserOverviewTest, PerUserLogsByOptionsAndFolder) {
  test::TempFolder folder;
  const std::string missing = (folder.Path() / "corp" / "anna").string();
  user->optionsB &= ~(kDdOptionBDeviceLog | kDdOptionBDeviceLogNotifications | kDdOptionBGraphs);
  model.store.engineOptions &= ~kEngineOptionPerNodeFolders;
  EXPECT_EQ(GroupRows(*Tree({0, {missing, false}}), "Per user logs"), std::vector<std::string>{"Disabled="});
  model.store.engineOptions |= kEngineOptionPerNodeFolders;
  EXPECT_EQ(GroupRows(*Tree({0, {missing, false}}), "Per user logs"),
            std::vector<std::string>{"Folder [Not found]=" + missing});
  // The note is kept in the folder without the user's own log option.
  EXPECT_EQ(GroupRows(*Tree({0, {folder.Path().string(), true}}), "Per user logs"),
            (std::vector<std::string>{"Folder=" + folder.Path().string(), "Note file=Notes.rtf"}));
  user->optionsB |= kDdOptionBDeviceLog | kDdOptionBGraphs;
  EXPECT_EQ(GroupRows(*Tree({0, {folder.Path().string(), true}}), "Per user logs"),
            (std::vector<std::string>{"Folder=" + folder.Path().string(), "Note file=Notes.rtf",
                                      "Event file=Events.csv", "Device usage graph=UserStatistics.ys3"}));
}

TEST_F(UserOverviewTest, NotificationsListOnlyThisUsersNotifications) {
  model.AppendNode(test::MakeNode(0, 51, "bert", -2));
  const auto add = [this](uint32_t monitor, uint32_t source, bool domain, uint8_t kind) {
    model.Events().push_back(std::make_unique<EventObject>(monitor, source, domain, kind));
  };
  add(0, 50, false, kEventKindNotification);  // anna's
  add(7, 50, false, kEventKindNotification);  // anna's, kind 191
  add(7, 50, false, 1);                       // an event, not a notification
  add(0, 51, false, kEventKindNotification);  // bert's
  add(0, 50, true, kEventKindNotification);   // a domain with anna's id
  RowTree tree;
  EXPECT_EQ(FillUserNotifications(tree, *user, model), 2);
  for (const TreeRowTree::RowId row : tree.Children(TreeRowTree::kNoRow)) {
    EXPECT_TRUE(tree.MultiLine(row));
    EXPECT_FALSE(tree.Row(row)->caption.empty());
  }
  EXPECT_EQ(NotificationCountText(2), "2 notifications");
}

}  // namespace
}  // namespace qv
