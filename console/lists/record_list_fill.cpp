#include "console/lists/record_list_fill.h"

#include <algorithm>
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
  tree.HoldUpdates(true);
  tree.Reserve(users ? model.UserCount() : model.DeviceCount());

  // Refresh: every row looks its record up again (a mount replaced them
  // all); rows of records that are gone keep a null record.
  std::unordered_map<const DynamicData*, RowId> rowOfRecord;
  std::unordered_map<std::int64_t, RowId> headOfKey;
  const int mode = settings_ != nullptr ? settings_->GroupingMode(users) : kGroupByDomain;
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
  if (mode < 99) {
    gone.clear();
    for (RowId row : tree.Children(TreeRowTree::kNoRow)) {
      if (tree.Children(row).empty()) gone.push_back(row);
    }
    tree.RemoveRows(gone);
  }
  tree.HoldUpdates(false);
  return 1;
}

void VListViewHandler::SortRecordRows(RowTree& tree, const ListSort& sort) {
  // One key per row, then a stable sort of every sibling list. Row ids are
  // small indexes, so the keys live in a vector by id.
  const std::vector<RowId> rows = tree.AllRows();
  RowId highest = 0;
  for (RowId row : rows) highest = std::max(highest, row);
  std::vector<RecordSortKey> keys(rows.empty() ? 0 : static_cast<std::size_t>(highest) + 1);
  for (RowId row : rows) keys[static_cast<std::size_t>(row)] = RecordKey(*tree.Row(row), sort.code);
  const bool descending = sort.direction == SortDirection::kDescending;
  tree.Sort([&](RowId a, RowId b) {
    const int result = CompareRecordKeys(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)],
                                         sort.code, sort.direction);
    return descending ? result > 0 : result < 0;
  });
}

}  // namespace qv
