#include "console/editors/monitor_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/records/monitor_object.h"
#include "tests/console/editors/editor_fixture.h"
#include "tests/console/editors/room_texts.h"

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

// Every text of the pages takes no more than its field stores, in bytes:
// a text that fits is stored whole, one that does not is refused on Next
// with what it would take, focus on its control, and never cut at a save.
TEST(MonitorPages, EachTextFitsItsFieldOrIsRefusedWithItsSize) {
  const std::vector<std::pair<std::string, std::string>> valid{
      {"Name_Name", "n"},     {"MonitorType", "3"}, {"NameSpace", "root\\cimv2"}, {"QueryString", "SELECT a FROM b"},
      {"WMI_Warn", "1"},      {"WMI_Data", "1"},    {"C_Edit", "x"},               {"WarnUser", "1"},
      {"UserWarning", "m"}};
  const auto check = [](const PageText& text, const PageState& state) {
    const std::string page = text.page;
    if (page == "Name") return CheckNamePage(state);
    if (page == "WMI_SNMP") return CheckQueryPage(state, kMonitorKindWmi);
    return CheckUserPage(state);
  };
  const auto stored = [](const PageText& text, const PageState& state) {
    MonitorObject monitor;
    const std::string control = text.control;
    if (control == "Name_Name") {
      SaveNamePage(state, monitor);
      return monitor.GetName();
    }
    if (control == "UserWarning") {
      SaveUserPage(state, monitor);
      return ReadFixedText(monitor.Image().user.texts[2]);
    }
    SaveQueryPage(state, monitor);
    return control == "NameSpace" ? monitor.Location() : control == "QueryString" ? monitor.QueryText()
                                                                                   : monitor.ExpectedText();
  };
  ASSERT_EQ(MonitorPageTexts().size(), 5u);
  for (const PageText& text : MonitorPageTexts()) {
    for (const test::RoomText& t : test::TextsAround(text.room)) {
      SCOPED_TRACE(std::string(text.control) + ": " + t.what);
      PageState state;
      for (const auto& [name, value] : valid) state.Set(name, value);
      state.Set(text.control, t.text);
      const PageCheck result = check(text, state);
      EXPECT_EQ(result.passed, t.fits);
      if (t.fits) {
        EXPECT_EQ(stored(text, state), t.text);
      } else {
        EXPECT_EQ(result.message, std::string(text.what) + " would take " + std::to_string(t.text.size()) +
                                      " bytes; at most " + std::to_string(text.room) + " are stored");
        EXPECT_EQ(result.focus, text.control);
      }
    }
  }

  // A WQL query of 300 characters, as the WMI browser keeps it, is refused
  // whole: the engine could not run a query cut at 255.
  PageState state;
  for (const auto& [name, value] : valid) state.Set(name, value);
  std::string query = "SELECT Name, ProcessId, ExecutablePath FROM Win32_Process WHERE Name = '";
  query += std::string(300 - query.size() - 1, 'p') + "'";
  state.Set("QueryString", query);
  const PageCheck refused = CheckQueryPage(state, kMonitorKindWmi);
  EXPECT_FALSE(refused.passed);
  EXPECT_EQ(refused.message, "The query would take 300 bytes; at most 255 are stored");
  EXPECT_EQ(refused.focus, "QueryString");
}

TEST(MonitorPages, SavedPortsStopAtNoZero) {
  MonitorObject monitor;
  SavePorts({22, 0, 8080}, monitor);
  EXPECT_EQ(monitor.CheckedPortCount(), 2);
  EXPECT_EQ(monitor.Image().ports.ports[1], 8080);
}

}  // namespace
}  // namespace qv
