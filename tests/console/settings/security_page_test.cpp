#include "console/settings/security_page.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "common/records/ping_result.h"
#include "common/records/response_object.h"
#include "common/settings/registry_server.h"
#include "console/settings/name_list_controls.h"
#include "console/tools/service_settings_access.h"
#include "tests/console/settings/security_fixture.h"

namespace qv::test {
namespace {

class SecurityPageTest : public SecurityFixture {
 protected:
  // A WMI monitor that logs in with login 9.
  void AddWmiDisksMonitor() {
    MonitorObject monitor;
    monitor.Image().id = 1;
    monitor.Image().kind = 4;
    monitor.Image().loginId = 9;
    monitor.SetName("WMI disks");
    builder.AddMonitor(monitor);
  }
};

TEST_F(SecurityPageTest, AnEmptyLoginListShowsNothingToEditOrDelete) {
  MountDatabase();
  EXPECT_TRUE(LoginItems(Model()).empty());
  RowTree usage;
  const LoginDetails details = ShowLoginDetails(Model(), 1, usage);
  EXPECT_FALSE(details.found);
  EXPECT_FALSE(details.deleteEnabled);
  EXPECT_EQ(details.usageText, "Usage");
  EXPECT_TRUE(usage.Children(RowTree::kNoRow).empty());
}

TEST_F(SecurityPageTest, ListItemsAreSortedCaptionsWithoutDeletedLogins) {
  builder.AddLogin(MakeLogin(1, "zeta", "pw"));
  builder.AddLogin(MakeLogin(2, "Alpha", "pw", "Domain admins", kLoginDisabled));
  builder.AddLogin(MakeLogin(3, "beta", "pw", "", kLoginDeleted));
  builder.settings.highestRecordId = 3;
  MountDatabase();
  const std::vector<LoginItem> items = LoginItems(Model());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].caption, "Alpha | Domain admins [Disabled]");
  EXPECT_EQ(items[0].id, 2);
  EXPECT_EQ(items[1].caption, "zeta");
}

// Where the engine's default login, a device, a user and a monitor use the
// login: the details, the count and the grouped usage rows.
TEST_F(SecurityPageTest, DetailsCountEveryUseAndGroupTheUsers) {
  builder.AddLogin(MakeLogin(9, "CORP\\scan", "pw", "Scanner"));
  builder.AddLogin(MakeLogin(10, "spare", "pw", "", kLoginNotForSnmp | kLoginDisabled));
  builder.settings.highestRecordId = 10;
  builder.settings.defaultLoginId = 9;
  DynamicData online = MakeNode(2, "srv-02", 3, 0xFFFF);
  online.basic.pingResult = 5;  // answered in 5 ms
  online.loginId = 9;
  builder.AddNode(online);
  AddWmiDisksMonitor();
  MountDatabase();

  RowTree usage;
  const LoginDetails details = ShowLoginDetails(Model(), 9, usage);
  ASSERT_TRUE(details.found);
  EXPECT_EQ(details.lines, (std::vector<std::string>{"Name: 'Scanner'", "Username: 'CORP\\scan'", "WMI: 'Yes'",
                                                     "SNMP: 'Yes'", "SMTP: 'Yes'"}));
  EXPECT_FALSE(details.disabled);
  // The engine default, and through it pc-01 and anna (no login of their
  // own), srv-02 by its own, and the monitor.
  EXPECT_EQ(details.uses, 5);
  EXPECT_EQ(details.usageText, "Usage count: 5");
  EXPECT_FALSE(details.deleteEnabled);

  const auto groups = usage.Children(RowTree::kNoRow);
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(usage.Row(groups[0])->caption, "Devices");
  EXPECT_EQ(usage.Row(groups[0])->Font(), kTreeRowBold);
  EXPECT_EQ(usage.Row(groups[1])->caption, "Users");
  EXPECT_EQ(usage.Row(groups[2])->caption, "Monitors");
  EXPECT_EQ(usage.Row(groups[3])->caption, "Settings");
  // The view sorts the rows; here they come in the model's order.
  std::map<std::string, const TreeRowRecord*> devices;
  for (const RowTree::RowId row : usage.Children(groups[0])) devices[usage.Row(row)->caption] = usage.Row(row);
  ASSERT_EQ(devices.size(), 2u);
  ASSERT_TRUE(devices.count("pc-01") && devices.count("srv-02"));
  EXPECT_EQ(devices["pc-01"]->TextColourGroup(), 4) << "no ping result: drawn as offline";
  EXPECT_EQ(devices["pc-01"]->id, 1);
  EXPECT_EQ(devices["srv-02"]->TextColourGroup(), 1);
  EXPECT_EQ(devices["srv-02"]->id, 2);
  ASSERT_EQ(usage.Children(groups[2]).size(), 1u);
  EXPECT_EQ(usage.Row(usage.Children(groups[2])[0])->caption, "WMI disks");

  const LoginDetails spare = ShowLoginDetails(Model(), 10, usage);
  EXPECT_EQ(spare.lines, (std::vector<std::string>{"Username: 'spare'", "[Disabled]", "WMI: 'Yes'", "SNMP: 'No'",
                                                   "SMTP: 'Yes'"}));
  EXPECT_TRUE(spare.disabled);
  EXPECT_EQ(spare.uses, 0);
  EXPECT_TRUE(spare.deleteEnabled);
  EXPECT_TRUE(usage.Children(RowTree::kNoRow).empty());
}

// The fault: responses, the engine's default and the mail server were
// counted but had no row ("Usage count: 3" over two rows, "Usage count: 1"
// over none), and Delete went grey without a word. Every use the count
// counts now has its row, and the note says what keeps Delete off.
TEST_F(SecurityPageTest, EveryCountedUseHasItsRowAndTheDeleteNoteNamesThem) {
  builder.AddLogin(MakeLogin(9, "CORP\\scan", "pw"));
  builder.AddLogin(MakeLogin(11, "mailer", "pw"));
  builder.AddLogin(MakeLogin(12, "spare", "pw"));
  builder.AddLogin(MakeLogin(13, "relay", "pw"));
  builder.settings.highestRecordId = 13;
  builder.settings.defaultLoginId = 9;  // pc-01 and anna take it too
  AddWmiDisksMonitor();
  for (const auto& [id, name, login] : {std::tuple{1, "Page ops", 9}, {2, "Mail boss", 11}}) {
    ResponseObject response;
    response.Image().id = static_cast<std::int16_t>(id);
    response.Image().kind = kResponseKindLog;
    response.Image().loginId = login;
    response.SetName(name);
    builder.AddResponse(response);
  }
  MountWritable();
  ServiceSettingsServer(*settings)->Settings().smtpLogin = 9;

  const auto rowsOf = [](const RowTree& usage) {
    std::vector<std::string> rows;
    for (const RowTree::RowId group : usage.Children(RowTree::kNoRow)) {
      for (const RowTree::RowId row : usage.Children(group)) {
        rows.push_back(usage.Row(group)->caption + "/" + usage.Row(row)->caption);
      }
    }
    return rows;
  };
  struct Case {
    std::int32_t login;
    std::vector<std::string> rows;
    std::string note;
  };
  const Case cases[] = {
      {9,
       {"Devices/pc-01", "Users/anna", "Monitors/WMI disks", "Responses/Page ops", "Settings/Default login of the engine",
        "Settings/Mail server"},
       "Cannot be deleted: used by the engine's default login, 1 device, 1 user, 1 monitor, 1 response and the mail "
       "server"},
      {11, {"Responses/Mail boss"}, "Cannot be deleted: used by 1 response"},
  };
  RowTree usage;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.login);
    const LoginDetails details = ShowLoginDetails(Model(), c.login, usage);
    EXPECT_EQ(rowsOf(usage), c.rows);
    EXPECT_EQ(details.uses, static_cast<int>(c.rows.size())) << "one row per use";
    EXPECT_EQ(details.usageText, "Usage count: " + std::to_string(c.rows.size()));
    EXPECT_FALSE(details.deleteEnabled);
    EXPECT_EQ(details.deleteNote, c.note);
  }

  // A login the mail server alone uses: one use, one row; a login nothing
  // uses may go.
  ServiceSettingsServer(*settings)->Settings().smtpLogin = 13;
  const LoginDetails mailOnly = ShowLoginDetails(Model(), 13, usage);
  EXPECT_EQ(rowsOf(usage), (std::vector<std::string>{"Settings/Mail server"}));
  EXPECT_EQ(mailOnly.usageText, "Usage count: 1");
  EXPECT_EQ(mailOnly.deleteNote, "Cannot be deleted: used by the mail server");
  const LoginDetails unused = ShowLoginDetails(Model(), 12, usage);
  EXPECT_TRUE(unused.deleteEnabled);
  EXPECT_EQ(unused.deleteNote, "");
}

TEST_F(SecurityPageTest, TestTargetsAreSortedDevicesAndTheButtonTestsThisComputer) {
  builder.AddNode(MakeNode(3, "Beta", 1, 0xFFFF));
  builder.AddNode(MakeNode(4, "alpha", 1, 0xFFFF));
  MountDatabase();
  DeviceNameRows targets;
  targets.Fill(Model());
  std::vector<std::string> names;
  for (int row = 0; row < targets.Count(); ++row) names.emplace_back(targets.NameAt(Model(), row));
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "pc-01"})) << "users are not offered";
  EXPECT_EQ(LoginTestDeviceText(Model(), 4), "alpha");
  EXPECT_EQ(LoginTestDeviceText(Model(), 0), ".");
  EXPECT_EQ(LoginTestDeviceText(Model(), 50), ".") << "a user is no test target";
}

}  // namespace
}  // namespace qv::test
