#include "console/editors/monitor_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/records/monitor_object.h"
#include "tests/console/editors/editor_fixture.h"

namespace qv {
namespace {

TEST(MonitorPages, EachCheckNamesItsMessageAndFocus) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> values;
    PageCheck (*check)(const PageState&);
    std::string message;
    std::string focus;
    int code;
  };
  const auto query = [](const PageState& s) { return CheckQueryPage(s, kMonitorKindWmi); };
  const auto snmp = [](const PageState& s) { return CheckQueryPage(s, kMonitorKindSnmp); };
  const auto range = [](const PageState& s) { return CheckPortScanPage(s, kMonitorKindIpRange); };
  const std::vector<Case> cases{
      {"no name", {}, CheckNamePage, "Please enter a name for this monitor", "Name_Name", 0},
      {"no namespace", {}, query, "Please select a namespace", "NameSpace", 0},
      {"snmp without oid", {{"QueryString", "x"}}, snmp, "Please select a namespace", "NameSpace", 0},
      {"no query", {{"NameSpace", "root\\cimv2"}}, query, "Please select a query", "QueryString", 0},
      {"no comparison", {{"NameSpace", "n"}, {"QueryString", "q"}, {"WMI_Data", "1"}}, query, "", "WMI_Warn", -1},
      {"no value kind", {{"NameSpace", "n"}, {"QueryString", "q"}, {"WMI_Warn", "1"}}, query, "", "WMI_Data", -2},
      {"empty string",
       {{"NameSpace", "n"}, {"QueryString", "q"}, {"WMI_Warn", "1"}, {"WMI_Data", "1"}},
       query,
       "Please enter a string to compare with",
       "C_Edit",
       -3},
      {"not a number",
       {{"NameSpace", "n"}, {"QueryString", "q"}, {"WMI_Warn", "3"}, {"WMI_Data", "3"}, {"C_Edit", "12x"}},
       query,
       "Please select a number to compare with",
       "C_Edit",
       -4},
      {"nothing monitored", {}, CheckDiskMemoryPage, "Neither the Disk nor Memory monitor is enabled.", "Warning_Disk", 0},
      {"no message", {{"WarnUser", "1"}}, CheckUserPage, "Please specify a message.", "UserWarning", 0},
      {"reversed range",
       {{"Port_IPFrom", "10.0.0.9"}, {"Port_IPTo", "10.0.0.1"}},
       range,
       "Please limit the IP range to 127 addresses or less",
       "Port_IPFrom",
       0},
      {"128 addresses",
       {{"Port_IPFrom", "10.0.0.0"}, {"Port_IPTo", "10.0.0.127"}},
       range,
       "Please limit the IP range to 127 addresses or less",
       "Port_IPFrom",
       0},
  };
  for (const Case& c : cases) {
    PageState state;
    for (const auto& [name, value] : c.values) state.Set(name, value);
    const PageCheck check = c.check(state);
    EXPECT_FALSE(check.passed) << c.what;
    EXPECT_EQ(check.message, c.message) << c.what;
    EXPECT_EQ(check.focus, c.focus) << c.what;
    if (c.code != 0) {
      EXPECT_EQ(check.code, c.code) << c.what;
    }
  }
  PageState number;
  for (const auto& [n, v] : std::vector<std::pair<std::string, std::string>>{
           {"NameSpace", "n"}, {"QueryString", "q"}, {"WMI_Warn", "3"}, {"WMI_Data", "3"}, {"C_Edit", "12.5"}}) {
    number.Set(n, v);
  }
  EXPECT_TRUE(CheckQueryPage(number, kMonitorKindWmi).passed);
}

TEST(MonitorPages, RangesAreUnsignedAndLimitedTo127Addresses) {
  std::uint32_t address = 0;
  ASSERT_TRUE(ParseAddress("127.255.255.200", address));
  const std::uint32_t first = address;
  ASSERT_TRUE(ParseAddress("128.0.0.10", address));
  // Crossing 128.0.0.0 is an ordinary range of unsigned addresses.
  EXPECT_FALSE(RangeTooLarge(first, address));
  const std::vector<RangeEntry> entries = RangeEntries(first, address, kMaxRangeAddresses);
  ASSERT_EQ(entries.size(), 67u);
  EXPECT_EQ(AddressText(entries.back().address), "128.0.0.10");
  EXPECT_FALSE(RangeTooLarge(0x0A000000, 0x0A00007E));  // 127 addresses
  EXPECT_TRUE(RangeTooLarge(0x0A000000, 0x0A00007F));   // 128
  EXPECT_TRUE(RangeTooLarge(0x0A000009, 0x0A000001));   // reversed
  EXPECT_TRUE(RangeEntries(0x0A000009, 0x0A000001, kListedRangeAddresses).empty());
  for (const char* bad : {"10.0.0", "10.0.0.256", "a.b.c.d", "10.0.0.1.", ""}) {
    EXPECT_FALSE(ParseAddress(bad, address)) << bad;
  }
}

TEST(MonitorPages, AStoredRangeOf200AddressesListsWithItsExceptionsButNextRefuses) {
  MonitorObject range;
  range.Image().kind = kMonitorKindIpRange;
  range.Image().ports.firstAddress = 0x0A000001;
  range.Image().ports.lastAddress = 0x0A0000C8;
  range.Image().ports.rangeFlags[5] = 1;
  PageState state;
  std::vector<RangeEntry> entries;
  FillPortScanPage(range, state, entries);
  EXPECT_EQ(entries.size(), 200u);
  EXPECT_TRUE(entries[5].excluded);
  EXPECT_TRUE(state.Bool("Port_EnableEx"));
  EXPECT_FALSE(CheckPortScanPage(state, kMonitorKindIpRange).passed);
}

TEST(MonitorPages, ExceptionsAreKeptWithTheirBoxCleared) {
  MonitorObject range;
  range.Image().kind = kMonitorKindIpRange;
  range.Image().ports.firstAddress = 0x0A000001;
  range.Image().ports.lastAddress = 0x0A000004;
  range.Image().ports.rangeFlags[1] = 1;
  PageState state;
  std::vector<RangeEntry> entries;
  FillPortScanPage(range, state, entries);
  state.SetBool("Port_EnableEx", false);
  MonitorObject saved;
  SaveRangePage(state, entries, saved);
  EXPECT_EQ(saved.Image().ports.rangeFlags[1], 1);
  EXPECT_EQ(saved.Image().ports.firstAddress, 0x0A000001u);
  EXPECT_EQ(saved.Image().ports.lastAddress, 0x0A000004u);
  EXPECT_EQ(IPRangeSize(saved, true), 3);
}

TEST(MonitorPages, BooleanTrueKeepsQueryDataIntOne) {
  MonitorObject wmi;
  wmi.Image().kind = kMonitorKindWmi;
  wmi.Image().query.valueKind = kValueKindBoolean;
  wmi.Image().query.comparison = 1;
  wmi.Image().query.expectedBool = 1;
  PageState state;
  FillQueryPage(wmi, state);
  MonitorObject saved;
  SaveQueryPage(state, saved);
  EXPECT_TRUE(state.Bool("C_True"));
  EXPECT_EQ(saved.Image().query.expectedBool, 1);
  EXPECT_EQ(saved.Image().query.valueKind, kValueKindBoolean);
  state.SetBool("C_True", false);
  MonitorObject again;
  SaveQueryPage(state, again);
  EXPECT_EQ(again.Image().query.expectedBool, 0);
}

TEST(MonitorPages, UserAndDiskPagesStoreTheirFields) {
  PageState user;
  user.SetInt("UserMode", 2);
  user.SetInt("LoginMax", 5);
  user.SetBool("WarnUser", true);
  user.Set("UserWarning", "Too many logins");
  user.SetBool("NotifyMail", true);
  MonitorObject login;
  SaveUserPage(user, login);
  EXPECT_EQ(login.Image().user.mode, 2);
  EXPECT_EQ(login.Image().user.loginCount, 5);
  EXPECT_TRUE(login.HasOption(kMonitorNotifyUser));
  EXPECT_EQ(login.Image().user.channel, kChannelMail);
  PageState shown;
  FillUserPage(login, shown);
  EXPECT_TRUE(shown.Bool("WarnUser"));
  EXPECT_EQ(shown.Text("UserWarning"), "Too many logins");

  PageState disk;
  disk.SetBool("Warning_Disk", true);
  disk.SetBool("Rel_Disk", true);
  disk.SetInt("LowRel_Disk", 15);
  disk.SetInt("HighRel_Disk", 10);
  MonitorObject dm;
  SaveDiskMemoryPage(disk, dm);
  EXPECT_EQ(dm.Image().diskMemory.diskRelative, 15u | (10u << 16));
  EXPECT_EQ(dm.Image().diskMemory.diskSetup, kCheckEnabled | kCheckRelative);
  dm.Image().revision = 1;
  PageState back;
  FillDiskMemoryPage(dm, back);
  EXPECT_EQ(back.Int("LowRel_Disk"), 15);
  EXPECT_FALSE(back.Bool("AuditOnly"));
  MonitorObject fresh;
  FillDiskMemoryPage(fresh, back);
  EXPECT_TRUE(back.Bool("AuditOnly"));  // a monitor never saved runs upon audit
}

TEST(MonitorPages, TheEventPageKeepsTheResponseTriggerBitsInverted) {
  MonitorObject monitor;
  monitor.Image().options = kMonitorNoMailResponses | kMonitorEventWhenOffline;
  monitor.Image().severity = 70;
  PageState state;
  FillEventPage(monitor, state);
  EXPECT_TRUE(state.Bool("AllowProcess"));
  EXPECT_FALSE(state.Bool("AllowMail"));
  state.SetBool("AllowProcess", false);
  MonitorObject saved;
  SaveEventPage(state, saved);
  EXPECT_TRUE(saved.HasOption(kMonitorNoProcessResponses));
  EXPECT_TRUE(saved.HasOption(kMonitorNoMailResponses));
  EXPECT_TRUE(saved.HasOption(kMonitorEventWhenOffline));
  EXPECT_EQ(saved.Image().severity, 70);
}

TEST(MonitorPages, SavedPortsStopAtNoZero) {
  MonitorObject monitor;
  SavePorts({22, 0, 8080}, monitor);
  EXPECT_EQ(monitor.CheckedPortCount(), 2);
  EXPECT_EQ(monitor.Image().ports.ports[1], 8080);
}

}  // namespace
}  // namespace qv
