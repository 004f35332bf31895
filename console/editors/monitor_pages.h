// The monitor wizard's pages without widgets: every control's value is kept
// in a PageState under the control's name (the form's names, so that the
// window binds its widgets by name and qvdiag sets them with --set), each
// page is filled from the working image, checked on Next and read back
// into the record that is saved.
//
// Names and values (texts; flags "0"/"1"):
//   Name page     Name_Name, MonitorType (radio item 0-5), SecLogin (login
//                 id), Name_Pause, Name_Template
//   PortScan      Port_IPFrom, Port_IPTo (dotted), Port_EnableEx; the
//                 exception entries and the port list are kept beside
//   WMI_SNMP      NameSpace, QueryString, C_Edit, C_True, C_Date (a
//                 DateTime value), WMI_Data (value-kind code), WMI_Warn
//                 (comparison code), WMI_Capable
//   DiskMemory    Warning_Disk, Abs_Disk, Rel_Disk, LowAbs_Disk,
//                 HighAbs_Disk, LowRel_Disk, HighRel_Disk, Partitions_Disk,
//                 Warning_Mem, Abs_Mem, Rel_Mem, LowAbs_Mem, HighAbs_Mem,
//                 LowRel_Mem, HighRel_Mem, AuditOnly, DM_WMICapable
//   User          UserMode (0-3), LoginMax, WarnUser, UserWarning,
//                 NotifyMessage, NotifyMail
//   Event         SeverityLevel, SeverityIncrease, Name_Failure,
//                 EventOffline, EventCleared, EventLog, ValueLogging,
//                 AllowProcess, AllowMail
//
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class MonitorObject;

// The radio items of "Monitor type" and their kinds.
inline constexpr int kMonitorTypeItems = 6;
int MonitorTypeKind(int item);   // -1 outside 0-5
int MonitorTypeItem(int kind);   // -1 for a kind not offered
const char* MonitorTypeText(int item);

// The event severities the Event page offers (and an import keeps).
inline constexpr int kMonitorMinSeverity = 1;
inline constexpr int kMonitorMaxSeverity = 99;

// The largest IP range the pages accept: the texts, the docs and the
// message speak of 127 addresses. A stored range of up to 256 addresses is
// still listed with its exceptions.
inline constexpr std::uint32_t kMaxRangeAddresses = 127;
inline constexpr std::uint32_t kListedRangeAddresses = 256;

// The choices of the value-kind and comparison lists: {text, code}.
const std::vector<std::pair<std::string, int>>& ValueKindChoices();
const std::vector<std::pair<std::string, int>>& ComparisonChoices();
// The item of "Use defined maximum " among UserModeTexts: the one mode
// with a maximum of its own.
inline constexpr int kUserModeDefinedItem = 2;
const std::vector<std::string>& UserModeTexts();

class PageState {
 public:
  void Set(const std::string& name, std::string value) { values_[name] = std::move(value); }
  void SetInt(const std::string& name, long long value) { values_[name] = std::to_string(value); }
  void SetBool(const std::string& name, bool value) { values_[name] = value ? "1" : "0"; }
  std::string Text(const std::string& name) const;
  long long Int(const std::string& name) const;  // 0 for an empty or bad text
  double Real(const std::string& name, bool* ok = nullptr) const;
  bool Bool(const std::string& name) const { return Int(name) != 0; }
  bool Has(const std::string& name) const { return values_.contains(name); }
  const std::map<std::string, std::string>& Values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

// What a page's Next check answers: empty text and focus when it passed.
struct PageCheck {
  bool passed = true;
  std::string message;  // shown as a message box when not empty
  bool information = false;  // an information box rather than an error
  std::string focus;    // the control that gets the focus
  int code = 1;         // CheckQueryValue's answer

  static PageCheck Pass() { return {}; }
  static PageCheck Fail(std::string message, std::string focus, int code = 0, bool information = false) {
    return {false, std::move(message), information, std::move(focus), code};
  }
};

// A text control of a page (by the page's and the control's names) and
// what its record field stores of it: `room` bytes of UTF-8, the
// terminating zero not counted. The window limits the control's edit to the
// room; Next (and Previous, which keeps the page in the working record)
// refuses a text that got there otherwise and does not fit, so that a text
// is never cut when it is saved.
struct PageText {
  const char* page;
  const char* control;
  const char* what;  // as a refusal names it
  std::size_t room;
};

// The monitor pages' text controls: Name_Name, NameSpace, QueryString,
// C_Edit, UserWarning.
const std::vector<PageText>& MonitorPageTexts();

// The refusal of the first text of `page` that the state holds longer than
// its field stores, with its size (focus on it); passes when all fit.
PageCheck CheckPageTexts(const PageState& state, const std::vector<PageText>& texts, const std::string& page);

// An IPv4 address as "a.b.c.d" (first octet most significant) and back;
// false for a text that is not four numbers of 0-255.
std::string AddressText(std::uint32_t address);
bool ParseAddress(const std::string& text, std::uint32_t& address);

// The exception entries of an IP range: one per address, first to last.
struct RangeEntry {
  std::uint32_t address = 0;
  bool excluded = false;
};

// Whether the range of the two fields is larger than allowed: last minus
// first as unsigned 32-bit numbers at or above the limit (a reversed range
// wraps and is refused too).
bool RangeTooLarge(std::uint32_t first, std::uint32_t last, std::uint32_t limit = kMaxRangeAddresses);
// The entries of first..last, none when more than `limit` addresses.
std::vector<RangeEntry> RangeEntries(std::uint32_t first, std::uint32_t last, std::uint32_t limit);

// The page fills (from the working image) and saves (into the record).
// The wizard also saves each page into the working image when the user
// leaves it, so that a page filled again shows what was entered.
void FillNamePage(const MonitorObject& image, PageState& state);
void FillPortScanPage(const MonitorObject& image, PageState& state, std::vector<RangeEntry>& range);
void FillQueryPage(const MonitorObject& image, PageState& state);
// A monitor never saved runs upon audit only unless told otherwise; once the
// page was saved into the image during the edit (`refill`), the image's
// choice stands.
void FillDiskMemoryPage(const MonitorObject& image, PageState& state, bool refill = false);
void FillUserPage(const MonitorObject& image, PageState& state);
void FillEventPage(const MonitorObject& image, PageState& state);

// Next on each kind page.
PageCheck CheckNamePage(const PageState& state);
PageCheck CheckPortScanPage(const PageState& state, int kind);
PageCheck CheckQueryPage(const PageState& state, int kind);
// The compare value: 1 passed; -1 no comparison, -2 no value kind, -3 an
// empty string, -4 not a number.
PageCheck CheckQueryValue(const PageState& state);
PageCheck CheckDiskMemoryPage(const PageState& state);
PageCheck CheckUserPage(const PageState& state);

// The saves; the record's kind block was zeroed before.
void SaveNamePage(const PageState& state, MonitorObject& record);
void SaveRangePage(const PageState& state, const std::vector<RangeEntry>& range, MonitorObject& record);
void SavePorts(const std::vector<std::uint16_t>& ports, MonitorObject& record);
void SaveQueryPage(const PageState& state, MonitorObject& record);
void SaveDiskMemoryPage(const PageState& state, MonitorObject& record);
void SaveUserPage(const PageState& state, MonitorObject& record);
void SaveEventPage(const PageState& state, MonitorObject& record);

// `text` cut to at most `bytes` bytes, never inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, std::size_t bytes);

}  // namespace qv
