// The network search's kinds, columns, queries, cell texts and row icons.
#include "console/tools/network_search_query.h"

#include <charconv>
#include <limits>

#include "common/base/format_tools.h"
#include "common/base/text_tools.h"
#include "common/records/wmi_object_text.h"

namespace qv {

namespace {

const SearchColumns kNoColumns;

const SearchColumns kFileColumns{
    "CIM_LogicalFile",
    {"Name", "Size", "Type", "Created", "Last Accessed", "Last Modified", "Archive", "Compressed", "Hidden",
     "Encrypted", "Writeable", "Readable", "DOS Filename"},
    {"Caption", "FileSize", "FileType", "CreationDate", "LastAccessed", "LastModified", "Archive", "Compressed",
     "Hidden", "Encrypted", "Writeable", "Readable", "EightDotThreeFileName", "Extension"},
    {0, 7, 0, 10, 10, 10, 11, 11, 11, 11, 11, 11, 0}};

const SearchColumns kShareColumns{
    "Win32_Share", {"Name", "Description", "Status"}, {"Name", "Description", "Status", "Type"}, {0, 0, 0}};

const SearchColumns kProcessColumns{
    "Win32_Process",
    {"Caption", "Process Id", "Priority", "Threads", "Handles", "Kernel Time", "User Time", "Page Faults",
     "Pagefile Usage", "Max Pagefile Usage", "Virtual Size", "Virtual Peaksize", "Read Operations",
     "Write Operations", "Reads", "Writes", "Created", "Commandline", "Process Path"},
    {"Caption", "ProcessId", "Priority", "ThreadCount", "HandleCount", "KernelModeTime", "UserModeTime",
     "PageFaults", "PageFileUsage", "PeakPageFileUsage", "VirtualSize", "PeakVirtualSize", "ReadOperationCount",
     "WriteOperationCount", "ReadTransferCount", "WriteTransferCount", "CreationDate", "CommandLine",
     "ExecutablePath"},
    {0, 2, 2, 2, 2, 9, 9, 2, 7, 7, 7, 7, 2, 2, 7, 7, 10, 0, 0}};

const SearchColumns kServiceColumns{
    "Win32_BaseService",
    {"Caption", "Name", "State", "Start Mode", "Service Type", "Start Name", "Accept Pause", "Accept Stop",
     "Service Path", "Error Severity", "Tag Id"},
    {"Caption", "Name", "State", "StartMode", "ServiceType", "StartName", "AcceptPause", "AcceptStop", "PathName",
     "ErrorControl", "TagId"},
    {0, 0, 0, 0, 0, 0, 11, 11, 0, 0, 2}};

const SearchColumns kCodecColumns{
    "Win32_CodecFile",
    {"Name", "File Name", "Description", "File Size", "Codec Type", "Manufacturer", "Version", "Installed",
     "Last Accessed"},
    {"Name", "FileName", "Description", "FileSize", "Group", "Manufacturer", "Version", "InstallDate",
     "LastAccessed"},
    {0, 0, 0, 7, 0, 0, 0, 10, 10}};

constexpr std::int64_t kMaxInt64 = std::numeric_limits<std::int64_t>::max();

// The text as a whole decimal number (blanks around it allowed); 0 when it
// is none.
std::int64_t NumberOr0(std::string_view text) {
  const std::string_view trimmed = TextTools::Trim(text);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  if (error != std::errc() || end != trimmed.data() + trimmed.size()) return 0;
  return value;
}

// A text field takes part unless it is empty or exactly "*".
bool TakesPart(const std::string& text) { return !text.empty() && text != "*"; }

void AddField(std::string& conditions, std::string_view property, const std::string& text) {
  if (TakesPart(text)) AppendCondition(conditions, BuildCondition(property, text));
}

void AddListEntry(std::string& conditions, std::string_view property, const std::string& entry) {
  if (!entry.empty() && entry != kAnyEntry) AppendCondition(conditions, BuildCondition(property, entry));
}

std::string SelectFrom(SearchKind kind) {
  const SearchColumns& columns = SearchColumnsOf(kind);
  if (kind == SearchKind::kProcess) return "SELECT * FROM " + columns.className;
  std::string query = "SELECT ";
  for (std::size_t i = 0; i < columns.properties.size(); ++i) {
    if (i > 0) query += ',';
    query += columns.properties[i];
  }
  return query + " FROM " + columns.className;
}

std::string WithConditions(SearchKind kind, const std::string& conditions) {
  std::string query = SelectFrom(kind);
  if (!conditions.empty()) query += " WHERE " + conditions;
  return query;
}

// "windows\system32" as "\windows\system32\", keeping a leading and a
// trailing "%" outside the backslashes.
std::string NormalisedPath(std::string path) {
  const bool leading = !path.empty() && path.front() == '%';
  if (leading) path.erase(0, 1);
  const bool trailing = !path.empty() && path.back() == '%';
  if (trailing) path.pop_back();
  if (path.empty() || path.back() != '\\') path += '\\';
  if (path.front() != '\\') path.insert(0, 1, '\\');
  if (leading) path.insert(0, 1, '%');
  if (trailing) path += '%';
  return path;
}

}  // namespace

SearchKind SearchKindOf(int32_t command) {
  switch (command) {
    case 1: return SearchKind::kFile;
    case 2: return SearchKind::kShare;
    case 4: return SearchKind::kProcess;
    case 5: return SearchKind::kService;
    case 6: return SearchKind::kCodec;
    default: return SearchKind::kNone;
  }
}

SearchKind SearchKindNamed(std::string_view name) {
  if (name == "file") return SearchKind::kFile;
  if (name == "share") return SearchKind::kShare;
  if (name == "process") return SearchKind::kProcess;
  if (name == "service") return SearchKind::kService;
  if (name == "codec") return SearchKind::kCodec;
  return SearchKind::kNone;
}

std::string SearchCaption(SearchKind kind) {
  switch (kind) {
    case SearchKind::kFile: return "Find File";
    case SearchKind::kShare: return "Find Share";
    case SearchKind::kProcess: return "Find Process";
    case SearchKind::kService: return "Find Service";
    case SearchKind::kCodec: return "Find Codec";
    case SearchKind::kNone: break;
  }
  return "Data Finder";
}

const SearchColumns& SearchColumnsOf(SearchKind kind) {
  switch (kind) {
    case SearchKind::kFile: return kFileColumns;
    case SearchKind::kShare: return kShareColumns;
    case SearchKind::kProcess: return kProcessColumns;
    case SearchKind::kService: return kServiceColumns;
    case SearchKind::kCodec: return kCodecColumns;
    case SearchKind::kNone: break;
  }
  return kNoColumns;
}

std::vector<std::uint32_t> SearchColumnEntries(SearchKind kind) {
  const SearchColumns& columns = SearchColumnsOf(kind);
  std::vector<std::uint32_t> entries;
  for (std::size_t i = 0; i < columns.captions.size(); ++i) {
    entries.push_back((static_cast<std::uint32_t>(columns.formats[i]) << 16) | 0x80000000u |
                      static_cast<std::uint32_t>(i));
  }
  return entries;
}

std::vector<int> SearchColumnWidths(SearchKind kind) {
  std::vector<int> widths(SearchColumnsOf(kind).captions.size(), 150);
  if (!widths.empty()) widths[0] = 200;
  return widths;
}

const std::vector<std::string>& PriorityLevelTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> list;
    for (int level = 0; level < 32; ++level) {
      std::string text = std::to_string(level);
      switch (level) {
        case 0: text += " (Lowest)"; break;
        case 4: text += " (Idle)"; break;
        case 6: text += " (Below normal)"; break;
        case 8: text += " (Normal)"; break;
        case 10: text += " (Above normal)"; break;
        case 13: text += " (High)"; break;
        case 31: text += " (Highest)"; break;
        default: break;
      }
      list.push_back(text);
    }
    return list;
  }();
  return texts;
}

const std::vector<std::string>& SizeUnitTexts() {
  static const std::vector<std::string> texts = {"Bytes", "KB", "MB", "GB", "TB"};
  return texts;
}

const std::vector<std::string>& ServiceStateTexts() {
  static const std::vector<std::string> texts = {kAnyEntry,      "Stopped",          "Start Pending",
                                                 "Stop Pending", "Running",          "Continue Pending",
                                                 "Pause Pending", "Paused",          "Unknown"};
  return texts;
}

const std::vector<std::string>& ServiceTypeTexts() {
  static const std::vector<std::string> texts = {kAnyEntry,           "Kernel Driver", "File System Driver",
                                                 "Adapter",           "Recognizer Driver", "Own Process",
                                                 "Share Process",     "Interactive Process"};
  return texts;
}

const std::vector<std::string>& ServiceStartupTexts() {
  static const std::vector<std::string> texts = {kAnyEntry, "Boot", "System", "Auto", "Manual", "Disabled"};
  return texts;
}

void AppendCondition(std::string& conditions, std::string_view condition) {
  if (!conditions.empty()) conditions += " AND ";
  for (const char c : condition) conditions += c == '*' ? '%' : c;
}

std::string BuildCondition(std::string_view property, std::string_view value) {
  std::string literal = "\"";
  for (const char c : value) {
    if (c == '\\') {
      literal += "\\\\";
    } else if (c == '"') {
      literal += "\\\"";
    } else {
      literal += c;
    }
  }
  literal += '"';
  const bool like = value.find_first_of("%*") != std::string_view::npos;
  return std::string(property) + (like ? " LIKE " : " = ") + literal;
}

std::int64_t SearchSizeBytes(std::string_view digits, int unit) {
  std::int64_t size = NumberOr0(digits);
  if (size < 0) size = 0;
  for (int step = 0; step < unit; ++step) {
    if (size > kMaxInt64 / 1024) return kMaxInt64;
    size *= 1024;
  }
  return size;
}

std::string BuildFileQuery(NetworkSearchFields& fields) {
  std::string conditions;
  if (fields.excludeDirectories) AppendCondition(conditions, "FileType<>\"File Folder\"");
  if (fields.includeSize) {
    const std::int64_t size = SearchSizeBytes(fields.sizeText, fields.sizeUnit);
    AppendCondition(conditions, (fields.sizeAbove ? "FileSize >= " : "FileSize <= ") + std::to_string(size));
  }
  AddField(conditions, "FileName", fields.fileName);
  AddField(conditions, "Extension", fields.extension);
  if (TakesPart(fields.path)) AppendCondition(conditions, BuildCondition("Path", NormalisedPath(fields.path)));
  if (conditions.empty()) return kNoSearch;
  if (fields.drive.find(':') == std::string::npos) fields.drive += ':';
  AddField(conditions, "Drive", fields.drive);
  return WithConditions(SearchKind::kFile, conditions);
}

std::string BuildShareQuery(const NetworkSearchFields& fields) {
  std::string conditions;
  if (fields.limitShareTypes) {
    std::string group;
    for (std::size_t i = 0; i < kShareTypeItems.size(); ++i) {
      if (!fields.shareTypes[i]) continue;
      group += group.empty() ? "( Type = " : " OR Type = ";
      group += std::to_string(kShareTypeItems[i].type);
    }
    if (!group.empty()) AppendCondition(conditions, group + ")");
  }
  AddField(conditions, "Description", fields.shareDescription);
  AddField(conditions, "Name", fields.shareName);
  return WithConditions(SearchKind::kShare, conditions);
}

std::string BuildProcessQuery(const NetworkSearchFields& fields) {
  std::string conditions;
  if (fields.limitPriority) {
    const int level = fields.priorityLevel < 0 ? 0 : (fields.priorityLevel > 31 ? 31 : fields.priorityLevel);
    AppendCondition(conditions, std::string("Priority ") + (fields.priorityAbove ? ">=" : "<=") +
                                    std::to_string(level));
  }
  AddField(conditions, "Description", fields.processCaption);
  AddField(conditions, "ExecutablePath", fields.executablePath);
  return WithConditions(SearchKind::kProcess, conditions);
}

std::string BuildServiceQuery(const NetworkSearchFields& fields) {
  std::string conditions;
  AddField(conditions, "Caption", fields.serviceCaption);
  AddField(conditions, "Name", fields.serviceName);
  AddListEntry(conditions, "State", fields.serviceState);
  AddListEntry(conditions, "ServiceType", fields.serviceType);
  AddListEntry(conditions, "StartMode", fields.serviceStartup);
  return WithConditions(SearchKind::kService, conditions);
}

std::string BuildCodecQuery(const NetworkSearchFields& fields) {
  std::string conditions;
  if (fields.excludeAudio) AppendCondition(conditions, "Group<>\"Audio\"");
  if (fields.excludeVideo) AppendCondition(conditions, "Group<>\"Video\"");
  AddField(conditions, "Description", fields.codecDescription);
  AddField(conditions, "Name", fields.codecName);
  AddField(conditions, "Manufacturer", fields.manufacturer);
  return WithConditions(SearchKind::kCodec, conditions);
}

std::string BuildSearchQuery(SearchKind kind, NetworkSearchFields& fields) {
  switch (kind) {
    case SearchKind::kFile: return BuildFileQuery(fields);
    case SearchKind::kShare: return BuildShareQuery(fields);
    case SearchKind::kProcess: return BuildProcessQuery(fields);
    case SearchKind::kService: return BuildServiceQuery(fields);
    case SearchKind::kCodec: return BuildCodecQuery(fields);
    case SearchKind::kNone: break;
  }
  return {};
}

bool HasBalancedParentheses(std::string_view wql) {
  int depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i < wql.size(); ++i) {
    const char c = wql[i];
    if (quote != 0) {
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth < 0) {
      return false;
    }
  }
  // An open literal could hide a parenthesis from this count.
  return depth == 0 && quote == 0;
}

std::optional<std::string> AddExtraCondition(const std::string& query, std::string_view wql) {
  if (wql.empty()) return query;
  if (!HasBalancedParentheses(wql)) return std::nullopt;
  const bool hasWhere = query.find(" WHERE ") != std::string::npos;
  return query + (hasWhere ? " AND (" : " WHERE (") + std::string(wql) + ")";
}

std::string FormatPropertyValue(const std::string& value, int format) {
  switch (format) {
    case kFormatText:
      return TextTools::CollapseBackslashes(value);
    case kFormatBytes:
      return FormatTools::ByteSizeText(4, 0, static_cast<double>(NumberOr0(value)));
    case kFormatDuration: {
      // 100-nanosecond units; held at the largest count rather than wrapped.
      const std::int64_t units = NumberOr0(value);
      const std::int64_t limit = kMaxInt64 / 100;
      const std::int64_t nanoseconds = units > limit ? kMaxInt64 : (units < -limit ? -kMaxInt64 : units * 100);
      return FormatTools::ElapsedTimeText(0, nanoseconds);
    }
    case kFormatCimDate: {
      if (value.empty()) return {};
      try {
        const DateTime moment = ParseCimDateTime(value);
        // A text too short to hold a date reads as day 0 (1899-12-30).
        if (moment.Value() == 0.0) return value;
        return moment.SecondsText().value_or(value);
      } catch (const FormatTools::DateConversionError&) {
        return value;
      }
    }
    case kFormatYesNo:
      if (TextTools::EqualsIgnoringCaseAscii(value, "true") || value == "1") return "True";
      if (TextTools::EqualsIgnoringCaseAscii(value, "false") || value == "0") return "False";
      return value;
    default:
      return value;
  }
}

std::string PropertyValueText(const std::vector<std::string>& items, std::string_view property, int format) {
  return FormatPropertyValue(FindWmiPropertyValue(items, property), format);
}

namespace {

// The icon of a row of `kind` with `value` answering a property's raw value.
template <typename Value>
int RowIconOf(SearchKind kind, const Value& value) {
  switch (kind) {
    case SearchKind::kFile: {
      if (value("FileSize").empty()) return 11;
      const std::string extension = value("Extension");
      if (extension == "exe" || extension == "com") return 13;
      return extension == "dll" ? 12 : 10;
    }
    case SearchKind::kShare: {
      const std::string type = value("Type");
      if (type == "0" || type == "2147483648") return 14;
      if (type == "1" || type == "2147483649") return 71;
      if (type == "2" || type == "3" || type == "2147483650" || type == "2147483651") return 39;
      return 0;
    }
    case SearchKind::kProcess: {
      const std::string raw = value("Priority");
      const std::string_view text = TextTools::Trim(raw);
      std::int64_t priority = 8;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), priority);
      if (text.empty() || error != std::errc() || end != text.data() + text.size()) priority = 8;
      if (priority <= 7) return 19;
      return priority == 8 ? 21 : 20;
    }
    case SearchKind::kService: {
      const std::string state = value("State");
      if (state == "Running" || state == "Pause Pending") return 15;
      if (state == "Stopped" || state == "Unknown") return 17;
      return 16;
    }
    case SearchKind::kCodec:
      return value("Group") == "Audio" ? 57 : 58;
    case SearchKind::kNone: break;
  }
  return 0;
}

}  // namespace

int SearchRowIcon(SearchKind kind, const std::vector<std::string>& items) {
  return RowIconOf(kind, [&items](std::string_view name) { return FindWmiPropertyValue(items, name); });
}

int SearchRowIcon(SearchKind kind, const WmiObjectLines& lines) {
  return RowIconOf(kind, [&lines](std::string_view name) { return lines.Value(name); });
}

WmiObjectLines::WmiObjectLines(const std::vector<std::string>& lines) : lines_(lines) {
  names_.reserve(lines.size());
  for (const std::string& line : lines) {
    const std::size_t equals = line.find(" =");
    names_.push_back(equals == std::string::npos ? std::string_view() : std::string_view(line).substr(0, equals));
  }
}

std::string WmiObjectLines::Value(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].size() == name.size() && !name.empty() && TextTools::EqualsIgnoringCaseAscii(names_[i], name)) {
      return WmiLineValue(lines_[i]);
    }
  }
  return {};
}

}  // namespace qv
