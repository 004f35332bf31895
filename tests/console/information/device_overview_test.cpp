// The Overview and Details pages' values of a device copy.
#include "console/information/device_overview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/audit_information.h"
#include "common/records/description_head.h"
#include "common/records/domain_work_group.h"
#include "console/framework/row_tree.h"
#include "console/information/device_details.h"
#include "tests/support/audit_builder.h"
#include "tests/support/model_nodes.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

class OverviewTest : public ::testing::Test {
 protected:
  OverviewTest() {
    device = model.AppendNode(test::MakeNode(1, 1, "pc-01", -1));
    device->basic.pingResult = 0x1004;
    host = model.AppendNode(test::MakeNode(3, 7, "vm-host", -1));
    user = model.AppendNode(test::MakeNode(0, 50, "anna", -2));
  }
  DeviceOverview Overview(const Audit_Information* audit = nullptr, bool remoteDesktopClient = true) {
    return OverviewOf(*device, model, model.FindDomain(static_cast<int16_t>(device->basic.domainId)), audit,
                      remoteDesktopClient);
  }
  std::string Text(const DeviceOverview& page, const char* label) { return page.Label(label)->text; }

  EngineData model;
  DynamicData* device = nullptr;
  DynamicData* host = nullptr;
  DynamicData* user = nullptr;
};

// The Remote Desktop icon needs both ends: a device that offers it and the
// client's program on this machine.
TEST_F(OverviewTest, RemoteDesktopShowsOnlyWhereItsClientRuns) {
  const struct {
    int16_t suiteFlags;
    bool client;
    bool shown;
  } cases[] = {{0x10, true, true}, {0x10, false, false}, {0, true, false}, {0, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "suite " << c.suiteFlags << ", client " << c.client);
    device->plus.identity.suiteFlags = c.suiteFlags;
    const DeviceOverview page = Overview(nullptr, c.client);
    ASSERT_NE(page.Icon("ToolRDP"), nullptr);
    EXPECT_EQ(page.Icon("ToolRDP")->visible, c.shown);
  }
}

TEST_F(OverviewTest, NameDescriptionAndUser) {
  // The description head extends the name only when it says something else.
  const struct {
    const char* description;
    const char* name;
    const char* des;
  } cases[] = {{"Lab|Front desk", "pc-01 (Lab)", "Front desk"},
               {"PC-01|Front desk", "pc-01", "Front desk"},
               {"front desk|Front desk", "pc-01", "Front desk"},
               {"Lab", "pc-01", "Lab"},
               {"|Front\r\ndesk", "pc-01", "Frontdesk"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    device->SetDescription("");
    SetHeadAndDescription(*device, c.description);  // as the engine stores a device's answer
    const DeviceOverview page = Overview();
    EXPECT_EQ(Text(page, "DeviceName"), c.name);
    EXPECT_EQ(Text(page, "Info_Des"), c.des);
  }

  // A user logged on, one gone from the model, none.
  device->basic.loggedOnUserId = 50;
  EXPECT_EQ(Text(Overview(), "Sys_User"), "anna [Local user]");
  EXPECT_TRUE(Overview().Icon("Icon_user")->enabled);
  user->SetDescription("Anna Berg");
  user->flags |= kDdUserInDirectory;
  EXPECT_EQ(Text(Overview(), "Sys_User"), "Anna Berg (anna)");
  device->basic.loggedOnUserId = 51;
  EXPECT_EQ(Text(Overview(), "Sys_User"), "<Unknown>");
  device->basic.loggedOnUserId = 0;
  EXPECT_FALSE(Overview().Icon("Icon_user")->enabled);
  EXPECT_EQ(Text(Overview(), "Sys_User"), "");
  device->basic.pingResult = 0x8000;
  EXPECT_EQ(Text(Overview(), "Sys_User"), "Device offline");
  EXPECT_EQ(Overview().Label("Sys_User")->colour, OverviewColour::kRed);
}

TEST_F(OverviewTest, VirtualServersNameTheirHostAndMaker) {
  EXPECT_EQ(Overview().systemCaption, "System");
  device->basic.serverTypes = 1u << 24;
  device->plus.identity.objectId.SetNumber(7);
  EXPECT_EQ(Overview().systemCaption, "Virtual server. Host: vm-host");
  device->basic.serverTypes = 0;
  device->basic.hardwareBits = kHwVirtualMachine;
  device->plus.identity.objectId.Clear();
  device->plus.identity.objectId.Set(0x000C29AABBCCull);
  EXPECT_EQ(Overview().systemCaption, "Possible virtual/alias device. Host unknown (Provider: VMware)");
  EXPECT_EQ(DeviceVirtualMachineVendor(device->plus.identity.objectId), "VMware");
}

TEST_F(OverviewTest, EmptyValuesShowNoInformationAndHintsNeedAnAudit) {
  device->basic.hardwareBits = 0x40 | 0x400;  // antivirus, antispyware
  DeviceOverview page = Overview();
  for (const char* label : {"Info_CPU", "Info_Mem", "Info_Disk", "Info_IP", "Info_Main"}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(Text(page, label), "No information");
    EXPECT_EQ(page.Label(label)->colour, OverviewColour::kGreyText);
    EXPECT_EQ(OverviewColourRgb(page.Label(label)->colour), 0x808080u);
  }
  EXPECT_TRUE(page.Icon("SecurityAntivirus")->visible);
  EXPECT_FALSE(page.Icon("SecurityFireWall")->visible);
  EXPECT_EQ(page.Icon("SecurityAntivirus")->hint, "Antivirus") << "the form's own hint without an audit";

  device->processorMhz = 2400;
  device->basic.SetCpuLoad(12);
  device->plus.identity.memoryMb = 8192;
  device->memoryInUseMb = 2048;
  device->plus.identity.ipv4 = 0x0A000005;
  auto audit = test::MakeAudit();
  audit->Common()->antivirusProduct = NewAuditText("Defender");
  page = Overview(audit.get());
  EXPECT_EQ(Text(page, "Info_CPU"), "2400 MHz. Load: 12%. Intel Core i5");
  EXPECT_EQ(Text(page, "Info_Mem"), "8192 MB. 2048 MB used (25 %)");
  EXPECT_EQ(Text(page, "Info_IP"), "IPv4: 10.0.0.5");
  EXPECT_EQ(Text(page, "Info_Main"), "Dell Inc.. OptiPlex 7010. SN-42");
  EXPECT_EQ(page.Label("Info_Main")->colour, OverviewColour::kWindowText);
  EXPECT_EQ(page.Icon("SecurityAntivirus")->hint, "Antivirus product: Defender");
  EXPECT_EQ(page.Icon("SecurityAntispyware")->hint, "Antispyware installed");
  EXPECT_EQ(page.Icon("SecurityFireWall")->hint, "Firewall installed");
}

TEST_F(OverviewTest, EventsUptimeAndErrors) {
  device->basic.openEvents = 3;
  device->secondsOnline = 300;
  device->secondsOffline = 100;
  device->basic.auditError = 15;
  const DeviceOverview page = Overview();
  EXPECT_EQ(Text(page, "EventInfo"), "3 events");
  EXPECT_EQ(page.Label("EventInfo")->colour, OverviewColour::kRed);
  EXPECT_EQ(page.Label("EventInfo")->hint, "0 active monitors");
  EXPECT_EQ(Text(page, "NotificationInfo"), "No notifications");
  EXPECT_EQ(Text(page, "Info_UpPro"), "Uptime: 75.00 %");
  EXPECT_EQ(Text(page, "ErrorInfo"), "Error: " + DynamicData::AuditErrorText(15));
  device->basic.openEvents = 0;
  EXPECT_EQ(Overview().Label("EventInfo")->hint, "There are currently no active monitors");
}

// ---- Details ----

std::vector<std::string> DetailRows(EngineData& model, const DynamicData& device, const DeviceFolderFacts& folder) {
  RowTree tree;
  FillDeviceDetails(tree, device, model, folder, *DateTime::FromDate(2026, 3, 10));
  std::vector<std::string> rows;
  for (const TreeRowTree::RowId row : tree.AllRows()) {
    const TreeRowRecord& r = *tree.Row(row);
    rows.push_back(std::string(tree.Level(row) == 0 ? "" : "  ") + r.caption + "=" + r.secondText +
                   (r.flags != 0 ? " #" + std::to_string(r.flags) : ""));
  }
  return rows;
}

TEST_F(OverviewTest, DetailsRowsOfDatesCountersAndFiles) {
  device->firstSeen = TimeTag::FromRaw(0);
  device->secondsOffline = 7200;
  device->taskDeadline = TimeTag::FromRaw(TimeTag::Pack(*DateTime::FromDate(2026, 3, 1)));
  device->flags |= kDdIgnore;
  device->optionsA &= ~kDdOptionAudit;
  device->trackingCount = 4;
  device->auditCount = 2;
  model.store.engineOptions &= ~kEngineOptionPerNodeFolders;
  std::vector<std::string> rows = DetailRows(model, *device, {});
  EXPECT_EQ(rows, (std::vector<std::string>{"Device= #4097", "  Ignored= #1024", "  Note deadline=2026-03-01 #1024",
                                            "  First seen=Never", "  Last seen=Never", "  Uptime=Never online",
                                            "  Downtime=2h. ", "  Obsolescence date=Never", "  Connect as=(Run as)",
                                            "Audit= #4097", "  Disabled= #1024", "  Last audit=",
                                            "  Audit interval (hours)=24", "  Audits=2", "Database= #4097",
                                            "  Tracking entries=4", "  Database records=6", "Per device logs= #4097",
                                            "  Disabled="}));
  // Up-time without down-time; per-device folders on.
  device->secondsOffline = 0;
  device->secondsOnline = 60;
  model.store.engineOptions |= kEngineOptionPerNodeFolders;
  device->optionsB |= kDdOptionBDeviceLog | kDdOptionBGraphs;
  test::TempFolder folder;
  rows = DetailRows(model, *device, DeviceFolderFactsOf((folder.Path() / "pc-01").string()));
  EXPECT_EQ(rows[5], "  Uptime=1m. ");
  EXPECT_EQ(rows[6], "  Downtime=Never offline");
  EXPECT_EQ(rows.back(), "  Folder [Not found]=" + (folder.Path() / "pc-01").string());
  rows = DetailRows(model, *device, DeviceFolderFactsOf(folder.Path().string()));
  const std::vector<std::string> files(rows.end() - 6, rows.end());
  EXPECT_EQ(files, (std::vector<std::string>{"  Folder=" + folder.Path().string(), "  Note file=Notes.rtf",
                                             "  Event file=Events.csv", "  Ping graph=Ping.ys3", "  CPU file=CPU.ys3",
                                             "  Memory file=RAM.ys3"}));
  // Neither counter: no up-time rows.
  device->secondsOnline = 0;
  rows = DetailRows(model, *device, {});
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.find("time=") != std::string::npos && r.find("Up") != std::string::npos; }),
            0);
}

}  // namespace
}  // namespace qv
