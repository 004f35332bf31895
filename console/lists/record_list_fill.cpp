#include "console/lists/record_list_fill.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/device_type.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/framework/row_tree.h"

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;

bool ContainsIgnoringCase(const std::string& text, const std::string& lowerPart) {
  return TextTools::ToLowerAscii(text).find(lowerPart) != std::string::npos;
}

// The grouping key of a record (or of the head it goes under) by mode.
std::int64_t GroupKey(const DynamicData& record, int mode) {
  switch (mode) {
    case kGroupByType: return record.basic.deviceType + 100;
    case kGroupByOs: return record.plus.identity.osVersion;
    case kGroupByState: return record.IsOnline() ? 1 : 0;
    default: return static_cast<std::int16_t>(record.basic.domainId);
  }
}

// The key a head stands for; nothing for a row that is no head of the mode.
std::optional<std::int64_t> HeadKey(const DynamicData& head, int mode) {
  if (mode == kGroupByType) {
    if (head.basic.deviceType < 100) return std::nullopt;
    return head.basic.deviceType;
  }
  if (head.basic.deviceType != 99) return std::nullopt;
  return GroupKey(head, mode);
}

// Top-level rows left without children go (the heads of a grouped list).
void RemoveEmptyHeads(RowTree& tree) {
  std::vector<RowId> empty;
  for (RowId row : tree.Children(TreeRowTree::kNoRow)) {
    if (tree.Children(row).empty()) empty.push_back(row);
  }
  tree.RemoveRows(empty);
}

// Every row a filter holding `before` shows is among those one holding it
// showed: the new text contains the old one.
bool Narrows(const std::string& now, const std::string& before) { return now.find(before) != std::string::npos; }

}  // namespace

const DomainWorkGroup* VListViewHandler::FillContext::Domain(const DynamicData& record) const {
  const auto found = domains.find(static_cast<std::int16_t>(record.basic.domainId));
  return found == domains.end() ? nullptr : found->second;
}

VListViewHandler::FillContext VListViewHandler::MakeFillContext() const {
  FillContext context;
  context.model = Model();
  context.now = DateTime::Now();
  for (int type = 0; type < 128; ++type) context.namedType[static_cast<std::size_t>(type)] = !DeviceTypeName(type).empty();
  if (context.model != nullptr) {
    // The first live domain of an id, as FindDomain answers.
    for (DomainWorkGroup* d = context.model->FirstDomain(); d != nullptr; d = d->Next()) {
      if (!d->IsDeleted()) context.domains.emplace(d->id, d);
    }
  }
  context.domainFilter = TextTools::ToLowerAscii(domainFilter);
  context.deviceFilter = TextTools::ToLowerAscii(deviceFilter);
  context.userFilter = TextTools::ToLowerAscii(userFilter);
  return context;
}

bool VListViewHandler::RecordShown(const DynamicData& record, int kindMask, std::uint32_t filterWord,
                                   const FillContext& context) {
  const int type = record.basic.deviceType;
  if (type < 99 && context.namedType[static_cast<std::size_t>(type)]) {
    if ((filterWord & (1u << (type % 32))) == 0) return false;
    if (((type >= 1 && type <= 9) || (type >= 20 && type <= 28)) && (kindMask & kKindComputers) == 0) return false;
    if (type >= 10 && type <= 19 && (kindMask & kKindNetworkDevices) == 0) return false;
  }
  if (record.IsDeleted()) return false;  // the hidden mark
  if ((filterWord & (record.IsOnline() ? kShowOnline : kShowOffline)) == 0) return false;
  if ((filterWord & kShowObsolete) == 0 && record.IsObsoleteAt(context.now)) return false;
  if (record.IsUser()) {
    const bool directory = (record.flags & kDdUserInDirectory) != 0;
    if ((filterWord & (directory ? kShowDirectoryUsers : kShowLocalUsers)) == 0) return false;
  }
  const DomainWorkGroup* domain = context.Domain(record);
  if (domain == nullptr) return false;
  if (domain->id > 0) {
    const bool userDefined = domain->IsUserDefined();
    const bool directory = (domain->flags & kDwgDirectoryEnabled) != 0;
    if (userDefined && (filterWord & kShowUserDefinedDomains) == 0) return false;
    if (directory && (filterWord & kShowDirectoryDomains) == 0) return false;
    if (!userDefined && !directory && (filterWord & kShowWorkgroups) == 0) return false;
  } else if (domain->id < 0 && (filterWord & kShowDefaultDomains) == 0) {
    return false;
  }
  if (!context.domainFilter.empty() && !ContainsIgnoringCase(domain->Name(), context.domainFilter)) return false;
  if (!context.deviceFilter.empty()) {
    if (!record.IsUser()) {
      if (!ContainsIgnoringCase(record.Name(), context.deviceFilter)) return false;
    } else {
      bool linked = false;
      if (settings_ != nullptr && context.model != nullptr) {
        for (std::uint32_t id : settings_->ReadLinkedIds(record)) {
          const DynamicData* device = context.model->FindNode(nullptr, id, false);
          if (device != nullptr && device->IsOnline() && ContainsIgnoringCase(device->Name(), context.deviceFilter)) {
            linked = true;
            break;
          }
        }
      }
      if (!linked) return false;
    }
  }
  if (!context.userFilter.empty()) {
    if (record.IsUser()) {
      if (!ContainsIgnoringCase(record.Name(), context.userFilter)) return false;
    } else {
      const DynamicData* user =
          context.model != nullptr ? FindUserRecord(*context.model, record.basic.loggedOnUserId) : nullptr;
      if (user == nullptr || !ContainsIgnoringCase(user->Name(), context.userFilter)) return false;
    }
  }
  return true;
}

DynamicData* VListViewHandler::CreateGroupHead(const DynamicData& first, const DomainWorkGroup& domain, int mode,
                                               int* imageIndex) {
  DynamicData* head = CreateHead();
  // The identity block carries the operating-system version word, the key
  // of the group in mode 2.
  head->plus.identity = first.plus.identity;
  const bool byDomain = mode != kGroupByType && mode != kGroupByOs && mode != kGroupByState;
  head->basic.domainId = byDomain ? first.basic.domainId : static_cast<std::uint16_t>(-3);
  std::string caption;
  *imageIndex = -1;
  switch (mode) {
    case kGroupByType:
      caption = first.TypeName();
      *imageIndex = first.ImageIndex(true);
      head->basic.deviceType = static_cast<std::uint8_t>(first.basic.deviceType + 100);
      break;
    case kGroupByOs: caption = first.OsName(true); break;
    case kGroupByState:
      caption = first.IsOnline() ? "Online" : "Offline";
      *imageIndex = first.IsOnline() ? 15 : 17;
      head->basic.pingResult = first.IsOnline() ? 1 : 0x8000;
      break;
    default:
      caption = domain.FullName();
      *imageIndex = domain.ImageIndex();
      break;
  }
  head->SetName(caption.substr(0, kDynamicDataNameSize - 1));
  return head;
}

int VListViewHandler::FillRecordList(RowTree& tree, DynamicData* chain, int kindMask, std::uint32_t filterWord,
                                     const ListSort& sort) {
  if (Model() == nullptr) return 0;
  const FillContext context = MakeFillContext();
  EngineData& model = *context.model;
  const bool users = chain != nullptr && chain->IsUser();
  const int mode = settings_ != nullptr ? settings_->GroupingMode(users) : kGroupByDomain;
  FillMemory& memory = RememberFill(tree);
  memory.chain = chain;
  memory.nodeChanges = model.NodeChanges();
  memory.kindMask = kindMask;
  memory.filterWord = filterWord;
  memory.sort = sort;
  memory.mode = mode;
  memory.domainFilter = context.domainFilter;
  memory.deviceFilter = context.deviceFilter;
  memory.userFilter = context.userFilter;
  tree.HoldUpdates(true);
  tree.Reserve(users ? model.UserCount() : model.DeviceCount());

  // Refresh: every row looks its record up again (a mount replaced them
  // all); rows of records that are gone keep a null record.
  std::unordered_map<const DynamicData*, RowId> rowOfRecord;
  std::unordered_map<std::int64_t, RowId> headOfKey;
  for (RowId row : tree.AllRows()) {
    TreeRowRecord* record = tree.MutableRow(row);
    if (record->flags == kRowGroupHead) {
      const auto* head = static_cast<const DynamicData*>(record->record);
      if (mode < 99 && head != nullptr && tree.Parent(row) == TreeRowTree::kNoRow) {
        if (const auto key = HeadKey(*head, mode)) headOfKey.emplace(*key, row);
      }
      continue;
    }
    DynamicData* found = model.FindNode(nullptr, static_cast<std::uint32_t>(record->id), users);
    if (found != nullptr && found->IsUser() != users) found = nullptr;
    record->record = found;
    record->flags = kRowNotRefreshed;
    if (found != nullptr) rowOfRecord.emplace(found, row);
  }

  for (DynamicData* record = chain; record != nullptr; record = record->Next()) {
    if (!RecordShown(*record, kindMask, filterWord, context)) continue;
    RowId parent = TreeRowTree::kNoRow;
    bool createdHead = false;
    if (mode < 99) {
      const std::int64_t key = GroupKey(*record, mode);
      const auto head = headOfKey.find(key);
      if (head != headOfKey.end()) {
        parent = head->second;
      } else {
        const DomainWorkGroup* domain = context.Domain(*record);
        if (domain == nullptr) continue;
        int image = -1;
        TreeRowRecord headRow;
        headRow.record = CreateGroupHead(*record, *domain, mode, &image);
        headRow.flags = kRowGroupHead;
        headRow.imageIndex = static_cast<std::int16_t>(image);
        parent = tree.AppendRow(TreeRowTree::kNoRow, headRow);
        headOfKey.emplace(key, parent);
        createdHead = true;
      }
    }
    RowId row = TreeRowTree::kNoRow;
    if (mode < 99) {
      const auto found = rowOfRecord.find(record);
      if (found != rowOfRecord.end() && tree.Parent(found->second) == parent &&
          tree.Row(found->second)->flags == kRowNotRefreshed) {
        row = found->second;
      }
    }
    std::string status;
    int image = 0;
    if (row == TreeRowTree::kNoRow) {
      TreeRowRecord added;
      added.id = static_cast<std::int32_t>(record->recordId);
      added.record = record;
      added.flags = kRowRefreshed;
      NodeStatusTextAt(*record, &added.secondText, &image, &added.caption, context.now);
      added.imageIndex = static_cast<std::int16_t>(image);
      row = tree.AppendRow(parent, added);
    } else {
      // The view hears of a row only when its status, image or caption
      // changed.
      TreeRowRecord* existing = tree.MutableRow(row);
      existing->flags = kRowRefreshed;
      std::string caption = existing->caption;
      NodeStatusTextAt(*record, &status, &image, &caption, context.now);
      if (status != existing->secondText || image != existing->imageIndex || caption != existing->caption) {
        existing->secondText = std::move(status);
        existing->caption = std::move(caption);
        existing->imageIndex = static_cast<std::int16_t>(image);
        tree.RowChanged(row);
      }
    }
    if (createdHead) tree.FullExpand(parent);
    if (row != TreeRowTree::kNoRow) {
      memory.shown.push_back({record, row, parent, TextTools::ToLowerAscii(record->Name()),
                              static_cast<std::int16_t>(record->basic.domainId)});
    }
  }

  // Cleanup: rows not refreshed in this pass go, siblings that stand
  // together in one step (a filter that hides most rows removes them in a
  // few runs, not one by one).
  std::vector<RowId> gone;
  for (RowId row : tree.AllRows()) {
    const TreeRowRecord* record = tree.Row(row);
    if (record == nullptr || record->flags != kRowNotRefreshed) continue;
    const auto* data = static_cast<const DynamicData*>(record->record);
    if (data == nullptr || data->basic.deviceType < 99) gone.push_back(row);
  }
  tree.RemoveRows(gone);
  SortRecordRows(tree, sort);
  if (mode < 99) RemoveEmptyHeads(tree);
  tree.HoldUpdates(false);
  return 1;
}

int VListViewHandler::RefilterRecordList(RowTree& tree, DynamicData* chain, int kindMask, std::uint32_t filterWord,
                                         const ListSort& sort) {
  if (Model() == nullptr) return 0;
  const FillContext context = MakeFillContext();
  const bool users = chain != nullptr && chain->IsUser();
  const int mode = settings_ != nullptr ? settings_->GroupingMode(users) : kGroupByDomain;
  FillMemory* memory = MemoryOf(tree);
  // The list's own name filter tests the remembered names; the other
  // list's (the linked devices of a user, the user logged on to a device)
  // reads records, so a change of it is a whole fill.
  const std::string& ownFilter = users ? context.userFilter : context.deviceFilter;
  const std::string& crossFilter = users ? context.deviceFilter : context.userFilter;
  if (memory == nullptr || memory->chain != chain || memory->nodeChanges != context.model->NodeChanges() ||
      memory->kindMask != kindMask ||
      memory->filterWord != filterWord || memory->sort.code != sort.code ||
      memory->sort.direction != sort.direction || memory->mode != mode ||
      crossFilter != (users ? memory->deviceFilter : memory->userFilter) ||
      !Narrows(context.domainFilter, memory->domainFilter) ||
      !Narrows(ownFilter, users ? memory->userFilter : memory->deviceFilter)) {
    return FillRecordList(tree, chain, kindMask, filterWord, sort);
  }
  // The tree holds what the last fill left: its record rows and, grouped,
  // the heads above them.
  const std::size_t headCount = mode < 99 ? tree.Children(TreeRowTree::kNoRow).size() : 0;
  if (tree.Size() != memory->shown.size() + headCount) return FillRecordList(tree, chain, kindMask, filterWord, sort);

  // Which domains pass the domain filter, by id.
  std::vector<std::uint8_t> domainPasses;
  const bool byDomain = context.domainFilter != memory->domainFilter;
  if (byDomain) {
    domainPasses.assign(1u << 16, 0);
    for (const auto& [id, domain] : context.domains) {
      domainPasses[static_cast<std::uint16_t>(id)] = ContainsIgnoringCase(domain->Name(), context.domainFilter) ? 1 : 0;
    }
  }
  std::vector<std::uint8_t> keep(memory->shown.size(), 0);
  RowId highestHead = TreeRowTree::kNoRow;
  for (std::size_t i = 0; i < keep.size(); ++i) {
    const FillMemory::Shown& shown = memory->shown[i];
    keep[i] = (!byDomain || domainPasses[static_cast<std::uint16_t>(shown.domainId)] != 0) &&
              shown.name.find(ownFilter) != std::string::npos;
    highestHead = std::max(highestHead, shown.head);
  }
  // The rows kept must be those the last fill made, under the heads it
  // made (a row id is reused once its row goes).
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (keep[i] == 0) continue;
    const FillMemory::Shown& shown = memory->shown[i];
    const TreeRowRecord* row = tree.Row(shown.row);
    if (row == nullptr || row->record != shown.record || row->flags == kRowGroupHead ||
        tree.Parent(shown.row) != shown.head) {
      return FillRecordList(tree, chain, kindMask, filterWord, sort);
    }
  }
  // A head left without rows goes with them in one step; under a head that
  // stays the rows go in runs.
  constexpr std::uint8_t kHeadSeen = 1;
  constexpr std::uint8_t kHeadKept = 2;
  std::vector<std::uint8_t> headState(static_cast<std::size_t>(highestHead + 1), 0);
  for (std::size_t i = 0; i < keep.size(); ++i) {
    const RowId head = memory->shown[i].head;
    if (head != TreeRowTree::kNoRow) headState[static_cast<std::size_t>(head)] |= keep[i] != 0 ? kHeadKept : kHeadSeen;
  }
  std::vector<RowId> gone;
  for (std::size_t i = 0; i < keep.size(); ++i) {
    const RowId head = memory->shown[i].head;
    if (keep[i] != 0) continue;
    if (head == TreeRowTree::kNoRow || (headState[static_cast<std::size_t>(head)] & kHeadKept) != 0) {
      gone.push_back(memory->shown[i].row);
    } else if (headState[static_cast<std::size_t>(head)] == kHeadSeen) {
      gone.push_back(head);
      headState[static_cast<std::size_t>(head)] = 0;  // once
    }
  }
  tree.HoldUpdates(true);
  tree.RemoveRows(gone);
  tree.HoldUpdates(false);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (keep[i] == 0) continue;
    if (kept != i) memory->shown[kept] = std::move(memory->shown[i]);
    ++kept;
  }
  memory->shown.resize(kept);
  memory->domainFilter = context.domainFilter;
  memory->deviceFilter = context.deviceFilter;
  memory->userFilter = context.userFilter;
  return 1;
}

VListViewHandler::FillMemory* VListViewHandler::MemoryOf(const RowTree& tree) {
  for (const std::unique_ptr<FillMemory>& memory : fillMemories_) {
    if (memory->tree == &tree) return memory.get();
  }
  return nullptr;
}

VListViewHandler::FillMemory& VListViewHandler::RememberFill(const RowTree& tree) {
  // A window fills two trees; a few more are remembered, the latest first.
  constexpr std::size_t kRemembered = 4;
  std::unique_ptr<FillMemory> memory;
  const auto known = std::find_if(fillMemories_.begin(), fillMemories_.end(),
                                  [&tree](const std::unique_ptr<FillMemory>& m) { return m->tree == &tree; });
  if (known != fillMemories_.end()) {
    memory = std::move(*known);
    fillMemories_.erase(known);
  } else {
    memory = std::make_unique<FillMemory>();
    if (fillMemories_.size() >= kRemembered) fillMemories_.pop_back();
  }
  memory->tree = &tree;
  memory->shown.clear();
  fillMemories_.insert(fillMemories_.begin(), std::move(memory));
  return *fillMemories_.front();
}

void VListViewHandler::SortRecordRows(RowTree& tree, const ListSort& sort) {
  // One key per row, then a stable sort of every sibling list. Row ids are
  // small indexes: a vector by id finds a row's key, and the keys
  // themselves are only as many as the rows (ids of removed rows stay
  // above them).
  const std::vector<RowId> rows = tree.AllRows();
  RowId highest = 0;
  for (RowId row : rows) highest = std::max(highest, row);
  std::vector<std::uint32_t> keyOf(rows.empty() ? 0 : static_cast<std::size_t>(highest) + 1);
  std::vector<RecordSortKey> keys;
  keys.reserve(rows.size());
  for (RowId row : rows) {
    keyOf[static_cast<std::size_t>(row)] = static_cast<std::uint32_t>(keys.size());
    keys.push_back(RecordKey(*tree.Row(row), sort.code));
  }
  const bool descending = sort.direction == SortDirection::kDescending;
  tree.Sort([&](RowId a, RowId b) {
    const int result = CompareRecordKeys(keys[keyOf[static_cast<std::size_t>(a)]],
                                         keys[keyOf[static_cast<std::size_t>(b)]], sort.code, sort.direction);
    return descending ? result > 0 : result < 0;
  });
}

}  // namespace qv
