#include "console/editors/select_list.h"

#include <algorithm>

#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/monitor_object.h"
#include "common/records/monitor_response_item.h"
#include "common/records/pairings.h"
#include "common/records/port_mappings.h"
#include "common/records/response_object.h"

namespace qv {

namespace {

constexpr int kDomainGroupImage = 29;
constexpr int kNoteImage = 6;
constexpr int kResponseImage = 15;
constexpr int kPausedResponseImage = 16;
constexpr int kResponseGroupImage = 33;

bool IsGroupRow(const TreeRowRecord& row) { return row.flags == kSelectGroupRow; }

}  // namespace

std::vector<std::int16_t> SelectResult::Ids() const {
  std::vector<std::int16_t> out;
  if (ids.empty()) return out;
  for (std::size_t i = 1; i <= ids[0] && i < ids.size(); ++i) out.push_back(static_cast<std::int16_t>(ids[i]));
  return out;
}

std::vector<std::pair<std::int16_t, std::int16_t>> SelectResult::Pairs() const {
  std::vector<std::pair<std::int16_t, std::int16_t>> out;
  const int count = std::min<int>(area[0], kSelectMaxPairs);
  for (int i = 0; i < count; ++i) {
    out.emplace_back(static_cast<std::int16_t>(area[static_cast<std::size_t>(1 + 2 * i)]),
                     static_cast<std::int16_t>(area[static_cast<std::size_t>(2 + 2 * i)]));
  }
  return out;
}

std::vector<std::uint16_t> SelectResult::Ports() const {
  return {area.begin(), area.begin() + std::min<std::uint32_t>(portCount, area.size())};
}

SelectList::SelectList(EngineData* model, std::uint32_t modeWord, std::uint32_t capacity, SelectContext context,
                       std::vector<std::string>* storedList)
    : model_(model), modeWord_(modeWord), capacity_(capacity), context_(context), storedList_(storedList) {}

std::string SelectList::Caption() const {
  switch (Mode()) {
    case kSelectPorts:
      return "Select ports";
    case kSelectMonitors:
      return "Select monitors";
    case kSelectResponses:
      return "Select responses";
    case kSelectWmiQueries:
      return "WMI Query editor";
    case kSelectSnmpOids:
      return "SNMP Query editor";
    default:
      return "SelectForm";
  }
}

void SelectList::Fill() {
  switch (Mode()) {
    case kSelectPorts:
      FillPorts();
      break;
    case kSelectMonitors:
      FillMonitors();
      break;
    case kSelectResponses:
      FillResponses();
      break;
    case kSelectWmiQueries:
    case kSelectSnmpOids:
      if (storedList_ != nullptr) FillHistory(*storedList_);
      break;
    default:
      break;
  }
  UpdateStatus();
}

void SelectList::Reset(std::vector<std::pair<std::string, int>> columns) {
  tree_.Clear();
  expanded_.clear();
  portGroup_ = TreeRowTree::kNoRow;
  columns_ = std::move(columns);
}

SelectList::RowId SelectList::AddRow(RowId parent, const std::string& caption, std::vector<std::string> texts,
                                     std::uint16_t flags, int image, std::int32_t id) {
  TreeRowRecord record;
  record.id = id;
  record.imageIndex = static_cast<std::int16_t>(image);
  record.flags = flags;
  record.caption = caption;
  if (!texts.empty()) record.strings = std::move(texts);
  return tree_.AppendRow(parent, record);
}

void SelectList::ExpandParents(RowId row) {
  for (RowId parent = tree_.Parent(row); parent != TreeRowTree::kNoRow; parent = tree_.Parent(parent)) {
    expanded_.insert(parent);
  }
}

void SelectList::MarkRow(RowId row, bool matched, bool fixed) {
  if (fixed) {
    tree_.SetCheckType(row, RowCheckType::kTriState);
    tree_.SetCheckState(row, RowCheckState::kMixed);
  } else {
    tree_.SetCheckType(row, RowCheckType::kPlain);
    if (matched) tree_.SetCheckState(row, RowCheckState::kChecked);
  }
  if (fixed || matched) ExpandParents(row);
}

bool SelectList::ResolveTarget(Target& target) const {
  if (model_ == nullptr) return false;
  if ((modeWord_ & kSelectDomainContext) != 0) {
    target.domain = context_.domain;
    return target.domain != nullptr;
  }
  if (context_.node == nullptr) return false;
  target.node = context_.node;
  target.domain = model_->FindDomain(static_cast<std::int16_t>(target.node->basic.domainId));
  return true;
}

int SelectList::FillMonitors() {
  Reset({{"Monitors", 250}, {"Summary", 300}, {"Type", 100}});
  Target target;
  if (!ResolveTarget(target)) return -1;
  const bool deviceKinds = (modeWord_ & kSelectDeviceKinds) != 0;
  const bool userKinds = (modeWord_ & kSelectUserKinds) != 0;

  std::vector<MonitorResponseItem> current;
  if (target.node != nullptr) {
    CollectNodeMonitors(*model_, *target.node, deviceKinds || userKinds, current,
                        (modeWord_ & kSelectDomainItems) != 0);
  } else {
    target.domain->MonitorItems(current);
  }

  RowId own = TreeRowTree::kNoRow;
  RowId inherited = TreeRowTree::kNoRow;
  if (target.node != nullptr) {
    own = AddRow(TreeRowTree::kNoRow, "Selectable monitors", {}, kSelectGroupRow, target.node->ImageIndex(false), 0);
    inherited = AddRow(TreeRowTree::kNoRow, "Domain assigned monitors", {}, kSelectGroupRow, kDomainGroupImage, 0);
  } else {
    own = inherited = AddRow(TreeRowTree::kNoRow, "Selectable monitors", {}, kSelectGroupRow, 0, 0);
  }

  for (const MonitorObject* m = model_->FirstMonitor(); m != nullptr; m = m->Next()) {
    if (m->HasOption(kMonitorDeleted) || m->HasOption(kMonitorTemplate)) continue;
    if (m->Kind() >= kMonitorKindNotification) continue;
    if (m->Kind() < 64 ? !deviceKinds : !userKinds) continue;
    const int match = SystemTools::FindMonitorResponseItem(current, static_cast<std::uint32_t>(m->Id()));
    const bool fromDomain = match >= 0 && current[static_cast<std::size_t>(match)].inherited;
    std::uint16_t flags = 0;
    if (m->HasOption(kMonitorPaused)) flags |= kSelectPausedRow;
    const RowId row = AddRow(fromDomain ? inherited : own, m->GetName(),
                             {m->GetName(), TextTools::HtmlToText(m->Description()), m->KindName()}, flags,
                             m->ImageIndex(), m->Id());
    MarkRow(row, match >= 0, fromDomain && target.node != nullptr);
  }

  SortByFirstColumn();
  for (const RowId row : tree_.AllRows()) {
    if (tree_.ChildCount(row) > 0) expanded_.insert(row);
  }
  UpdateStatus();
  return 1;
}

int SelectList::FillResponses() {
  Reset({{"Response", 250}, {"Summary", 300}, {"Type", 100}});
  Target target;
  if (!ResolveTarget(target)) return -1;

  RowId own = TreeRowTree::kNoRow;
  RowId inherited = TreeRowTree::kNoRow;
  if (target.node != nullptr) {
    own = AddRow(TreeRowTree::kNoRow, "Selectable responses", {}, kSelectGroupRow, target.node->ImageIndex(false), 0);
    inherited = AddRow(TreeRowTree::kNoRow, "Domain assigned responses", {}, kSelectGroupRow, kDomainGroupImage, 0);
  } else {
    own = inherited = AddRow(TreeRowTree::kNoRow, "Selectable responses", {}, kSelectGroupRow, kResponseGroupImage, 0);
  }

  std::vector<MonitorResponseItem> current;
  if (target.node != nullptr) {
    CollectNodeResponses(*model_, *target.node, (modeWord_ & (kSelectDeviceKinds | kSelectUserKinds)) != 0, current,
                         (modeWord_ & kSelectDomainItems) != 0);
  } else {
    target.domain->ResponseItems(current);
  }

  for (const ResponseObject* r = model_->FirstResponse(); r != nullptr; r = r->Next()) {
    if (r->HasOption(kResponseDeleted) || r->HasOption(kResponseTemplate)) continue;
    if (target.node != nullptr) {
      if (!target.node->IsUser() && r->HasOption(kResponseIgnoreDeviceEvents)) continue;
      if (target.node->IsUser() && r->HasOption(kResponseIgnoreUserEvents)) continue;
    }
    const int match = SystemTools::FindMonitorResponseItem(current, static_cast<std::uint32_t>(r->Id()));
    const bool fromDomain = match >= 0 && current[static_cast<std::size_t>(match)].inherited;
    const bool paused = r->HasOption(kResponsePaused);
    const bool paired = r->HasOption(kResponseApprovedPairsOnly);
    const std::string name = r->GetName() + (paused ? " (Paused)" : "");
    const std::string summary = (paired ? "[Paired response] " : "") + r->TriggerDescription(true);
    const RowId row = AddRow(fromDomain ? inherited : own, name, {name, summary, ResponseKindName(r->Kind())},
                             paused ? kSelectPausedRow : 0, paused ? kPausedResponseImage : kResponseImage, r->Id());
    MarkRow(row, match >= 0, fromDomain && target.node != nullptr);
    if (!paired) continue;
    if (fromDomain) AddRow(row, "Assigned by the domain", {}, kSelectNoteRow, kNoteImage, 0);
    const RowId note = AddRow(row, "Paired response: You must select the monitors that can trigger this response", {},
                              kSelectNoteRow, kNoteImage, 0);
    AddPairingRows(note, target, r->Id());
  }
  SortByFirstColumn();
  UpdateStatus();
  return 1;
}

void SelectList::AddPairingRows(RowId note, const Target& target, std::int16_t responseId) {
  std::vector<MonitorResponseItem> candidates;
  if (target.node != nullptr) {
    CollectNodeMonitors(*model_, *target.node, (modeWord_ & (kSelectDeviceKinds | kSelectUserKinds)) != 0,
                        candidates, (target.node->flags & kDdInheritMonitors) != 0);
  } else {
    target.domain->MonitorItems(candidates);
  }
  const Pairings* pairings = model_->PairingChain();
  for (const MonitorResponseItem& item : candidates) {
    const auto monitorId = static_cast<std::int16_t>(item.id);
    const bool user = target.node != nullptr && target.node->IsUser();
    const bool device = target.node != nullptr && !target.node->IsUser();
    const MonitorObject* monitor = model_->FindMonitor(monitorId, user, device, false);
    if (monitor == nullptr) continue;
    const bool paused = monitor->HasOption(kMonitorPaused);
    const std::string name = monitor->GetName() + (paused ? " (Paused)" : "");
    const auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(monitorId)) * 65536u +
                                              static_cast<std::uint16_t>(responseId));
    const bool shownInherited = target.node != nullptr && item.inherited;
    const RowId row = AddRow(note, name, {name, "", monitor->KindName()},
                             static_cast<std::uint16_t>(kSelectPairingRow | (paused ? kSelectPausedRow : 0)),
                             shownInherited ? kDomainGroupImage : 0, id);
    tree_.SetMultiLine(row);
    bool fixed = false;
    bool held = false;
    if (target.node != nullptr) {
      fixed = target.domain != nullptr && Pairings::Contains(pairings, target.domain->id, true, responseId, monitorId);
      held = Pairings::Contains(pairings, static_cast<std::int32_t>(target.node->recordId), false, responseId, monitorId);
    } else {
      held = Pairings::Contains(pairings, target.domain->id, true, responseId, monitorId);
    }
    MarkRow(row, held, fixed);
  }
}

int SelectList::FillPorts() {
  Reset({{"Information", 527}});
  result_.area.fill(0);
  if (model_ == nullptr) return 255;
  int slots = kMonitorPortSlots;
  if (context_.ports != nullptr) {
    slots = 0;
    while (slots < kMonitorPortSlots && (context_.ports->portOptions[slots] & 1) != 0) {
      result_.area[static_cast<std::size_t>(slots)] = context_.ports->ports[slots];
      ++slots;
    }
  } else {
    slots = 0;
  }

  std::vector<PortMappingEntry> entries;
  if (const PortMappings* table = model_->PortTable(0)) table->CollectEntries(entries);
  if (!entries.empty()) {
    portGroup_ = AddRow(TreeRowTree::kNoRow, "Known ports", {}, kSelectGroupRow, 0, 0);
  }
  for (const PortMappingEntry& entry : entries) {
    const RowId row = AddRow(portGroup_, entry.name + " [" + std::to_string(entry.key) + "]", {}, 0, -1,
                             static_cast<std::int32_t>(entry.key));
    tree_.SetCheckType(row, RowCheckType::kPlain);
    expanded_.insert(portGroup_);
    for (int slot = 0; slot < slots; ++slot) {
      if (result_.area[static_cast<std::size_t>(slot)] != entry.key) continue;
      tree_.SetCheckState(row, RowCheckState::kChecked);
      result_.area[static_cast<std::size_t>(slot)] = 0;
      break;
    }
  }
  portGroup_ = TreeRowTree::kNoRow;
  for (int slot = 0; slot < slots; ++slot) {
    const std::uint16_t port = result_.area[static_cast<std::size_t>(slot)];
    if (port == 0) continue;
    if (portGroup_ == TreeRowTree::kNoRow) {
      portGroup_ = AddRow(TreeRowTree::kNoRow, "Custom port", {}, kSelectGroupRow, 0, 0);
    }
    const RowId row = AddRow(portGroup_, std::to_string(port), {}, 0, -1, port);
    tree_.SetCheckType(row, RowCheckType::kPlain);
    tree_.SetCheckState(row, RowCheckState::kChecked);
    expanded_.insert(portGroup_);
  }
  SortByFirstColumn();
  UpdateStatus();
  return 1;
}

int SelectList::FillHistory(const std::vector<std::string>& list) {
  Reset({{"Information", 527}});
  for (const std::string& entry : list) AddRow(TreeRowTree::kNoRow, entry, {}, 0, -1, 0);
  SortByFirstColumn();
  return 1;
}

std::string SelectList::SortText(const TreeRowRecord& row) {
  if (row.strings && !row.strings->empty()) return row.strings->front();
  return row.caption;
}

void SelectList::SortByFirstColumn(bool descending) {
  tree_.Sort([this, descending](RowId a, RowId b) {
    const std::string left = TextTools::ToLowerAscii(SortText(*tree_.Row(a)));
    const std::string right = TextTools::ToLowerAscii(SortText(*tree_.Row(b)));
    return descending ? right < left : left < right;
  });
}

const SelectStatus& SelectList::UpdateStatus() {
  SelectStatus status;
  for (const RowId row : tree_.AllRows()) {
    const RowCheckType type = tree_.CheckType(row);
    if (type == RowCheckType::kTriState && tree_.CheckState(row) != RowCheckState::kMixed) {
      tree_.SetCheckState(row, RowCheckState::kMixed);
    }
  }
  for (const RowId row : tree_.AllRows()) {
    if (tree_.ChildCount(row) > 0 && Mode() != kSelectResponses) continue;
    if (tree_.Level(row) >= 2) continue;
    const RowCheckType type = tree_.CheckType(row);
    if (type == RowCheckType::kTriState) {
      ++status.rows;
      ++status.fixed;
    } else if (type == RowCheckType::kPlain) {
      ++status.rows;
      if (tree_.CheckState(row) == RowCheckState::kChecked) ++status.checked;
    }
  }
  status.panel0 = std::to_string(status.fixed + status.checked) + " selected items";
  status.panel1 = std::to_string(status.rows - status.checked - status.fixed) + " available. ";
  if (status.fixed > 0) {
    status.panel1 += " (" + std::to_string(status.fixed) + " other item(s) cannot be changed)";
  }
  status_ = std::move(status);
  return status_;
}

void SelectList::SetChecked(RowId row, bool checked) {
  if (tree_.CheckType(row) == RowCheckType::kNone) return;
  tree_.SetCheckState(row, checked ? RowCheckState::kChecked : RowCheckState::kUnchecked);
  UpdateStatus();
}

SelectList::RowId SelectList::AddPort(int port) {
  if (port < kSelectFirstPort || port > kSelectLastPort) return TreeRowTree::kNoRow;
  RowId found = TreeRowTree::kNoRow;
  RowId customGroup = TreeRowTree::kNoRow;
  for (const RowId row : tree_.AllRows()) {
    const TreeRowRecord& record = *tree_.Row(row);
    if (record.flags == 0 && record.id == port && found == TreeRowTree::kNoRow) found = row;
    if (IsGroupRow(record) && record.caption == "Custom port" && customGroup == TreeRowTree::kNoRow) customGroup = row;
  }
  if (found == TreeRowTree::kNoRow) {
    if (customGroup == TreeRowTree::kNoRow) {
      customGroup = AddRow(TreeRowTree::kNoRow, "Custom port", {}, kSelectGroupRow, 0, 0);
    }
    found = AddRow(customGroup, std::to_string(port), {}, 0, -1, port);
    tree_.SetCheckType(found, RowCheckType::kPlain);
    expanded_.insert(customGroup);
    SortByFirstColumn();  // the list keeps itself sorted
  }
  tree_.SetCheckState(found, RowCheckState::kChecked);
  tree_.Select(found);
  tree_.MakeVisible(found);
  UpdateStatus();
  return found;
}

void SelectList::SetRowText(RowId row, const std::string& text) {
  if (!Editable() || !tree_.Exists(row)) return;
  tree_.SetCaption(row, text);
}

bool SelectList::DeleteRow(RowId row) {
  if (!Editable()) return false;
  const bool removed = tree_.RemoveRow(row);
  UpdateStatus();
  return removed;
}

void SelectList::Ok() {
  const std::vector<RowId> rows = tree_.AllRows();
  switch (Mode()) {
    case kSelectPorts: {
      result_.area.fill(0);
      result_.portCount = 0;
      for (const RowId row : rows) {
        if (result_.portCount >= std::min<std::uint32_t>(capacity_, result_.area.size())) break;
        if (tree_.CheckState(row) != RowCheckState::kChecked) continue;
        result_.area[result_.portCount++] = static_cast<std::uint16_t>(tree_.Row(row)->id);
      }
      break;
    }
    case kSelectMonitors:
    case kSelectResponses: {
      result_.area[0] = 0;
      if (result_.ids.empty()) result_.ids.push_back(0);
      for (const RowId row : rows) {
        if (tree_.CheckType(row) != RowCheckType::kPlain || tree_.CheckState(row) != RowCheckState::kChecked) continue;
        const auto id = static_cast<std::uint32_t>(tree_.Row(row)->id);
        if (id == 0) continue;
        if (id > 0xFFFF) {
          const std::uint16_t pairs = result_.area[0];
          if (pairs >= kSelectMaxPairs) continue;
          result_.area[static_cast<std::size_t>(1 + 2 * pairs)] = static_cast<std::uint16_t>(id >> 16);
          result_.area[static_cast<std::size_t>(2 + 2 * pairs)] = static_cast<std::uint16_t>(id & 0xFFFF);
          result_.area[0] = static_cast<std::uint16_t>(pairs + 1);
        } else {
          result_.ids.push_back(static_cast<std::uint16_t>(id));
          result_.ids[0] = static_cast<std::uint16_t>(result_.ids[0] + 1);
        }
      }
      break;
    }
    case kSelectWmiQueries:
    case kSelectSnmpOids:
      if (storedList_ == nullptr) break;
      storedList_->clear();
      for (const RowId row : rows) storedList_->push_back(tree_.Row(row)->caption);
      break;
    default:
      break;
  }
}

}  // namespace qv
