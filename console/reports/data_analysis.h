// DataAnalysis: the data analysis window (TAnalysisUI) without its widgets.
// It runs one report at a time over the mounted model, read through the list
// settings (the console's ClientListSettings, or ModelListSettings in qvdiag
// and the bench): each report walks the device or the user chain, keeps the
// records that pass the filter and adds member rows under group rows of the
// result tree (AddMember); the groups are then captioned with their member
// counts and sorted as the result list sorts (VListViewHandler::CompareRows,
// tree Tag 2: groups by id, or by caption where the id is -1; members by
// their value).
//
// Groups are found through maps (id -> row; lower-cased caption -> row for
// id -1), so a report with a group per device stays linear.
//
// Uptime bands count tenths of a percent: "Less than 1%" 0, the bands 50 to
// 950 and 990, "Between 99% and 99.9%" 995, "Above 99.9%" 1000.
//
// The filter holds the texts and boxes of the "Filter" page; the type and
// domain menus are built here and their clicks change the filter texts as
// the page shows them.
//
// Neither the settings nor the tree is owned; both outlive the object.
// User-interface thread only, like the model.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/framework/row_tree.h"
#include "console/framework/tova_order.h"
#include "platform/date_time.h"

namespace qv {

class DynamicData;
class EngineData;
class ListSettings;

// Report ids.
inline constexpr int kReportNetworkRoles = 1;
inline constexpr int kReportOperatingSystems = 2;
inline constexpr int kReportDeviceTypes = 3;
inline constexpr int kReportDeviceUptime = 4;
inline constexpr int kReportUsersOfDevices = 5;
inline constexpr int kReportDeviceDeadlines = 6;
inline constexpr int kReportObsolete = 7;
inline constexpr int kReportLogins = 8;
inline constexpr int kReportCpuModels = 16;
inline constexpr int kReportCpuFrequency = 17;
inline constexpr int kReportCpuCores = 18;
inline constexpr int kReportDiskCapacity = 19;
inline constexpr int kReportMemory = 20;
inline constexpr int kReportOnlineCount = 32;
inline constexpr int kReportDeviceUsage = 33;
inline constexpr int kReportUserUptime = 34;
inline constexpr int kReportUserDeadlines = 35;
inline constexpr int kReportSystemOwner = 48;
inline constexpr int kReportPurchaseValue = 49;
inline constexpr int kReportCurrentValue = 50;

// Value of a header row of the report list.
inline constexpr int32_t kReportHeaderValue = 0x10000;
// Flags of header and group rows: bold, first row-state background.
inline constexpr uint16_t kAnalysisGroupFlags = 0x1001;
// Member states: green text (online), red text (offline), bold (flagged).
inline constexpr uint16_t kMemberOnline = 256;
inline constexpr uint16_t kMemberOffline = 1024;
inline constexpr uint16_t kMemberFlagged = 1;

// Group images of the deadline and obsolete reports.
inline constexpr int kImagePending = 16;
inline constexpr int kImageReached = 17;

// Uptime group ids (tenths of a percent).
inline constexpr int32_t kUptimeBelowOne = 0;
inline constexpr int32_t kUptimeNinetyNine = 995;
inline constexpr int32_t kUptimeAbove = 1000;

// One uptime band: caption and group id.
struct UptimeBand {
  std::string caption;
  int32_t id = 0;
};

// The band of a percentage (see the file notes).
UptimeBand UptimeBandOf(double percent);
// " (#.##%)": at most two decimals, trailing zeros and a bare point
// dropped, no leading zero; what rounds to 0 reads " (0%)".
std::string UptimePercentText(double percent);

// The report list: header rows (value 0x10000, flags 0x1001) with their
// reports below, in the window's order.
void FillReportList(RowTree& tree);

// The text of the "Login as" group of a record: the user name the record's
// login resolves to (kind 1, as the login column does), or "(Run as)".
std::string LoginGroupCaption(EngineData& model, const DynamicData& record);

// A domain-type box of the filter page.
enum class DomainKindBox { kDefault, kDirectory, kCustom, kWorkgroup };

// What the "Filter" page holds.
struct AnalysisFilter {
  std::string typeFilter;    // TypeFilter: the checked types' captions
  std::string domainFilter;  // DomainFilter: domain names joined by ";"
  std::string deviceFilter;  // DeviceFilter: a prefix pattern list
  std::string userFilter;    // UserFilter: a prefix pattern list
  bool defaultDomains = true;
  bool directoryDomains = true;
  bool customDomains = true;
  bool workgroups = true;
  bool includeOffline = false;
  bool includeObsolete = false;
  std::set<int> checkedTypes;  // Tags of the checked TypeMenu entries

  bool& Box(DomainKindBox box);
};

// One entry of TypeMenu or DomainMenu.
struct AnalysisMenuEntry {
  std::string caption;
  int image = 0;
  int tag = 0;
  bool checked = false;
};

// What the window shows in its status panels.
struct AnalysisStatus {
  std::string panels[3];
};

// The order a double click on a member posts: {2, 1, id} for a user,
// {1, 1, id} for a device of type 1 to 98.
struct AnalysisOpenOrder {
  int32_t group = 0;
  int32_t command = 1;
  int32_t id = 0;
};

class DataAnalysis {
 public:
  using RowId = TreeRowTree::RowId;

  DataAnalysis(ListSettings& settings, RowTree& result);

  // Whether the window takes orders: not on a restricted console whose
  // restriction word has the data analysis bit.
  bool Enabled() const;

  // ---- reports ----
  // Clears the result, runs the report of the id (a header's 0 leaves it
  // empty), captions the groups with their counts and sorts; then the
  // status (ShowStatus) as the window shows it.
  void RunReport(int id);
  // Adds a member row under its group (found by id, or by caption for -1;
  // created when missing); answers the member row.
  RowId AddMember(const std::string& text, int32_t memberId, int groupImage, const std::string& caption,
                  int32_t groupId, int memberImage, uint16_t state);
  int CurrentReport() const { return currentReport_; }
  int Groups() const { return groups_; }
  int Members() const { return members_; }
  const std::string& OptionNote() const { return optionNote_; }
  bool FiltersNotApplied() const { return filtersNotApplied_; }
  // Which "Report options" entry the report shows.
  bool ServicePackShown() const { return servicePackShown_; }
  bool FutureDatesShown() const { return futureDatesShown_; }
  bool includeServicePack = false;
  bool includeFutureDates = false;

  // ---- status ----
  // Panel 0 the filter state, 1 the option note, 2 `text` unless it is
  // "-" (then the panel keeps what it showed).
  const AnalysisStatus& ShowStatus(const std::string& text);
  const AnalysisStatus& Status() const { return status_; }
  // The panel 2 text of a row of the result (BreakListChange).
  std::string RowStatusText(RowId row) const;

  // ---- filter ----
  AnalysisFilter filter;
  // Whether the filter leaves any member out, leaving out offline or
  // obsolete members included.
  bool FilterActive() const;
  // The filter in force as the status shows it: "No filter"; "Filter: no
  // offline, no obsolete" when only those are left out (the default);
  // "Filter active" with the same tail when the page restricts more.
  std::string FilterText() const;
  bool PassesFilter(const DynamicData* record) const;
  // TypeMenu: the types with a name in ascending code order.
  std::vector<AnalysisMenuEntry> TypeMenu() const;
  // DomainMenu: the domains (not obsolete ones unless "Include obsolete
  // items"), sorted by name.
  std::vector<AnalysisMenuEntry> DomainMenu() const;
  // A click on a TypeMenu entry: checks or unchecks the type and rewrites
  // TypeFilter as the captions of the checked types joined by ";".
  void TypeMenuClick(int type, bool checked);
  // A click on a DomainMenu entry: appends the caption to DomainFilter.
  void DomainMenuClick(const std::string& caption);
  // "Clear filter": the four texts and the checked types emptied, the four
  // domain-type boxes checked; the "Include" boxes stay.
  void ClearFilter();

  // ---- members ----
  // The order a double click on the row posts; none for group rows,
  // flagged members and records that cannot open.
  std::optional<AnalysisOpenOrder> OpenOrder(RowId row) const;

  // ---- copies ----
  // The result as text (tab-separated columns, a tab per level) and as an
  // HTML table captioned "Result".
  std::string ResultText() const;
  std::string ResultHtml() const;

 private:
  void ReportNetworkRoles();
  void ReportOperatingSystems();
  void ReportDeviceTypes();
  void ReportUptime(bool devices);
  void ReportUserLinks(int mode);
  void ReportDeadlines(bool devices);
  void ReportObsolete();
  void ReportLogins();
  void ReportCpu(bool model);
  void ReportCpuCores();
  void ReportDiskCapacity();
  void ReportMemory();
  void ReportManagement(int id);
  void AddRecord(const DynamicData& record, const std::string& caption, int32_t groupId, int groupImage = 0);
  void AddRecordText(const DynamicData& record, const std::string& text, const std::string& caption,
                     int32_t groupId, int groupImage = 0);
  template <typename Visit>
  void ForEachShown(bool devices, const Visit& visit);
  void Finish();

  ListSettings& settings_;
  RowTree& result_;
  // The moment of the running report (PassesFilter's obsolete test outside
  // a report reads the moment of the last one).
  DateTime now_ = DateTime::Now();
  int currentReport_ = 0;
  int groups_ = 0;
  int members_ = 0;
  bool filtersNotApplied_ = false;
  // The page restricts types, domains, names or domain kinds.
  bool ChosenFilterActive() const;
  bool servicePackShown_ = false;
  bool futureDatesShown_ = false;
  std::string optionNote_;
  AnalysisStatus status_;
  struct GroupRow {
    RowId row = TreeRowTree::kNoRow;
    int members = 0;
  };
  std::vector<GroupRow> groupRows_;  // in the order the report made them
  std::unordered_map<int32_t, std::size_t> groupsById_;
  std::unordered_map<std::string, std::size_t> groupsByCaption_;
};

}  // namespace qv
