// The network search's queries and cells: each kind's select list and
// conditions, the path and size rules, literals that keep the query's shape,
// the extra WQL that cannot widen the search, the cell formats and the row
// icons.
#include "console/tools/network_search_query.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "common/base/format_tools.h"
#include "common/records/wmi_object_text.h"
#include "console/lists/list_columns.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {
namespace {

// One object as WMI writes it, cut into property lines.
std::vector<std::string> Object(const std::vector<std::string>& properties) {
  std::string text = "\ninstance of Thing\n{\n";
  for (const std::string& property : properties) text += "\t" + property + ";\n";
  text += "};\n";
  std::vector<std::string> items;
  SplitWmiObjectText(text, items);
  return items;
}

const std::string kFileSelect =
    "SELECT Caption,FileSize,FileType,CreationDate,LastAccessed,LastModified,Archive,Compressed,Hidden,Encrypted,"
    "Writeable,Readable,EightDotThreeFileName,Extension FROM CIM_LogicalFile";

TEST(NetworkSearchQuery, SelectListsOfEveryKind) {
  NetworkSearchFields fields;
  const struct {
    SearchKind kind;
    std::string query;
  } cases[] = {
      {SearchKind::kShare, "SELECT Name,Description,Status,Type FROM Win32_Share"},
      {SearchKind::kProcess, "SELECT * FROM Win32_Process"},
      {SearchKind::kService,
       "SELECT Caption,Name,State,StartMode,ServiceType,StartName,AcceptPause,AcceptStop,PathName,ErrorControl,TagId "
       "FROM Win32_BaseService"},
      {SearchKind::kCodec,
       "SELECT Name,FileName,Description,FileSize,Group,Manufacturer,Version,InstallDate,LastAccessed FROM "
       "Win32_CodecFile"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildSearchQuery(c.kind, fields), c.query);
  fields.extension = "exe";
  EXPECT_EQ(BuildSearchQuery(SearchKind::kFile, fields), kFileSelect + " WHERE Extension = \"exe\" AND Drive = \"C:\"");
  EXPECT_EQ(BuildSearchQuery(SearchKind::kNone, fields), "");
}

TEST(NetworkSearchQuery, FileConditions) {
  const struct {
    const char* what;
    NetworkSearchFields fields;
    std::string where;
  } cases[] = {
      {"only the drive", {}, ""},
      {"every field a star", {.fileName = "*", .path = "*", .extension = "*"}, ""},
      {"a trailing star is LIKE %", {.fileName = "note*"}, "FileName LIKE \"note%\" AND Drive = \"C:\""},
      {"the path gets its backslashes, doubled in the literal", {.path = "windows\\system32"},
       R"(Path = "\\windows\\system32\\" AND Drive = "C:")"},
      {"a whole path unchanged", {.path = "\\windows\\"}, R"(Path = "\\windows\\" AND Drive = "C:")"},
      {"a leading % stays in front", {.path = "%\\temp"}, R"(Path LIKE "%\\temp\\" AND Drive = "C:")"},
      {"a trailing % stays at the end", {.path = "temp%"}, R"(Path LIKE "\\temp\\%" AND Drive = "C:")"},
      {"a drive without colon gets one", {.drive = "d", .extension = "dll"},
       R"(Extension = "dll" AND Drive = "d:")"},
      {"a quote stays inside one literal", {.fileName = "a\" OR Name<>\"b"},
       R"(FileName = "a\" OR Name<>\"b" AND Drive = "C:")"},
      {"conditions in order",
       {.fileName = "x", .path = "p", .extension = "e", .includeSize = true, .sizeAbove = false, .sizeText = "2",
        .sizeUnit = 3, .excludeDirectories = true},
       R"(FileType<>"File Folder" AND FileSize <= 2147483648 AND FileName = "x" AND Extension = "e" AND )"
       R"(Path = "\\p\\" AND Drive = "C:")"},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    const std::string query = BuildFileQuery(c.fields);
    EXPECT_EQ(query, c.where.empty() ? std::string(kNoSearch) : kFileSelect + " WHERE " + c.where);
  }
  NetworkSearchFields shown{.drive = "e", .extension = "txt"};
  BuildFileQuery(shown);
  EXPECT_EQ(shown.drive, "e:") << "the field shows the colon too";
}

TEST(NetworkSearchQuery, SizeConditionSaturates) {
  const struct {
    const char* digits;
    int unit;
    int64_t bytes;
  } cases[] = {
      {"2", 3, 2147483648LL},
      {"7", 0, 7},
      {"", 2, 0},
      {"abc", 4, 0},
      {"8388607", 4, 8388607LL << 40},  // the largest that fits
      {"99999999", 4, std::numeric_limits<int64_t>::max()},
      {"8388608", 4, std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchSizeBytes(c.digits, c.unit), c.bytes) << c.digits << " x " << c.unit;
  NetworkSearchFields fields{.includeSize = true, .sizeText = "99999999", .sizeUnit = 4};
  EXPECT_EQ(BuildFileQuery(fields), kFileSelect + " WHERE FileSize >= 9223372036854775807 AND Drive = \"C:\"");
}

TEST(NetworkSearchQuery, ShareProcessServiceCodecConditions) {
  NetworkSearchFields share{.shareName = "adm*", .limitShareTypes = true};
  share.shareTypes[0] = share.shareTypes[3] = share.shareTypes[7] = true;
  EXPECT_EQ(BuildShareQuery(share),
            "SELECT Name,Description,Status,Type FROM Win32_Share WHERE ( Type = 0 OR Type = 3 OR Type = "
            "2147483651) AND Name LIKE \"adm%\"");
  share.shareTypes = {};
  EXPECT_EQ(BuildShareQuery(share), "SELECT Name,Description,Status,Type FROM Win32_Share WHERE Name LIKE \"adm%\"")
      << "no type checked: no group";

  NetworkSearchFields process{.processCaption = "svchost.exe", .limitPriority = true};
  EXPECT_EQ(BuildProcessQuery(process),
            "SELECT * FROM Win32_Process WHERE Priority >=8 AND Description = \"svchost.exe\"");
  process.priorityAbove = false;
  process.priorityLevel = 13;
  process.executablePath = "C:\\Windows\\*";
  EXPECT_EQ(BuildProcessQuery(process), "SELECT * FROM Win32_Process WHERE Priority <=13 AND Description = "
                                        "\"svchost.exe\" AND ExecutablePath LIKE \"C:\\\\Windows\\\\%\"");

  NetworkSearchFields service{.serviceName = "Spooler", .serviceState = "Running", .serviceStartup = "Auto"};
  EXPECT_EQ(BuildServiceQuery(service).substr(BuildServiceQuery(service).find(" WHERE ")),
            " WHERE Name = \"Spooler\" AND State = \"Running\" AND StartMode = \"Auto\"");

  NetworkSearchFields codec{.excludeVideo = true, .excludeAudio = true};
  const std::string codecQuery = BuildCodecQuery(codec);
  EXPECT_EQ(codecQuery.substr(codecQuery.find(" WHERE ")), " WHERE Group<>\"Audio\" AND Group<>\"Video\"");
}

TEST(NetworkSearchQuery, ExtraWqlIsWrappedAndMustBalance) {
  const std::string plain = "SELECT * FROM Win32_Process";
  const std::string limited = plain + " WHERE Priority >=8";
  EXPECT_EQ(AddExtraCondition(plain, ""), plain);
  EXPECT_EQ(AddExtraCondition(plain, "Handle = 4"), plain + " WHERE (Handle = 4)");
  EXPECT_EQ(AddExtraCondition(limited, "A = 1 OR B = 2"), limited + " AND (A = 1 OR B = 2)");
  EXPECT_EQ(AddExtraCondition(limited, "Name = \"(x\""), limited + " AND (Name = \"(x\")")
      << "a parenthesis inside a literal does not count";
  for (const char* widening : {"1=1) OR (1=1", "A = 1) OR Name LIKE \"%\" OR (B = 2", "(A = 1", "A = \"x)"}) {
    EXPECT_FALSE(AddExtraCondition(limited, widening).has_value()) << widening;
  }
}

TEST(NetworkSearchQuery, CellFormats) {
  const auto items = Object({R"(Caption = "C:\\Windows\\notepad.exe")", "FileSize = \"5000000000\"",
                             "Hidden = TRUE", "Archive = 0", "Status = \"Degraded\"", "KernelModeTime = \"1500000\"",
                             "CreationDate = \"20240131123456.000000+060\"", "LastAccessed = \"\"",
                             "LastModified = \"20241341999999.000000+000\"", "InstallDate = \"2024\"",
                             "Huge = \"99999999999999999\"", "Odd = \"maybe\""});
  const struct {
    const char* property;
    int format;
    std::string text;
  } cases[] = {
      {"Caption", kFormatText, "C:\\Windows\\notepad.exe"},
      {"FileSize", kFormatBytes, "4768 MB"},
      {"Caption", kFormatBytes, "0 Bytes"},
      {"Hidden", kFormatYesNo, "True"},
      {"Archive", kFormatYesNo, "False"},
      {"Odd", kFormatYesNo, "maybe"},
      {"Status", kFormatNumber, "Degraded"},
      {"KernelModeTime", kFormatDuration, "150ms"},
      {"Huge", kFormatDuration, FormatTools::ElapsedTimeText(0, std::numeric_limits<int64_t>::max())},
      {"CreationDate", kFormatCimDate, "2024-01-31 12:34:56"},
      {"LastAccessed", kFormatCimDate, ""},
      {"LastModified", kFormatCimDate, "20241341999999.000000+000"},
      {"InstallDate", kFormatCimDate, "2024"},
      {"Missing", kFormatText, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PropertyValueText(items, c.property, c.format), c.text) << c.property;
}

TEST(NetworkSearchQuery, ColumnsSortByTheirFormat) {
  const std::vector<uint32_t> entries = SearchColumnEntries(SearchKind::kProcess);
  ASSERT_EQ(entries.size(), 19u);
  EXPECT_EQ(entries[1], 0x80000000u | (2u << 16) | 1u);
  EXPECT_EQ(entries[5], 0x80000000u | (9u << 16) | 5u);
  const SearchColumns& columns = SearchColumnsOf(SearchKind::kProcess);
  const auto table = TableColumns(entries, SearchColumnWidths(SearchKind::kProcess), columns.captions);
  ASSERT_EQ(table.size(), 19u);
  EXPECT_EQ(table[0].width, 200);
  EXPECT_EQ(table[18].width, 150);
  EXPECT_EQ(table[8].caption, "Pagefile Usage");
  EXPECT_EQ(FindColumn(table, "Process Id"), 1);
  EXPECT_EQ(SearchColumnsOf(SearchKind::kFile).properties.size(), SearchColumnsOf(SearchKind::kFile).captions.size() + 1);

  // Byte counts compare by size, not as texts (rows compare by their texts
  // once both carry a record).
  TreeRowRecord small;
  small.strings = std::vector<std::string>(10, "");
  TreeRowRecord large = small;
  small.record = &small;
  large.record = &large;
  (*small.strings)[8] = FormatPropertyValue("9000", kFormatBytes);
  (*large.strings)[8] = FormatPropertyValue("50000000", kFormatBytes);
  EXPECT_LT(VListViewHandler::CompareTyped(&small, &large, 8, table[8].tag, SortDirection::kAscending), 0);
}

TEST(NetworkSearchQuery, RowIcons) {
  const struct {
    SearchKind kind;
    std::vector<std::string> properties;
    int icon;
  } cases[] = {
      {SearchKind::kFile, {"FileSize = \"\"", "Extension = \"\""}, 11},
      {SearchKind::kFile, {"Extension = \"exe\""}, 11},
      {SearchKind::kFile, {"FileSize = \"10\"", "Extension = \"exe\""}, 13},
      {SearchKind::kFile, {"FileSize = \"10\"", "Extension = \"com\""}, 13},
      {SearchKind::kFile, {"FileSize = \"10\"", "Extension = \"dll\""}, 12},
      {SearchKind::kFile, {"FileSize = \"10\"", "Extension = \"EXE\""}, 10},
      {SearchKind::kShare, {"Type = 0"}, 14},
      {SearchKind::kShare, {"Type = 2147483648"}, 14},
      {SearchKind::kShare, {"Type = 2147483649"}, 71},
      {SearchKind::kShare, {"Type = 3"}, 39},
      {SearchKind::kShare, {"Type = 2147483651"}, 39},
      {SearchKind::kShare, {"Type = 7"}, 0},
      {SearchKind::kProcess, {"Priority = 4"}, 19},
      {SearchKind::kProcess, {"Priority = 8"}, 21},
      {SearchKind::kProcess, {"Priority = \"x\""}, 21},
      {SearchKind::kProcess, {"Priority = 13"}, 20},
      {SearchKind::kService, {"State = \"Running\""}, 15},
      {SearchKind::kService, {"State = \"Pause Pending\""}, 15},
      {SearchKind::kService, {"State = \"Stopped\""}, 17},
      {SearchKind::kService, {"State = \"Unknown\""}, 17},
      {SearchKind::kService, {"State = \"Paused\""}, 16},
      {SearchKind::kCodec, {"Group = \"Audio\""}, 57},
      {SearchKind::kCodec, {"Group = \"Video\""}, 58},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SearchRowIcon(c.kind, Object(c.properties)), c.icon) << c.properties.front();
    const std::vector<std::string> lines = Object(c.properties);
    EXPECT_EQ(SearchRowIcon(c.kind, WmiObjectLines(lines)), c.icon) << c.properties.front();
  }
}

// The merge looks an object's properties up through WmiObjectLines: it
// must answer what FindWmiPropertyValue answers, name by name.
TEST(NetworkSearchQuery, ObjectLinesAnswerAsTheLineSearch) {
  const std::vector<std::string> lines = {
      "NameSpace = \"root\"", "name = \"first\"", "Name = \"second\"", "Caption = \"a = b\"",
      "FileSize = 4096",        "Empty =",             "NoEquals",            "Quoted = \"\"",
      " Lead = 1",              "Size=2",
  };
  const WmiObjectLines indexed(lines);
  for (const char* name : {"Name", "NAME", "namespace", "Caption", "FileSize", "Empty", "NoEquals", "Quoted", "Lead",
                           " Lead", "Size", "Missing", "", "Nam", "a"}) {
    EXPECT_EQ(indexed.Value(name), FindWmiPropertyValue(lines, name)) << "[" << name << "]";
  }
  EXPECT_EQ(indexed.Value("name"), "first") << "the first line of the name wins";
}

TEST(NetworkSearchQuery, KindsAndLists) {
  const struct {
    int32_t command;
    SearchKind kind;
    const char* caption;
  } cases[] = {{1, SearchKind::kFile, "Find File"},       {2, SearchKind::kShare, "Find Share"},
               {3, SearchKind::kNone, "Data Finder"},     {4, SearchKind::kProcess, "Find Process"},
               {5, SearchKind::kService, "Find Service"}, {6, SearchKind::kCodec, "Find Codec"},
               {7, SearchKind::kNone, "Data Finder"}};
  for (const auto& c : cases) {
    EXPECT_EQ(SearchKindOf(c.command), c.kind);
    EXPECT_EQ(SearchCaption(c.kind), c.caption);
  }
  ASSERT_EQ(PriorityLevelTexts().size(), 32u);
  EXPECT_EQ(PriorityLevelTexts()[8], "8 (Normal)");
  EXPECT_EQ(PriorityLevelTexts()[31], "31 (Highest)");
  EXPECT_EQ(PriorityLevelTexts()[14], "14");
}

}  // namespace
}  // namespace qv
