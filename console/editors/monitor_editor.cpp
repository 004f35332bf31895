#include "console/editors/monitor_editor.h"

#include <algorithm>
#include <cstring>

#include "common/base/counted_array.h"
#include "common/base/error_reporter.h"
#include "common/base/oid_text.h"
#include "common/base/rich_text.h"
#include "common/base/time_tag.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/presentation/object_trees.h"
#include "common/presentation/summary_pages.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/pairings.h"
#include "console/editors/monitor_test_run.h"
#include "console/editors/save_support.h"
#include "console/framework/console_services.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

namespace {

constexpr std::uint32_t kNewMonitorOptions = kMonitorEventWhenOffline | kMonitorWriteEventLog | kMonitorNotifyWhenCleared;
constexpr int kHistoryWmiNamespaces = 1;
constexpr int kHistoryWmiQueries = 2;
constexpr int kHistorySnmpOids = 4;
constexpr int kBrowserSnmp = 14;
constexpr int kBrowserWmi = 4;

bool IsUserKindValue(int kind) { return kind >= 64 && kind <= 190; }

}  // namespace

std::int16_t NextMonitorId(std::uint16_t highest) {
  if (highest >= 0x7FFF) return 0;
  return static_cast<std::int16_t>(highest + 1);
}

MonitorEditor::MonitorEditor(MonitorEditorHost& host)
    : host_(host), image_(std::make_unique<MonitorObject>()), testRun_(std::make_unique<MonitorTestRun>(host)) {
  if (host_.Lists() != nullptr) handler_ = std::make_unique<VListViewHandler>(nullptr, host_.Lists());
  ports_ = std::make_unique<SelectList>(host_.Model(), kSelectPorts, kMonitorPortSlots,
                                        SelectContext{.ports = &image_->Image().ports});
}

MonitorEditor::~MonitorEditor() = default;

MonitorObject* MonitorEditor::Current() const {
  EngineData* model = host_.Model();
  return model != nullptr && currentId_ != 0 ? model->FindMonitor(currentId_, false, false, true) : nullptr;
}

int MonitorEditor::Kind() const {
  const int kind = MonitorTypeKind(static_cast<int>(state_.Int("MonitorType")));
  return page_ != MonitorPage::kOverview && kind >= 0 ? kind : image_->Kind();
}

// ---- Overview ----

void MonitorEditor::ShowOverview() {
  page_ = MonitorPage::kOverview;
  PageChanged();
  SetButtonMode(Current() != nullptr ? 2 : 1);
  stage_ = 0;
  selected_ = TreeRowTree::kNoRow;
  detailsCaption_ = "Details";
  testVisible_ = false;
  EngineData* model = host_.Model();
  monitorTree_.Clear();
  counts_ = {};
  templates_.clear();
  if (model == nullptr) return;
  FillMonitorTree(monitorTree_, *model, currentId_, kTreeFilterPaused | kTreeFilterTemplates, 0);
  if (currentId_ != 0) {
    for (const RowId row : monitorTree_.AllRows()) {
      if (monitorTree_.Level(row) == 2 && monitorTree_.Row(row)->id == currentId_) {
        selected_ = row;
        break;
      }
    }
    if (selected_ != TreeRowTree::kNoRow) SelectRow(selected_);
  }
  for (const MonitorObject* m = model->FirstMonitor(); m != nullptr; m = m->Next()) {
    if (m->HasOption(kMonitorDeleted)) continue;
    ++counts_.monitors;
    if (m->HasOption(kMonitorPaused)) ++counts_.paused;
    if (m->HasOption(kMonitorTemplate)) {
      ++counts_.templates;
      templates_.push_back({m->Id(), m->GetName() + " (" + m->KindName() + ")"});
    }
  }
  std::stable_sort(templates_.begin(), templates_.end(),
                   [](const TemplateItem& a, const TemplateItem& b) { return a.caption < b.caption; });
  SetButtonMode(Current() != nullptr ? 2 : 1);
}

MonitorObject* MonitorEditor::RowMonitor(RowId row) const {
  EngineData* model = host_.Model();
  if (model == nullptr || !monitorTree_.Exists(row) || monitorTree_.Level(row) != 2) return nullptr;
  const std::int32_t id = monitorTree_.Row(row)->id;
  return id == 0 ? nullptr : model->FindMonitor(static_cast<std::int16_t>(id), false, false, true);
}

int MonitorEditor::SelectRow(RowId row) {
  selected_ = monitorTree_.Exists(row) ? row : TreeRowTree::kNoRow;
  testVisible_ = false;
  detailsCaption_ = "Details";
  if (selected_ == TreeRowTree::kNoRow) {
    SetButtonMode(0);
    return buttonMode_;
  }
  if (monitorTree_.Level(selected_) < 2) {
    SetButtonMode(1);
    return buttonMode_;
  }
  SetButtonMode(2);
  const MonitorObject* monitor = RowMonitor(selected_);
  if (monitor == nullptr) return buttonMode_;
  testVisible_ = monitor->Kind() != kMonitorKindDiskMemory && monitor->Kind() < 64;
  if (monitor->Kind() == kMonitorKindIpRange) {
    detailsCaption_ = "Details (Addresses: " + std::to_string(IPRangeSize(*monitor, true)) + ")";
  } else {
    int direct = 0;
    int domains = 0;
    CountMonitorTargets(*host_.Model(), monitor->Id(), direct, domains);
    detailsCaption_ = direct > 0 ? "Details (Used by " + std::to_string(direct) + " devices and users. " +
                                       std::to_string(domains) + " domains)"
                                 : "Details (Not used)";
  }
  return buttonMode_;
}

void MonitorEditor::WriteDetails(RichTextSink& sink) {
  sink.Clear();
  EngineData* model = host_.Model();
  if (model == nullptr || selected_ == TreeRowTree::kNoRow) return;
  if (monitorTree_.Level(selected_) < 2) {
    sink.SetBackground({RichBackgroundRole::kColour, RichColour{255, 255, 255}});
    sink.SetStyle({.bold = true});
    sink.SetColour(RichColour::Blue());
    sink.SetPointSize(12);
    sink.AddLine(monitorTree_.Row(selected_)->caption);
    sink.SetStyle({});
    sink.SetColour(RichColour::Black());
    sink.SetPointSize(10);
    sink.AddLine("");
    std::string help;
    for (const RowId child : monitorTree_.Children(selected_)) {
      sink.SetBulletNumbering(true);
      sink.SetFirstIndent(10);
      sink.AddLine(monitorTree_.Row(child)->caption);
      if (help.empty() && monitorTree_.Level(selected_) == 1) {
        if (const MonitorObject* first = RowMonitor(child)) help = first->KindHelpText();
      }
    }
    sink.SetBulletNumbering(false);
    sink.SetFirstIndent(0);
    sink.AddLine("");
    if (!help.empty()) {
      sink.AddLine(help);
      sink.AddLine("");
    }
    return;
  }
  const MonitorObject* monitor = RowMonitor(selected_);
  if (monitor == nullptr) return;
  WriteMonitorSummary(monitor, sink, model);
  if (monitor->Kind() == kMonitorKindIpRange) return;
  CountedArray<std::uint32_t> targets;
  ListMonitorTargets(*model, monitor->Id(), true, &targets, true);
  if (targets.Count() == 0) return;
  std::vector<std::int32_t> ids{static_cast<std::int32_t>(targets.Count())};
  for (std::uint32_t i = 0; i < targets.Count(); ++i) ids.push_back(static_cast<std::int32_t>(targets[i]));
  WriteAssignedTargets(sink, "Monitor usage", &ids, *model);
}

// ---- Starting an edit ----

bool MonitorEditor::StartNew() {
  if (host_.IsChangeDenied() || host_.Model() == nullptr) return false;
  currentId_ = 0;
  image_->Image() = MonitorImage{};
  image_->Image().options = kNewMonitorOptions;
  image_->Image().severity = kMonitorDefaultSeverity;
  image_->Image().id = -1;
  state_ = PageState();
  ShowPage(MonitorPage::kName);
  return true;
}

bool MonitorEditor::StartEdit(bool copy) {
  if (host_.IsChangeDenied() || selected_ == TreeRowTree::kNoRow || monitorTree_.Level(selected_) != 2) return false;
  if (monitorTree_.Row(selected_)->id == 0) {
    ShowMessage("The monitor cannot be edited. \nThe monitor type is unknown to this version of Quorvantis.");
    return false;
  }
  MonitorObject* found = RowMonitor(selected_);
  if (found == nullptr) return false;  // gone since the tree was filled
  currentId_ = found->Id();
  image_->Image() = found->Image();
  if (copy) {
    image_->Image().id = -1;
    image_->Image().revision = 0;
    image_->Image().created = TimeTag();
    image_->Image().modified = TimeTag();
    image_->SetName(CutUtf8("Copy of " + found->GetName(), sizeof(image_->Image().name) - 1));
  }
  state_ = PageState();
  stage_ = 0;
  ShowPage(MonitorPage::kName);
  return true;
}

bool MonitorEditor::StartFromTemplate(std::int16_t templateId) {
  if (host_.IsChangeDenied() || host_.Model() == nullptr) return false;
  MonitorObject* found = host_.Model()->FindMonitor(templateId, false, false, true);
  if (found == nullptr || !found->HasOption(kMonitorTemplate)) return false;
  currentId_ = found->Id();
  image_->Image() = found->Image();
  image_->Image().options &= ~kMonitorTemplate;
  image_->Image().revision = 0;
  image_->Image().created = TimeTag();
  image_->Image().modified = TimeTag();
  std::memset(image_->Image().name, 0, sizeof(image_->Image().name));
  image_->Image().id = -1;
  state_ = PageState();
  stage_ = 0;
  ShowPage(MonitorPage::kName);
  return true;
}

// ---- Wizard ----

std::string MonitorEditor::NextCaption() const {
  switch (buttonMode_) {
    case 1:
      return "New";
    case 2:
      return "Edit";
    case 4:
      return "Save";
    default:
      return "Next";
  }
}

bool MonitorEditor::NextEnabled() const { return buttonMode_ != 0 && !host_.IsChangeDenied(); }

std::string MonitorEditor::Headline() const {
  switch (page_) {
    case MonitorPage::kName:
      return "Monitor name and type";
    case MonitorPage::kPortScan:
      return "TCP ports to monitor. Select none to create a ping-only monitor";
    case MonitorPage::kQuery:
      return "Build the query";
    case MonitorPage::kDiskMemory:
      return "Define warning levels";
    case MonitorPage::kUser:
      return "User setup";
    case MonitorPage::kEvent:
      return "Event setup";
    case MonitorPage::kTargets:
      return "Select targets for this monitor";
    default:
      return "Monitor wizard. Overview";
  }
}

void MonitorEditor::PageChanged() {
  if (page_ == MonitorPage::kOverview) {
    panel3_.clear();
  } else {
    panel3_ = image_->Id() == -1 ? "New" : "Edit";
    if (!image_->GetName().empty()) panel3_ += " " + image_->GetName();
    if (image_->Kind() != 0) panel3_ += " (" + MonitorKindName(image_->Kind()) + ")";
  }
  const bool wizard = page_ != MonitorPage::kOverview;
  if (wizard != busy_) {
    busy_ = wizard;
    host_.SetBusy(wizard);
  }
}

MonitorPage MonitorEditor::KindPage() const {
  switch (Kind()) {
    case kMonitorKindPort:
    case kMonitorKindIpRange:
      return MonitorPage::kPortScan;
    case kMonitorKindSnmp:
    case kMonitorKindWmi:
      return MonitorPage::kQuery;
    case kMonitorKindDiskMemory:
      return MonitorPage::kDiskMemory;
    case kMonitorKindUserLogin:
      return MonitorPage::kUser;
    default:
      return MonitorPage::kOverview;
  }
}

void MonitorEditor::ShowPage(MonitorPage page) {
  page_ = page;
  FillPage(page);
  PageChanged();
}

void MonitorEditor::FillPage(MonitorPage page) {
  EngineData* model = host_.Model();
  switch (page) {
    case MonitorPage::kName: {
      SetButtonMode(5);
      if (stage_ > 0) break;
      FillNamePage(*image_, state_);
      stage_ = 1;
      const int kind = MonitorTypeKind(static_cast<int>(state_.Int("MonitorType")));
      if (model != nullptr && (kind == kMonitorKindSnmp || kind == kMonitorKindWmi)) {
        model->FillRunAsComboBox(logins_, static_cast<std::int32_t>(image_->Image().loginId), false,
                                 kind == kMonitorKindSnmp, kind == kMonitorKindWmi, "");
      }
      break;
    }
    case MonitorPage::kPortScan:
      SetButtonMode(3);
      if (stage_ > 1) break;
      FillPortScanPage(*image_, state_, range_);
      ports_->SetPortContext(&image_->Image().ports);
      ports_->FillPorts();
      stage_ = 2;
      break;
    case MonitorPage::kQuery: {
      SetButtonMode(3);
      if (stage_ > 1) break;
      FillQueryPage(*image_, state_);
      const bool snmp = Kind() == kMonitorKindSnmp;
      host_.FillHistory(namespaces_, state_.Text("NameSpace"), snmp ? kHistorySnmpOids : kHistoryWmiNamespaces);
      queries_.Clear();
      if (snmp) {
        queries_.AddItem(state_.Text("QueryString"), 0);
        state_.Set("OidLabel", SystemTools::NormalizeOid(state_.Text("NameSpace"), true));
      } else {
        host_.FillHistory(queries_, state_.Text("QueryString"), kHistoryWmiQueries);
      }
      stage_ = 2;
      break;
    }
    case MonitorPage::kDiskMemory:
      SetButtonMode(3);
      if (stage_ > 1) break;
      FillDiskMemoryPage(*image_, state_);
      stage_ = 2;
      break;
    case MonitorPage::kUser:
      SetButtonMode(3);
      FillUserPage(*image_, state_);
      break;
    case MonitorPage::kEvent:
      SetButtonMode(Kind() == kMonitorKindIpRange ? 4 : 3);
      FillEventPage(*image_, state_);
      break;
    case MonitorPage::kTargets:
      SetButtonMode(4);
      if (stage_ >= 3) break;
      stage_ = 3;
      FillTargets();
      break;
    default:
      break;
  }
}

void MonitorEditor::FillTargets() {
  targetTree_.Clear();
  targetsEnabled_ = true;
  if (state_.Bool("Name_Template")) {
    targetsEnabled_ = false;
    targetCaption_ = "Targets cannot be set on Template monitors.";
    return;
  }
  EngineData* model = host_.Model();
  if (model == nullptr || handler_ == nullptr) return;
  targetsEnabled_ = Kind() != kMonitorKindIpRange;
  CountedArray<std::uint32_t> ids;
  if (image_->Id() > 0) ListMonitorTargets(*model, image_->Id(), true, &ids, true);
  const DynamicData* chain = IsUserKindValue(Kind()) ? model->FirstUser() : model->FirstDevice();
  handler_->FillTargetTree(targetTree_, chain, &ids, true, showObsolete_);
  UpdateTargetCaption();
}

void MonitorEditor::SetShowObsolete(bool on) {
  showObsolete_ = on;
  if (page_ == MonitorPage::kTargets) FillTargets();
}

void MonitorEditor::UpdateTargetCaption() {
  VListViewHandler::ApplyDomainInheritance(targetTree_, &targetDomains_, &targetImplied_, &targetChecked_);
  WriteTargetCaption();
}

void MonitorEditor::WriteTargetCaption() {
  targetCaption_ = "Monitor target selection ";
  if (targetDomains_ > 0 || targetImplied_ + targetChecked_ > 0) {
    targetCaption_ += " (";
    if (targetDomains_ > 0) targetCaption_ += std::to_string(targetDomains_) + " domains. ";
    if (targetImplied_ + targetChecked_ > 0) {
      targetCaption_ +=
          std::to_string(targetImplied_ + targetChecked_) + (IsUserKindValue(Kind()) ? " users." : " devices.");
    }
    targetCaption_ += ")";
  }
}

void MonitorEditor::TargetClicked(RowId row, bool checked) {
  if (!targetTree_.Exists(row)) return;
  // Only the clicked row's domain (its top-level row) can change: its rows
  // are marked again and the counts adjusted; the rest of the tree is left.
  RowId top = row;
  while (targetTree_.Parent(top) != TreeRowTree::kNoRow) top = targetTree_.Parent(top);
  int domains = 0;
  int implied = 0;
  int members = 0;
  VListViewHandler::ApplyDomainInheritanceBelow(targetTree_, top, domains, implied, members);
  targetDomains_ -= domains;
  targetImplied_ -= implied;
  targetChecked_ -= members;
  if (targetTree_.CheckType(row) != RowCheckType::kNone) {
    targetTree_.SetCheckState(row, checked ? RowCheckState::kChecked : RowCheckState::kUnchecked);
  }
  domains = implied = members = 0;
  VListViewHandler::ApplyDomainInheritanceBelow(targetTree_, top, domains, implied, members);
  targetDomains_ += domains;
  targetImplied_ += implied;
  targetChecked_ += members;
  WriteTargetCaption();
}

void MonitorEditor::RangeChanged() {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  range_.clear();
  if (!ParseAddress(state_.Text("Port_IPFrom"), first) || !ParseAddress(state_.Text("Port_IPTo"), last)) return;
  range_ = RangeEntries(first, last, kMaxRangeAddresses);
}

void MonitorEditor::Browse() {
  browseText_ = state_.Text("NameSpace");
  host_.Post(Kind() == kMonitorKindSnmp ? kBrowserSnmp : kBrowserWmi, 2, browseText_);
}

PageCheck MonitorEditor::Next() {
  PageCheck check;
  switch (page_) {
    case MonitorPage::kOverview:
      if (buttonMode_ == 1) {
        StartNew();
      } else {
        StartEdit(false);
      }
      return check;
    case MonitorPage::kName:
      check = CheckNamePage(state_);
      if (check.passed) {
        image_->Image().kind = static_cast<std::uint8_t>(Kind());
        ShowPage(KindPage());
      }
      break;
    case MonitorPage::kPortScan:
      check = CheckPortScanPage(state_, Kind());
      if (check.passed) ShowPage(MonitorPage::kEvent);
      break;
    case MonitorPage::kQuery:
      check = CheckQueryPage(state_, Kind());
      if (check.passed) ShowPage(MonitorPage::kEvent);
      break;
    case MonitorPage::kDiskMemory:
      check = CheckDiskMemoryPage(state_);
      if (check.passed) ShowPage(MonitorPage::kEvent);
      break;
    case MonitorPage::kUser:
      check = CheckUserPage(state_);
      if (check.passed) ShowPage(MonitorPage::kEvent);
      break;
    case MonitorPage::kEvent:
      if (Kind() == kMonitorKindIpRange) {
        Save();
      } else {
        ShowPage(MonitorPage::kTargets);
      }
      break;
    case MonitorPage::kTargets:
      Save();
      break;
  }
  if (!check.passed && !check.message.empty()) ShowMessage(check.message, check.information);
  return check;
}

void MonitorEditor::Previous() {
  switch (page_) {
    case MonitorPage::kPortScan:
    case MonitorPage::kQuery:
    case MonitorPage::kDiskMemory:
    case MonitorPage::kUser:
      stage_ = std::max(0, stage_ - 1);
      ShowPage(MonitorPage::kName);
      break;
    case MonitorPage::kEvent:
      stage_ = std::max(0, stage_ - 1);
      if (KindPage() != MonitorPage::kOverview) ShowPage(KindPage());
      break;
    case MonitorPage::kTargets:
      stage_ = std::max(0, stage_ - 1);
      ShowPage(MonitorPage::kEvent);
      break;
    default:
      break;
  }
}

void MonitorEditor::Cancel() { ShowOverview(); }

bool MonitorEditor::TakeOpenOrder() {
  if (page_ != MonitorPage::kOverview) return false;
  ShowOverview();
  SetButtonMode(1);
  return true;
}

void MonitorEditor::Close() {
  if (busy_) {
    busy_ = false;
    host_.SetBusy(false);
  }
}

bool MonitorEditor::RunTest(std::uint32_t deviceId) {
  if (page_ != MonitorPage::kOverview || testRun_->Running() || selected_ == TreeRowTree::kNoRow ||
      monitorTree_.Level(selected_) != 2) {
    return false;
  }
  return testRun_->Start(RowMonitor(selected_), deviceId);
}

void MonitorEditor::ShowMessage(const std::string& text, bool information) {
  host_.Messages().Show(text, "Monitor Wizard", MessageButtons::kOk,
                        information ? MessageIcon::kInformation : MessageIcon::kError);
}

// ---- Save and delete ----

int MonitorEditor::Record(const std::string& kind, int result) {
  commits_.push_back({kind, result});
  return result;
}

void MonitorEditor::StoreTargets(std::int16_t id, bool hadRecord) {
  EngineData& model = *host_.Model();
  CountedArray<std::uint32_t> checked;
  const int kind = Kind();
  if (kind != kMonitorKindIpRange && !state_.Bool("Name_Template")) {
    VListViewHandler::CollectCheckedIds(targetTree_, checked);
  }
  // The approved pairings of this monitor, kept for the targets that stay:
  // taking the monitor off every target purges them.
  std::vector<KeptPairing> kept;
  if (hadRecord) {
    kept = TakePairings(model, id, 0);
    const int removed = RemoveMonitorEverywhere(model, id, true);
    if (removed > 0) Record("RemoveMonitorEverywhere", model.LastCommitResult());
  }
  for (std::uint32_t i = 0; i < checked.Count(); ++i) {
    if ((checked[i] & kTargetDomainBit) != 0) continue;
    if (AddMonitorToNode(model, checked[i], id, true) == 1) Record("DD_Monitor", model.LastCommitResult());
  }
  for (std::uint32_t i = 0; i < checked.Count(); ++i) {
    if ((checked[i] & kTargetDomainBit) == 0) continue;
    if (AddMonitorToDomain(model, static_cast<std::int16_t>(checked[i] & 0xFFFF), id, false, true) == 1) {
      Record("DWG_Monitor", model.LastCommitResult());
    }
  }
  const int restored = RestorePairings(model, kept);
  if (restored > 0) Record("MonResPair", model.CommitPairings());
}

bool MonitorEditor::Save() {
  EngineData* model = host_.Model();
  commits_.clear();
  commitWarning_.clear();
  if (model == nullptr) return false;
  SaveErrorTap tap(*model);
  MonitorObject* existing = image_->Id() == -1 ? nullptr : model->FindMonitor(image_->Id(), false, false, true);
  const bool vanished = image_->Id() != -1 && existing == nullptr;
  const DateTime now = host_.Now();
  MonitorObject record;
  if (existing == nullptr) {
    const std::int16_t id = NextMonitorId(model->store.highestMonitorId);
    if (id == 0) {
      ShowMessage("No more monitor ids are available in this database");
      return false;
    }
    model->store.highestMonitorId = static_cast<std::uint16_t>(id);
    record.Image().id = id;
    record.Image().revision = 1;
    record.Image().created = TimeTag::FromRaw(TimeTag::Pack(now));
    record.Image().options = image_->Image().options & ~kMonitorDeleted;
    record.Image().severity = image_->Image().severity;
    record.Image().allowedFailures = image_->Image().allowedFailures;
  } else {
    record.Image() = image_->Image();
    record.Image().revision = static_cast<std::uint16_t>(record.Image().revision + 1);
  }
  std::memset(record.Image().area, 0, sizeof(record.Image().area));
  record.Image().modified = TimeTag::FromRaw(TimeTag::Pack(now));
  record.Image().kind = static_cast<std::uint8_t>(Kind());
  SaveNamePage(state_, record);
  SaveEventPage(state_, record);
  switch (record.Kind()) {
    case kMonitorKindIpRange:
      SaveRangePage(state_, range_, record);
      [[fallthrough]];
    case kMonitorKindPort:
      ports_->Ok();
      SavePorts(ports_->Result().Ports(), record);
      break;
    case kMonitorKindSnmp:
    case kMonitorKindWmi:
      SaveQueryPage(state_, record);
      break;
    case kMonitorKindDiskMemory:
      SaveDiskMemoryPage(state_, record);
      break;
    case kMonitorKindUserLogin:
      SaveUserPage(state_, record);
      break;
    default:
      break;
  }
  const std::int16_t id = record.Id();
  StoreTargets(id, existing != nullptr);

  MonitorObject* stored = nullptr;
  if (existing == nullptr) {
    auto fresh = std::make_unique<MonitorObject>();
    fresh->Image() = record.Image();
    stored = model->InsertMonitorAtHead(std::move(fresh));
  } else {
    existing->Image() = record.Image();  // the chain link lives outside the image
    stored = existing;
  }
  currentId_ = stored->Id();
  savedId_ = stored->Id();
  const auto bytes = stored->ToBytes();
  const int answer = Record("Monitor", host_.Commit("Monitor", bytes.data(), static_cast<int>(bytes.size())));
  host_.MonitorsChanged();

  std::vector<std::string> reasons = tap.texts;
  for (const MonitorCommit& commit : commits_) {
    if (commit.result >= 0) continue;
    const std::string reason = SaveRefusalReason(commit.result);
    if (reasons.empty()) reasons.push_back(reason);
  }
  if (answer < 0 && reasons.empty()) reasons.push_back(SaveRefusalReason(answer));
  if (vanished) {
    ShowMessage("The monitor was removed from the database while it was edited; it was saved as a new monitor.",
                true);
  }
  stage_ = 0;
  ShowOverview();
  if (!reasons.empty()) {
    commitWarning_ = "The monitor was changed in this console but the change was not sent to the engine: " +
                     reasons.front();
    panel3_ = "Not sent: " + reasons.front();
    host_.Messages().Show(commitWarning_, "Monitor Wizard", MessageButtons::kOk, MessageIcon::kWarning);
  }
  return true;
}

std::string MonitorEditor::Delete() {
  if (host_.IsChangeDenied()) return "denied";
  MonitorObject* monitor = RowMonitor(selected_);
  if (monitor == nullptr) return "none";
  EngineData& model = *host_.Model();
  bool inUse = false;
  if (monitor->Kind() == kMonitorKindIpRange) {
    inUse = IPRangeSize(*monitor, true) != 0;
  } else {
    int direct = 0;
    int domains = 0;
    CountMonitorTargets(model, monitor->Id(), direct, domains);
    inUse = direct + domains > 0;
  }
  if (inUse) {
    ShowMessage("This monitor is currently in use, and cannot be deleted.");
    return "in-use";
  }
  if (host_.Messages().Show("Do you really want to delete this monitor?", "Monitor Wizard", MessageButtons::kYesNo,
                            MessageIcon::kQuestion) != MessageResult::kYes) {
    return "cancelled";
  }
  commits_.clear();
  commitWarning_.clear();
  monitor->Image().options |= kMonitorDeleted;
  const auto bytes = monitor->ToBytes();
  const int answer = Record("Monitor", host_.Commit("Monitor", bytes.data(), static_cast<int>(bytes.size())));
  host_.MonitorsChanged();
  currentId_ = 0;
  ShowOverview();
  if (answer < 0) {
    commitWarning_ = "The monitor was deleted in this console but the change was not sent to the engine: " +
                     SaveRefusalReason(answer);
    panel3_ = "Not sent: " + SaveRefusalReason(answer);
    host_.Messages().Show(commitWarning_, "Monitor Wizard", MessageButtons::kOk, MessageIcon::kWarning);
  }
  return "deleted";
}

}  // namespace qv
