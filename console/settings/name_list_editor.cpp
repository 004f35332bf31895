#include "console/settings/name_list_editor.h"

#include <algorithm>
#include <functional>
#include <span>

#include "common/base/text_tools.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/framework/send_check.h"
#include "console/settings/name_order.h"

namespace qv {

const KioskOption kKioskOptions[6] = {
    {kRestrictDomainReport, "Disable_DomReport", "Disable Domain Report"},
    {kRestrictDataAnalysis, "Disable_DataAn", "Disable Data analysis"},
    {kRestrictNotes, "DisableNotes", "Disable Notes"},
    {kRestrictServicePanel, "DisableServicePanel", "Disable 'Service Panel'"},
    {kRestrictAdvancedOptions, "Hide_Advanced", "Hide 'Advanced options'"},
    {kRestrictSecurityPage, "Hide_Security", "Hide 'Security'"},
};
static_assert((kRestrictDomainReport | kRestrictDataAnalysis | kRestrictNotes | kRestrictServicePanel |
               kRestrictAdvancedOptions | kRestrictSecurityPage) == kKioskOptionMask);

namespace {

bool NameLess(const NameListItem& a, const NameListItem& b) { return NameLessIgnoringCase(a.name, b.name); }

}  // namespace

void NameListEditor::Load(const EngineData& model) {
  items_.clear();
  removed_.clear();
  const PortMappings* table = model.PortTable(kind_);
  hadTable_ = table != nullptr;
  if (table == nullptr) return;
  std::vector<std::pair<std::string, std::uint32_t>> strings;
  table->FillStrings(strings);
  items_.reserve(strings.size());
  for (auto& [name, number] : strings) items_.push_back({std::move(name), number});
  SortByNameIgnoringCase(items_, [](const NameListItem& item) -> const std::string& { return item.name; });
}

NameAddVerdict NameListEditor::Add(std::string_view text) {
  if (text.empty()) return NameAddVerdict::kEmpty;
  if (text.find_first_of(kRefusedNameCharacters) != std::string_view::npos) return NameAddVerdict::kRefusedCharacter;
  for (const NameListItem& item : items_) {
    if (TextTools::EqualsIgnoringCaseAscii(item.name, text)) return NameAddVerdict::kDuplicate;
  }
  if (text.size() > kPortMappingsNameSize) return NameAddVerdict::kTooLong;
  NameListItem item{std::string(text), 0};
  // A name of the table removed since the load and typed again is the
  // entry it was: it keeps its number, and the Apply sends nothing for it
  // (a removal and a new entry would each be judged by the engine, and the
  // removal of this console's own name shuts out what follows it).
  const auto removed = std::find_if(removed_.begin(), removed_.end(), [text](const NameListItem& entry) {
    return entry.number != 0 && entry.name == text;
  });
  if (removed != removed_.end()) {
    item.number = removed->number;
    removed_.erase(removed);
  }
  items_.insert(std::upper_bound(items_.begin(), items_.end(), item, NameLess), std::move(item));
  return NameAddVerdict::kAdded;
}

void NameListEditor::Remove(std::vector<int> indices) {
  std::sort(indices.begin(), indices.end(), std::greater<>());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  std::vector<NameListItem> taken;
  for (const int index : indices) {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) continue;
    taken.push_back(std::move(items_[static_cast<std::size_t>(index)]));
    items_.erase(items_.begin() + index);
  }
  // In list order, as the items were selected.
  removed_.insert(removed_.end(), taken.rbegin(), taken.rend());
}

bool NameListEditor::Edited() const {
  // A name added and removed again before an Apply changes nothing.
  const auto added = [](const NameListItem& item) { return item.number == 0; };
  return std::any_of(items_.begin(), items_.end(), added) || !std::all_of(removed_.begin(), removed_.end(), added);
}

NameListEditor::Plan NameListEditor::PlanApply(const EngineData& model) const {
  Plan plan;
  if (const PortMappings* table = model.PortTable(kind_)) {
    plan.table = table->CloneChain();
  } else if (!removed_.empty() || !items_.empty()) {
    plan.table = std::make_unique<PortMappings>(kind_);
  }
  if (plan.table == nullptr) return plan;
  // New entries take numbers above every number the table holds before the
  // removals: none names an entry removed in the same Apply, so the records
  // give the same table in whatever order the engine gets them.
  std::uint32_t fresh = plan.table->NextFreeKey();
  for (const NameListItem& item : removed_) {
    if (item.number == 0) continue;  // added and removed again before an Apply
    const PortMappingEntry removal{item.number, "", false, false};
    if (plan.table->Add(removal, false) > 0) plan.records.push_back(removal);
  }
  for (const NameListItem& item : items_) {
    PortMappingEntry entry;
    entry.key = item.number != 0 ? item.number : fresh;
    if (item.number == 0 && fresh != 0) fresh = fresh < kPortMappingsMaxKey ? fresh + 1 : 0;
    entry.name = item.name;
    if (item.number != 0) {
      // A kept entry keeps its flags; only a changed name goes out.
      const PortMappingEntry stored = plan.table->FindKey(item.number);
      entry.locked = stored.locked;
      entry.definedOnline = stored.definedOnline;
    }
    if (plan.table->Add(entry, false) > 0) plan.records.push_back(entry);
  }
  return plan;
}

namespace {

// Commits the entries one by one; 0 when every one was written, else the
// first failing answer (the ones after it are not sent).
int SendEntries(EngineData& model, std::uint8_t kind, std::span<const PortMappingEntry> entries) {
  for (const PortMappingEntry& entry : entries) {
    const int answer = model.CommitPortMapping(entry, kind);
    if (answer <= 0) return answer < 0 ? answer : kCommitWriteFailed;
  }
  return 0;
}

}  // namespace

NameListEditor::Applied NameListEditor::Send(EngineData& model, const Plan& plan) const {
  Applied applied;
  applied.records = static_cast<int>(plan.records.size());
  if (plan.records.empty()) return applied;
  // One burst: one open, one lock and one flush for the whole list, and the
  // list goes out whole or not at all.
  CommitFileBurst burst = model.CommitBurst();
  applied.firstFailure = SendEntries(model, kind_, plan.records);
  if (applied.firstFailure == 0 && !burst.Finish()) applied.firstFailure = kCommitWriteFailed;
  if (applied.firstFailure != 0) {
    (void)burst.Discard();
    applied.failures = applied.records;
  }
  return applied;
}

void NameListEditor::Adopt(EngineData& model, Plan plan) {
  if (plan.table != nullptr) model.SetPortTable(kind_, std::move(plan.table));
  Load(model);
}

namespace {

// The most of a refused name a status text quotes: the reason after it
// stays in the status bar however long the name is.
constexpr size_t kQuotedNameBytes = 32;

// `text` in quotes, cut after kQuotedNameBytes (at a character's start)
// with "...".
std::string QuotedName(std::string_view text) {
  if (text.size() <= kQuotedNameBytes) return "'" + std::string(text) + "'";
  size_t end = kQuotedNameBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return "'" + std::string(text.substr(0, end)) + "...'";
}

}  // namespace

std::string NameAddStatusText(NameAddVerdict verdict, std::string_view text) {
  const std::string quoted = QuotedName(text);
  switch (verdict) {
    case NameAddVerdict::kAdded: return "";
    case NameAddVerdict::kEmpty: return "Not added: no name was given";
    case NameAddVerdict::kRefusedCharacter: {
      const size_t at = text.find_first_of(kRefusedNameCharacters);
      const std::string refused = at == std::string_view::npos ? std::string() : std::string(1, text[at]);
      return "Not added: " + quoted + " holds '" + refused + "'; a computer name holds none of , ; \\ / % &";
    }
    case NameAddVerdict::kDuplicate: return "Not added: " + quoted + " is already in the list";
    case NameAddVerdict::kTooLong:
      return "Not added: " + quoted + " is longer than " + std::to_string(kPortMappingsNameSize) + " bytes";
  }
  return "";
}

std::string NameAddWord(NameAddVerdict verdict) {
  switch (verdict) {
    case NameAddVerdict::kAdded: return "added";
    case NameAddVerdict::kEmpty: return "empty";
    case NameAddVerdict::kRefusedCharacter: return "character";
    case NameAddVerdict::kDuplicate: return "duplicate";
    case NameAddVerdict::kTooLong: return "too-long";
  }
  return "";
}

std::string IgnoreCountText(int count) { return std::to_string(count) + " devices in the ignore list"; }

AccessForm AccessFormOf(const EngineData& model) {
  AccessForm form;
  form.deny = (model.store.engineOptions & kEngineOptionWriteAccessDeny) != 0;
  form.kiosk = model.store.restrictionWord & kKioskOptionMask;
  return form;
}

NameListEditor::Applied ApplyIgnoreList(EngineData& model, NameListEditor& list) {
  NameListEditor::Plan plan = list.PlanApply(model);
  const NameListEditor::Applied applied = list.Send(model, plan);
  // A list that was not sent stays as the administrator left it, to apply
  // again; the model keeps the table the engine has.
  if (applied.failures == 0) list.Adopt(model, std::move(plan));
  return applied;
}

AccessOrder OrderAccessRecords(const PortMappings* table, std::uint32_t options,
                               const std::vector<PortMappingEntry>& records, std::uint32_t newOptions,
                               std::string_view me) {
  // What the engine's judgement of `me` depends on: the mode, and the
  // numbers of the entries that name this console.
  struct Judged {
    bool deny;
    std::vector<std::uint32_t> mine;
    bool Admits() const { return deny != mine.empty(); }
  };
  Judged now{(options & kEngineOptionWriteAccessDeny) != 0, {}};
  if (table != nullptr) {
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    table->FillStrings(entries);
    for (const auto& [name, number] : entries) {
      if (TextTools::EqualsIgnoringCaseAscii(name, me)) now.mine.push_back(number);
    }
  }
  // Step i < records.size() is that list record; step records.size() is
  // "_Engine".
  const std::size_t engineStep = records.size();
  const auto after = [&](Judged judged, std::size_t step) {
    if (step == engineStep) {
      judged.deny = (newOptions & kEngineOptionWriteAccessDeny) != 0;
      return judged;
    }
    const PortMappingEntry& entry = records[step];
    std::erase(judged.mine, entry.key);
    if (!entry.name.empty() && TextTools::EqualsIgnoringCaseAscii(entry.name, me)) judged.mine.push_back(entry.key);
    return judged;
  };
  // In the plan's order, each step that leaves this console admitted goes
  // next; when none does, the first one left goes (it shuts the console
  // out, which the administrator was asked about).
  std::vector<std::size_t> left(records.size() + 1);
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = i;
  AccessOrder order;
  bool engineSent = false;
  while (!left.empty()) {
    auto next = std::find_if(left.begin(), left.end(), [&](std::size_t step) { return after(now, step).Admits(); });
    if (next == left.end()) next = left.begin();
    now = after(now, *next);
    if (*next == engineStep) {
      engineSent = true;
    } else {
      (engineSent ? order.afterEngine : order.beforeEngine).push_back(records[*next]);
    }
    left.erase(next);
  }
  return order;
}

AccessApply ApplyAccessPage(ClientSetupData& settings, NameListEditor& list, const AccessForm& form,
                            MessageBoxService& messages, const EngineDataStore* read) {
  AccessApply result;
  const SendCheck check(settings);
  EngineData& model = settings.ModelRef();
  NameListEditor::Plan plan = list.PlanApply(model);
  EngineDataStore store = model.store;
  store.engineOptions = form.deny ? (store.engineOptions | kEngineOptionWriteAccessDeny)
                                  : (store.engineOptions & ~kEngineOptionWriteAccessDeny);
  store.restrictionWord = (store.restrictionWord & ~kKioskOptionMask) | (form.kiosk & kKioskOptionMask);
  const PortMappings* table = plan.table != nullptr ? plan.table.get() : model.PortTable(list.TableKind());
  if (model.IsCommitAllowed(model.senderName) && !IsCommitAllowedBy(table, store.engineOptions, model.senderName)) {
    result.asked = true;
    if (messages.Show(kAccessShutOutQuestion, "Confirm", MessageButtons::kYesNo, MessageIcon::kWarning) !=
        MessageResult::kYes) {
      result.cancelled = true;
      return result;
    }
  }
  // The list's records go straight to the model's writer: the mount must
  // still take changes (also after the question, while which the console
  // may have mounted again, read-only or not), or nothing is sent.
  result.refused = check.Refusal();
  if (!result.refused.empty()) return result;
  // Everything goes out while the model still admits this console, as one
  // burst: the list and "_Engine" together or neither; the model changes
  // last, and only when they went out.
  const auto section = store.SectionBytes(kEngineSection);
  const auto current = model.store.SectionBytes(kEngineSection);
  const std::optional<FieldMark> mark =
      read != nullptr ? ComputeFieldMark(kCommitEngine, section, {read->SectionBytes(kEngineSection), current})
                      : ComputeFieldMark(kCommitEngine, section, {current});
  // The records in an order that a judge of one record at a time (the
  // engine judges each sender against the list and mode before its
  // change, an older one before each record) takes whole.
  const AccessOrder order = OrderAccessRecords(model.PortTable(list.TableKind()), model.store.engineOptions,
                                               plan.records, store.engineOptions, model.senderName);
  result.list.records = static_cast<int>(plan.records.size());
  {
    CommitFileBurst burst = model.CommitBurst();
    int failure = SendEntries(model, list.TableKind(), order.beforeEngine);
    if (failure == 0) {
      result.engineCommit = settings.Commit(std::string(kCommitEngine), section.data(),
                                            static_cast<int>(section.size()), mark ? &*mark : nullptr);
      if (result.engineCommit <= 0) failure = result.engineCommit < 0 ? result.engineCommit : kCommitWriteFailed;
    }
    if (failure == 0) failure = SendEntries(model, list.TableKind(), order.afterEngine);
    if (failure != 0) {
      (void)burst.Discard();
    } else if (!burst.Finish()) {
      failure = kCommitWriteFailed;
    }
    if (failure != 0) {
      result.list.failures = result.list.records;
      result.list.firstFailure = failure;
      if (result.engineCommit > 0) result.engineCommit = failure;
    }
  }
  const bool sent = result.list.failures == 0 && result.engineCommit > 0;
  result.write = WriteServiceSettings(settings);
  if (!sent) return result;
  list.Adopt(model, std::move(plan));
  // The model takes the marked bits, as the engine will.
  std::vector<std::uint8_t> taken(current.begin(), current.end());
  if (mark) TakeMarkedFields(*mark, section, taken);
  model.store.ApplySection(kEngineSection, mark ? std::span<const std::uint8_t>(taken) : section);
  return result;
}

}  // namespace qv
