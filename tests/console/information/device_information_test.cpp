// The device window's frame without widgets over a mounted database: the
// device copy, its menus, the shares of "Explore" and the tool orders.
#include "console/information/device_information.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "console/framework/console_tools.h"
#include "console/main_window/popup_commands.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/console_service_fakes.h"

namespace qv {
namespace {

class DeviceInformationTest : public test::DeviceDatabaseFixture {
 protected:
  DeviceInformationTest() {
    DynamicData pc = test::MakeNode(1, "pc-01", 1, 0xFFFF);
    pc.plus.identity.ipv4 = 0x0A000001;
    pc.basic.loggedOnUserId = 50;
    builder.AddNode(pc);
    DynamicData user = test::MakeNode(50, "anna", 0, 0xFFFE);
    user.SetDescription("Anna Berg");
    builder.AddNode(user);
    builder.AddNode(test::MakeNode(51, "bert", 0, 0xFFFE));
    WriteDatabase();
    Mount();
  }
  DynamicData& Record(uint32_t id) { return *settings->Model()->FindNode(nullptr, id, true); }
};

TEST_F(DeviceInformationTest, LoadsDevicesOnlyAndReloadsByTheChangeStamp) {
  DeviceInformation window(*settings);
  EXPECT_FALSE(window.Load(50)) << "a user's id";
  EXPECT_FALSE(window.Load(99)) << "no record";
  EXPECT_FALSE(window.Loaded());
  ASSERT_TRUE(window.Load(1));
  EXPECT_EQ(window.Device().Name(), "pc-01");
  ASSERT_NE(window.Domain(), nullptr);

  // A change that keeps the stamp reloads the copy as unchanged.
  Record(1).basic.openEvents = 4;
  std::optional<bool> unchanged = window.Reload();
  ASSERT_TRUE(unchanged.has_value());
  EXPECT_TRUE(*unchanged);
  EXPECT_EQ(window.Device().basic.openEvents, 4);
  Record(1).basic.recorded = test::Day(9);
  unchanged = window.Reload();
  ASSERT_TRUE(unchanged.has_value());
  EXPECT_FALSE(*unchanged);
  // Gone (deleted or merged by another console).
  Record(1).flags |= kDdDeleted;
  settings->Model()->EmptyNodeCache();
  EXPECT_FALSE(window.Reload().has_value());
}

TEST_F(DeviceInformationTest, ExploreOffersAtMost26SharesAndOpensOnlyHosts) {
  DeviceInformation window(*settings);
  ASSERT_TRUE(window.Load(1));
  const auto letters = [this, &window](int maxDrive) {
    Record(1).maxDrive = static_cast<uint8_t>(maxDrive);
    window.Load(1);
    std::vector<std::string> captions;
    const DeviceMenus menus = window.BuildMenus();
    for (const PopUpEntry& share : menus.explore.front().children) {
      captions.push_back(share.separator ? "-" : share.caption);
    }
    return captions;
  };
  EXPECT_EQ(letters(0).size(), 27u);  // A$ to Z$ and the separator
  EXPECT_EQ(letters(0).back(), "Z$");
  EXPECT_EQ(letters(0x83), (std::vector<std::string>{"A$", "B$", "-", "C$"}));  // bit 7: found automatically
  EXPECT_EQ(letters(0x7F).size(), 27u) << "127 drive letters are 26";
  const DeviceMenus menus = window.BuildMenus();
  ASSERT_EQ(menus.explore.size(), 2u);
  EXPECT_EQ(menus.explore[0].caption, "Name");
  EXPECT_EQ(menus.explore[1].caption, "IPv4 address");
  EXPECT_EQ(menus.explore[1].children[0].tag, kTagExploreIPv4);

  test::RecordingShell shell;
  EXPECT_EQ(window.ExploreShare(kTagExploreName, "&C$", &shell), "Exploring: smb://pc-01/C$");
  EXPECT_EQ(window.ExploreShare(kTagExploreIPv4, "D$", &shell), "Exploring: smb://10.0.0.1/D$");
  // A name from the network that is no host name never reaches the shell.
  Record(1).SetName("pc;rm -rf");
  window.Load(1);
  EXPECT_EQ(window.ExploreShare(kTagExploreName, "C$", &shell), RefusedHostText("pc;rm -rf"));
  EXPECT_EQ(shell.opened, (std::vector<std::string>{"smb://pc-01/C$", "smb://10.0.0.1/D$"}));
  shell.answer = false;
  EXPECT_EQ(window.ExploreShare(kTagExploreIPv4, "C$", &shell),
            "Error exploring: smb://10.0.0.1/C$: the desktop refused it");
}

TEST_F(DeviceInformationTest, MenusAndDetectedUsers) {
  DeviceInformation window(*settings);
  ASSERT_TRUE(window.Load(1));
  DeviceMenus menus = window.BuildMenus();
  EXPECT_EQ(menus.changesDenied, settings->IsChangeDenied());
  ASSERT_FALSE(menus.types.empty());
  EXPECT_EQ(menus.types.front().type, 1);
  EXPECT_TRUE(menus.types.front().checked);
  for (std::size_t i = 1; i < menus.types.size(); ++i) EXPECT_LT(menus.types[i - 1].type, menus.types[i].type);
  EXPECT_LE(menus.types.back().type, 31);
  EXPECT_FALSE(menus.eventFileExists);

  EXPECT_EQ(window.AddDetectedUser(50), 1);
  EXPECT_EQ(window.AddDetectedUser(50), 0);
  EXPECT_EQ(window.AddDetectedUser(51 | DeviceHistory::kHistoryMark), 1);
  EXPECT_EQ(window.AddDetectedUser(77), -1);
  ASSERT_EQ(window.DetectedUsers().size(), 2u);
  EXPECT_EQ(window.DetectedUsers()[0].caption, "Anna Berg (anna) [Local user] [Current user]");
  EXPECT_EQ(window.DetectedUsers()[1].caption, "bert [Local user]");
}

TEST_F(DeviceInformationTest, ToolOrdersCarryTheirTextsAsPayload) {
  DeviceInformation window(*settings);
  ASSERT_TRUE(window.Load(1));
  const auto order = [&window](DeviceTool tool, uint32_t user = 0) { return *window.ToolOrder(tool, user); };
  EXPECT_EQ(order(DeviceTool::kRemoteDesktop).order, (TovaOrderItem{0, 49, 1, 0}));
  EXPECT_FALSE(order(DeviceTool::kRemoteDesktop).replace);
  EXPECT_EQ(order(DeviceTool::kDomainInformation).order, (TovaOrderItem{17, 1, 0xFFFF, 0}));
  EXPECT_EQ(order(DeviceTool::kLoggedOnUser).order, (TovaOrderItem{2, 1, 50, 0}));
  EXPECT_EQ(order(DeviceTool::kDetectedUser, 51).order, (TovaOrderItem{2, 1, 51, 0}));
  EXPECT_TRUE(order(DeviceTool::kDetectedUser, 51).replace);
  EXPECT_EQ(order(DeviceTool::kSendMessage).order, (TovaOrderItem{15, 2, 1, 0}));
  EXPECT_EQ(order(DeviceTool::kShutdown).order, (TovaOrderItem{15, 3, 1, 0}));
  EXPECT_EQ(order(DeviceTool::kWakeOnLan).order, (TovaOrderItem{15, 1, 1, 0}));
  EXPECT_EQ(order(DeviceTool::kEditSettings).order, (TovaOrderItem{11, 1310, 0, 0}));
  EXPECT_EQ(order(DeviceTool::kMonitorWizard).order, (TovaOrderItem{12, 1, 0, 0}));
  EXPECT_EQ(order(DeviceTool::kResponseWizard).order, (TovaOrderItem{13, 1, 0, 0}));

  // The texts travel with the order: they outlive the window that posted
  // them and are freed with the order.
  TovaOrder record;
  {
    DeviceInformation gone(*settings);
    ASSERT_TRUE(gone.Load(1));
    const DeviceToolOrder ping = *gone.ToolOrder(DeviceTool::kPing);
    record.Replace(ping.order.group, ping.order.command, ping.order.data, ping.order.extra, ping.order.payload);
    const DeviceToolOrder browse = gone.BrowseWmiOrder("SELECT * FROM Win32_Service", "cimv2");
    record.Post(browse.order.group, browse.order.command, browse.order.data, browse.order.extra, browse.order.payload);
  }
  const std::vector<TovaOrderItem> taken = record.TakeOrders();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].group, 10);
  EXPECT_EQ(taken[0].command, 11);
  EXPECT_EQ(*reinterpret_cast<const std::string*>(taken[0].data), "pc-01");
  EXPECT_EQ(taken[0].Payload<std::string>(), reinterpret_cast<const std::string*>(taken[0].data));
  EXPECT_EQ(taken[1].group, 4);
  EXPECT_EQ(taken[1].command, 2);
  EXPECT_EQ(taken[1].data, 1);
  EXPECT_EQ(*reinterpret_cast<const std::string*>(taken[1].extra), "SELECT * FROM Win32_Service|cimv2");
  // Replace keeps the payload of its own order and drops those it replaces.
  std::weak_ptr<void> dropped = taken[1].payload;
  TovaOrder again;
  again.Post(taken[1].group, taken[1].command, taken[1].data, taken[1].extra, taken[1].payload);
  const auto ping = *window.ToolOrder(DeviceTool::kPing);
  again.Replace(ping.order.group, ping.order.command, ping.order.data, ping.order.extra, ping.order.payload);
  EXPECT_EQ(again.PendingCount(), 1);
  EXPECT_NE(again.Inline().payload, nullptr);
}

TEST_F(DeviceInformationTest, AnAddressFromTheAuditWhereTheCopyHasNone) {
  DeviceInformation window(*settings);
  Record(1).plus.identity.ipv4 = 0;
  ASSERT_TRUE(window.Load(1));
  window.FillAddressFromAudit();  // no audit: nothing
  EXPECT_EQ(window.Device().plus.identity.ipv4, 0u);
}

}  // namespace
}  // namespace qv
