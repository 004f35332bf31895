#include "console/reports/domain_report.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "common/base/format_tools.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/model/registry_settings_source.h"
#include "common/presentation/html_engine.h"
#include "common/presentation/reporting_unit.h"
#include "common/records/device_type.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/field_chooser.h"

namespace qv {

namespace {

using RowId = TreeRowTree::RowId;

constexpr std::uint32_t kDeviceSelection = kSelectComputers | kSelectServers | kSelectNetworkDevices;
// Role bits of the server-type word: MS SQL server, domain controllers.
constexpr std::uint32_t kRoleSqlServer = 1u << 2;
constexpr std::uint32_t kRoleDomainController = (1u << 3) | (1u << 4);
constexpr int kVirtualServerType = 4;
constexpr int kHighestTypeCode = 31;
constexpr const char* kGroupTitles[3] = {"Management reports", "Device reports", "User reports"};
constexpr const char* kAnchorPrefixes[3] = {"man_report", "pc_report", "user_report"};

std::string Html(std::string_view text) { return TextTools::EscapeHtml(text); }

// Whether the record's ping word shows it online (non-zero, bit 15 clear).
bool Online(const DynamicData& record) { return record.IsOnline(); }

bool IsChecked(const RowTree& list, RowId row) { return list.CheckState(row) == RowCheckState::kChecked; }

RowId AddNode(RowTree& list, RowId parent, const std::string& caption, uint16_t flags, int image, int32_t data,
              bool checkBox) {
  TreeRowRecord record;
  record.caption = caption;
  record.flags = flags;
  record.imageIndex = static_cast<int16_t>(image);
  record.id = data;
  const RowId row = list.AppendRow(parent, record);
  if (checkBox) list.SetCheckType(row, RowCheckType::kPlain);
  return row;
}

// Counts the checked rows with a check box below `parent` (one level).
int CheckedCount(const RowTree& list, RowId parent) {
  int count = 0;
  for (const RowId row : list.Children(parent)) {
    if (IsChecked(list, row)) ++count;
  }
  return count;
}

// The anchor number of a report item: a management item's report kind, else
// the item's data.
int32_t AnchorNumber(int group, int32_t data) { return group == 0 ? (data & 0xF) : data; }

// The link of the title cell: the maker's address with "from=report" when it
// is an http or https address; nothing otherwise.
std::string TitleLink(const std::string& webMain) {
  const std::string lower = TextTools::ToLowerAscii(webMain);
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return {};
  return "<a href='" + Html(webMain + "?from=report") + "' target='_blank' title='KX Software website'>Quorvantis Pro</a>";
}

// Name order of the management sections: a-z folded to A-Z, every other
// byte by its value.
int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto fold = [](char c) {
      const auto u = static_cast<unsigned char>(c);
      return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 32) : u;
    };
    const unsigned char x = fold(a[i]);
    const unsigned char y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Money figures are cut to whole hundredths, never rounded up (the small
// allowance keeps 0.29, stored as 0.28999..., at 0.29).
double CutHundredths(double value) { return std::floor(value * 100 + 1e-7) / 100; }

std::string Num(double value) {
  return FormatTools::GroupedNumberText(CutHundredths(value), std::string_view("&nbsp;"));
}

std::string Bold(double value) { return "<b>" + Num(value) + "</b>"; }

}  // namespace

DomainReport::DomainReport(EngineData* model, FieldChooserMainControl& choosers)
    : model_(model), choosers_(choosers) {}

// ---- lists ----

void DomainReport::FillReportList() {
  reports_.HoldUpdates(true);
  reports_.Clear();
  groups_[0] = AddNode(reports_, TreeRowTree::kNoRow, "Management", kReportGroupFlags, 47, 0, false);
  groups_[1] = AddNode(reports_, TreeRowTree::kNoRow, "Device reports", kReportGroupFlags, 59, 0, false);
  groups_[2] = AddNode(reports_, TreeRowTree::kNoRow, "User reports", kReportGroupFlags, 115, 0, false);
  AddNode(reports_, groups_[0], "Inventory value analysis", kReportItemFlags, 0, kInventoryReport, true);
  AddNode(reports_, groups_[0], "Warranty analysis", kReportItemFlags, 0, kWarrantyReport, true);
  const FieldChooserControl* lists[2] = {&choosers_.devices, &choosers_.users};
  for (int group = 0; group < 2; ++group) {
    for (const FieldChooserElement* element : lists[group]->ByCategory()) {
      if (!element->report) continue;
      AddNode(reports_, groups_[static_cast<std::size_t>(group) + 1], element->reportName, kReportItemFlags, 0,
              group * kUserReportBit + element->id, true);
    }
  }
  reports_.HoldUpdates(false);
  for (const RowId group : groups_) reports_.FullExpand(group);
}

void DomainReport::FillDomainList() {
  domains_.HoldUpdates(true);
  domains_.Clear();
  domainCount_ = 0;
  if (model_ != nullptr) {
    const uint32_t lastScan = model_->store.lastScanTimeTag;
    for (const DomainWorkGroup* domain = model_->FirstDomain(); domain != nullptr; domain = domain->Next()) {
      if (domain->IsDeleted()) continue;
      if (domain->IsObsolete() && !options.obsoleteDomains) continue;
      if (domain->lastSeen.Raw() != lastScan && !options.offlineDomains) continue;
      ++domainCount_;
      AddNode(domains_, TreeRowTree::kNoRow, domain->FullName(), 0, domain->ImageIndex(), domain->id, true);
    }
  }
  domains_.HoldUpdates(false);
}

void DomainReport::FillTypeList() {
  types_.HoldUpdates(true);
  types_.Clear();
  typeCount_ = 0;
  for (int code = kHighestTypeCode; code >= 0; --code) {
    const std::string name = DeviceTypeName(code);
    if (name.empty()) continue;
    ++typeCount_;
    AddNode(types_, TreeRowTree::kNoRow, name, 0, DeviceTypeImageIndex(code, false, false, false, false), code, true);
  }
  types_.HoldUpdates(false);
}

void DomainReport::SetChildChecks(RowTree& list, RowId parent, bool check) {
  for (const RowId row : list.Children(parent)) {
    if (list.CheckType(row) == RowCheckType::kNone) continue;
    list.SetCheckState(row, check ? RowCheckState::kChecked : RowCheckState::kUnchecked);
  }
}

bool DomainReport::SelectReports(int tag) {
  bool groups[3] = {false, false, false};
  switch (tag) {
    case kSelectAllReports:
    case kUnselectAllReports: groups[0] = groups[1] = groups[2] = true; break;
    case kSelectManagementReports:
    case kUnselectManagementReports: groups[0] = true; break;
    case kSelectDeviceReports:
    case kUnselectDeviceReports: groups[1] = true; break;
    case kSelectUserReports:
    case kUnselectUserReports: groups[2] = true; break;
    default: return false;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (groups[i] && groups_[i] != TreeRowTree::kNoRow) SetChildChecks(reports_, groups_[i], tag >= 16);
  }
  return true;
}

RowId DomainReport::ReportItem(int32_t data) const {
  for (const RowId group : groups_) {
    if (group == TreeRowTree::kNoRow) continue;
    for (const RowId row : reports_.Children(group)) {
      if (reports_.Row(row)->id == data) return row;
    }
  }
  return TreeRowTree::kNoRow;
}

std::vector<RowId> DomainReport::CheckedRows(const RowTree& list) {
  std::vector<RowId> rows;
  for (const RowId row : list.AllRows()) {
    if (IsChecked(list, row)) rows.push_back(row);
  }
  return rows;
}

// ---- texts ----

std::array<std::string, 4> DomainReport::StatusPanels() const {
  std::array<std::string, 4> panels;
  panels[0] = std::to_string(CheckedRows(reports_).size()) + " reports";
  const int domains = CheckedCount(domains_, TreeRowTree::kNoRow);
  panels[1] = domains == domainCount_ ? std::string("All domains") : std::to_string(domains) + " domains";
  const int types = CheckedCount(types_, TreeRowTree::kNoRow);
  panels[2] = types == typeCount_ ? std::string("All types") : std::to_string(types) + " types";
  panels[3] = options.fileName;
  return panels;
}

std::string DomainReport::InformationText(RowId row) const {
  const TreeRowRecord* record = reports_.Row(row);
  if (record == nullptr) return {};
  const RowId parent = reports_.Parent(row);
  if (parent == groups_[0]) return record->caption;
  if (parent != groups_[1] && parent != groups_[2]) return {};
  FieldChooserControl& list = (record->id & kUserReportBit) != 0 ? choosers_.users : choosers_.devices;
  const FieldChooserElement* element = list.FindElement(record->id & 0xFFFF);
  if (element == nullptr) return {};
  return element->reportName + ":\r\n" + element->description;
}

// ---- the collection pass ----

bool DomainReport::AddObjectId(uint32_t id) {
  if (!objectIdSet_.insert(id).second) return false;
  objectIds_.push_back(id);
  return true;
}

bool DomainReport::PassesTypeFilter(const DynamicData& record) {
  if (!Online(record) && !options.includeOffline) return false;
  if (record.IsObsoleteAt(now_) && !options.includeObsolete) return false;
  const int32_t type = record.basic.deviceType;
  if (std::find(checkedTypes_.begin(), checkedTypes_.end(), type) == checkedTypes_.end()) return false;
  typeLabels_.Add("<span style='color: green;'>" + Html(DeviceTypeName(type)) + "</span>");
  return true;
}

void DomainReport::CollectRecords(DateTime now) {
  now_ = now;
  domainLabels_.Clear();
  typeLabels_.Clear();
  objectIds_.clear();
  objectIdSet_.clear();
  covered_.clear();
  counters_ = DomainReportCounters{};
  checkedTypes_.clear();
  for (const RowId row : types_.Children(TreeRowTree::kNoRow)) {
    if (IsChecked(types_, row)) checkedTypes_.push_back(types_.Row(row)->id);
  }
  if (model_ == nullptr) return;
  CountedArray<DynamicData*> selected;
  for (const RowId row : domains_.Children(TreeRowTree::kNoRow)) {
    if (!IsChecked(domains_, row)) continue;
    const auto id = static_cast<int16_t>(domains_.Row(row)->id);
    // A stale node (its domain gone since the list was filled) covers
    // nothing: the selection by id 0 would take every domain.
    const DomainWorkGroup* domain = model_->FindDomain(id);
    if (domain == nullptr) continue;
    const std::string label = "<span style='color: green;'>" + Html(domain->FullName()) + "</span> <small>" +
                              Html(domain->KindText()) + "</small>";
    const auto domainId = static_cast<uint16_t>(id);
    selected.Clear();
    model_->SelectNodes(&selected, domainId, kDeviceSelection);
    for (uint32_t i = 0; i < selected.Count(); ++i) {
      const DynamicData& device = *selected[i];
      if (!PassesTypeFilter(device)) continue;
      domainLabels_.Add(label);
      if (AddObjectId(device.recordId)) covered_.push_back(&device);
      const int type = device.basic.deviceType;
      const uint32_t roles = device.basic.serverTypes;
      const bool online = Online(device);
      if (device.basic.loggedOnUserId != 0) ++counters_.loggedOnDevices;
      if ((roles & kRoleSqlServer) != 0) ++counters_.msSqlServers;
      if (type == kVirtualServerType) ++counters_.virtualServers;
      if (ReportingUnit::IsServerType(type)) {
        ++counters_.servers;
        if (online) ++counters_.onlineServers;
        if ((roles & kRoleDomainController) != 0) ++counters_.domainServers;
      } else {
        ++counters_.clients;
        if (online) ++counters_.onlineClients;
      }
    }
    selected.Clear();
    model_->SelectNodes(&selected, domainId, kSelectUsers);
    for (uint32_t i = 0; i < selected.Count(); ++i) {
      const DynamicData& user = *selected[i];
      if (!PassesTypeFilter(user)) continue;
      domainLabels_.Add(label);
      if (AddObjectId(user.recordId)) covered_.push_back(&user);
      const bool online = Online(user);
      if (static_cast<int16_t>(user.basic.domainId) > 0) {
        ++counters_.directoryUsers;
        if (online) ++counters_.onlineDirectoryUsers;
      } else {
        ++counters_.localUsers;
        if (online) ++counters_.onlineLocalUsers;
      }
    }
  }
}

// ---- the page ----

void DomainReport::WriteSectionHeading(HTMLEngine& writer, const std::string& caption, int32_t number,
                                       const char* prefix) {
  writer.WriteLine(writer.DivText(fmt::format("<a name='{}{}' ></a>", prefix, number), "", "", ""), false);
  writer.WriteTag("div", "HeaderInline", false, Html(caption), "", "");
  writer.WriteLine("<br />", false);
}

void DomainReport::WriteDocumentFrame(HTMLEngine& writer, DateTime now, const std::string& webMain) {
  const std::string header = "#6A6F61";
  const std::string navigation = "#9B9F77";
  // One table frames the page (the page end closes it): a table straight
  // inside a table would close the outer one in a browser.
  writer.WriteLine(
      "<table style='width: 980px; background-color: white;' cellpadding='0' cellspacing='0' border='0'>", false);
  writer.WriteLine("<tr><td style='width: 180px; border-bottom: 2px solid #e6e6e6; background-color: " + header + "'>",
                   false);
  writer.WriteLine(TitleLink(webMain), false);
  writer.WriteLine(
      "</td><td style='width: 800px; border-bottom: 2px solid #e6e6e6; background-color: " + header + "'>", false);
  writer.WriteTag("div", "", true, "", "style='width: 500px;'", "center");
  writer.WriteTag("div", "HeaderTop", false, "Domain report", "", "");
  writer.WriteTag("div", "HeaderBottom", false, "Quorvantis Pro", "", "");
  writer.CloseTag("div");
  writer.WriteLine("</td></tr>", false);

  // Navigation: one link per checked report item.
  writer.WriteLine("<tr><td style='width: 180px; background-color: " + navigation + ";'>", false);
  for (std::size_t group = 0; group < 3; ++group) {
    bool any = false;
    for (const RowId row : reports_.Children(groups_[group])) {
      if (!IsChecked(reports_, row)) continue;
      const TreeRowRecord& item = *reports_.Row(row);
      if (!any) {
        writer.WriteLine(fmt::format("<div style='font-size: 16px; font-weight: bold;' >{}</div>", kGroupTitles[group]),
                         false);
      }
      any = true;
      writer.WriteLine(fmt::format("<a href='#{}{}'>{}</a><br />", kAnchorPrefixes[group],
                                   AnchorNumber(static_cast<int>(group), item.id), Html(item.caption)),
                       false);
    }
    if (any || group == 2) writer.WriteLine("<br />", false);
  }
  writer.WriteLine(
      "<hr width ='75%' align='left' style='color: green; background-color: green;' size='1px' /><br /><small>Generated " +
          now.SecondsText().value_or("") + "<br />By Quorvantis Pro v7.21</small>",
      false);
  writer.WriteLine("</td><td style='margin-left: 5px; padding-left: 5px;'>", false);
  writer.WriteLine(
      "<script type='text/javascript'>function ToggleDiv(DivElementID) { var e = "
      "document.getElementById(DivElementID); if (e.style.display == '') { e.style.display = 'none'; } else { "
      "e.style.display = ''; } }</script>",
      false);

  const auto emptyBreak = [&] { writer.WriteTagList("br", "", false, "", "", nullptr); };
  const auto sectionTitle = [&](const char* title) {
    emptyBreak();
    writer.WriteTagList("div", "HeaderSection", false, title, "", nullptr);
    emptyBreak();
  };
  if (options.showDetails) {
    sectionTitle("Report settings");
    const auto list = [&](UniqueCounterClass& labels, const char* lead, const char* tail, const char* id) {
      writer.WriteTag("table", "ReportContent", true, "", "", "2,0,0,60%");
      writer.WriteCell(fmt::format("{}{}{} <small>(Click to view)</small>", lead, labels.Items().size(), tail), 3,
                       false, fmt::format("onclick='ToggleDiv(\"{}\");' style='cursor: pointer;'", id));
      labels.Sort(true);
      writer.WriteCell(fmt::format("<div id='{}' style='display: none;'>{}</div>", id, labels.JoinedText("<br />")), 3,
                       false, "");
      writer.CloseTag("table");
      emptyBreak();
    };
    list(domainLabels_, "There are data from ", " domains included in this report", "DomainList");
    list(typeLabels_, "There are ", " types present in this report", "TypeList");
    emptyBreak();
    writer.WriteLine("<ul>", false);
    if (options.includeOffline) writer.WriteLine("<li>Offline items are included in this report</li>", false);
    if (options.includeOffline && options.includeObsolete) {
      writer.WriteLine("<li>Obsolete items are included in this report</li>", false);
    }
    if (!options.includeOffline) writer.WriteLine("<li>Only online items are included in this report</li>", false);
    writer.WriteLine("</ul>", false);
  }
  if (options.showSummary) {
    sectionTitle("Overview");
    writer.WriteLine(
        "<table style='width: 100%' border='0' cellpadding='0' cellspacing='0'><tr><td style='width: 50%;'>", false);
    const auto table = [&](const char* title) {
      writer.WriteTag("div", "HeaderInline", false, title, "", "");
      emptyBreak();
      writer.WriteTag("table", "ReportContent", true, "", "", "2,0,0,90%");
      writer.WriteCell("&nbsp;", 1, true, "");
      writer.WriteCell("All", 0, true, "");
      writer.WriteCell("Online", 2, true, "");
    };
    const auto row = [&](const char* caption, const std::string& all, int32_t online) {
      writer.WriteCell(caption, 1, false, "");
      writer.WriteCell(all, 0, false, "");
      writer.WriteCell(std::to_string(online), 2, false, "");
    };
    const DomainReportCounters& c = counters_;
    table("Devices");
    row("All", std::to_string(c.servers + c.clients), c.onlineServers + c.onlineClients);
    if (options.serverDivide) {
      row("Servers", std::to_string(c.servers), c.onlineServers);
      row("Clients", std::to_string(c.clients), c.onlineClients);
    }
    writer.CloseTag("table");
    writer.WriteLine("</td><td>", false);
    table("Users");
    row("Directory users", std::to_string(c.directoryUsers), c.onlineDirectoryUsers);
    row("Local users", std::to_string(c.localUsers), c.onlineLocalUsers);
    row("Cumulative", "", c.loggedOnDevices);
    writer.CloseTag("table");
    writer.WriteLine("</td></tr></table>", false);
  }
  if (counters_.domainServers != 0 || counters_.msSqlServers != 0 || counters_.virtualServers != 0) {
    writer.WriteLine("<br />", false);
    WriteSectionHeading(writer, "Notes", kNotesAnchor, "pc_report");
    writer.WriteLine("<ul>", false);
    const std::pair<int32_t, const char*> notes[] = {{counters_.domainServers, " Domain servers"},
                                                     {counters_.msSqlServers, " MSSQL servers"},
                                                     {counters_.virtualServers, " Virtual servers detected"}};
    for (const auto& [count, text] : notes) {
      if (count != 0) writer.WriteTag("li", "", false, std::to_string(count) + text, "", "");
    }
    writer.WriteLine("</ul>", false);
  }
}

void DomainReport::SortByDeviceName(std::vector<uint32_t>& ids) const {
  // One key per id, made once: the sort never looks a record up again.
  struct Key {
    bool device;
    std::string name;
    uint32_t id;
  };
  std::vector<Key> keys;
  keys.reserve(ids.size());
  for (const uint32_t id : ids) {
    const DynamicData* record = model_ != nullptr ? FindDevice(id) : nullptr;
    const bool device = record != nullptr && !record->IsUser();
    keys.push_back({device, device ? record->Name() : std::string(), id});
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.device != b.device) return a.device;
    if (a.device) {
      const int order = CompareNames(a.name, b.name);
      if (order != 0) return order < 0;
    }
    return a.id < b.id;
  });
  for (std::size_t i = 0; i < keys.size(); ++i) ids[i] = keys[i].id;
}

// Both look the id up in the model's id index (a walk from a given start
// would make every section quadratic).
const DynamicData* DomainReport::FindDevice(uint32_t id) const {
  const DynamicData* record = model_->FindNode(nullptr, id, false);
  return record != nullptr && !record->IsUser() ? record : nullptr;
}

const DynamicData* DomainReport::FindUser(uint32_t id) const {
  const DynamicData* record = model_->FindNode(nullptr, id, true);
  return record != nullptr && record->IsUser() ? record : nullptr;
}

std::string DomainReport::CurrencySymbol() const {
  return model_ != nullptr ? model_->RegistrySettings().CurrencySymbol() : std::string();
}

int32_t DomainReport::WriteManagementReport(HTMLEngine& writer, int32_t data, const std::string& caption,
                                            DateTime now) {
  if (!writer.IsOpen() || model_ == nullptr) return 0;
  const int kind = data & 0xF;
  const bool inventory = kind == 1;
  const bool npv = options.includeNpv;
  const double rate = std::clamp(options.npvRate, 0, 100);
  const std::string currency = Html(CurrencySymbol());
  WriteSectionHeading(writer, caption, kind, "man_report");
  SortByDeviceName(objectIds_);
  std::vector<const DynamicData*> devices;
  for (const uint32_t id : objectIds_) {
    if (const DynamicData* device = FindDevice(id); device != nullptr) devices.push_back(device);
  }
  if (devices.empty()) {
    // No table of headings over nothing: the section says it found nothing.
    writer.WriteLine(writer.DivText("No device is covered by this report<br />",
                                    "color: red; font-weight: bold; font-size: 10px;", "", ""),
                     false);
    return 0;
  }
  writer.WriteTag("table", "ReportContent", true, "", "", "2,0,0,100%");
  writer.WriteCell("Device", 1, true, "");
  writer.WriteCell("Purchase date", 0, true, "");
  if (inventory) {
    writer.WriteCell("Purchase value", 0, true, "");
    writer.WriteCell("Yearly devaluation", 0, true, "");
    writer.WriteCell("Current value", npv ? 0 : 2, true, "");
    if (npv) {
      const int year = now.ToCivil() ? now.ToCivil()->year : 0;
      for (int n = 1; n <= 3; ++n) {
        writer.WriteCell(fmt::format("<span title='Net present value'>NPV, {}</span>", year + n), n == 3 ? 2 : 0, true,
                         "");
      }
    }
  } else {
    for (const char* title : {"System owner", "Customer number", "Warranty period", "End of warranty", "SLA number"}) {
      writer.WriteCell(title, 0, true, "");
    }
    writer.WriteCell("End of SLA", 2, true, "");
  }
  double totalPurchase = 0;
  double totals[4] = {0, 0, 0, 0};  // current value, NPV 1, 2, 3
  double valued = 0;
  int32_t rows = 0;
  const std::string green = "style='color: green;'";
  for (const DynamicData* device : devices) {
    ++rows;
    writer.WriteCell(Html(device->Name()), 1, false, "");
    writer.WriteCell(device->purchaseDate.IsSet() ? device->purchaseDate.DateText() : "&nbsp;", 0, false, "");
    if (inventory) {
      writer.WriteCell(Num(device->purchaseValue), 0, false, "");
      std::string devaluation = "&nbsp;";
      if ((device->devaluation & kDevaluationPercentBit) != 0) {
        devaluation = std::to_string(device->DevaluationPercent()) + " %";
      } else if (device->DevaluationAmount() != 0) {
        devaluation = Num(device->DevaluationAmount()) + (currency.empty() ? "" : " " + currency);
      }
      writer.WriteCell(devaluation, 0, false, "");
      totalPurchase += device->purchaseValue;
      if (device->purchaseValue != 0) {
        const double current = device->CurrentValueAt(now);
        writer.WriteCell(Num(current), npv ? 0 : 2, false, "");
        totals[0] += current;
        valued += 1;
        for (int n = 1; n <= 3; ++n) {
          double value = current > 0 ? current / std::pow(1.0 + rate / 100.0, n) : 0;
          if (!std::isfinite(value) || !(value > 0)) value = 0;
          totals[n] += value;
          if (npv) writer.WriteCell(Num(value), n == 3 ? 2 : 0, false, "");
        }
      } else {
        writer.WriteCell("&nbsp;", npv ? 0 : 2, false, "");
        if (npv) {
          for (int n = 1; n <= 3; ++n) writer.WriteCell("&nbsp;", n == 3 ? 2 : 0, false, "");
        }
      }
    } else {
      std::string owner = "&nbsp;";
      if (device->ownerUserId != 0) {
        if (const DynamicData* user = FindUser(device->ownerUserId); user != nullptr) {
          owner = Html(user->Name());
        }
      }
      writer.WriteCell(owner, 0, false, "");
      writer.WriteCell(Html(device->CustomerNumber()), 0, false, "");
      if (device->warrantyMonths != 0) {
        writer.WriteCell(std::to_string(device->warrantyMonths) + " months", 0, false, "");
        writer.WriteCell(TimeTag::FromRaw(FormatTools::ToTimeTag(device->WarrantyEndDate())).DateText(), 0, false,
                         device->UnderWarrantyAt(now) ? green : "");
      } else {
        writer.WriteCell("&nbsp;", 0, false, "");
        writer.WriteCell("&nbsp;", 0, false, "");
      }
      writer.WriteCell(Html(device->SlaNumber()), 0, false, "");
      writer.WriteCell(device->slaEnd.IsSet() ? device->slaEnd.DateText() : "&nbsp;", 2, false,
                       device->SlaActiveAt(now) ? green : "");
    }
  }
  if (inventory) {
    const auto figures = [&](double divisor) {
      if (totalPurchase == 0) {
        writer.WriteCell("&nbsp;", npv ? 0 : 2, false, "");
        if (npv) {
          for (int n = 1; n <= 3; ++n) writer.WriteCell("&nbsp;", n == 3 ? 2 : 0, false, "");
        }
        return;
      }
      writer.WriteCell(Bold(totals[0] / divisor), npv ? 0 : 2, false, "");
      if (npv) {
        for (int n = 1; n <= 3; ++n) writer.WriteCell(Bold(totals[n] / divisor), n == 3 ? 2 : 0, false, "");
      }
    };
    writer.WriteCell("<b>Sum</b>", 1, false, "");
    writer.WriteCell("&nbsp;", 0, false, "");
    writer.WriteCell(Bold(totalPurchase), 0, false, "");
    writer.WriteCell("&nbsp;", 0, false, "");
    figures(1);
    if (valued > 0) {
      writer.WriteCell(fmt::format("<b>Average <small>({} items)</small></b>", valued), 1, false, "");
      writer.WriteCell("&nbsp;", 0, false, "");
      writer.WriteCell(Bold(totalPurchase / valued), 0, false, "");
      writer.WriteCell("&nbsp;", 0, false, "");
      figures(valued);
    }
  }
  writer.CloseTag("table");
  if (inventory) {
    // Without a currency symbol (the setting is empty, as the system's
    // locale gives none) the note names no unit rather than an empty one.
    const std::string unit = currency.empty() ? std::string() : "Values in " + currency;
    std::string note = npv ? fmt::format("NPV discount rate: {}%.", options.npvRate) : std::string();
    if (!note.empty() && !unit.empty()) note += ' ';
    note += unit;
    if (!note.empty()) writer.WriteLine("<div><small>" + note + "</small></div><br />", false);
  }
  return rows;
}

int32_t DomainReport::WriteStatisticsReport(HTMLEngine& writer, int32_t data, const std::string& caption,
                                            bool devices) {
  if (!writer.IsOpen()) return 0;
  ReportingUnit unit(model_, audits, CurrencySymbol());
  unit.SplitServers = devices && options.serverDivide;
  unit.ShowRatio = devices && options.serverDivide && options.showRatio;
  const int fieldCode = data & 0xFFFF;
  int32_t rows = 0;
  if (model_ != nullptr) {
    // The records the pass met, in the order of the ids: no lookup per
    // section.
    for (const DynamicData* record : covered_) {
      if (record->IsUser() == devices) continue;
      unit.AddRecord(*record, fieldCode);
      ++rows;
    }
  }
  WriteSectionHeading(writer, caption, data, devices ? "pc_report" : "user_report");
  unit.WriteHTML(writer, data, devices);
  return rows;
}

void DomainReport::WritePageEnd(HTMLEngine& writer, const std::string& database) {
  writer.WriteLine("</td></tr>", false);
  writer.WriteLine("<tr><td>&nbsp;</td><td>", false);
  writer.WriteTagList("hr", "", false, "", "width = 80% align ='center' noshade color='brown'", nullptr);
  writer.WriteTag("div", "", false,
                  "<small>Quorvantis Server Monitoring v7.21 " + FormatTools::ReleaseStatusText(0, 0) +
                      ". Written from the database " + Html(database) + ".</small>",
                  "", "center");
  writer.WriteLine("</td></tr></table>", false);
}

DomainReportRun DomainReport::Execute(HTMLEngine& writer, DateTime now, const std::string& database,
                                      const std::string& webMain) {
  DomainReportRun run;
  CollectRecords(now);
  run.open = writer.Open(options.fileName, "Domain Report", true, "");
  if (run.open < 1) {
    run.error = writer.LastError();
    return run;
  }
  WriteDocumentFrame(writer, now, webMain);
  for (std::size_t group = 0; group < 3; ++group) {
    bool any = false;
    for (const RowId row : reports_.Children(groups_[group])) {
      if (!IsChecked(reports_, row)) continue;
      const TreeRowRecord item = *reports_.Row(row);
      if (!any) {
        writer.WriteTagList("br", "", false, "", "", nullptr);
        writer.WriteTagList("div", "HeaderSection", false, kGroupTitles[group], "", nullptr);
        writer.WriteTagList("br", "", false, "", "", nullptr);
      }
      any = true;
      DomainReportSection section;
      section.anchor = fmt::format("{}{}", kAnchorPrefixes[group], AnchorNumber(static_cast<int>(group), item.id));
      section.rows = group == 0 ? WriteManagementReport(writer, item.id, item.caption, now)
                                : WriteStatisticsReport(writer, item.id, item.caption, group == 1);
      run.sections.push_back(section);
    }
  }
  WritePageEnd(writer, database);
  run.close = writer.Close(options.autoLaunch);
  if (run.close != HTMLEngine::kDone) run.error = writer.LastError();
  return run;
}

}  // namespace qv
