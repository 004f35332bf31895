// DomainReport: the domain report window (TDomainReport) without its
// widgets. It holds the window's three lists (reports, domains, device
// types) as RowTrees with check boxes, the options of the "Filters &&
// Options" and "Output" pages, and writes the report page through an
// HTMLEngine: the collection pass and the document frame, then one section
// per checked report item (the inventory value and warranty analyses, one
// statistics section per device or user column), then the page end.
//
// Report items: the management items carry 0x20001 and 0x20002; a device
// column's item its locator; a user column's item 0x10000 plus its locator.
// The low 16 bits are the statistics' field code, the whole value the
// section's anchor number ("man_report", "pc_report", "user_report").
//
// The collection pass keeps each covered record's object id once, in the
// order first met, with a hash set beside the array, so a pass over 150,000
// records stays linear. A checked domain whose id no longer names a domain of
// the model (the model was mounted again since the list was filled) covers
// nothing. The domain is looked up per run and never kept past it.
//
// Texts that come from the network (names, numbers, suffixes, kinds) are
// escaped before they reach the page; the page's own markup is written as it
// stands. One "now" serves a whole run (current values, warranty and SLA
// states, the "Generated" stamp).
//
// Neither the model nor the choosers are owned; both outlive the object.
// User-interface thread only, like the model.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/base/unique_counter.h"
#include "console/framework/row_tree.h"
#include "platform/date_time.h"

namespace qv {

class EngineData;
class DynamicData;
class FieldChooserMainControl;
class HTMLEngine;
class ReportAuditReader;

// Report item data of the management items.
inline constexpr int32_t kInventoryReport = 0x20001;
inline constexpr int32_t kWarrantyReport = 0x20002;
// Bit of a user column's item data.
inline constexpr int32_t kUserReportBit = 0x10000;
// Flags of the group rows (group colour) and of the report items.
inline constexpr uint16_t kReportGroupFlags = 0x1001;
inline constexpr uint16_t kReportItemFlags = 0x10;
// Anchor number of the "Notes" section.
inline constexpr int kNotesAnchor = 1000;

// Tags of the select and unselect entries.
inline constexpr int kSelectAllReports = 16;
inline constexpr int kUnselectAllReports = 1;
inline constexpr int kSelectManagementReports = 32;
inline constexpr int kUnselectManagementReports = 4;
inline constexpr int kSelectDeviceReports = 17;
inline constexpr int kUnselectDeviceReports = 2;
inline constexpr int kSelectUserReports = 18;
inline constexpr int kUnselectUserReports = 3;

// The options of the window's pages, with their defaults.
struct DomainReportOptions {
  bool offlineDomains = true;    // DomainOffline
  bool obsoleteDomains = false;  // DomainObsolete
  bool showSummary = true;       // ShowSummary
  bool showDetails = true;       // ShowDetails
  bool serverDivide = true;      // ServerDivide
  bool showRatio = true;         // ShowClientServerRatio
  bool includeOffline = true;    // Include_Offline
  bool includeObsolete = false;  // Include_Obsolete
  bool includeNpv = true;        // IncludeNPV
  int npvRate = 10;              // NPVRate, 0 to 100
  std::string fileName;          // FileName
  bool warnOverwrite = true;     // WarnOverwrite
  bool autoLaunch = true;        // AutoLaunch
};

// The counters of one collection pass.
struct DomainReportCounters {
  int32_t servers = 0;
  int32_t onlineServers = 0;
  int32_t clients = 0;
  int32_t onlineClients = 0;
  int32_t domainServers = 0;
  int32_t msSqlServers = 0;
  int32_t virtualServers = 0;
  int32_t loggedOnDevices = 0;
  int32_t directoryUsers = 0;
  int32_t onlineDirectoryUsers = 0;
  int32_t localUsers = 0;
  int32_t onlineLocalUsers = 0;
};

// One section the run wrote: its anchor ("pc_report65541") and, for the
// statistics and management sections, the records that made its rows.
struct DomainReportSection {
  std::string anchor;
  int32_t rows = 0;
};

// What a run did.
struct DomainReportRun {
  // HTMLEngine::Open's answer (1 written; -1 cannot be created; -2 open).
  int open = 0;
  // HTMLEngine::Close's answer (1; -3 a write failed); 0 when not opened.
  int close = 0;
  // The reason the file could not be written, when it could not.
  std::string error;
  std::vector<DomainReportSection> sections;
};

class DomainReport {
 public:
  using RowId = TreeRowTree::RowId;

  // model may be null (no database mounted: the lists stay empty).
  DomainReport(EngineData* model, FieldChooserMainControl& choosers);

  // ---- lists ----
  void FillReportList();
  void FillDomainList();
  void FillTypeList();
  RowTree& Reports() { return reports_; }
  RowTree& Domains() { return domains_; }
  RowTree& Types() { return types_; }
  const RowTree& Reports() const { return reports_; }
  RowId ManagementGroup() const { return groups_[0]; }
  RowId DeviceGroup() const { return groups_[1]; }
  RowId UserGroup() const { return groups_[2]; }
  int DomainCount() const { return domainCount_; }
  int TypeCount() const { return typeCount_; }
  // Checks (or unchecks) the direct children of `parent` (the root for
  // kNoRow) that have a check box.
  static void SetChildChecks(RowTree& list, RowId parent, bool check);
  // The select and unselect entries by their tags; false for another tag.
  bool SelectReports(int tag);
  // The report item with the data value; kNoRow when none.
  RowId ReportItem(int32_t data) const;
  // Checked rows of a list, in list order.
  static std::vector<RowId> CheckedRows(const RowTree& list);

  // ---- texts ----
  // The four status panels: reports, domains, types, the file name.
  std::array<std::string, 4> StatusPanels() const;
  // What the information box shows for a report-list row.
  std::string InformationText(RowId row) const;

  // ---- the run ----
  // Writes the whole page into `writer` (Open through Close, opened with the
  // shell when autoLaunch): the collection pass, the frame, the checked
  // sections, the page end. Without a checked report item the page is the
  // frame alone: title, navigation, report settings and overview (as their
  // options say) and the page end. `now` is the run's one moment;
  // `database` names the database in the page end's notice; `webMain` is
  // the maker's address the title links to (only an http or https
  // address). The page file is options.fileName.
  DomainReportRun Execute(HTMLEngine& writer, DateTime now, const std::string& database, const std::string& webMain);

  // The collection pass alone (Execute runs it first); `now` decides which
  // records are obsolete.
  void CollectRecords(DateTime now);
  const DomainReportCounters& Counters() const { return counters_; }
  const std::vector<uint32_t>& ObjectIds() const { return objectIds_; }
  const UniqueCounterClass& DomainLabels() const { return domainLabels_; }
  const UniqueCounterClass& TypeLabels() const { return typeLabels_; }
  // Appends the id unless already held; true when appended.
  bool AddObjectId(uint32_t id);
  // Whether the record passes the offline, obsolete and type filters (the
  // type label is counted when it passes).
  bool PassesTypeFilter(const DynamicData& record);

  // Orders object ids for the management sections: devices by name (a-z
  // folded, else by byte), ties by id; ids that name no device after every
  // device, by id.
  void SortByDeviceName(std::vector<uint32_t>& ids) const;

  // Audits of the statistics codes (may be null: those codes find nothing).
  ReportAuditReader* audits = nullptr;
  DomainReportOptions options;

 private:
  void WriteDocumentFrame(HTMLEngine& writer, DateTime now, const std::string& webMain);
  void WriteSectionHeading(HTMLEngine& writer, const std::string& caption, int32_t number, const char* prefix);
  int32_t WriteManagementReport(HTMLEngine& writer, int32_t data, const std::string& caption, DateTime now);
  int32_t WriteStatisticsReport(HTMLEngine& writer, int32_t data, const std::string& caption, bool devices);
  void WritePageEnd(HTMLEngine& writer, const std::string& database);
  std::string CurrencySymbol() const;
  // The live device or user record of the id; null when the id names none
  // (or names a record of the other chain).
  const DynamicData* FindDevice(uint32_t id) const;
  const DynamicData* FindUser(uint32_t id) const;

  EngineData* model_;
  FieldChooserMainControl& choosers_;
  RowTree reports_;
  RowTree domains_;
  RowTree types_;
  std::array<RowId, 3> groups_{TreeRowTree::kNoRow, TreeRowTree::kNoRow, TreeRowTree::kNoRow};
  int domainCount_ = 0;
  int typeCount_ = 0;
  DomainReportCounters counters_;
  std::vector<uint32_t> objectIds_;
  std::unordered_set<uint32_t> objectIdSet_;
  // The records of the ids the pass added, in the order first met; valid
  // for the run (the model changes only between runs, on this thread).
  std::vector<const DynamicData*> covered_;
  UniqueCounterClass domainLabels_;
  UniqueCounterClass typeLabels_;
  // The type codes checked for this run (the type list read once per pass).
  std::vector<int32_t> checkedTypes_;
  DateTime now_;
};

}  // namespace qv
