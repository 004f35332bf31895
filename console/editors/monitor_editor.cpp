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

// The page names of MonitorPageTexts.
const char* TextsPageName(MonitorPage page) {
  switch (page) {
    case MonitorPage::kName:
      return "Name";
    case MonitorPage::kQuery:
      return "WMI_SNMP";
    case MonitorPage::kUser:
      return "User";
    default:
      return "";
  }
}

const EditorWords kMonitorWords{"Monitor Wizard",
                                "monitor",
                                "Monitor",
                                "Monitor target selection ",
                                "The monitor cannot be edited. \nThe monitor type is unknown to this version of Quorvantis.",
                                MessageIcon::kError,
                                "Do you really want to delete this monitor?",
                                GroupDetailsLook::kWhiteIndented};

const TargetFunctions kMonitorTargets{&RemoveMonitorEverywhere, &AddMonitorToNodeOnly, &AddMonitorToDomains,
                                      "RemoveMonitorEverywhere", true};

}  // namespace

MonitorEditor::MonitorEditor(MonitorEditorHost& host)
    : EditorRules(host, kMonitorWords),
      image_(std::make_unique<MonitorObject>()),
      testRun_(std::make_unique<MonitorTestRun>(host)) {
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
  ClearOverview();
  testVisible_ = false;
  EngineData* model = host_.Model();
  if (model == nullptr) return;
  FillMonitorTree(overviewTree_, *model, currentId_, kTreeFilterPaused | kTreeFilterTemplates, 0);
  OrderOverview();
  SelectCurrent();
  TallyRecords(model->FirstMonitor(), kMonitorDeleted, kMonitorPaused, kMonitorTemplate,
               [](const MonitorObject& m) { return m.KindName(); });
  SetButtonMode(Current() != nullptr ? 2 : 1);
}

MonitorObject* MonitorEditor::RowMonitor(RowId row) const {
  EngineData* model = host_.Model();
  if (model == nullptr || !overviewTree_.Exists(row) || overviewTree_.Level(row) != 2) return nullptr;
  const std::int32_t id = overviewTree_.Row(row)->id;
  return id == 0 ? nullptr : model->FindMonitor(static_cast<std::int16_t>(id), false, false, true);
}

void MonitorEditor::SelectionChanged() { testVisible_ = false; }

void MonitorEditor::DescribeSelected() {
  const MonitorObject* monitor = RowMonitor(selected_);
  if (monitor == nullptr) return;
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
}

void MonitorEditor::WriteRecordDetails(RichTextSink& sink, EngineData& model) {
  const MonitorObject* monitor = RowMonitor(selected_);
  if (monitor == nullptr) return;
  WriteMonitorSummary(monitor, sink, &model);
  if (monitor->Kind() == kMonitorKindIpRange) return;
  CountedArray<std::uint32_t> targets;
  ListMonitorTargets(model, monitor->Id(), true, &targets, true);
  WriteTargetUsage(sink, "Monitor usage", targets);
}

std::string MonitorEditor::RowKindHelp(RowId row) const {
  const MonitorObject* first = RowMonitor(row);
  return first != nullptr ? first->KindHelpText() : std::string();
}

// ---- Starting an edit ----

bool MonitorEditor::StartNew() {
  if (host_.IsChangeDenied() || host_.Model() == nullptr) return false;
  image_->Image() = MonitorImage{};
  image_->Image().options = kNewMonitorOptions;
  image_->Image().severity = kMonitorDefaultSeverity;
  image_->Image().id = -1;
  OpenWizard(0);
  return true;
}

bool MonitorEditor::StartEdit(bool copy) {
  if (!MayEditSelected()) return false;
  MonitorObject* found = RowMonitor(selected_);
  if (found == nullptr) return false;  // gone since the tree was filled
  image_->Image() = found->Image();
  if (copy) {
    ClearSaveMarks(image_->Image());
    image_->SetName(CutUtf8("Copy of " + found->GetName(), sizeof(image_->Image().name) - 1));
  }
  OpenWizard(found->Id());
  if (!copy) KeepBaseline(found->Id(), found->ToBytes());
  return true;
}

bool MonitorEditor::StartFromTemplate(std::int16_t templateId) {
  if (host_.IsChangeDenied() || host_.Model() == nullptr) return false;
  MonitorObject* found = host_.Model()->FindMonitor(templateId, false, false, true);
  if (found == nullptr || !found->HasOption(kMonitorTemplate)) return false;
  TakeTemplate(image_->Image(), found->Image(), kMonitorTemplate);
  OpenWizard(found->Id());
  return true;
}

// ---- Wizard ----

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
  NotePage(page_ == MonitorPage::kOverview, image_->Id(), image_->GetName(),
           image_->Kind() != 0 ? MonitorKindName(image_->Kind()) : std::string());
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

void MonitorEditor::OpenWizard(std::int16_t currentId) {
  BeginEdit(currentId);
  diskMemoryStored_ = false;
  ShowPage(MonitorPage::kName);
}

void MonitorEditor::StoreLeftPage() {
  MonitorObject& image = *image_;
  switch (page_) {
    case MonitorPage::kName:
      // Another kind's block read as this kind's would show as nonsense.
      if (Kind() != image.Kind()) std::memset(image.Image().area, 0, sizeof(image.Image().area));
      SaveNamePage(state_, image);
      break;
    case MonitorPage::kPortScan:
      if (Kind() == kMonitorKindIpRange) SaveRangePage(state_, range_, image);
      ports_->Ok();
      SavePorts(ports_->Result().Ports(), image);
      break;
    case MonitorPage::kQuery:
      SaveQueryPage(state_, image);
      break;
    case MonitorPage::kDiskMemory:
      SaveDiskMemoryPage(state_, image);
      diskMemoryStored_ = true;
      break;
    case MonitorPage::kUser:
      SaveUserPage(state_, image);
      break;
    case MonitorPage::kEvent:
      SaveEventPage(state_, image);
      break;
    case MonitorPage::kTargets:
      KeepTargetTicks();
      break;
    default:
      break;
  }
}

void MonitorEditor::LeaveFor(MonitorPage next) {
  StoreLeftPage();
  ShowPage(next);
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
      FillDiskMemoryPage(*image_, state_, diskMemoryStored_);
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
  handler_->FillTargetTree(targetTree_, chain, TargetTicks(ids), true, showObsolete_);
  UpdateTargetCaption();
}

std::string MonitorEditor::TargetUnit() const { return IsUserKindValue(Kind()) ? " users." : " devices."; }

void MonitorEditor::RangeChanged() {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  range_.clear();
  if (!ParseAddress(state_.Text("Port_IPFrom"), first) || !ParseAddress(state_.Text("Port_IPTo"), last)) return;
  range_ = RangeEntries(first, last, kMaxRangeAddresses);
}

void MonitorEditor::Browse() {
  // The SNMP browser reads its text as an object id; the WMI browser as its
  // query, then "|" and the namespace (the monitor's first list).
  browseText_ = Kind() == kMonitorKindSnmp ? state_.Text("NameSpace")
                                           : state_.Text("QueryString") + "|" + state_.Text("NameSpace");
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
        StoreLeftPage();  // the kind first: it decides the next page
        ShowPage(KindPage());
      }
      break;
    case MonitorPage::kPortScan:
      check = CheckPortScanPage(state_, Kind());
      if (check.passed) LeaveFor(MonitorPage::kEvent);
      break;
    case MonitorPage::kQuery:
      check = CheckQueryPage(state_, Kind());
      if (check.passed) LeaveFor(MonitorPage::kEvent);
      break;
    case MonitorPage::kDiskMemory:
      check = CheckDiskMemoryPage(state_);
      if (check.passed) LeaveFor(MonitorPage::kEvent);
      break;
    case MonitorPage::kUser:
      check = CheckUserPage(state_);
      if (check.passed) LeaveFor(MonitorPage::kEvent);
      break;
    case MonitorPage::kEvent:
      StoreLeftPage();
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
  if (!check.passed && !check.message.empty()) {
    ShowMessage(check.message, check.information ? MessageIcon::kInformation : MessageIcon::kError);
  }
  return check;
}

void MonitorEditor::Previous() {
  if (page_ == MonitorPage::kOverview || page_ == MonitorPage::kName) return;
  // What the page holds goes into the working image: the page the user
  // comes back to is filled from it. A text that the image cannot keep
  // stays on the page, refused, rather than coming back cut.
  if (const PageCheck texts = CheckPageTexts(state_, MonitorPageTexts(), TextsPageName(page_)); !texts.passed) {
    ShowMessage(texts.message);
    return;
  }
  StoreLeftPage();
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

bool MonitorEditor::TakeOpenOrder() {
  if (!EditorRules::TakeOpenOrder()) return false;
  SetButtonMode(1);
  return true;
}

bool MonitorEditor::RunTest(std::uint32_t deviceId) {
  if (page_ != MonitorPage::kOverview || testRun_->Running() || selected_ == TreeRowTree::kNoRow ||
      overviewTree_.Level(selected_) != 2) {
    return false;
  }
  return testRun_->Start(RowMonitor(selected_), deviceId);
}

// ---- Save and delete ----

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
    const std::int16_t id = ClaimId(model->store.highestMonitorId);
    if (id == 0) return false;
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
  int answer = 0;
  {
    // The target records and the record itself through one open of the
    // commit file; its lock goes before any message box.
    CommitFileBurst burst = model->CommitBurst();
    const std::int16_t id = record.Id();
    StoreTargets(kMonitorTargets, id, existing != nullptr,
                 record.Kind() != kMonitorKindIpRange && !state_.Bool("Name_Template"));

    MonitorObject* stored = nullptr;
    std::optional<FieldMark> mark;
    if (existing == nullptr) {
      auto fresh = std::make_unique<MonitorObject>();
      fresh->Image() = record.Image();
      stored = model->InsertMonitorAtHead(std::move(fresh));
    } else {
      // The chain link lives outside the image; of the image, what this
      // edit changed.
      mark = TakeSaved(existing->Id(), record.ToBytes(),
                       {reinterpret_cast<std::uint8_t*>(&existing->Image()), sizeof(MonitorImage)});
      stored = existing;
    }
    const auto bytes = stored->ToBytes();
    answer = CommitStored(stored->Id(), bytes, mark ? &*mark : nullptr);
  }
  FinishSave(tap.texts, answer, vanished);
  return true;
}

bool MonitorEditor::SelectedInUse() {
  const MonitorObject* monitor = RowMonitor(selected_);
  if (monitor->Kind() == kMonitorKindIpRange) return IPRangeSize(*monitor, true) != 0;
  int direct = 0;
  int domains = 0;
  CountMonitorTargets(*host_.Model(), monitor->Id(), direct, domains);
  return direct + domains > 0;
}

std::vector<std::uint8_t> MonitorEditor::MarkSelectedDeleted(std::vector<std::uint8_t>& before) {
  MonitorObject* monitor = RowMonitor(selected_);
  const auto was = monitor->ToBytes();
  before.assign(was.begin(), was.end());
  monitor->Image().options |= kMonitorDeleted;
  const auto bytes = monitor->ToBytes();
  return {bytes.begin(), bytes.end()};
}

}  // namespace qv
