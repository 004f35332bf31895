#include "console/main_window/popup_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

// A domain's tag: its id with the sign bit set.
int32_t DomainTag(uint16_t id) { return static_cast<int32_t>(0x80000000u | id); }

class PopUpCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.AppendDomain(std::make_unique<DomainWorkGroup>("corp", 3, nullptr));
    pc1_ = Add(1, 1, "PC1");
    pc2_ = Add(1, 2, "PC2");
    pc3_ = Add(1, 3, "PC3");
    anna_ = Add(0, 8, "anna");
    pc1_->basic.loggedOnUserId = 8;
    pc1_->plus.identity.ipv4 = 0x0A000001;
  }
  DynamicData* Add(uint8_t type, uint32_t id, const char* name) {
    return model_.AppendNode(test::MakeNode(type, id, name, 3));
  }
  PopUpState Prepare(MainPage page, std::vector<const DynamicData*> rows) {
    PopUpContext context;
    context.page = page;
    context.hasList = page != MainPage::kDashboard;
    context.linkedIds = [](const DynamicData&) { return std::vector<uint32_t>{2, 99}; };
    std::vector<PopUpRow> selected;
    for (const DynamicData* r : rows) selected.push_back({r});
    return PreparePopUp(context, selected, model_);
  }
  static std::vector<int> Visible(const PopUpState& state) {
    std::vector<int> out;
    for (int i = 0; i < kPopItemCount; ++i) {
      if (state.visible[static_cast<std::size_t>(i)]) out.push_back(i);
    }
    return out;
  }

  EngineData model_;
  DynamicData* pc1_ = nullptr;
  DynamicData* pc2_ = nullptr;
  DynamicData* pc3_ = nullptr;
  DynamicData* anna_ = nullptr;
};

TEST_F(PopUpCommandsTest, ItemsFollowThePageAndTheSelection) {
  struct Case {
    const char* name;
    MainPage page;
    std::vector<const DynamicData*> rows;
    std::vector<int> visible;
  };
  const Case cases[] = {
      {"dashboard", MainPage::kDashboard, {}, {}},
      {"device",
       MainPage::kDevices,
       {nullptr},  // replaced below
       {kPopMoreInformation, kPopDeviceInformation, kPopSeparator1, kPopAddDevices, kPopFilter, kPopSeparator2,
        kPopChooseFields, kPopSeparator3, kPopCollapse, kPopExpand, kPopSeparator4, kPopExplore, kPopRemoteDesktop,
        kPopSeparator5, kPopPing, kPopSendMessage, kPopShutdown, kPopWakeOnLan, kPopSeparator6, kPopCopy}},
      {"placeholder row",
       MainPage::kDevices,
       {nullptr},
       {kPopAddDevices, kPopFilter, kPopSeparator2, kPopChooseFields, kPopSeparator3, kPopCollapse, kPopExpand,
        kPopSeparator4, kPopCopy}},
      {"user",
       MainPage::kUsers,
       {nullptr},
       {kPopMoreInformation, kPopDeviceInformation, kPopSeparator1, kPopFilter, kPopSeparator2, kPopChooseFields,
        kPopSeparator3, kPopCollapse, kPopExpand, kPopSeparator4, kPopSendMail, kPopSeparator6, kPopCopy}},
      {"monitor",
       MainPage::kMonitors,
       {nullptr},
       {kPopFilter, kPopSeparator2, kPopChooseFields, kPopSeparator3, kPopCollapse, kPopExpand, kPopSeparator4,
        kPopMonitors, kPopResponses, kPopEventLog, kPopSeparator5, kPopCopy}},
      {"event",
       MainPage::kEvents,
       {nullptr},
       {kPopDateRange, kPopSeparator1, kPopFilter, kPopSeparator2, kPopChooseFields, kPopSeparator3, kPopCollapse,
        kPopExpand, kPopSeparator4, kPopCopy}},
  };
  for (const Case& c : cases) {
    std::vector<const DynamicData*> rows = c.rows;
    if (std::string(c.name) == "device") rows = {pc1_};
    if (std::string(c.name) == "user") rows = {anna_};
    if (std::string(c.name) == "monitor" || std::string(c.name) == "event") rows = {pc1_};
    EXPECT_EQ(Visible(Prepare(c.page, rows)), c.visible) << c.name;
  }
}

TEST_F(PopUpCommandsTest, SeparatorsNeverLeadAndNeverDouble) {
  std::array<bool, kPopItemCount> visible{};
  for (int i = 0; i < kPopItemCount; ++i) visible[static_cast<std::size_t>(i)] = IsPopUpSeparator(i);
  visible[kPopCollapse] = true;
  visible[kPopCopy] = true;
  RuleSeparators(visible);
  std::vector<int> shown;
  for (int i = 0; i < kPopItemCount; ++i) {
    if (visible[static_cast<std::size_t>(i)]) shown.push_back(i);
  }
  // The separator after the last item before "Copy" stays, one of the pair.
  EXPECT_EQ(shown, (std::vector<int>{kPopCollapse, kPopSeparator4, kPopCopy}));
}

TEST_F(PopUpCommandsTest, TheDeviceSubmenusNameItsUserDomainAndDrives) {
  pc1_->maxDrive = 0x83;
  const PopUpState state = Prepare(MainPage::kDevices, {pc1_});
  ASSERT_EQ(state.deviceInformation.size(), 2u);
  EXPECT_EQ(state.deviceInformation[0].tag, 8);
  EXPECT_EQ(state.deviceInformation[1].tag, DomainTag(3));
  ASSERT_EQ(state.explore.size(), 2u);
  EXPECT_EQ(state.explore[0].caption, "Name");
  EXPECT_EQ(state.explore[1].caption, "IPv4 address");
  std::vector<std::string> drives;
  for (const PopUpEntry& e : state.explore[0].children) drives.push_back(e.separator ? "-" : e.caption);
  EXPECT_EQ(drives, (std::vector<std::string>{"A$", "B$", "-", "C$"}));
  EXPECT_EQ(state.explore[1].children[3].tag, kTagExploreIPv4);

  // A device named by its address has no "Name" entry; a damaged drive byte
  // offers at most "Z$".
  pc1_->SetName("10.0.0.1");
  pc1_->maxDrive = 0x7F;
  const PopUpState named = Prepare(MainPage::kDevices, {pc1_});
  ASSERT_EQ(named.explore.size(), 1u);
  EXPECT_EQ(named.explore[0].caption, "IPv4 address");
  EXPECT_EQ(named.explore[0].children.size(), 26u + 1u);
  EXPECT_EQ(named.explore[0].children.back().caption, "Z$");

  // A user's devices, those the model has.
  const PopUpState user = Prepare(MainPage::kUsers, {anna_});
  ASSERT_EQ(user.deviceInformation.size(), 1u);
  EXPECT_EQ(user.deviceInformation[0].tag, 2);
}

TEST_F(PopUpCommandsTest, ThreeSelectedDevicesGetOneDriveOrderEach) {
  pc3_->plus.identity.ipv4 = 0x0A000003;
  const PopUpState state = Prepare(MainPage::kDevices, {pc1_, pc2_, pc3_});
  EXPECT_FALSE(state.visible[kPopMoreInformation]);
  EXPECT_FALSE(state.visible[kPopDeviceInformation]);
  EXPECT_TRUE(state.visible[kPopExplore]);
  EXPECT_EQ(state.selectedIds, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(state.focusedId, 0);
  // Explore lists the drives of the last selected device.
  ASSERT_EQ(state.explore.size(), 2u);
  const auto orders = PopUpCommandOrders(kTagExploreName, "&C$", state.selectedIds, model_);
  EXPECT_EQ(orders, (std::vector<PopUpOrder>{{{0, 51, 1, 'C'}, std::nullopt},
                                             {{0, 51, 2, 'C'}, std::nullopt},
                                             {{0, 51, 3, 'C'}, std::nullopt}}));
}

TEST_F(PopUpCommandsTest, NetworkToolOrdersCarryTheirOwnNames) {
  const std::vector<uint32_t> two{1, 2};
  const auto message = PopUpCommandOrders(kTagSendMessage, "Send message", two, model_);
  EXPECT_EQ(message, (std::vector<PopUpOrder>{{{15, 12, 0, 0}, std::string("PC1;PC2")}}));
  // A second command for another selection does not touch the first's names.
  const std::vector<uint32_t> third{3};
  const auto shutdown = PopUpCommandOrders(kTagShutdown, "Shutdown", third, model_);
  EXPECT_EQ(shutdown, (std::vector<PopUpOrder>{{{15, 13, 0, 0}, std::string("PC3")}}));
  EXPECT_EQ(message[0].names, "PC1;PC2");

  EXPECT_EQ(PopUpCommandOrders(kTagWakeOnLan, "", two, model_)[0].order.command, 11);
  EXPECT_EQ(PopUpCommandOrders(kTagPing, "Ping", two, model_)[0].order, (TovaOrderItem{10, 11, 0, 0}));
  // Ids the model lacks: the order without names.
  const std::vector<uint32_t> missing{42};
  EXPECT_EQ(PopUpCommandOrders(kTagPing, "Ping", missing, model_),
            (std::vector<PopUpOrder>{{{10, 11, 0, 0}, std::nullopt}}));
  // Nothing selected: nothing posted.
  EXPECT_TRUE(PopUpCommandOrders(kTagSendMail, "Send mail", {}, model_).empty());
  EXPECT_EQ(PopUpCommandOrders(kTagRdpConsole, "Connect to console", two, model_).size(), 2u);
}

TEST_F(PopUpCommandsTest, OpeningOrdersLookTheirRecordsUp) {
  EXPECT_EQ(DeviceInformationOrder(DomainTag(3), model_), (TovaOrderItem{17, 1, 3, 0}));
  EXPECT_FALSE(DeviceInformationOrder(DomainTag(9), model_).has_value());
  EXPECT_EQ(DeviceInformationOrder(8, model_), (TovaOrderItem{2, 1, 8, 0}));
  EXPECT_EQ(DeviceInformationOrder(2, model_), (TovaOrderItem{1, 1, 2, 0}));
  EXPECT_FALSE(DeviceInformationOrder(77, model_).has_value());

  // Double clicks: an event row opens its source's monitors page.
  EventObject event(4, 2, false, 2);
  EXPECT_EQ(MonitorRowOrder(0x0080, &event, model_), (TovaOrderItem{1, 2, 2, 0}));
  EXPECT_EQ(MonitorRowOrder(0x0020, anna_, model_), (TovaOrderItem{2, 2, 8, 0}));
  EXPECT_FALSE(MonitorRowOrder(0x0010, anna_, model_).has_value());
}

}  // namespace
}  // namespace qv
