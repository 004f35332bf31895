// The monitor and response target trees: domains as top-level rows with
// their members below, check boxes from the target's id list, members that
// a checked domain already covers shown mixed, and the checked rows back
// into an id list.
#include <unordered_map>
#include <unordered_set>

#include "common/base/fixed_text.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/framework/row_tree.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;

constexpr std::uint16_t kTargetRow = 0x10;
constexpr std::uint16_t kNoInheritanceRow = 0x20;
constexpr std::uint16_t kStruckOut = 0x08;
constexpr std::uint16_t kBold = 0x01;

std::uint32_t DomainValue(std::int16_t id) { return kTargetDomainBit | static_cast<std::uint16_t>(id); }

bool IsDomainRow(const TreeRowRecord& row) {
  return (row.flags & kTargetRow) != 0 && (static_cast<std::uint32_t>(row.id) & kTargetDomainBit) != 0;
}

}  // namespace

int VListViewHandler::IdListContains(const CountedArray<std::uint32_t>* ids, std::uint32_t value) {
  if (ids == nullptr) return 0;
  for (std::uint32_t id : *ids) {
    if (id == value) return 2;
  }
  return 0;
}

void VListViewHandler::FillTargetTree(RowTree& tree, const DynamicData* chain, const CountedArray<std::uint32_t>* ids,
                                      bool forMonitors, bool withObsolete) {
  EngineData* model = Model();
  if (chain == nullptr || model == nullptr) return;
  tree.HoldUpdates(true);
  const bool users = chain->IsUser();
  // The ticked ids as a set: a look-up per row, not a scan of the list.
  std::unordered_set<std::uint32_t> ticked;
  if (ids != nullptr) ticked.insert(ids->begin(), ids->end());
  const auto check = [&](RowId row, std::uint32_t value) {
    tree.SetCheckType(row, RowCheckType::kPlain);
    if (ticked.count(value) != 0) tree.SetCheckState(row, RowCheckState::kChecked);
  };

  // The domain rows there are, by domain id.
  std::unordered_map<std::int16_t, RowId> domainRows;
  for (RowId row : tree.Children(TreeRowTree::kNoRow)) {
    const TreeRowRecord* record = tree.Row(row);
    if (IsDomainRow(*record)) domainRows.emplace(static_cast<std::int16_t>(record->id & 0xFFFF), row);
  }
  for (const DomainWorkGroup* d = model->FirstDomain(); d != nullptr; d = d->Next()) {
    const bool obsolete = d->IsObsolete();
    if (obsolete && !withObsolete) continue;
    if (domainRows.count(d->id) != 0) continue;
    if (d->id == (users ? kDefaultDeviceDomainId : kDefaultUserDomainId)) continue;
    TreeRowRecord row;
    row.id = static_cast<std::int32_t>(DomainValue(d->id));
    row.record = d;
    row.imageIndex = static_cast<std::int16_t>(d->ImageIndex());
    row.flags = static_cast<std::uint16_t>(kTargetRow | kBold | (obsolete ? kStruckOut : 0));
    row.caption = d->FullName();
    const RowId added = tree.AppendRow(TreeRowTree::kNoRow, row);
    domainRows.emplace(d->id, added);
    check(added, DomainValue(d->id));
  }

  // The member rows there are, by record.
  std::unordered_map<const void*, RowId> memberRows;
  for (RowId row : tree.AllRows()) {
    const TreeRowRecord* record = tree.Row(row);
    if (!IsDomainRow(*record) && record->record != nullptr) memberRows.emplace(record->record, row);
  }
  const std::uint32_t inheritBit = forMonitors ? kDdInheritMonitors : kDdInheritResponses;
  for (const DynamicData* n = chain; n != nullptr; n = n->Next()) {
    if (n->IsDeleted()) continue;
    const bool obsolete = n->IsObsolete();
    if (obsolete && !withObsolete) continue;
    const std::uint32_t allowed = forMonitors ? (n->optionsA & kDdOptionMonitors) : (n->optionsB & kDdOptionBResponses);
    if (allowed == 0) continue;
    const auto domainRow = domainRows.find(static_cast<std::int16_t>(n->basic.domainId));
    const RowId parent = domainRow != domainRows.end() ? domainRow->second : TreeRowTree::kNoRow;
    RowId row = TreeRowTree::kNoRow;
    if (const auto found = memberRows.find(n); found != memberRows.end() && tree.Parent(found->second) == parent) {
      row = found->second;
    } else {
      TreeRowRecord added;
      added.id = static_cast<std::int32_t>(n->recordId);
      added.record = n;
      added.imageIndex = static_cast<std::int16_t>(n->ImageIndex(false));
      added.caption = Utf16ToUtf8(n->DisplayName(1));
      if ((n->flags & inheritBit) == 0) {
        added.flags |= kNoInheritanceRow;
        added.caption += " (No inheritance)";
      }
      row = tree.AppendRow(parent, added);
      check(row, n->recordId);
      if (tree.CheckState(row) == RowCheckState::kChecked) tree.MakeVisible(row);
    }
    TreeRowRecord* record = tree.MutableRow(row);
    record->flags |= kTargetRow;
    if (obsolete) record->flags |= kStruckOut;
    tree.RowChanged(row);
  }

  for (RowId row : tree.Children(TreeRowTree::kNoRow)) {
    TreeRowRecord* record = tree.MutableRow(row);
    if ((record->flags & kTargetRow) != 0 && static_cast<std::uint32_t>(record->id) > kTargetDomainBit) {
      const auto* domain = static_cast<const DomainWorkGroup*>(record->record);
      record->caption = domain->FullName() + " (" + std::to_string(tree.Children(row).size()) + ")";
      tree.RowChanged(row);
    } else if (record->flags == 0) {
      const auto* data = static_cast<const DynamicData*>(record->record);
      if (data == nullptr || data->basic.deviceType < 99) tree.RemoveRow(row);
    }
  }
  tree.SortByHeader();
  tree.HoldUpdates(false);
}

void VListViewHandler::ApplyDomainInheritance(RowTree& tree, int* checkedDomains, int* impliedMembers,
                                              int* checkedMembers) {
  int domains = 0, implied = 0, members = 0;
  for (RowId top : tree.Children(TreeRowTree::kNoRow)) ApplyDomainInheritanceBelow(tree, top, domains, implied, members);
  if (checkedDomains != nullptr) *checkedDomains = domains;
  if (impliedMembers != nullptr) *impliedMembers = implied;
  if (checkedMembers != nullptr) *checkedMembers = members;
}

void VListViewHandler::ApplyDomainInheritanceBelow(RowTree& tree, RowId top, int& checkedDomains, int& impliedMembers,
                                                   int& checkedMembers) {
  const bool inside =
      tree.CheckType(top) == RowCheckType::kPlain && tree.CheckState(top) == RowCheckState::kChecked;
  if (inside) ++checkedDomains;
  const auto visit = [&](const auto& self, RowId row) -> void {
    if (!(row == top && inside)) {
      const RowCheckType type = tree.CheckType(row);
      if (type == RowCheckType::kPlain) {
        if (!inside || (tree.Row(row)->flags & kNoInheritanceRow) != 0) {
          if (tree.CheckState(row) == RowCheckState::kChecked) ++checkedMembers;
        } else {
          tree.SetCheckType(row, RowCheckType::kTriState);
          tree.SetCheckState(row, RowCheckState::kMixed);
          ++impliedMembers;
        }
      } else if (type == RowCheckType::kTriState) {
        if (inside) {
          ++impliedMembers;
        } else {
          tree.SetCheckType(row, RowCheckType::kPlain);
          tree.SetCheckState(row, RowCheckState::kUnchecked);
        }
      }
    }
    for (const RowId child : tree.Children(row)) self(self, child);
  };
  visit(visit, top);
}

void VListViewHandler::CollectCheckedIds(const RowTree& tree, CountedArray<std::uint32_t>& ids) {
  for (RowId row : tree.AllRows()) {
    if (tree.CheckState(row) == RowCheckState::kChecked) ids.Append(static_cast<std::uint32_t>(tree.Row(row)->id));
  }
}

}  // namespace qv
