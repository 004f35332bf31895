#include "console/reports/data_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "common/base/fixed_text.h"
#include "common/base/format_tools.h"
#include "common/base/os_tools.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/device_type.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/row_tree_export.h"
#include "console/lists/list_settings.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {
namespace {

struct ReportEntry {
  const char* caption;
  int id;  // 0: a header
};

// The report list in the window's order.
constexpr ReportEntry kReportList[] = {
    {"Devices", 0},           {"Device types", kReportDeviceTypes},
    {"Login as", kReportLogins}, {"Obsolete", kReportObsolete},
    {"Operating systems", kReportOperatingSystems}, {"Network roles", kReportNetworkRoles},
    {"Task deadlines", kReportDeviceDeadlines}, {"Uptime", kReportDeviceUptime},
    {"Users", kReportUsersOfDevices},
    {"Hardware", 0},          {"Disk capacity", kReportDiskCapacity},
    {"RAM", kReportMemory},   {"CPU frequency", kReportCpuFrequency},
    {"CPU cores", kReportCpuCores}, {"CPU Models", kReportCpuModels},
    {"Users", 0},             {"Device usage", kReportDeviceUsage},
    {"Online count", kReportOnlineCount}, {"Task deadlines", kReportUserDeadlines},
    {"Uptime", kReportUserUptime},
    {"Management", 0},        {"System owner", kReportSystemOwner},
    {"Purchase value", kReportPurchaseValue}, {"Current value", kReportCurrentValue}};

// The three modes of ReportUserLinks.
constexpr int kUsersPerDevice = 0;
constexpr int kOnlineCount = 1;
constexpr int kDevicesPerUser = 2;

// The data of every result row: CompareRows leaves rows without data
// unordered, and the result is ordered by its rows' values and captions.
constexpr char kResultRowData = 0;

uint16_t MemberState(const DynamicData& record) { return record.IsOnline() ? kMemberOnline : kMemberOffline; }

std::string TwoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string UserName(const DynamicData& user) { return Utf16ToUtf8(user.DisplayName(1)); }

// Whether `name` contains one of the ";"-separated parts of `filter`
// (trimmed, empty parts ignored), ASCII case ignored. A filter of empty
// parts only passes every name.
bool DomainNameMatches(const std::string& filter, const std::string& name) {
  const std::string lowerName = TextTools::ToLowerAscii(name);
  bool anyPart = false;
  std::string_view rest = filter;
  while (true) {
    const std::size_t cut = rest.find(';');
    const std::string_view part = TextTools::Trim(rest.substr(0, cut));
    if (!part.empty()) {
      anyPart = true;
      if (lowerName.find(TextTools::ToLowerAscii(part)) != std::string::npos) return true;
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return !anyPart;
}

}  // namespace

UptimeBand UptimeBandOf(double percent) {
  if (percent < 1) return {"Less than 1%", kUptimeBelowOne};
  if (percent < 99) {
    int upper = std::min(100, (static_cast<int>(std::floor(percent / 5)) + 1) * 5);
    const int lower = upper == 5 ? 1 : upper - 5;
    if (upper > 95) upper = 99;
    return {"Between " + std::to_string(lower) + "% and " + std::to_string(upper) + "%", upper * 10};
  }
  if (percent < 99.9) return {"Between 99% and 99.9%", kUptimeNinetyNine};
  return {"Above 99.9%", kUptimeAbove};
}

std::string UptimePercentText(double percent) {
  std::string number = TwoDecimals(percent);
  if (number.find('.') != std::string::npos) {
    while (!number.empty() && number.back() == '0') number.pop_back();
    if (!number.empty() && number.back() == '.') number.pop_back();
  }
  if (number.size() > 1 && number[0] == '0') number.erase(0, 1);
  if (number.empty() || number == "-0") number = "0";
  return " (" + number + "%)";
}

void FillReportList(RowTree& tree) {
  tree.HoldUpdates(true);
  tree.Clear();
  TreeRowTree::RowId header = TreeRowTree::kNoRow;
  for (const ReportEntry& entry : kReportList) {
    TreeRowRecord row;
    row.caption = entry.caption;
    if (entry.id == 0) {
      row.id = kReportHeaderValue;
      row.flags = kAnalysisGroupFlags;
      header = tree.AppendRow(TreeRowTree::kNoRow, row);
    } else {
      row.id = entry.id;
      tree.AppendRow(header, row);
    }
  }
  tree.HoldUpdates(false);
}

std::string LoginGroupCaption(EngineData& model, const DynamicData& record) {
  std::u16string userName;
  const int kind = model.ResolveSecurityObject(static_cast<std::int32_t>(record.loginId), kLoginKindUser, false,
                                               false, false, nullptr, &userName, &record);
  return kind < 1 ? std::string("(Run as)") : Utf16ToUtf8(userName);
}

bool& AnalysisFilter::Box(DomainKindBox box) {
  switch (box) {
    case DomainKindBox::kDefault: return defaultDomains;
    case DomainKindBox::kDirectory: return directoryDomains;
    case DomainKindBox::kCustom: return customDomains;
    case DomainKindBox::kWorkgroup: break;
  }
  return workgroups;
}

DataAnalysis::DataAnalysis(ListSettings& settings, RowTree& result) : settings_(settings), result_(result) {}

bool DataAnalysis::Enabled() const {
  const EngineData* model = settings_.Model();
  return model == nullptr || !model->IsRestrictedClient() ||
         (model->store.restrictionWord & kRestrictDataAnalysis) == 0;
}

// ---- reports ----

void DataAnalysis::RunReport(int id) {
  members_ = 0;
  groups_ = 0;
  groupRows_.clear();
  groupsById_.clear();
  groupsByCaption_.clear();
  currentReport_ = id;
  servicePackShown_ = false;
  futureDatesShown_ = false;
  optionNote_.clear();
  filtersNotApplied_ = false;
  // One moment for the whole report: the obsolete, image, deadline and
  // value tests of every record read it.
  now_ = DateTime::Now();
  // Cleared first, so that the report's rows are a new tree rather than a
  // refill to be merged with the last report's rows.
  result_.Clear();
  result_.HoldUpdates(true);
  if (settings_.Model() != nullptr) {
    switch (id) {
      case kReportNetworkRoles: ReportNetworkRoles(); break;
      case kReportOperatingSystems: ReportOperatingSystems(); break;
      case kReportDeviceTypes: ReportDeviceTypes(); break;
      case kReportDeviceUptime: ReportUptime(true); break;
      case kReportUsersOfDevices: ReportUserLinks(kUsersPerDevice); break;
      case kReportDeviceDeadlines: ReportDeadlines(true); break;
      case kReportObsolete: ReportObsolete(); break;
      case kReportLogins: ReportLogins(); break;
      case kReportCpuModels: ReportCpu(true); break;
      case kReportCpuFrequency: ReportCpu(false); break;
      case kReportCpuCores: ReportCpuCores(); break;
      case kReportDiskCapacity: ReportDiskCapacity(); break;
      case kReportMemory: ReportMemory(); break;
      case kReportOnlineCount: ReportUserLinks(kOnlineCount); break;
      case kReportDeviceUsage: ReportUserLinks(kDevicesPerUser); break;
      case kReportUserUptime: ReportUptime(false); break;
      case kReportUserDeadlines: ReportDeadlines(false); break;
      case kReportSystemOwner:
      case kReportPurchaseValue:
      case kReportCurrentValue: ReportManagement(id); break;
      default: break;
    }
  }
  result_.HoldUpdates(false);
  Finish();
  ShowStatus(members_ == 0 && groups_ == 0
                 ? std::string()
                 : std::to_string(groups_) + " groups with " + std::to_string(members_) + " members");
}

void DataAnalysis::Finish() {
  for (const GroupRow& group : groupRows_) {
    const TreeRowRecord* row = result_.Row(group.row);
    result_.SetCaption(group.row, row->caption + " (" + std::to_string(group.members) + ")");
  }
  // The result list's order: groups by id (by caption where an id is -1),
  // members by their value.
  result_.Sort([this](TreeRowTree::RowId a, TreeRowTree::RowId b) {
    const bool topLevel = result_.Parent(a) == TreeRowTree::kNoRow;
    return VListViewHandler::CompareRows(result_.Row(a), topLevel, result_.Row(b), 0, 2) < 0;
  });
}

DataAnalysis::RowId DataAnalysis::AddMember(const std::string& text, int32_t memberId, int groupImage,
                                            const std::string& caption, int32_t groupId, int memberImage,
                                            uint16_t state) {
  std::size_t index = 0;
  const auto make = [&] {
    TreeRowRecord row;
    row.id = groupId;
    row.flags = kAnalysisGroupFlags;
    row.imageIndex = static_cast<int16_t>(groupImage);
    row.caption = caption;
    row.record = &kResultRowData;
    groupRows_.push_back({result_.AppendRow(TreeRowTree::kNoRow, row), 0});
    ++groups_;
    return groupRows_.size() - 1;
  };
  if (groupId != -1) {
    const auto found = groupsById_.find(groupId);
    index = found != groupsById_.end() ? found->second : (groupsById_[groupId] = make());
  } else {
    const std::string key = TextTools::ToLowerAscii(caption);
    const auto found = groupsByCaption_.find(key);
    index = found != groupsByCaption_.end() ? found->second : (groupsByCaption_[key] = make());
  }
  GroupRow& group = groupRows_[index];
  ++group.members;
  ++members_;
  TreeRowRecord member;
  member.id = memberId;
  member.imageIndex = static_cast<int16_t>(memberImage);
  member.flags = state;
  member.secondText = text;
  member.record = &kResultRowData;
  return result_.AppendRow(group.row, member);
}

void DataAnalysis::AddRecordText(const DynamicData& record, const std::string& text, const std::string& caption,
                                 int32_t groupId, int groupImage) {
  AddMember(text, static_cast<int32_t>(record.recordId), groupImage, caption, groupId,
            record.ImageIndexAt(false, now_), MemberState(record));
}

void DataAnalysis::AddRecord(const DynamicData& record, const std::string& caption, int32_t groupId, int groupImage) {
  AddRecordText(record, record.Name(), caption, groupId, groupImage);
}

template <typename Visit>
void DataAnalysis::ForEachShown(bool devices, const Visit& visit) {
  EngineData& model = *settings_.Model();
  for (DynamicData* record = devices ? model.FirstDevice() : model.FirstUser(); record != nullptr;
       record = record->Next()) {
    if (PassesFilter(record)) visit(*record);
  }
}

void DataAnalysis::ReportNetworkRoles() {
  ForEachShown(true, [this](const DynamicData& record) {
    for (int bit = 0; bit < 32; ++bit) {
      const uint32_t value = 1u << bit;
      if ((record.basic.serverTypes & value) == 0) continue;
      AddRecord(record, OsTools::ServerTypeText(value, 0), static_cast<int32_t>(value));
    }
  });
}

void DataAnalysis::ReportOperatingSystems() {
  servicePackShown_ = true;
  if (includeServicePack) optionNote_ = "Service Pack";
  ForEachShown(true,
               [this](const DynamicData& record) { AddRecord(record, record.OsName(includeServicePack), -1); });
}

void DataAnalysis::ReportDeviceTypes() {
  ForEachShown(true, [this](const DynamicData& record) {
    AddRecord(record, record.TypeName(), record.basic.deviceType);
  });
}

void DataAnalysis::ReportUptime(bool devices) {
  ForEachShown(devices, [this](const DynamicData& record) {
    const double up = record.secondsOnline;
    const double percent = FormatTools::Percent(up, up + record.secondsOffline);
    const UptimeBand band = UptimeBandOf(percent);
    AddRecordText(record, record.Name() + UptimePercentText(percent), band.caption, band.id);
  });
}

void DataAnalysis::ReportUserLinks(int mode) {
  EngineData& model = *settings_.Model();
  ForEachShown(false, [&](const DynamicData& user) {
    const std::string name = UserName(user);
    if (mode == kOnlineCount) {
      const int n = user.devicesInUse;
      const std::string caption = n == 0 ? "Offline" : n == 1 ? "1 device" : std::to_string(n) + " devices";
      std::string text = name;
      uint16_t state = MemberState(user);
      const unsigned allowed = user.basic.watchCode;
      if (allowed < static_cast<unsigned>(n)) {
        text += " (Too many logins - " + std::to_string(allowed) + " allowed)";
        state += kMemberFlagged;
      }
      AddMember(text, static_cast<int32_t>(user.recordId), 0, caption, n, user.ImageIndexAt(false, now_), state);
      return;
    }
    for (const uint32_t id : settings_.ReadLinkedIds(user)) {
      const DynamicData* device = model.FindNode(model.FirstDevice(), id, false);
      if (device == nullptr || device->IsUser()) continue;
      if (mode == kUsersPerDevice) {
        AddRecordText(user, name, device->Name(), static_cast<int32_t>(device->recordId));
      } else {
        AddRecord(*device, name, static_cast<int32_t>(user.recordId));
      }
    }
  });
}

void DataAnalysis::ReportDeadlines(bool devices) {
  ForEachShown(devices, [this](const DynamicData& record) {
    // Both unset words (0 and 0x7FFFFFFF) leave the record out.
    if (!record.taskDeadline.IsSet()) return;
    const std::string date = record.taskDeadline.DateText();
    if (record.DeadlinePassedAt(now_)) {
      AddRecordText(record, record.Name() + " (" + date + ")", "Task deadline reached", 0, kImageReached);
    } else {
      AddRecord(record, "Pending (" + date + ")", -1, kImagePending);
    }
  });
}

void DataAnalysis::ReportObsolete() {
  filtersNotApplied_ = true;
  futureDatesShown_ = true;
  if (includeFutureDates) optionNote_ = "Future dates";
  for (DynamicData* record = settings_.Model()->FirstDevice(); record != nullptr; record = record->Next()) {
    if (record->IsObsoleteAt(now_)) {
      AddRecordText(*record, record->Name() + " (" + record->ObsoleteDateText() + ")", "Obsolete", -1,
                    kImageReached);
    } else if (includeFutureDates && record->obsoleteDays != 0) {
      AddRecord(*record, "Obsolete as of " + record->ObsoleteDateText(), -1, kImagePending);
    }
  }
}

void DataAnalysis::ReportLogins() {
  EngineData& model = *settings_.Model();
  ForEachShown(true, [&](const DynamicData& record) { AddRecord(record, LoginGroupCaption(model, record), -1); });
}

void DataAnalysis::ReportCpu(bool byModel) {
  ForEachShown(true, [&](const DynamicData& record) {
    if (record.auditLocator == 0) return;
    const std::optional<RecordAuditFacts> audit = settings_.AuditFacts(record, true);
    if (!audit) return;
    if (byModel) {
      AddRecord(record, audit->processorName, -1);
    } else {
      AddRecord(record, FormatTools::FrequencyText(2, 0, audit->clockMHz), audit->clockMHz);
    }
  });
}

void DataAnalysis::ReportCpuCores() {
  ForEachShown(true, [this](const DynamicData& record) {
    const int cores = record.plus.identity.processors;
    if (cores > 0) AddRecord(record, std::to_string(cores) + " cores", cores);
  });
}

void DataAnalysis::ReportDiskCapacity() {
  ForEachShown(true, [this](const DynamicData& record) {
    if (record.auditLocator == 0) return;
    const std::optional<RecordAuditFacts> audit = settings_.AuditFacts(record, true);
    if (!audit || audit->diskSizeMB == 0) return;
    AddRecord(record, FormatTools::ByteSizeText(2, 0, audit->diskSizeMB), static_cast<int32_t>(audit->diskSizeMB));
  });
}

void DataAnalysis::ReportMemory() {
  ForEachShown(true, [this](const DynamicData& record) {
    const uint32_t size = record.plus.identity.memoryMb;
    if (size > 0) AddRecord(record, FormatTools::ByteSizeText(2, 0, size), static_cast<int32_t>(size));
  });
}

void DataAnalysis::ReportManagement(int id) {
  EngineData& model = *settings_.Model();
  const std::string currency = settings_.CurrencyText();
  ForEachShown(true, [&](const DynamicData& record) {
    if (id == kReportSystemOwner) {
      const DynamicData* owner = FindUserRecord(model, record.ownerUserId);
      if (owner != nullptr) AddRecord(record, owner->Name(), static_cast<int32_t>(owner->recordId));
      return;
    }
    if (record.purchaseValue == 0) return;
    if (id == kReportPurchaseValue) {
      AddRecord(record, TwoDecimals(record.purchaseValue) + " " + currency,
                static_cast<int32_t>(record.purchaseValue));
      return;
    }
    const double value = record.CurrentValueAt(now_);
    AddRecord(record, TwoDecimals(value) + " " + currency, static_cast<int32_t>(value));
  });
}

// ---- status ----

const AnalysisStatus& DataAnalysis::ShowStatus(const std::string& text) {
  status_.panels[0] = filtersNotApplied_ ? "Filter: <n/a>" : FilterText();
  status_.panels[1] = optionNote_;
  if (text != "-") status_.panels[2] = text;
  return status_;
}

std::string DataAnalysis::RowStatusText(RowId row) const {
  const TreeRowRecord* record = result_.Row(row);
  if (record == nullptr) return {};
  if (result_.Parent(row) != TreeRowTree::kNoRow) return record->secondText + ". Double click for member information";
  return record->caption + ". " + std::to_string(result_.ChildCount(row)) + " members";
}

// ---- filter ----

bool DataAnalysis::FilterActive() const {
  return ChosenFilterActive() || !filter.includeOffline || !filter.includeObsolete;
}

bool DataAnalysis::ChosenFilterActive() const {
  return !filter.typeFilter.empty() || !filter.domainFilter.empty() || !filter.deviceFilter.empty() ||
         !filter.userFilter.empty() || !filter.defaultDomains || !filter.directoryDomains || !filter.customDomains ||
         !filter.workgroups;
}

std::string DataAnalysis::FilterText() const {
  // Offline and obsolete members are left out unless the page includes
  // them: that is a filter in force too, the one a new window starts with.
  std::string hidden;
  if (!filter.includeOffline) hidden = "no offline";
  if (!filter.includeObsolete) hidden += hidden.empty() ? "no obsolete" : ", no obsolete";
  const bool chosen = ChosenFilterActive();
  if (hidden.empty()) return chosen ? "Filter active" : "No filter";
  return (chosen ? "Filter active: " : "Filter: ") + hidden;
}

bool DataAnalysis::PassesFilter(const DynamicData* record) const {
  if (record == nullptr) return false;
  if (!filter.includeObsolete && record->IsObsoleteAt(now_)) return false;
  if (!record->IsOnline() && !filter.includeOffline) return false;
  const std::string& names = record->IsUser() ? filter.userFilter : filter.deviceFilter;
  if (!names.empty() && !TextTools::MatchesPatternList(names, record->Name(), true, true)) return false;
  if (!filter.typeFilter.empty() && filter.checkedTypes.count(record->basic.deviceType) == 0) return false;
  const EngineData* model = settings_.Model();
  const DomainWorkGroup* domain =
      model != nullptr ? model->FindDomain(static_cast<std::int16_t>(record->basic.domainId)) : nullptr;
  if (domain == nullptr) return true;
  if (!filter.domainFilter.empty() && !DomainNameMatches(filter.domainFilter, domain->Name())) return false;
  const bool directory = (domain->flags & kDwgDirectoryEnabled) != 0;
  const bool custom = (domain->flags & kDwgUserDefined) != 0;
  if (!filter.defaultDomains && domain->id < 0) return false;
  if (!filter.directoryDomains && directory) return false;
  if (!filter.customDomains && custom) return false;
  if (!filter.workgroups && !directory && !custom) return false;
  return true;
}

std::vector<AnalysisMenuEntry> DataAnalysis::TypeMenu() const {
  std::vector<AnalysisMenuEntry> entries;
  auto plain = std::make_unique<DynamicData>();
  for (int type = 0; type <= 31; ++type) {
    std::string caption = DeviceTypeName(type);
    if (caption.empty()) continue;
    plain->SetDefaults();
    plain->basic.deviceType = static_cast<uint8_t>(type);
    entries.push_back({std::move(caption), plain->ImageIndex(true), type, filter.checkedTypes.count(type) != 0});
  }
  return entries;
}

std::vector<AnalysisMenuEntry> DataAnalysis::DomainMenu() const {
  std::vector<AnalysisMenuEntry> entries;
  const EngineData* model = settings_.Model();
  if (model == nullptr) return entries;
  for (const DomainWorkGroup* domain = model->FirstDomain(); domain != nullptr; domain = domain->Next()) {
    if (domain->IsObsolete() && !filter.includeObsolete) continue;
    entries.push_back({domain->Name(), domain->ImageIndex(), domain->id, false});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const AnalysisMenuEntry& a, const AnalysisMenuEntry& b) {
    return CompareTextIgnoringCase(a.caption, b.caption) < 0;
  });
  return entries;
}

void DataAnalysis::TypeMenuClick(int type, bool checked) {
  if (checked) {
    filter.checkedTypes.insert(type);
  } else {
    filter.checkedTypes.erase(type);
  }
  std::string text;
  for (const int code : filter.checkedTypes) {
    if (!text.empty()) text += ';';
    text += DeviceTypeName(code);
  }
  filter.typeFilter = text;
}

void DataAnalysis::DomainMenuClick(const std::string& caption) {
  if (!filter.domainFilter.empty()) filter.domainFilter += ';';
  filter.domainFilter += caption;
}

void DataAnalysis::ClearFilter() {
  filter.typeFilter.clear();
  filter.domainFilter.clear();
  filter.deviceFilter.clear();
  filter.userFilter.clear();
  filter.checkedTypes.clear();
  filter.defaultDomains = filter.directoryDomains = filter.customDomains = filter.workgroups = true;
}

// ---- members ----

std::optional<AnalysisOpenOrder> DataAnalysis::OpenOrder(RowId row) const {
  const TreeRowRecord* record = result_.Row(row);
  EngineData* model = settings_.Model();
  if (record == nullptr || model == nullptr || (record->flags & kTreeRowBold) != 0) return std::nullopt;
  const DynamicData* node = model->FindNode(nullptr, static_cast<uint32_t>(record->id), true);
  if (node == nullptr) return std::nullopt;
  if (node->IsUser()) return AnalysisOpenOrder{2, 1, record->id};
  if (node->basic.deviceType >= 1 && node->basic.deviceType <= 98) return AnalysisOpenOrder{1, 1, record->id};
  return std::nullopt;
}

// ---- copies ----

namespace {
const std::vector<std::string> kResultColumns = {"Group", "Items"};
}  // namespace

std::string DataAnalysis::ResultText() const {
  return RowTreeAsText(result_, kResultColumns,
                       [this](TreeRowTree::RowId row, int column) { return DefaultRowText(*result_.Row(row), column); });
}

std::string DataAnalysis::ResultHtml() const {
  return RowTreeAsHtmlTable(result_, kResultColumns, [this](TreeRowTree::RowId row, int column) {
    return DefaultRowText(*result_.Row(row), column);
  });
}

}  // namespace qv
