#include "console/editors/response_editor.h"

#include <algorithm>
#include <cstring>

#include "common/base/comma_text.h"
#include "common/base/counted_array.h"
#include "common/base/rich_text.h"
#include "common/base/text_tools.h"
#include "common/base/time_tag.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/presentation/object_trees.h"
#include "common/presentation/summary_pages.h"
#include "console/editors/response_file.h"
#include "console/editors/save_support.h"
#include "console/framework/console_services.h"
#include "console/framework/edit_limits.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

namespace {

constexpr std::uint32_t kEditedOptions = kResponsePaused | kResponseTriggerSeverity | kResponseTriggerOccurrence |
                                         kResponseTriggerDuration | kResponseIgnoreDeviceEvents |
                                         kResponseIgnoreUserEvents | kResponseApprovedPairsOnly |
                                         kResponseAllConditions | kResponseTemplate;

long long Clamp(long long value, long long low, long long high) { return std::max(low, std::min(high, value)); }

void SetOptionBit(std::uint32_t& options, std::uint32_t bit, bool on) { options = on ? (options | bit) : (options & ~bit); }

const EditorWords kResponseWords{"Response Wizard",
                                 "response",
                                 "Response",
                                 "Response target selection ",
                                 "The response can not be edited. \nThe response type is unknown to this version of Quorvantis.",
                                 MessageIcon::kWarning,
                                 "Press 'Yes' to delete this response.",
                                 GroupDetailsLook::kPlain};

const TargetFunctions kResponseTargets{&RemoveResponseEverywhere, &AddResponseToNodeOnly, &AddResponseToDomains,
                                       "RemoveResponseEverywhere", false};

}  // namespace

const std::vector<std::pair<std::string, std::string>>& ResponsePlaceholders() {
  static const std::vector<std::pair<std::string, std::string>> placeholders = {
      {"Incident device name", "%device "}, {"Incident device description", "%des "},
      {"Monitor name", "%name "},           {"Event severity", "%severity "},
      {"Event date (yyyy-mm-dd)", "%date "}, {"Event time (hh:mm)", "%time "}};
  return placeholders;
}

const std::vector<PageText>& ResponsePageTexts() {
  static const std::vector<PageText> texts{
      {"Name", "Name_Name", "The name", kResponseNameMaxLength},
      {"Email", "ServerName", "The server name", sizeof(ResponseImage::mailServer) - 1},
      {"Email", "SenderName", "The sender", sizeof(ResponseImage::mailSender) - 1},
  };
  return texts;
}

std::size_t ProcessTextUse(const std::string& program, const std::string& folder, const std::string& parameters) {
  return ComposeCommaText({std::string(TextTools::Trim(program)), folder, parameters}).size();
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
    : EditorRules(host, kResponseWords), image_(std::make_unique<ResponseObject>()) {}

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
  ClearOverview();
  buttonMode_ = Current() != nullptr ? 2 : 1;
  EngineData* model = host_.Model();
  if (model == nullptr) return;
  FillResponseTree(overviewTree_, *model, currentId_, kTreeFilterPaused | kTreeFilterTemplates, 0);
  OrderOverview();
  SelectCurrent();
  TallyRecords(model->FirstResponse(), kResponseDeleted, kResponsePaused, kResponseTemplate,
               [](const ResponseObject& r) { return ResponseKindName(r.Kind()); });
}

ResponseObject* ResponseEditor::RowResponse(RowId row) const {
  EngineData* model = host_.Model();
  if (model == nullptr || !overviewTree_.Exists(row) || overviewTree_.Level(row) != 2) return nullptr;
  const std::int32_t id = overviewTree_.Row(row)->id;
  return id == 0 ? nullptr : model->FindResponse(static_cast<std::int16_t>(id), true);
}

void ResponseEditor::DescribeSelected() {
  if (const ResponseObject* response = RowResponse(selected_)) {
    int direct = 0;
    int domains = 0;
    CountResponseTargets(*host_.Model(), response->Id(), direct, domains);
    detailsCaption_ = direct + domains > 0 ? "Details (" + std::to_string(direct) + " devices, " +
                                                 std::to_string(domains) + " domains)"
                                           : "Details (Not used)";
  }
}

void ResponseEditor::WriteRecordDetails(RichTextSink& sink, EngineData& model) {
  const ResponseObject* response = RowResponse(selected_);
  if (response == nullptr) return;
  WriteResponseSummary(response, sink, false, &model);
  CountedArray<std::uint32_t> targets;
  ListResponseTargets(model, response->Id(), true, &targets, true);
  WriteTargetUsage(sink, "Response usage", targets);
}

std::string ResponseEditor::RowKindHelp(RowId row) const {
  const ResponseObject* first = RowResponse(row);
  return first != nullptr ? ResponseKindDescription(first->Kind()) : std::string();
}

// ---- Starting an edit ----

bool ResponseEditor::StartNew() {
  if (host_.IsChangeDenied() || host_.Model() == nullptr) return false;
  image_->Image() = ResponseImage{};
  image_->Image().id = -1;
  OpenWizard(0);
  return true;
}

bool ResponseEditor::StartEdit(bool copy) {
  if (!MayEditSelected()) return false;
  ResponseObject* found = RowResponse(selected_);
  if (found == nullptr) return false;
  image_->Image() = found->Image();
  if (copy) {
    ClearSaveMarks(image_->Image());
    image_->SetName(CutUtf8("Copy of " + found->GetName(), kResponseNameMaxLength));
  }
  OpenWizard(found->Id());
  if (!copy) KeepBaseline(found->Id(), found->ToBytes());
  return true;
}

bool ResponseEditor::StartFromTemplate(std::int16_t templateId) {
  if (host_.IsChangeDenied() || host_.Model() == nullptr) return false;
  ResponseObject* found = host_.Model()->FindResponse(templateId, true);
  if (found == nullptr || !found->HasOption(kResponseTemplate)) return false;
  TakeTemplate(image_->Image(), found->Image(), kResponseTemplate);
  OpenWizard(found->Id());
  return true;
}

// ---- Wizard ----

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
  NotePage(page_ == ResponsePage::kOverview, image_->Id(), image_->GetName(),
           image_->Kind() != 0 ? ResponseKindName(image_->Kind()) : std::string());
}

void ResponseEditor::OpenWizard(std::int16_t currentId) {
  BeginEdit(currentId);
  addressesStored_ = false;
  ShowPage(ResponsePage::kName);
}

void ResponseEditor::StoreLeftPage() {
  ResponseObject& image = *image_;
  switch (page_) {
    case ResponsePage::kName:
      image.SetName(CutUtf8(std::string(TextTools::Trim(state_.Text("Name_Name"))), kResponseNameMaxLength));
      SetOptionBit(image.Image().options, kResponsePaused, state_.Bool("Name_Pause"));
      SetOptionBit(image.Image().options, kResponseTemplate, state_.Bool("Name_Template"));
      break;
    case ResponsePage::kTrigger:
      SaveTriggerInto(image);
      break;
    case ResponsePage::kEmail:
      SaveEmailInto(image);
      addressesStored_ = true;
      break;
    case ResponsePage::kProcess:
      SaveProcessInto(image);
      addressesStored_ = false;  // the shared text holds the program now
      break;
    case ResponsePage::kTargets:
      KeepTargetTicks();
      break;
    default:
      break;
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
  state_.SetInt("TresholdLevel", Clamp(image.severity, kResponseMinThreshold, kResponseMaxThreshold));
  state_.SetInt("Name_Time", Clamp(image.duration, kResponseMinDuration, kResponseMaxDuration));
  state_.SetInt("Name_Occur", Clamp(image.occurrence, kResponseMinOccurrence, kResponseMaxOccurrence));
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
  // A new record or a copy starts with no addresses and the default server,
  // until the user has left this page once.
  if (image.revision == 0 && !addressesStored_) return;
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
    handler_->FillTargetTree(targetTree_, model->FirstUser(), TargetTicks(ids), false, showObsolete_);
  }
  if (!image_->HasOption(kResponseIgnoreDeviceEvents)) {
    handler_->FillTargetTree(targetTree_, model->FirstDevice(), TargetTicks(ids), false, showObsolete_);
  }
  UpdateTargetCaption();
}

void ResponseEditor::TargetClicked(RowId row, bool checked) {
  if (targetsEnabled_) ClickTarget(row, checked);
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
  std::vector<std::string> joined = addresses_;
  joined.insert(std::upper_bound(joined.begin(), joined.end(), address), address);
  // The record keeps the recipients joined: an address that would not fit
  // is refused whole, never cut from the end at the save.
  if (const std::size_t use = ComposeCommaText(joined).size(); use > kResponseTargetsRoom) {
    ShowMessage("Not added: " + FieldRoomRefusal("the recipients", use, kResponseTargetsRoom), MessageIcon::kError,
                "Error");
    return false;
  }
  addresses_ = std::move(joined);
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
  PutProcessText("Param", state_.Text("Param") + placeholders[static_cast<std::size_t>(tag - 1)].second);
}

bool ResponseEditor::PutProcessText(const std::string& control, const std::string& text) {
  const auto part = [&](const char* name) { return name == control ? text : state_.Text(name); };
  const std::size_t use = ProcessTextUse(part("ProcessName"), part("StartDir"), part("Param"));
  if (use > kResponseTargetsRoom) {
    ShowMessage(FieldRoomRefusal("The program, startup directory and parameters", use, kResponseTargetsRoom));
    return false;
  }
  state_.Set(control, text);
  return true;
}

PageCheck ResponseEditor::CheckPageFields() const {
  switch (page_) {
    case ResponsePage::kName:
      return CheckPageTexts(state_, ResponsePageTexts(), "Name");
    case ResponsePage::kEmail:
      return CheckPageTexts(state_, ResponsePageTexts(), "Email");
    case ResponsePage::kProcess: {
      const std::size_t use = ProcessTextUse(state_.Text("ProcessName"), state_.Text("StartDir"), state_.Text("Param"));
      if (use <= kResponseTargetsRoom) return PageCheck::Pass();
      return PageCheck::Fail(FieldRoomRefusal("The program, startup directory and parameters", use, kResponseTargetsRoom),
                             "Param");
    }
    default:
      return PageCheck::Pass();
  }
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
  if (PageCheck texts = CheckPageFields(); !texts.passed) return texts;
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
  return CheckPageFields();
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
      } else if (check = CheckPageFields(); check.passed) {
        StoreLeftPage();
        ShowPage(ResponsePage::kTrigger);
      }
      break;
    case ResponsePage::kTrigger:
      check = CheckTrigger();
      if (check.passed) {
        StoreLeftPage();
        const int item = static_cast<int>(state_.Int("ResponseType"));
        lastType_ = item;
        image_->Image().kind = static_cast<std::uint8_t>(ResponseTypeKind(item));
        ShowPage(item == 0 ? ResponsePage::kEmail : ResponsePage::kProcess);
      }
      break;
    case ResponsePage::kEmail:
      check = CheckEmail();
      if (check.passed) {
        StoreLeftPage();
        ShowPage(ResponsePage::kTargets);
      }
      break;
    case ResponsePage::kProcess:
      check = CheckProcess();
      if (check.passed) {
        StoreLeftPage();
        ShowPage(ResponsePage::kTargets);
      }
      break;
    case ResponsePage::kTargets:
      Save();
      break;
  }
  if (!check.passed) ShowMessage(check.message);
  return check;
}

void ResponseEditor::Previous() {
  if (page_ == ResponsePage::kOverview || page_ == ResponsePage::kName) return;
  // What the page holds goes into the working record: the page the user
  // comes back to is filled from it. A text that the record cannot keep
  // stays on the page, refused, rather than coming back cut.
  if (const PageCheck texts = CheckPageFields(); !texts.passed) {
    ShowMessage(texts.message);
    return;
  }
  StoreLeftPage();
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

// ---- Save and delete ----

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
  image.severity =
      static_cast<std::uint16_t>(Clamp(state_.Int("TresholdLevel"), kResponseMinThreshold, kResponseMaxThreshold));
  image.duration = static_cast<std::int16_t>(Clamp(state_.Int("Name_Time"), kResponseMinDuration, kResponseMaxDuration));
  image.occurrence =
      static_cast<std::int16_t>(Clamp(state_.Int("Name_Occur"), kResponseMinOccurrence, kResponseMaxOccurrence));
}

void ResponseEditor::SaveEmailInto(ResponseObject& record) const {
  ResponseImage& image = record.Image();
  image.loginId = static_cast<std::uint32_t>(state_.Int("SecLogin"));
  SetOptionBit(image.options, kResponseOwnMailServer, state_.Bool("SMTP_Custom"));
  record.SetTargets(CutUtf8(ComposeCommaText(addresses_), sizeof(image.targets) - 1));
  record.SetMailServerName(CutUtf8(state_.Text("ServerName"), sizeof(image.mailServer) - 1));
  record.SetMailSender(CutUtf8(state_.Text("SenderName"), sizeof(image.mailSender) - 1));
  image.mailPort = static_cast<std::uint32_t>(Clamp(state_.Int("Port"), 0, 65535));
}

void ResponseEditor::SaveProcessInto(ResponseObject& record) const {
  ResponseImage& image = record.Image();
  const std::string text = ComposeCommaText(
      {std::string(TextTools::Trim(state_.Text("ProcessName"))), state_.Text("StartDir"), state_.Text("Param")});
  record.SetTargets(CutUtf8(text, sizeof(image.targets) - 1));
  image.maxParameterLength = static_cast<std::uint16_t>(Clamp(state_.Int("ParameterLength"), 0, 65535));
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
    const std::int16_t id = ClaimId(model->store.highestResponseId);
    if (id == 0) return false;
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
    SaveEmailInto(record);
  } else if (image.kind == kResponseKindProcess) {
    SaveProcessInto(record);
  }
  int answer = 0;
  {
    // The target records and the record itself through one open of the
    // commit file; its lock goes before any message box.
    CommitFileBurst burst = model->CommitBurst();
    const std::int16_t id = record.Id();
    StoreTargets(kResponseTargets, id, existing != nullptr,
                 !state_.Bool("Name_Template") && !image_->HasOption(kResponseTemplate));

    ResponseObject* stored = nullptr;
    std::optional<FieldMark> mark;
    if (existing == nullptr) {
      auto fresh = std::make_unique<ResponseObject>();
      fresh->Image() = record.Image();
      stored = model->InsertResponseAtHead(std::move(fresh));
    } else {
      // The chain link and the run-time list live outside the image; of
      // the image, what this edit changed.
      mark = TakeSaved(existing->Id(), record.ToBytes(),
                       {reinterpret_cast<std::uint8_t*>(&existing->Image()), sizeof(ResponseImage)});
      stored = existing;
    }
    const auto bytes = stored->ToBytes();
    answer = CommitStored(stored->Id(), bytes, mark ? &*mark : nullptr);
  }
  FinishSave(tap.texts, answer, vanished);
  return true;
}

bool ResponseEditor::SelectedInUse() {
  int direct = 0;
  int domains = 0;
  CountResponseTargets(*host_.Model(), RowResponse(selected_)->Id(), direct, domains);
  return direct + domains > 0;
}

std::vector<std::uint8_t> ResponseEditor::MarkSelectedDeleted(std::vector<std::uint8_t>& before) {
  ResponseObject* response = RowResponse(selected_);
  const auto was = response->ToBytes();
  before.assign(was.begin(), was.end());
  response->Image().options |= kResponseDeleted;
  const auto bytes = response->ToBytes();
  return {bytes.begin(), bytes.end()};
}

}  // namespace qv
