// The logic behind the network search window, free of widgets: for each
// search kind its WMI class, result columns (caption, property, format), the
// WQL query built from the fields of its search page, the cell texts of one
// returned object and the icon of its row.
//
// The search page is read through NetworkSearchFields, a plain copy of its
// controls, so that the builders run in tests and in qvdiag alike.
//
// Plain functions over values; safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The search kinds: the command of the order that selects them.
enum class SearchKind : int32_t { kNone = 0, kFile = 1, kShare = 2, kProcess = 4, kService = 5, kCodec = 6 };

// The kind of an order's command; kNone for 3 and anything else.
SearchKind SearchKindOf(int32_t command);
// "file", "share", "process", "service", "codec" (qvdiag's names); kNone
// for any other name.
SearchKind SearchKindNamed(std::string_view name);
// "Find File", "Find Share", "Find Process", "Find Service", "Find Codec";
// "Data Finder" for kNone.
std::string SearchCaption(SearchKind kind);

// Cell formats of a result column.
inline constexpr int kFormatText = 0;
inline constexpr int kFormatNumber = 2;
inline constexpr int kFormatBytes = 7;
inline constexpr int kFormatDuration = 9;
inline constexpr int kFormatCimDate = 10;
inline constexpr int kFormatYesNo = 11;

// The columns of a kind. `properties` may hold more entries than there are
// captions: the extra ones are selected for the row icons only.
struct SearchColumns {
  std::string className;
  std::vector<std::string> captions;
  std::vector<std::string> properties;
  std::vector<int> formats;
};
// Empty for kNone.
const SearchColumns& SearchColumnsOf(SearchKind kind);
// The column entries of a kind for TableColumns: (format << 16) |
// 0x80000000 | index, one per caption.
std::vector<std::uint32_t> SearchColumnEntries(SearchKind kind);
// The widths matching the entries: 200 for the first column, 150 for the
// others.
std::vector<int> SearchColumnWidths(SearchKind kind);

// The share types of the "Share Type" list, in list order.
struct ShareTypeItem {
  const char* caption;
  std::uint32_t type;
};
inline constexpr std::array<ShareTypeItem, 8> kShareTypeItems = {{
    {"Disk Drive ", 0},
    {"Print Queue", 1},
    {"Device", 2},
    {"IPC ", 3},
    {"Disk Drive Admin ", 2147483648u},
    {"Print Queue Admin ", 2147483649u},
    {"Device Admin ", 2147483650u},
    {"IPC Admin", 2147483651u},
}};
// The texts of the process "Priority" list, index = level 0..31.
const std::vector<std::string>& PriorityLevelTexts();
// The unit list of the file size: "Bytes", "KB", "MB", "GB", "TB".
const std::vector<std::string>& SizeUnitTexts();
// The drop-down lists of the service page, "<Any>" first.
const std::vector<std::string>& ServiceStateTexts();
const std::vector<std::string>& ServiceTypeTexts();
const std::vector<std::string>& ServiceStartupTexts();
inline constexpr const char* kAnyEntry = "<Any>";

// The fields of every search page, as their controls hold them.
struct NetworkSearchFields {
  // File.
  std::string fileName;
  std::string path;
  std::string drive = "C:";
  std::string extension;
  bool includeSize = false;
  bool sizeAbove = true;
  std::string sizeText;  // the spin edit's text, at most 8 digits
  int sizeUnit = 0;      // index into SizeUnitTexts
  bool excludeDirectories = false;
  // Share.
  std::string shareName;
  std::string shareDescription;
  bool limitShareTypes = false;
  std::array<bool, 8> shareTypes = {};
  // Process.
  std::string processCaption;
  std::string executablePath;
  bool limitPriority = false;
  int priorityLevel = 8;
  bool priorityAbove = true;
  // Service.
  std::string serviceName;
  std::string serviceCaption;
  std::string serviceState = kAnyEntry;
  std::string serviceType = kAnyEntry;
  std::string serviceStartup = kAnyEntry;
  // Codec.
  std::string codecDescription;
  std::string codecName;
  std::string manufacturer;
  bool excludeVideo = false;
  bool excludeAudio = false;
  // The "WQL" field: the administrator's extra condition.
  std::string wql;
};

// What a file query answers when it would list every file of a drive.
inline constexpr const char* kNoSearch = "<No search>";

// Adds one condition: " AND " first unless `conditions` is empty; every "*"
// of the condition becomes "%".
void AppendCondition(std::string& conditions, std::string_view condition);
// property = "value" (LIKE when the value holds "%" or "*"), the value a WQL
// string literal with "\" doubled and `"` escaped.
std::string BuildCondition(std::string_view property, std::string_view value);

// The byte count of the size condition: the digits (0 when not a number)
// times 1024 per unit step, held at 2^63 - 1 when it would not fit.
std::int64_t SearchSizeBytes(std::string_view digits, int unit);

// The queries of each kind. BuildFileQuery answers kNoSearch when nothing
// besides the drive limits the search, and appends ":" to a drive without
// one (the field shows it too).
std::string BuildFileQuery(NetworkSearchFields& fields);
std::string BuildShareQuery(const NetworkSearchFields& fields);
std::string BuildProcessQuery(const NetworkSearchFields& fields);
std::string BuildServiceQuery(const NetworkSearchFields& fields);
std::string BuildCodecQuery(const NetworkSearchFields& fields);
// The query of `kind`; empty for kNone.
std::string BuildSearchQuery(SearchKind kind, NetworkSearchFields& fields);

// The WQL text's parentheses (outside its string literals) close in order.
bool HasBalancedParentheses(std::string_view wql);
inline constexpr const char* kUnbalancedWqlText = "The WQL condition has unbalanced parentheses";
// The query with the extra condition added in parentheses (" WHERE (...)"
// or " AND (...)"); the query unchanged for an empty text; nullopt when its
// parentheses do not balance, since a ")" of its own could then close the
// parenthesis and widen the kind's conditions.
std::optional<std::string> AddExtraCondition(const std::string& query, std::string_view wql);

// The cell text of `property` in one object's property lines
// (SplitWmiObjectText) in `format`; empty when the object lacks it.
std::string PropertyValueText(const std::vector<std::string>& items, std::string_view property, int format);
// A raw value in `format`. A CIM date that is empty shows nothing; one that
// holds no valid date shows as it is.
std::string FormatPropertyValue(const std::string& value, int format);

// The icon of a result row of `kind` from its raw property values.
int SearchRowIcon(SearchKind kind, const std::vector<std::string>& items);

// One object's property lines (SplitWmiObjectText) with the name of each
// line found once, so that many properties of one object are looked up
// without lower-casing every line for each: Value(name) answers what
// FindWmiPropertyValue(lines, name) answers. Holds views of `lines`, which
// must outlive it.
class WmiObjectLines {
 public:
  explicit WmiObjectLines(const std::vector<std::string>& lines);
  std::string Value(std::string_view name) const;

 private:
  const std::vector<std::string>& lines_;
  std::vector<std::string_view> names_;
};
// SearchRowIcon over an object's lines looked up once.
int SearchRowIcon(SearchKind kind, const WmiObjectLines& lines);

}  // namespace qv
