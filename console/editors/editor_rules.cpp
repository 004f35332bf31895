#include "console/editors/editor_rules.h"

#include <algorithm>
#include <string_view>

#include "common/base/rich_text.h"
#include "common/model/commit_id_delta.h"
#include "common/model/id_list_commits.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/presentation/summary_pages.h"
#include "console/editors/save_support.h"
#include "console/framework/cell_text_order.h"
#include "console/framework/delete_question.h"
#include "console/framework/send_check.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

std::int16_t NextMonitorId(std::uint16_t highest) {
  if (highest >= 0x7FFF) return 0;
  return static_cast<std::int16_t>(highest + 1);
}

EditorRules::EditorRules(MonitorEditorHost& host, const EditorWords& words) : host_(host), words_(words) {
  if (host_.Lists() != nullptr) handler_ = std::make_unique<VListViewHandler>(nullptr, host_.Lists());
}

EditorRules::~EditorRules() = default;

// ---- Overview ----

void EditorRules::ClearOverview() {
  selected_ = TreeRowTree::kNoRow;
  detailsCaption_ = "Details";
  overviewTree_.Clear();
  counts_ = {};
  templates_.clear();
}

EditorRules::RowId EditorRules::RecordRow(std::int64_t id) const {
  for (const RowId row : overviewTree_.AllRows()) {
    if (overviewTree_.Level(row) == 2 && overviewTree_.Row(row)->id == id) return row;
  }
  return TreeRowTree::kNoRow;
}

namespace {

// A kind group's caption without its count: "Ping (3)" sorts as "Ping".
std::string_view GroupName(std::string_view caption) {
  const std::size_t open = caption.rfind(" (");
  if (open == std::string_view::npos || caption.back() != ')') return caption;
  for (std::size_t i = open + 2; i + 1 < caption.size(); ++i) {
    if (caption[i] < '0' || caption[i] > '9') return caption;
  }
  return caption.substr(0, open);
}

}  // namespace

void EditorRules::OrderOverview() {
  overviewTree_.Sort([this](RowId a, RowId b) {
    const int level = overviewTree_.Level(a);
    if (level == 0) return false;
    const TreeRowRecord& first = *overviewTree_.Row(a);
    const TreeRowRecord& second = *overviewTree_.Row(b);
    const int order = level == 1 ? CompareCellTexts(GroupName(first.caption), GroupName(second.caption))
                                 : CompareCellTexts(first.caption, second.caption);
    return order != 0 ? order < 0 : first.id < second.id;
  });
}

void EditorRules::SelectCurrent() {
  if (currentId_ == 0) return;
  const RowId row = RecordRow(currentId_);
  if (row != TreeRowTree::kNoRow) SelectRow(row);
}

void EditorRules::SortTemplates() {
  std::stable_sort(templates_.begin(), templates_.end(),
                   [](const TemplateItem& a, const TemplateItem& b) { return a.caption < b.caption; });
}

int EditorRules::SelectRow(RowId row) {
  selected_ = overviewTree_.Exists(row) ? row : TreeRowTree::kNoRow;
  SelectionChanged();
  detailsCaption_ = "Details";
  if (selected_ == TreeRowTree::kNoRow) {
    SetButtonMode(0);
    return buttonMode_;
  }
  if (overviewTree_.Level(selected_) < 2) {
    SetButtonMode(1);
    return buttonMode_;
  }
  SetButtonMode(2);
  DescribeSelected();
  return buttonMode_;
}

void EditorRules::WriteDetails(RichTextSink& sink) {
  sink.Clear();
  EngineData* model = host_.Model();
  if (model == nullptr || selected_ == TreeRowTree::kNoRow) return;
  if (overviewTree_.Level(selected_) < 2) {
    WriteGroupDetails(sink);
    return;
  }
  WriteRecordDetails(sink, *model);
}

void EditorRules::WriteGroupDetails(RichTextSink& sink) {
  const bool white = words_.groupLook == GroupDetailsLook::kWhiteIndented;
  if (white) sink.SetBackground({RichBackgroundRole::kColour, RichColour{255, 255, 255}});
  sink.SetStyle({.bold = true});
  sink.SetColour(RichColour::Blue());
  sink.SetPointSize(12);
  sink.AddLine(overviewTree_.Row(selected_)->caption);
  sink.SetStyle({});
  sink.SetColour(RichColour::Black());
  sink.SetPointSize(10);
  sink.AddLine("");
  std::string help;
  for (const RowId child : overviewTree_.Children(selected_)) {
    sink.SetBulletNumbering(true);
    if (white) sink.SetFirstIndent(10);
    sink.AddLine(overviewTree_.Row(child)->caption);
    if (help.empty() && overviewTree_.Level(selected_) == 1) help = RowKindHelp(child);
  }
  sink.SetBulletNumbering(false);
  if (white) sink.SetFirstIndent(0);
  sink.AddLine("");
  if (!help.empty()) sink.AddLine(help);
  if (!help.empty() || !white) sink.AddLine("");
}

void EditorRules::WriteTargetUsage(RichTextSink& sink, const std::string& heading,
                                   const CountedArray<std::uint32_t>& targets) {
  if (targets.Count() == 0) return;
  std::vector<std::int32_t> ids{static_cast<std::int32_t>(targets.Count())};
  for (std::uint32_t i = 0; i < targets.Count(); ++i) ids.push_back(static_cast<std::int32_t>(targets[i]));
  WriteAssignedTargets(sink, heading, &ids, *host_.Model());
}

// ---- Starting an edit ----

bool EditorRules::MayEditSelected() {
  if (host_.IsChangeDenied() || selected_ == TreeRowTree::kNoRow || overviewTree_.Level(selected_) != 2) return false;
  if (overviewTree_.Row(selected_)->id == 0) {
    ShowMessage(words_.unknownKindText, words_.unknownKindIcon);
    return false;
  }
  return true;
}

void EditorRules::BeginEdit(std::int16_t currentId) {
  currentId_ = currentId;
  baselineId_ = 0;
  baseline_.clear();
  state_ = PageState();
  stage_ = 0;
  keptTargets_.reset();
}

// ---- Wizard ----

std::string EditorRules::NextCaption() const {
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

void EditorRules::NotePage(bool overview, std::int16_t imageId, const std::string& name, const std::string& kindName) {
  if (overview) {
    panel3_.clear();
  } else {
    panel3_ = imageId == -1 ? "New" : "Edit";
    if (!name.empty()) panel3_ += " " + name;
    if (!kindName.empty()) panel3_ += " (" + kindName + ")";
  }
  const bool wizard = !overview;
  if (wizard != busy_) {
    busy_ = wizard;
    host_.SetBusy(wizard);
  }
}

bool EditorRules::TakeOpenOrder() {
  if (!OnOverview()) return false;
  ShowOverview();
  return true;
}

void EditorRules::Close() {
  if (busy_) {
    busy_ = false;
    host_.SetBusy(false);
  }
}

void EditorRules::ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) {
  host_.Messages().Show(text, title.empty() ? words_.caption : title, MessageButtons::kOk, icon);
}

// ---- Targets ----

void EditorRules::SetShowObsolete(bool on) {
  showObsolete_ = on;
  if (!OnTargetsPage()) return;
  KeepTargetTicks();
  FillTargets();
}

void EditorRules::KeepTargetTicks() {
  CountedArray<std::uint32_t> ticks;
  VListViewHandler::CollectCheckedIds(targetTree_, ticks);
  keptTargets_ = std::move(ticks);
}

void EditorRules::UpdateTargetCaption() {
  VListViewHandler::ApplyDomainInheritance(targetTree_, &targetDomains_, &targetImplied_, &targetChecked_);
  WriteTargetCaption();
}

void EditorRules::WriteTargetCaption() {
  targetCaption_ = words_.targetCaption;
  if (targetDomains_ > 0 || targetImplied_ + targetChecked_ > 0) {
    targetCaption_ += " (";
    if (targetDomains_ > 0) targetCaption_ += std::to_string(targetDomains_) + " domains. ";
    if (targetImplied_ + targetChecked_ > 0) targetCaption_ += std::to_string(targetImplied_ + targetChecked_) + TargetUnit();
    targetCaption_ += ")";
  }
}

void EditorRules::TargetClicked(RowId row, bool checked) { ClickTarget(row, checked); }

void EditorRules::ClickTarget(RowId row, bool checked) {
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

// ---- Save and delete ----

std::function<std::string()> MonitorEditorHost::BeforeQuestion() {
  const bool deniedBefore = IsChangeDenied();
  return [this, deniedBefore]() -> std::string { return !deniedBefore && IsChangeDenied() ? kSendRefusedDenied : ""; };
}

int EditorRules::Record(const std::string& kind, int result) {
  commits_.push_back({kind, result});
  return result;
}

std::int16_t EditorRules::ClaimId(std::uint16_t& highest) {
  const std::int16_t id = NextMonitorId(highest);
  if (id == 0) {
    ShowMessage(std::string("No more ") + words_.noun + " ids are available in this database");
    return 0;
  }
  highest = static_cast<std::uint16_t>(id);
  return id;
}

void EditorRules::StoreTargets(const TargetFunctions& functions, std::int16_t id, bool hadRecord, bool collectChecked) {
  EngineData& model = *host_.Model();
  CountedArray<std::uint32_t> checked;
  if (collectChecked) VListViewHandler::CollectCheckedIds(targetTree_, checked);
  // The approved pairings of this record, kept for the targets that stay:
  // taking the record off every target purges them.
  std::vector<KeptPairing> kept;
  if (hadRecord) {
    kept = functions.monitor ? TakePairings(model, id, 0) : TakePairings(model, 0, id);
    if (functions.removeEverywhere(model, id, true) > 0) Record(functions.removeKind, model.LastCommitResult());
  }
  // The nodes first, the stale pairings purged once after the last added
  // (a purge per node would walk every pairing per target).
  bool addedToNode = false;
  for (std::uint32_t i = 0; i < checked.Count(); ++i) {
    if ((checked[i] & kTargetDomainBit) != 0) continue;
    if (functions.addToNode(model, checked[i], id, true) == 1) {
      addedToNode = true;
      Record("DD_Monitor", model.LastCommitResult());
    }
  }
  // Pairings go as the ones added and removed against what stood before,
  // so that a pairing another console made meanwhile stays.
  if (addedToNode) {
    const std::vector<Pairing> read = UsedPairings(model.PairingChain());
    if (PurgeStalePairings(model, false) > 0) Record("MonResPair", CommitPairingChange(model, read));
  }
  std::vector<std::int16_t> domains;
  for (std::uint32_t i = 0; i < checked.Count(); ++i) {
    if ((checked[i] & kTargetDomainBit) != 0) domains.push_back(static_cast<std::int16_t>(checked[i] & 0xFFFF));
  }
  functions.addToDomains(model, domains, id, false, true, [&](int answer) {
    if (answer == 1) Record("DWG_Monitor", model.LastCommitResult());
  });
  const std::vector<Pairing> read = UsedPairings(model.PairingChain());
  if (RestorePairings(model, kept) > 0) Record("MonResPair", CommitPairingChange(model, read));
}

int EditorRules::CommitStored(std::int16_t id, std::span<const std::uint8_t> bytes, const FieldMark* mark) {
  currentId_ = id;
  savedId_ = id;
  const int answer = Record(words_.commitKind,
                            host_.Commit(words_.commitKind, bytes.data(), static_cast<int>(bytes.size()), mark));
  host_.MonitorsChanged();
  // A second save of the same edit marks what changed since this one.
  KeepBaseline(id, bytes);
  return answer;
}

void EditorRules::KeepBaseline(std::int16_t id, std::span<const std::uint8_t> bytes) {
  baselineId_ = id;
  baseline_.assign(bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> EditorRules::Baseline(std::int16_t id) const {
  if (id <= 0 || id != baselineId_) return {};
  return baseline_;
}

std::optional<FieldMark> EditorRules::TakeSaved(std::int16_t id, std::span<const std::uint8_t> saved,
                                                std::span<std::uint8_t> existing) {
  const std::vector<std::uint8_t> before(existing.begin(), existing.end());
  const std::span<const std::uint8_t> read = Baseline(id);
  std::optional<FieldMark> mark = read.empty() ? ComputeFieldMark(words_.commitKind, saved, {before})
                                               : ComputeFieldMark(words_.commitKind, saved, {read, before});
  if (mark) {
    TakeMarkedFields(*mark, saved, existing);
  } else {
    std::memcpy(existing.data(), saved.data(), std::min(saved.size(), existing.size()));
  }
  return mark;
}

void EditorRules::ReportRefusal(const std::string& verb, const std::string& reason) {
  commitWarning_ = std::string("The ") + words_.noun + " was " + verb +
                   " in this console but the change was not sent to the engine: " + reason;
  panel3_ = "Not sent: " + reason;
  ShowMessage(commitWarning_, MessageIcon::kWarning);
}

void EditorRules::FinishSave(const std::vector<std::string>& tapTexts, int answer, bool vanished) {
  std::vector<std::string> reasons = tapTexts;
  for (const MonitorCommit& commit : commits_) {
    if (commit.result < 0 && reasons.empty()) reasons.push_back(SaveRefusalReason(commit.result));
  }
  if (answer < 0 && reasons.empty()) reasons.push_back(SaveRefusalReason(answer));
  if (vanished) {
    ShowMessage(std::string("The ") + words_.noun + " was removed from the database while it was edited; it was saved as a new " +
                    words_.noun + ".",
                MessageIcon::kInformation);
  }
  stage_ = 0;
  ShowOverview();
  if (!reasons.empty()) ReportRefusal("changed", reasons.front());
}

std::string EditorRules::Delete() {
  if (host_.IsChangeDenied()) return "denied";
  if (!IsRecordRow(selected_)) return "none";
  if (SelectedInUse()) {
    ShowMessage(std::string("This ") + words_.noun + " is currently in use, and cannot be deleted.");
    return "in-use";
  }
  const std::function<std::string()> mayStillSend = host_.BeforeQuestion();
  // The record row's caption is the record's name.
  const std::string question = DeleteQuestion(overviewTree_.Row(selected_)->caption, words_.deleteQuestion);
  if (host_.Messages().Show(question, words_.caption, MessageButtons::kYesNo, MessageIcon::kQuestion) !=
      MessageResult::kYes) {
    return "cancelled";
  }
  // The selected row's record belongs to the model as it was before the
  // question: after a new mount it is gone, and nothing may be sent.
  if (std::string refusal = mayStillSend(); !refusal.empty()) {
    panel3_ = std::move(refusal);
    return "refused";
  }
  commits_.clear();
  commitWarning_.clear();
  std::vector<std::uint8_t> before;
  const std::vector<std::uint8_t> bytes = MarkSelectedDeleted(before);
  // Only the deleted bit goes: what another console changed meanwhile stays.
  const std::optional<FieldMark> mark = ComputeFieldMark(words_.commitKind, bytes, {before});
  const int answer = Record(words_.commitKind, host_.Commit(words_.commitKind, bytes.data(),
                                                           static_cast<int>(bytes.size()), mark ? &*mark : nullptr));
  host_.MonitorsChanged();
  currentId_ = 0;
  ShowOverview();
  if (answer < 0) ReportRefusal("deleted", SaveRefusalReason(answer));
  return "deleted";
}

}  // namespace qv
