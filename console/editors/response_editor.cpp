#include "console/editors/response_editor.h"

#include <algorithm>
#include <cstring>

#include "common/base/comma_text.h"
#include "common/base/counted_array.h"
#include "common/base/rich_text.h"
#include "common/base/text_tools.h"
#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/presentation/object_trees.h"
#include "common/presentation/summary_pages.h"
#include "console/editors/response_file.h"
#include "console/editors/save_support.h"
#include "console/framework/console_services.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

namespace {

constexpr const char* kCaption = "Response Wizard";
constexpr std::uint32_t kEditedOptions = kResponsePaused | kResponseTriggerSeverity | kResponseTriggerOccurrence |
                                         kResponseTriggerDuration | kResponseIgnoreDeviceEvents |
                                         kResponseIgnoreUserEvents | kResponseApprovedPairsOnly |
                                         kResponseAllConditions | kResponseTemplate;

long long Clamp(long long value, long long low, long long high) { return std::max(low, std::min(high, value)); }

}  // namespace

const std::vector<std::pair<std::string, std::string>>& ResponsePlaceholders() {
  static const std::vector<std::pair<std::string, std::string>> placeholders = {
      {"Incident device name", "%device "}, {"Incident device description", "%des "},
      {"Monitor name", "%name "},           {"Event severity", "%severity "},
      {"Event date (yyyy-mm-dd)", "%date "}, {"Event time (hh:mm)", "%time "}};
  return placeholders;
}

bool IsAcceptedMailAddress(const std::string& address) {
  const std::size_t at = address.find('@');
  const std::size_t dot = address.rfind('.');
  // 0-based: the "@" at 1 or later; the last "." after it and at 3 or later.
  return at != std::string::npos && at >= 1 && dot != std::string::npos && dot > at && dot >= 3;
}

int ResponseTypeKind(int item) {
  switch (item) {
    case 0:
      return kResponseKindMail;
    case 1:
      return kResponseKindProcess;
    default:
      return -1;
  }
}

ResponseEditor::ResponseEditor(MonitorEditorHost& host)
    : host_(host), image_(std::make_unique<ResponseObject>()) {
  if (host_.Lists() != nullptr) handler_ = std::make_unique<VListViewHandler>(nullptr, host_.Lists());
}

ResponseEditor::~ResponseEditor() = default;

ResponseObject* ResponseEditor::Current() const {
  EngineData* model = host_.Model();
  return model != nullptr && currentId_ != 0 ? model->FindResponse(currentId_, true) : nullptr;
}

int ResponseEditor::Kind() const {
  const int kind = ResponseTypeKind(static_cast<int>(state_.Int("ResponseType")));
  return kind > 0 && state_.Has("ResponseType") ? kind : image_->Kind();
}

// ---- Overview ----

void ResponseEditor::ShowOverview() {
  page_ = ResponsePage::kOverview;
  stage_ = 0;
  PageChanged();
  selected_ = TreeRowTree::kNoRow;
  detailsCaption_ = "Details";
  responseTree_.Clear();
  counts_ = {};
  templates_.clear();
  buttonMode_ = Current() != nullptr ? 2 : 1;
  EngineData* model = host_.Model();
  if (model == nullptr) return;
  FillResponseTree(responseTree_, *model, currentId_, kTreeFilterPaused | kTreeFilterTemplates, 0);
  if (currentId_ != 0) {
    for (const RowId row : responseTree_.AllRows()) {
      if (responseTree_.Level(row) == 2 && responseTree_.Row(row)->id == currentId_) {
        SelectRow(row);
        break;
      }
    }
  }
  for (const ResponseObject* r = model->FirstResponse(); r != nullptr; r = r->Next()) {
    if (r->HasOption(kResponseDeleted)) continue;
    ++counts_.monitors;
    if (r->HasOption(kResponsePaused)) ++counts_.paused;
    if (r->HasOption(kResponseTemplate)) {
      ++counts_.templates;
      templates_.push_back({r->Id(), r->GetName() + " (" + ResponseKindName(r->Kind()) + ")"});
    }
  }
  std::stable_sort(templates_.begin(), templates_.end(),
                   [](const TemplateItem& a, const TemplateItem& b) { return a.caption < b.caption; });
}

ResponseObject* ResponseEditor::RowResponse(RowId row) const {
  EngineData* model = host_.Model();
  if (model == nullptr || !responseTree_.Exists(row) || responseTree_.Level(row) != 2) return nullptr;
  const std::int32_t id = responseTree_.Row(row)->id;
  return id == 0 ? nullptr : model->FindResponse(static_cast<std::int16_t>(id), true);
}

int ResponseEditor::SelectRow(RowId row) {
  selected_ = responseTree_.Exists(row) ? row : TreeRowTree::kNoRow;
  detailsCaption_ = "Details";
  if (selected_ == TreeRowTree::kNoRow) {
    buttonMode_ = 0;
    return buttonMode_;
  }
  if (responseTree_.Level(selected_) < 2) {
    buttonMode_ = 1;
    return buttonMode_;
  }
  buttonMode_ = 2;
  if (const ResponseObject* response = RowResponse(selected_)) {
    int direct = 0;
    int domains = 0;
    CountResponseTargets(*host_.Model(), response->Id(), direct, domains);
    detailsCaption_ = direct + domains > 0 ? "Details (" + std::to_string(direct) + " devices, " +
                                                 std::to_string(domains) + " domains)"
                                           : "Details (Not used)";
  }
  return buttonMode_;
}

void ResponseEditor::WriteDetails(RichTextSink& sink) {
  sink.Clear();
  EngineData* model = host_.Model();
  if (model == nullptr || selected_ == TreeRowTree::kNoRow) return;
  if (responseTree_.Level(selected_) < 2) {
    sink.SetStyle({.bold = true});
    sink.SetColour(RichColour::Blue());
    sink.SetPointSize(12);
    sink.AddLine(responseTree_.Row(selected_)->caption);
    sink.SetStyle({});
    sink.SetColour(RichColour::Black());
    sink.SetPointSize(10);
    sink.AddLine("");
    std::string description;
    for (const RowId child : responseTree_.Children(selected_)) {
      sink.SetBulletNumbering(true);
      sink.AddLine(responseTree_.Row(child)->caption);
      if (description.empty() && responseTree_.Level(selected_) == 1) {
        if (const ResponseObject* first = RowResponse(child)) description = ResponseKindDescription(first->Kind());
      }
    }
    sink.SetBulletNumbering(false);
    sink.AddLine("");
    if (!description.empty()) sink.AddLine(description);
    sink.AddLine("");
    return;
  }
  const ResponseObject* response = RowResponse(selected_);
  if (response == nullptr) return;
  WriteResponseSummary(response, sink, false, model);
  CountedArray<std::uint32_t> targets;
  ListResponseTargets(*model, response->Id(), true, &targets, true);
  if (targets.Count() == 0) return;
  std::vector<std::int32_t> ids{static_cast<std::int32_t>(targets.Count())};
  for (std::uint32_t i = 0; i < targets.Count(); ++i) ids.push_back(static_cast<std::int32_t>(targets[i]));
  WriteAssignedTargets(sink, "Response usage", &ids, *model);
}

// ---- Starting an edit ----

bool ResponseEditor::StartNew() {
  if (host_.IsChangeDenied() || host_.Model() == nullptr) return false;
  currentId_ = 0;
  image_->Image() = ResponseImage{};
  image_->Image().id = -1;
  state_ = PageState();
  stage_ = 0;
  ShowPage(ResponsePage::kName);
  return true;
}

bool ResponseEditor::StartEdit(bool copy) {
  if (host_.IsChangeDenied() || selected_ == TreeRowTree::kNoRow || responseTree_.Level(selected_) != 2) return false;
  if (responseTree_.Row(selected_)->id == 0) {
    ShowMessage("The response can not be edited. \nThe response type is unknown to this version of Quorvantis.",
                MessageIcon::kWarning);
    return false;
  }
  ResponseObject* found = RowResponse(selected_);
  if (found == nullptr) return false;
  currentId_ = found->Id();
  image_->Image() = found->Image();
  if (copy) {
    image_->Image().id = -1;
    image_->Image().revision = 0;
    image_->Image().created = TimeTag();
    image_->Image().modified = TimeTag();
    image_->SetName(CutUtf8("Copy of " + found->GetName(), kResponseNameMaxLength));
  }
  state_ = PageState();
  stage_ = 0;
  ShowPage(ResponsePage::kName);
  return true;
}

bool ResponseEditor::StartFromTemplate(std::int16_t templateId) {
  if (host_.IsChangeDenied() || host_.Model() == nullptr) return false;
  ResponseObject* found = host_.Model()->FindResponse(templateId, true);
  if (found == nullptr || !found->HasOption(kResponseTemplate)) return false;
  currentId_ = found->Id();
  image_->Image() = found->Image();
  image_->Image().options &= ~kResponseTemplate;
  image_->Image().id = -1;
  image_->Image().revision = 0;
  image_->Image().created = TimeTag();
  image_->Image().modified = TimeTag();
  std::memset(image_->Image().name, 0, sizeof(image_->Image().name));
  state_ = PageState();
  stage_ = 0;
  ShowPage(ResponsePage::kName);
  return true;
}

// ---- Wizard ----

std::string ResponseEditor::NextCaption() const {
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

std::string ResponseEditor::Headline() const {
  switch (page_) {
    case ResponsePage::kName:
      return "Response name and type";
    case ResponsePage::kTrigger:
      return "Set trigger conditions";
    case ResponsePage::kEmail:
      return "Email recipients";
    case ResponsePage::kProcess:
      return "Set process to be executed";
    case ResponsePage::kTargets:
      return "Select targets for this response";
    default:
      return "Response wizard. Overview";
  }
}

std::string ResponseEditor::RevisionText() const {
  const ResponseImage& image = image_->Image();
  if (image.revision == 0) return "";
  return "Revision " + std::to_string(image.revision) + ". Created: " + image.created.DateTimeText() +
         ". Modified: " + image.modified.DateTimeText();
}

bool ResponseEditor::TemplateVisible() const {
  return image_->Image().revision == 0 || image_->HasOption(kResponseTemplate);
}

void ResponseEditor::PageChanged() {
  if (page_ == ResponsePage::kOverview) {
    panel3_.clear();
  } else {
    panel3_ = image_->Id() == -1 ? "New" : "Edit";
    if (!image_->GetName().empty()) panel3_ += " " + image_->GetName();
    if (image_->Kind() != 0) panel3_ += " (" + ResponseKindName(image_->Kind()) + ")";
  }
  const bool wizard = page_ != ResponsePage::kOverview;
  if (wizard != busy_) {
    busy_ = wizard;
    host_.SetBusy(wizard);
  }
}

void ResponseEditor::ShowPage(ResponsePage page) {
  page_ = page;
  FillPage(page);
  PageChanged();
}

void ResponseEditor::FillPage(ResponsePage page) {
  switch (page) {
    case ResponsePage::kName:
      buttonMode_ = 5;
      if (stage_ == 0) {
        FillNamePage();
        stage_ = 1;
      }
      break;
    case ResponsePage::kTrigger:
      buttonMode_ = 3;
      FillTriggerPage();
      break;
    case ResponsePage::kEmail:
      buttonMode_ = 3;
      if (stage_ <= 1) {
        FillEmailPage();
        stage_ = 2;
      }
      break;
    case ResponsePage::kProcess:
      buttonMode_ = 3;
      if (stage_ <= 1) {
        FillProcessPage();
        stage_ = 2;
      }
      break;
    case ResponsePage::kTargets:
      buttonMode_ = 4;
      if (stage_ < 3) {
        FillTargets();
        stage_ = 3;
      }
      break;
    default:
      break;
  }
}

void ResponseEditor::FillNamePage() {
  const ResponseImage& image = image_->Image();
  state_.Set("Name_Name", image_->GetName());
  switch (image.kind) {
    case kResponseKindMail:
      state_.SetInt("ResponseType", 0);
      break;
    case kResponseKindProcess:
      state_.SetInt("ResponseType", 1);
      break;
    case kResponseKindLog:
    case kResponseKindShutdown:
      state_.SetInt("ResponseType", -1);
      break;
    default:
      state_.SetInt("ResponseType", lastType_);  // a new record: the last type chosen
      break;
  }
  state_.SetBool("Name_Pause", image_->HasOption(kResponsePaused));
  state_.SetBool("Name_Template", image_->HasOption(kResponseTemplate));
}

void ResponseEditor::FillTriggerPage() {
  const ResponseImage& image = image_->Image();
  state_.SetBool("Trigger_Tres", image_->HasOption(kResponseTriggerSeverity));
  state_.SetBool("Trigger_Time", image_->HasOption(kResponseTriggerDuration));
  state_.SetBool("Trigger_Occ", image_->HasOption(kResponseTriggerOccurrence));
  state_.SetInt("EventMustMeet", image_->HasOption(kResponseAllConditions) ? 1 : 0);
  state_.SetInt("ResponseMode", image_->HasOption(kResponseApprovedPairsOnly) ? 1 : 0);
  state_.SetBool("EventDevice", !image_->HasOption(kResponseIgnoreDeviceEvents));
  state_.SetBool("EventUser", !image_->HasOption(kResponseIgnoreUserEvents));
  state_.SetInt("TresholdLevel", Clamp(image.severity, 1, 99));
  state_.SetInt("Name_Time", Clamp(image.duration, 1, 999));
  state_.SetInt("Name_Occur", Clamp(image.occurrence, 1, 99));
}

void ResponseEditor::FillEmailPage() {
  const ResponseImage& image = image_->Image();
  state_.Set("MailAddress", "");
  addresses_.clear();
  state_.Set("ServerName", "");
  state_.Set("SenderName", "");
  state_.SetInt("Port", kResponseDefaultMailPort);
  state_.SetBool("SMTP_Custom", false);
  if (EngineData* model = host_.Model()) {
    model->FillRunAsComboBox(logins_, static_cast<std::int32_t>(image.loginId), true, true, true, "Default");
  }
  state_.SetInt("SecLogin", logins_.SelectedIndex() >= 0 ? logins_.ValueAt(logins_.SelectedIndex()) : 0);
  if (image.revision == 0) return;  // a new record or a copy: no addresses, the default server
  for (std::string& address : ParseCommaText(image_->Targets())) {
    if (!address.empty()) addresses_.push_back(std::move(address));
  }
  std::sort(addresses_.begin(), addresses_.end());
  if (image_->HasOption(kResponseOwnMailServer)) {
    state_.Set("ServerName", image_->MailServerName());
    state_.Set("SenderName", image_->MailSender());
    state_.SetInt("Port", image.mailPort);
    state_.SetBool("SMTP_Custom", true);
  }
}

void ResponseEditor::FillProcessPage() {
  const std::string text = image_->Targets();
  if (text.empty()) {
    state_.Set("ProcessName", "");
    state_.Set("StartDir", "");
    state_.Set("Param", "");
    state_.SetInt("ParameterLength", 0);
    return;
  }
  const std::vector<std::string> parts = ParseCommaText(text);
  state_.Set("ProcessName", parts.size() > 0 ? parts[0] : "");
  state_.Set("StartDir", parts.size() > 1 ? parts[1] : "");
  state_.Set("Param", parts.size() > 2 ? parts[2] : "");
  state_.SetInt("ParameterLength", image_->Image().maxParameterLength);
}

void ResponseEditor::FillTargets() {
  targetTree_.Clear();
  if (image_->HasOption(kResponseTemplate) || state_.Bool("Name_Template")) {
    targetsEnabled_ = false;
    targetCaption_ = "Targets cannot be set on Templates";
    return;
  }
  targetsEnabled_ = true;
  EngineData* model = host_.Model();
  if (model == nullptr || handler_ == nullptr) return;
  CountedArray<std::uint32_t> ids;
  if (image_->Id() > 0) ListResponseTargets(*model, image_->Id(), true, &ids, true);
  if (!image_->HasOption(kResponseIgnoreUserEvents)) {
    handler_->FillTargetTree(targetTree_, model->FirstUser(), &ids, false, showObsolete_);
  }
  if (!image_->HasOption(kResponseIgnoreDeviceEvents)) {
    handler_->FillTargetTree(targetTree_, model->FirstDevice(), &ids, false, showObsolete_);
  }
  UpdateTargetCaption();
}

void ResponseEditor::SetShowObsolete(bool on) {
  showObsolete_ = on;
  if (page_ == ResponsePage::kTargets) FillTargets();
}

void ResponseEditor::UpdateTargetCaption() {
  int domains = 0;
  int implied = 0;
  int members = 0;
  VListViewHandler::ApplyDomainInheritance(targetTree_, &domains, &implied, &members);
  targetCaption_ = "Response target selection ";
  if (domains > 0 || implied + members > 0) {
    targetCaption_ += " (";
    if (domains > 0) targetCaption_ += std::to_string(domains) + " domains. ";
    if (implied + members > 0) targetCaption_ += std::to_string(implied + members) + " devices and users.";
    targetCaption_ += ")";
  }
}

void ResponseEditor::TargetClicked(RowId row, bool checked) {
  if (!targetTree_.Exists(row) || !targetsEnabled_) return;
  if (targetTree_.CheckType(row) != RowCheckType::kNone) {
    targetTree_.SetCheckState(row, checked ? RowCheckState::kChecked : RowCheckState::kUnchecked);
  }
  UpdateTargetCaption();
}

bool ResponseEditor::AddAddress() {
  const std::string address(TextTools::Trim(state_.Text("MailAddress")));
  if (address.empty()) return false;
  for (const std::string& listed : addresses_) {
    if (TextTools::EqualsIgnoringCaseAscii(listed, address)) return false;
  }
  if (!IsAcceptedMailAddress(address)) {
    ShowMessage("Address not valid", MessageIcon::kError, "Error");
    return false;
  }
  addresses_.insert(std::upper_bound(addresses_.begin(), addresses_.end(), address), address);
  return true;
}

void ResponseEditor::DeleteAddresses(const std::vector<int>& positions) {
  std::vector<int> sorted = positions;
  std::sort(sorted.rbegin(), sorted.rend());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (const int position : sorted) {
    if (position >= 0 && position < static_cast<int>(addresses_.size())) addresses_.erase(addresses_.begin() + position);
  }
}

void ResponseEditor::InsertPlaceholder(int tag) {
  const auto& placeholders = ResponsePlaceholders();
  if (tag < 1 || tag > static_cast<int>(placeholders.size())) return;
  state_.Set("Param", state_.Text("Param") + placeholders[static_cast<std::size_t>(tag - 1)].second);
}

PageCheck ResponseEditor::CheckTrigger() {
  if (!state_.Bool("Trigger_Tres") && !state_.Bool("Trigger_Time") && !state_.Bool("Trigger_Occ")) {
    return PageCheck::Fail("One or more trigger conditions must be set", "Trigger_Tres");
  }
  if (!state_.Bool("EventDevice") && !state_.Bool("EventUser")) {
    return PageCheck::Fail("The response most be configured to respond to either device or user events",
                           "EventDevice");
  }
  if (ResponseTypeKind(static_cast<int>(state_.Int("ResponseType"))) < 0) {
    return PageCheck::Fail("Please select an event type", "ResponseType");
  }
  return PageCheck::Pass();
}

PageCheck ResponseEditor::CheckEmail() {
  if (addresses_.empty()) return PageCheck::Fail("Cannot continue without mail recipients", "MailAddress");
  if (!state_.Bool("SMTP_Custom")) return PageCheck::Pass();
  if (std::string(TextTools::Trim(state_.Text("ServerName"))).empty()) {
    return PageCheck::Fail("Please enter a mail server name", "ServerName");
  }
  const long long port = state_.Int("Port");
  if (port < 1 || port > 65535) return PageCheck::Fail("Please enter a port between 1 and 65535", "Port");
  return PageCheck::Pass();
}

PageCheck ResponseEditor::CheckProcess() {
  const std::string program(TextTools::Trim(state_.Text("ProcessName")));
  if (program.empty()) return PageCheck::Fail("Please enter a process to run", "ProcessName");
  // The engine starts a program only by its full path.
  if (program.front() != '/') return PageCheck::Fail("Please enter the full path of the process to run", "ProcessName");
  const long long length = state_.Int("ParameterLength");
  if (length < 0 || length > 65535) {
    return PageCheck::Fail("Please enter a maximum parameter length between 0 and 65535", "ParameterLength");
  }
  return PageCheck::Pass();
}

PageCheck ResponseEditor::Next() {
  PageCheck check;
  switch (page_) {
    case ResponsePage::kOverview:
      if (buttonMode_ == 1) {
        StartNew();
      } else if (buttonMode_ == 2) {
        StartEdit(false);
      }
      return check;
    case ResponsePage::kName:
      if (std::string(TextTools::Trim(state_.Text("Name_Name"))).empty()) {
        check = PageCheck::Fail("Please enter a name for this event", "Name_Name");
      } else {
        ShowPage(ResponsePage::kTrigger);
      }
      break;
    case ResponsePage::kTrigger:
      check = CheckTrigger();
      if (check.passed) {
        const int item = static_cast<int>(state_.Int("ResponseType"));
        lastType_ = item;
        image_->Image().kind = static_cast<std::uint8_t>(ResponseTypeKind(item));
        ShowPage(item == 0 ? ResponsePage::kEmail : ResponsePage::kProcess);
      }
      break;
    case ResponsePage::kEmail:
      check = CheckEmail();
      if (check.passed) ShowPage(ResponsePage::kTargets);
      break;
    case ResponsePage::kProcess:
      check = CheckProcess();
      if (check.passed) ShowPage(ResponsePage::kTargets);
      break;
    case ResponsePage::kTargets:
      Save();
      break;
  }
  if (!check.passed) ShowMessage(check.message);
  return check;
}

void ResponseEditor::Previous() {
  switch (page_) {
    case ResponsePage::kEmail:
    case ResponsePage::kProcess:
      stage_ = std::max(0, stage_ - 1);
      ShowPage(ResponsePage::kTrigger);
      break;
    case ResponsePage::kTrigger:
      stage_ = std::max(0, stage_ - 1);
      ShowPage(ResponsePage::kName);
      break;
    case ResponsePage::kTargets:
      stage_ = std::max(0, stage_ - 1);
      ShowPage(Kind() == kResponseKindMail ? ResponsePage::kEmail : ResponsePage::kProcess);
      break;
    default:
      break;
  }
}

void ResponseEditor::Cancel() { ShowOverview(); }

bool ResponseEditor::TakeOpenOrder() {
  if (page_ != ResponsePage::kOverview) return false;
  ShowOverview();
  return true;
}

void ResponseEditor::Close() {
  if (busy_) {
    busy_ = false;
    host_.SetBusy(false);
  }
}

void ResponseEditor::ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) {
  host_.Messages().Show(text, title.empty() ? kCaption : title, MessageButtons::kOk, icon);
}

// ---- Save and delete ----

int ResponseEditor::Record(const std::string& kind, int result) {
  commits_.push_back({kind, result});
  return result;
}

void ResponseEditor::SaveTriggerInto(ResponseObject& record) const {
  ResponseImage& image = record.Image();
  std::uint32_t options = image.options & ~kEditedOptions;
  const auto set = [&](std::uint32_t bit, bool on) {
    if (on) options |= bit;
  };
  set(kResponsePaused, state_.Bool("Name_Pause"));
  set(kResponseTriggerSeverity, state_.Bool("Trigger_Tres"));
  set(kResponseTriggerOccurrence, state_.Bool("Trigger_Occ"));
  set(kResponseTriggerDuration, state_.Bool("Trigger_Time"));
  set(kResponseIgnoreDeviceEvents, !state_.Bool("EventDevice"));
  set(kResponseIgnoreUserEvents, !state_.Bool("EventUser"));
  set(kResponseApprovedPairsOnly, state_.Int("ResponseMode") == 1);
  set(kResponseAllConditions, state_.Int("EventMustMeet") == 1);
  set(kResponseTemplate, state_.Bool("Name_Template"));
  image.options = options;
  image.severity = static_cast<std::uint16_t>(Clamp(state_.Int("TresholdLevel"), 1, 99));
  image.duration = static_cast<std::int16_t>(Clamp(state_.Int("Name_Time"), 1, 999));
  image.occurrence = static_cast<std::int16_t>(Clamp(state_.Int("Name_Occur"), 1, 99));
}

void ResponseEditor::StoreTargets(std::int16_t id, bool hadRecord) {
  EngineData& model = *host_.Model();
  CountedArray<std::uint32_t> checked;
  if (!state_.Bool("Name_Template") && !image_->HasOption(kResponseTemplate)) {
    VListViewHandler::CollectCheckedIds(targetTree_, checked);
  }
  // The approved pairings of this response, kept for the targets that stay.
  const std::vector<KeptPairing> kept = hadRecord ? TakePairings(model, 0, id) : std::vector<KeptPairing>{};
  if (hadRecord && RemoveResponseEverywhere(model, id, true) > 0) {
    Record("RemoveResponseEverywhere", model.LastCommitResult());
  }
  for (std::uint32_t i = 0; i < checked.Count(); ++i) {
    if ((checked[i] & kTargetDomainBit) != 0) continue;
    if (AddResponseToNode(model, checked[i], id, true) == 1) Record("DD_Monitor", model.LastCommitResult());
  }
  for (std::uint32_t i = 0; i < checked.Count(); ++i) {
    if ((checked[i] & kTargetDomainBit) == 0) continue;
    if (AddResponseToDomain(model, static_cast<std::int16_t>(checked[i] & 0xFFFF), id, false, true) == 1) {
      Record("DWG_Monitor", model.LastCommitResult());
    }
  }
  if (RestorePairings(model, kept) > 0) Record("MonResPair", model.CommitPairings());
}

bool ResponseEditor::Save() {
  EngineData* model = host_.Model();
  commits_.clear();
  commitWarning_.clear();
  if (model == nullptr) return false;
  SaveErrorTap tap(*model);
  ResponseObject* existing = image_->Id() == -1 ? nullptr : model->FindResponse(image_->Id(), true);
  const bool vanished = image_->Id() != -1 && existing == nullptr;
  const TimeTag now = TimeTag::FromRaw(TimeTag::Pack(host_.Now()));
  ResponseObject record;
  if (existing == nullptr) {
    const std::int16_t id = NextResponseId(model->store.highestResponseId);
    if (id == 0) {
      ShowMessage("No more response ids are available in this database");
      return false;
    }
    model->store.highestResponseId = static_cast<std::uint16_t>(id);
    record.Image().id = id;
    record.Image().revision = 1;
    record.Image().created = now;
  } else {
    record.Image() = image_->Image();
    record.Image().revision = static_cast<std::uint16_t>(record.Image().revision + 1);
  }
  ResponseImage& image = record.Image();
  std::memset(image.targets, 0, sizeof(image.targets));
  image.modified = now;
  record.SetName(CutUtf8(std::string(TextTools::Trim(state_.Text("Name_Name"))), kResponseNameMaxLength));
  image.kind = static_cast<std::uint8_t>(Kind());
  SaveTriggerInto(record);
  image.loginId = 0;
  if (image.kind == kResponseKindMail) {
    image.loginId = static_cast<std::uint32_t>(state_.Int("SecLogin"));
    if (state_.Bool("SMTP_Custom")) {
      image.options |= kResponseOwnMailServer;
    } else {
      image.options &= ~kResponseOwnMailServer;
    }
    std::string list = ComposeCommaText(addresses_);
    record.SetTargets(CutUtf8(list, sizeof(image.targets) - 1));
    record.SetMailServerName(CutUtf8(state_.Text("ServerName"), sizeof(image.mailServer) - 1));
    record.SetMailSender(CutUtf8(state_.Text("SenderName"), sizeof(image.mailSender) - 1));
    image.mailPort = static_cast<std::uint32_t>(Clamp(state_.Int("Port"), 0, 65535));
  } else if (image.kind == kResponseKindProcess) {
    const std::string text = ComposeCommaText({std::string(TextTools::Trim(state_.Text("ProcessName"))),
                                               state_.Text("StartDir"), state_.Text("Param")});
    record.SetTargets(CutUtf8(text, sizeof(image.targets) - 1));
    image.maxParameterLength = static_cast<std::uint16_t>(Clamp(state_.Int("ParameterLength"), 0, 65535));
  }
  const std::int16_t id = record.Id();
  StoreTargets(id, existing != nullptr);

  ResponseObject* stored = nullptr;
  if (existing == nullptr) {
    auto fresh = std::make_unique<ResponseObject>();
    fresh->Image() = record.Image();
    stored = model->InsertResponseAtHead(std::move(fresh));
  } else {
    existing->Image() = record.Image();  // the chain link and the run-time list live outside the image
    stored = existing;
  }
  currentId_ = stored->Id();
  savedId_ = stored->Id();
  const auto bytes = stored->ToBytes();
  const int answer = Record("Response", host_.Commit("Response", bytes.data(), static_cast<int>(bytes.size())));
  host_.MonitorsChanged();

  std::vector<std::string> reasons = tap.texts;
  for (const MonitorCommit& commit : commits_) {
    if (commit.result < 0 && reasons.empty()) reasons.push_back(SaveRefusalReason(commit.result));
  }
  if (answer < 0 && reasons.empty()) reasons.push_back(SaveRefusalReason(answer));
  if (vanished) {
    ShowMessage("The response was removed from the database while it was edited; it was saved as a new response.",
                MessageIcon::kInformation);
  }
  ShowOverview();
  if (!reasons.empty()) {
    commitWarning_ = "The response was changed in this console but the change was not sent to the engine: " +
                     reasons.front();
    panel3_ = "Not sent: " + reasons.front();
    ShowMessage(commitWarning_, MessageIcon::kWarning);
  }
  return true;
}

std::string ResponseEditor::Delete() {
  if (host_.IsChangeDenied()) return "denied";
  ResponseObject* response = RowResponse(selected_);
  if (response == nullptr) return "none";
  int direct = 0;
  int domains = 0;
  CountResponseTargets(*host_.Model(), response->Id(), direct, domains);
  if (direct + domains > 0) {
    ShowMessage("This response is currently in use, and cannot be deleted.");
    return "in-use";
  }
  if (host_.Messages().Show("Press 'Yes' to delete this response.", kCaption, MessageButtons::kYesNo,
                            MessageIcon::kQuestion) != MessageResult::kYes) {
    return "cancelled";
  }
  commits_.clear();
  commitWarning_.clear();
  response->Image().options |= kResponseDeleted;
  const auto bytes = response->ToBytes();
  const int answer = Record("Response", host_.Commit("Response", bytes.data(), static_cast<int>(bytes.size())));
  host_.MonitorsChanged();
  currentId_ = 0;
  ShowOverview();
  if (answer < 0) {
    commitWarning_ = "The response was deleted in this console but the change was not sent to the engine: " +
                     SaveRefusalReason(answer);
    panel3_ = "Not sent: " + SaveRefusalReason(answer);
    ShowMessage(commitWarning_, MessageIcon::kWarning);
  }
  return "deleted";
}

}  // namespace qv
