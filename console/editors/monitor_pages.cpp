#include "console/editors/monitor_pages.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "common/records/monitor_object.h"
#include "console/framework/edit_limits.h"

namespace qv {

namespace {

constexpr int kTypeKinds[kMonitorTypeItems] = {kMonitorKindDiskMemory, kMonitorKindIpRange, kMonitorKindPort,
                                               kMonitorKindSnmp,       kMonitorKindUserLogin, kMonitorKindWmi};
// The type buttons' captions with their Alt+letter keys, none of which the
// window's menu bar or its other buttons take.
constexpr const char* kTypeTexts[kMonitorTypeItems] = {"&Disk and Memory monitor", "&IP Scan range", "&Port monitor",
                                                       "S&NMP monitor",            "&User monitor",  "W&MI monitor"};

void SetOption(MonitorObject& record, std::uint32_t bit, bool on) {
  std::uint32_t& options = record.Image().options;
  options = on ? (options | bit) : (options & ~bit);
}

void CopyText(char (&target)[kMonitorTextSize], const std::string& text) {
  const std::string cut = CutUtf8(text, kMonitorTextSize - 1);
  std::memset(target, 0, sizeof(target));
  std::memcpy(target, cut.data(), cut.size());
}

std::string FieldText(const char (&field)[kMonitorTextSize]) { return {field, strnlen(field, sizeof(field))}; }

std::string RealText(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// The setup bits of a disk or memory check from its three boxes.
std::uint32_t CheckSetup(const PageState& state, const char* enabled, const char* absolute, const char* relative) {
  return (state.Bool(enabled) ? kCheckEnabled : 0u) | (state.Bool(absolute) ? kCheckAbsolute : 0u) |
         (state.Bool(relative) ? kCheckRelative : 0u);
}

}  // namespace

int MonitorTypeKind(int item) { return item >= 0 && item < kMonitorTypeItems ? kTypeKinds[item] : -1; }

int MonitorTypeItem(int kind) {
  for (int i = 0; i < kMonitorTypeItems; ++i) {
    if (kTypeKinds[i] == kind) return i;
  }
  return -1;
}

const char* MonitorTypeText(int item) { return item >= 0 && item < kMonitorTypeItems ? kTypeTexts[item] : ""; }

const std::vector<std::pair<std::string, int>>& ValueKindChoices() {
  static const std::vector<std::pair<std::string, int>> choices{
      {"<select>", 0}, {"String", 1}, {"Number", 3}, {"Boolean", 4}, {"Date", 5}};
  return choices;
}

const std::vector<std::pair<std::string, int>>& ComparisonChoices() {
  static const std::vector<std::pair<std::string, int>> choices{
      {"<select>", 0},     {"Equal to ( = )", 1},         {"Not equal to ( <> )", 2}, {"Above ( > )", 3},
      {"Above or equal ( >= )", 4}, {"Below ( < )", 5}, {"Below or equal ( <= )", 6}};
  return choices;
}

const std::vector<std::string>& UserModeTexts() {
  static const std::vector<std::string> texts{"Use individual user settings", "Warn, if user is online",
                                              "Use defined maximum ", "Warn, if the user is a local user"};
  return texts;
}

std::string PageState::Text(const std::string& name) const {
  const auto found = values_.find(name);
  return found == values_.end() ? std::string() : found->second;
}

long long PageState::Int(const std::string& name) const {
  const std::string text = Text(name);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? value : 0;
}

double PageState::Real(const std::string& name, bool* ok) const {
  const std::string text = Text(name);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool parsed = !text.empty() && error == std::errc() && end == text.data() + text.size();
  if (ok != nullptr) *ok = parsed;
  return parsed ? value : 0;
}

std::string CutUtf8(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  // Step back over continuation bytes (10xxxxxx) to the start of the cut
  // sequence, which is left out whole.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string AddressText(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

bool ParseAddress(const std::string& text, std::uint32_t& address) {
  std::uint32_t value = 0;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int part = 0; part < 4; ++part) {
    unsigned octet = 0;
    const auto [next, error] = std::from_chars(p, end, octet);
    if (error != std::errc() || octet > 255 || next == p) return false;
    value = (value << 8) | octet;
    p = next;
    if (part < 3) {
      if (p == end || *p != '.') return false;
      ++p;
    }
  }
  if (p != end) return false;
  address = value;
  return true;
}

bool RangeTooLarge(std::uint32_t first, std::uint32_t last, std::uint32_t limit) {
  return static_cast<std::uint32_t>(last - first) >= limit;
}

std::vector<RangeEntry> RangeEntries(std::uint32_t first, std::uint32_t last, std::uint32_t limit) {
  std::vector<RangeEntry> entries;
  if (RangeTooLarge(first, last, limit)) return entries;
  for (std::uint32_t a = first;; ++a) {
    entries.push_back({a, false});
    if (a == last) break;
  }
  return entries;
}

void FillNamePage(const MonitorObject& image, PageState& state) {
  state.Set("Name_Name", image.GetName());
  const int item = MonitorTypeItem(image.Kind());
  if (item >= 0) state.SetInt("MonitorType", item);
  if (!state.Has("MonitorType")) state.SetInt("MonitorType", 5);
  state.SetInt("SecLogin", image.Image().loginId);
  state.SetBool("Name_Pause", image.HasOption(kMonitorPaused));
  state.SetBool("Name_Template", image.HasOption(kMonitorTemplate));
}

void FillPortScanPage(const MonitorObject& image, PageState& state, std::vector<RangeEntry>& range) {
  const MonitorPortSetup& ports = image.Image().ports;
  state.Set("Port_IPFrom", AddressText(0));
  state.Set("Port_IPTo", AddressText(0));
  state.SetBool("Port_EnableEx", false);
  range.clear();
  if (image.Kind() != kMonitorKindIpRange) return;
  state.Set("Port_IPFrom", AddressText(ports.firstAddress));
  state.Set("Port_IPTo", AddressText(ports.lastAddress));
  range = RangeEntries(ports.firstAddress, ports.lastAddress, kListedRangeAddresses);
  for (std::size_t i = 0; i < range.size(); ++i) {
    range[i].excluded = (ports.rangeFlags[i] & 1) != 0;
    if (range[i].excluded) state.SetBool("Port_EnableEx", true);
  }
}

void FillQueryPage(const MonitorObject& image, PageState& state) {
  const MonitorQuerySetup& query = image.Image().query;
  state.Set("NameSpace", FieldText(query.location));
  state.Set("QueryString", FieldText(query.query));
  state.SetBool("WMI_Capable", image.HasOption(kMonitorWindowsOnly));
  const auto& kinds = ValueKindChoices();
  if (std::any_of(kinds.begin(), kinds.end(), [&](const auto& c) { return c.second == query.valueKind; })) {
    state.SetInt("WMI_Data", query.valueKind);
  }
  const auto& comparisons = ComparisonChoices();
  if (std::any_of(comparisons.begin(), comparisons.end(), [&](const auto& c) { return c.second == query.comparison; })) {
    state.SetInt("WMI_Warn", query.comparison);
  }
  state.Set("C_Edit", "");
  switch (query.valueKind) {
    case kValueKindString:
      state.Set("C_Edit", FieldText(query.expectedText));
      break;
    case kValueKindNumber:
      state.Set("C_Edit", RealText(query.expectedNumber));
      break;
    case kValueKindBoolean:
      state.SetBool("C_True", query.expectedBool != 0);
      break;
    case kValueKindDate:
      state.Set("C_Date", RealText(query.expectedNumber));
      break;
    default:
      break;
  }
}

void FillDiskMemoryPage(const MonitorObject& image, PageState& state, bool refill) {
  const MonitorDiskMemorySetup& dm = image.Image().diskMemory;
  state.SetBool("Warning_Disk", (dm.diskSetup & kCheckEnabled) != 0);
  state.SetBool("Abs_Disk", (dm.diskSetup & kCheckAbsolute) != 0);
  state.SetBool("Rel_Disk", (dm.diskSetup & kCheckRelative) != 0);
  state.SetInt("LowAbs_Disk", dm.diskNotifyGb);
  state.SetInt("HighAbs_Disk", dm.diskEventGb);
  state.SetInt("LowRel_Disk", dm.diskRelative & 0xFFFF);
  state.SetInt("HighRel_Disk", dm.diskRelative >> 16);
  state.SetBool("Partitions_Disk", (dm.diskOptions & 1) != 0);
  state.SetBool("Warning_Mem", (dm.memorySetup & kCheckEnabled) != 0);
  state.SetBool("Abs_Mem", (dm.memorySetup & kCheckAbsolute) != 0);
  state.SetBool("Rel_Mem", (dm.memorySetup & kCheckRelative) != 0);
  state.SetInt("LowAbs_Mem", dm.memoryNotifyMb);
  state.SetInt("HighAbs_Mem", dm.memoryEventMb);
  state.SetInt("LowRel_Mem", dm.memoryRelative & 0xFFFF);
  state.SetInt("HighRel_Mem", dm.memoryRelative >> 16);
  state.SetBool("AuditOnly", (!refill && image.Image().revision == 0) || (dm.diskOptions & 2) != 0);
  state.SetBool("DM_WMICapable", image.HasOption(kMonitorWindowsOnly));
}

void FillUserPage(const MonitorObject& image, PageState& state) {
  const MonitorUserSetup& user = image.Image().user;
  state.SetInt("UserMode", user.mode <= 3 ? user.mode : 0);
  state.SetInt("LoginMax", user.loginCount);
  state.SetBool("WarnUser", image.HasOption(kMonitorNotifyUser));
  state.Set("UserWarning", FieldText(user.texts[2]));
  state.SetBool("NotifyMessage", (user.channel & kChannelMessageService) != 0);
  state.SetBool("NotifyMail", (user.channel & kChannelMail) != 0);
}

void FillEventPage(const MonitorObject& image, PageState& state) {
  state.SetInt("SeverityLevel", image.Image().severity);
  state.SetBool("SeverityIncrease", image.HasOption(kMonitorRaiseSeverity));
  state.SetInt("Name_Failure", image.Image().allowedFailures);
  state.SetBool("EventOffline", image.HasOption(kMonitorEventWhenOffline));
  state.SetBool("EventCleared", image.HasOption(kMonitorNotifyWhenCleared));
  state.SetBool("EventLog", image.HasOption(kMonitorWriteEventLog));
  state.SetBool("ValueLogging", image.HasOption(kMonitorValueLogging));
  state.SetBool("AllowProcess", !image.HasOption(kMonitorNoProcessResponses));
  state.SetBool("AllowMail", !image.HasOption(kMonitorNoMailResponses));
}

const std::vector<PageText>& MonitorPageTexts() {
  constexpr std::size_t kText = kMonitorTextSize - 1;
  static const std::vector<PageText> texts{
      {"Name", "Name_Name", "The name", sizeof(MonitorImage::name) - 1},
      {"WMI_SNMP", "NameSpace", "The namespace or object id", kText},
      {"WMI_SNMP", "QueryString", "The query", kText},
      {"WMI_SNMP", "C_Edit", "The text to compare with", kText},
      {"User", "UserWarning", "The message", kText},
  };
  return texts;
}

PageCheck CheckPageTexts(const PageState& state, const std::vector<PageText>& texts, const std::string& page) {
  for (const PageText& text : texts) {
    const std::size_t use = state.Text(text.control).size();
    if (text.page == page && use > text.room) {
      return PageCheck::Fail(FieldRoomRefusal(text.what, use, text.room), text.control);
    }
  }
  return PageCheck::Pass();
}

PageCheck CheckNamePage(const PageState& state) {
  if (state.Text("Name_Name").empty()) return PageCheck::Fail("Please enter a name for this monitor", "Name_Name");
  if (MonitorTypeKind(static_cast<int>(state.Int("MonitorType"))) < 0) return PageCheck::Fail("", "MonitorType");
  return CheckPageTexts(state, MonitorPageTexts(), "Name");
}

PageCheck CheckPortScanPage(const PageState& state, int kind) {
  if (kind != kMonitorKindIpRange) return PageCheck::Pass();
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  const bool valid = ParseAddress(state.Text("Port_IPFrom"), first) && ParseAddress(state.Text("Port_IPTo"), last);
  if (!valid || RangeTooLarge(first, last)) {
    return PageCheck::Fail("Please limit the IP range to 127 addresses or less", "Port_IPFrom");
  }
  return PageCheck::Pass();
}

PageCheck CheckQueryValue(const PageState& state) {
  if (state.Int("WMI_Warn") == 0) return PageCheck::Fail("", "WMI_Warn", -1);
  switch (state.Int("WMI_Data")) {
    case 0:
      return PageCheck::Fail("", "WMI_Data", -2);
    case kValueKindString:
      if (state.Text("C_Edit").empty()) {
        return PageCheck::Fail("Please enter a string to compare with", "C_Edit", -3, true);
      }
      break;
    case kValueKindNumber: {
      bool number = false;
      state.Real("C_Edit", &number);
      if (!number) return PageCheck::Fail("Please select a number to compare with", "C_Edit", -4, true);
      break;
    }
    default:
      break;
  }
  return PageCheck::Pass();
}

PageCheck CheckQueryPage(const PageState& state, int kind) {
  if (state.Text("NameSpace").empty()) return PageCheck::Fail("Please select a namespace", "NameSpace");
  if (kind == kMonitorKindWmi && state.Text("QueryString").empty()) {
    return PageCheck::Fail("Please select a query", "QueryString");
  }
  if (PageCheck texts = CheckPageTexts(state, MonitorPageTexts(), "WMI_SNMP"); !texts.passed) return texts;
  return CheckQueryValue(state);
}

PageCheck CheckDiskMemoryPage(const PageState& state) {
  if (!state.Bool("Warning_Disk") && !state.Bool("Warning_Mem")) {
    return PageCheck::Fail("Neither the Disk nor Memory monitor is enabled.", "Warning_Disk");
  }
  return PageCheck::Pass();
}

PageCheck CheckUserPage(const PageState& state) {
  if (state.Bool("WarnUser") && state.Text("UserWarning").empty()) {
    return PageCheck::Fail("Please specify a message.", "UserWarning");
  }
  return CheckPageTexts(state, MonitorPageTexts(), "User");
}

void SaveNamePage(const PageState& state, MonitorObject& record) {
  std::memset(record.Image().name, 0, sizeof(record.Image().name));
  const std::string name = CutUtf8(state.Text("Name_Name"), sizeof(record.Image().name) - 1);
  std::memcpy(record.Image().name, name.data(), name.size());
  const int kind = MonitorTypeKind(static_cast<int>(state.Int("MonitorType")));
  if (kind >= 0) record.Image().kind = static_cast<std::uint8_t>(kind);
  const long long login = state.Int("SecLogin");
  const bool withLogin = record.Kind() == kMonitorKindSnmp || record.Kind() == kMonitorKindWmi;
  record.Image().loginId = withLogin && login > 0 ? static_cast<std::uint32_t>(login) : 0;
  SetOption(record, kMonitorPaused, state.Bool("Name_Pause"));
  SetOption(record, kMonitorTemplate, state.Bool("Name_Template"));
}

void SaveRangePage(const PageState& state, const std::vector<RangeEntry>& range, MonitorObject& record) {
  MonitorPortSetup& ports = record.Image().ports;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  ParseAddress(state.Text("Port_IPFrom"), first);
  ParseAddress(state.Text("Port_IPTo"), last);
  ports.firstAddress = first;
  ports.lastAddress = last;
  // The exceptions are kept whether or not their box is checked.
  for (std::size_t i = 0; i < range.size() && i < kMonitorRangeFlags; ++i) {
    ports.rangeFlags[i] = range[i].excluded ? 1 : 0;
  }
}

void SavePorts(const std::vector<std::uint16_t>& ports, MonitorObject& record) {
  MonitorPortSetup& setup = record.Image().ports;
  std::fill(std::begin(setup.ports), std::end(setup.ports), std::uint16_t{0});
  std::fill(std::begin(setup.portOptions), std::end(setup.portOptions), std::uint8_t{0});
  int slot = 0;
  for (const std::uint16_t port : ports) {
    if (slot >= kMonitorPortSlots) break;
    if (port == 0) continue;  // a 0 would end the list for every later port
    setup.ports[slot] = port;
    setup.portOptions[slot] = 1;
    ++slot;
  }
}

void SaveQueryPage(const PageState& state, MonitorObject& record) {
  MonitorQuerySetup& query = record.Image().query;
  CopyText(query.location, state.Text("NameSpace"));
  CopyText(query.query, state.Text("QueryString"));
  CopyText(query.expectedText, state.Text("C_Edit"));
  SetOption(record, kMonitorWindowsOnly, state.Bool("WMI_Capable"));
  query.valueKind = static_cast<std::uint16_t>(state.Int("WMI_Data"));
  query.comparison = static_cast<std::uint16_t>(state.Int("WMI_Warn"));
  switch (query.valueKind) {
    case kValueKindNumber:
      query.expectedNumber = state.Real("C_Edit");
      break;
    case kValueKindBoolean:
      query.expectedBool = state.Bool("C_True") ? 1 : 0;
      break;
    case kValueKindDate:
      query.expectedNumber = state.Real("C_Date");
      break;
    default:
      break;
  }
}

void SaveDiskMemoryPage(const PageState& state, MonitorObject& record) {
  MonitorDiskMemorySetup& dm = record.Image().diskMemory;
  dm.diskSetup = CheckSetup(state, "Warning_Disk", "Abs_Disk", "Rel_Disk");
  dm.diskNotifyGb = static_cast<std::uint32_t>(state.Int("LowAbs_Disk"));
  dm.diskEventGb = static_cast<std::uint32_t>(state.Int("HighAbs_Disk"));
  dm.diskRelative = static_cast<std::uint32_t>(state.Int("LowRel_Disk") & 0xFFFF) |
                    (static_cast<std::uint32_t>(state.Int("HighRel_Disk") & 0xFFFF) << 16);
  dm.memorySetup = CheckSetup(state, "Warning_Mem", "Abs_Mem", "Rel_Mem");
  dm.memoryNotifyMb = static_cast<std::uint32_t>(state.Int("LowAbs_Mem"));
  dm.memoryEventMb = static_cast<std::uint32_t>(state.Int("HighAbs_Mem"));
  dm.memoryRelative = static_cast<std::uint32_t>(state.Int("LowRel_Mem") & 0xFFFF) |
                      (static_cast<std::uint32_t>(state.Int("HighRel_Mem") & 0xFFFF) << 16);
  dm.diskOptions = (state.Bool("Partitions_Disk") ? 1u : 0u) | (state.Bool("AuditOnly") ? 2u : 0u);
  SetOption(record, kMonitorWindowsOnly, state.Bool("DM_WMICapable"));
}

void SaveUserPage(const PageState& state, MonitorObject& record) {
  MonitorUserSetup& user = record.Image().user;
  const long long mode = state.Int("UserMode");
  user.mode = static_cast<std::uint16_t>(mode >= 0 && mode <= 3 ? mode : 0);
  user.channel = static_cast<std::uint16_t>((state.Bool("NotifyMessage") ? kChannelMessageService : 0) |
                                            (state.Bool("NotifyMail") ? kChannelMail : 0));
  user.loginCount = static_cast<std::uint16_t>(std::clamp<long long>(state.Int("LoginMax"), 0, 16384));
  SetOption(record, kMonitorNotifyUser, state.Bool("WarnUser"));
  CopyText(user.texts[2], state.Text("UserWarning"));
}

void SaveEventPage(const PageState& state, MonitorObject& record) {
  record.Image().severity = static_cast<std::uint8_t>(
      std::clamp<long long>(state.Int("SeverityLevel"), kMonitorMinSeverity, kMonitorMaxSeverity));
  record.Image().allowedFailures = static_cast<std::uint8_t>(std::clamp<long long>(state.Int("Name_Failure"), 0, 255));
  SetOption(record, kMonitorRaiseSeverity, state.Bool("SeverityIncrease"));
  SetOption(record, kMonitorEventWhenOffline, state.Bool("EventOffline"));
  SetOption(record, kMonitorNotifyWhenCleared, state.Bool("EventCleared"));
  SetOption(record, kMonitorWriteEventLog, state.Bool("EventLog"));
  SetOption(record, kMonitorValueLogging, state.Bool("ValueLogging"));
  SetOption(record, kMonitorNoProcessResponses, !state.Bool("AllowProcess"));
  SetOption(record, kMonitorNoMailResponses, !state.Bool("AllowMail"));
}

}  // namespace qv
