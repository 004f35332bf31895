#include "console/domains/domain_tree.h"

#include <algorithm>
#include <vector>

#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "console/framework/tree_node_helpers.h"

namespace qv {

namespace {

constexpr uint16_t kGroupRowFlags = 0x1011;

struct Group {
  uint32_t maskBit;
  const char* caption;
  int16_t image;
  int32_t data;
};
constexpr Group kGroups[] = {
    {kDomainFilterCustom, "Custom domains", kDomainImageCustom, kDomainGroupCustom},
    {kDomainFilterDefault, "Default domains", kDomainImageDefault, kDomainGroupDefault},
    {kDomainFilterDirectories, "Directory domains", kDomainImageDirectories, kDomainGroupDirectories},
    {kDomainFilterWorkgroups, "Workgroups", kDomainImageWorkgroups, kDomainGroupWorkgroups}};

int GroupIndexOf(const DomainWorkGroup& domain) {
  if (domain.id < 0) return 1;
  if ((domain.flags & kDwgUserDefined) != 0) return 0;
  if ((domain.flags & kDwgDirectoryEnabled) != 0) return 2;
  return 3;
}

}  // namespace

void SortByCaption(RowTree& tree) {
  // The keys once per row, not once per comparison, indexed by row id (the
  // ids are the tree's node indices, so the table is dense).
  const std::vector<TreeRowTree::RowId> rows = tree.AllRows();
  TreeRowTree::RowId last = 0;
  for (const TreeRowTree::RowId row : rows) last = std::max(last, row);
  std::vector<std::string> keys(static_cast<std::size_t>(last) + 1);
  for (const TreeRowTree::RowId row : rows) keys[static_cast<std::size_t>(row)] = TextTools::ToLowerAscii(tree.Row(row)->caption);
  tree.Sort([&keys](TreeRowTree::RowId a, TreeRowTree::RowId b) {
    return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
  });
}

DomainTreeFill FillDomainTree(RowTree& tree, const EngineData& model, uint32_t mask, int16_t domainId) {
  DomainTreeFill fill;
  tree.HoldUpdates(true);
  tree.Clear();
  TreeRowTree::RowId groupRows[4] = {TreeRowTree::kNoRow, TreeRowTree::kNoRow, TreeRowTree::kNoRow,
                                     TreeRowTree::kNoRow};
  int children[4] = {0, 0, 0, 0};
  for (int g = 0; g < 4; ++g) {
    if ((mask & kGroups[g].maskBit) == 0) continue;
    groupRows[g] = AddTreeNode(tree, nullptr, TreeRowTree::kNoRow, kGroups[g].caption, "", kGroupRowFlags,
                               kGroups[g].image, nullptr);
    tree.MutableRow(groupRows[g])->id = kGroups[g].data;
  }

  const auto online = model.CountSelectedByDomain(kOnlineMemberFilter);
  int16_t candidate = domainId;
  bool first = true;
  for (const DomainWorkGroup* d = model.FirstDomain(); d != nullptr; d = d->Next()) {
    if (d->IsDeleted()) continue;
    if (first && candidate == 0) candidate = d->id;
    first = false;
    const int g = GroupIndexOf(*d);
    if (groupRows[g] == TreeRowTree::kNoRow) continue;  // stays the candidate
    const auto found = online.find(static_cast<uint16_t>(d->id));
    const bool hasOnline = found != online.end() && found->second > 0;
    const bool obsolete = d->IsObsolete();
    const bool hidden = (hasOnline && (mask & kDomainFilterOnline) == 0) ||
                        (!hasOnline && (mask & kDomainFilterOffline) == 0) ||
                        (obsolete && (mask & kDomainFilterObsolete) == 0);
    if (hidden) {
      if (d->id == candidate && !fill.selected) {
        candidate = 0;  // the next live domain becomes the candidate
        first = true;
      }
      continue;
    }
    const int16_t image = hasOnline ? kDomainImageOnline : obsolete ? kDomainImageObsolete : kDomainImageOffline;
    const TreeRowTree::RowId row =
        AddTreeNode(tree, nullptr, groupRows[g], d->FullName(), "", obsolete ? 8 : 0, image, nullptr);
    tree.MutableRow(row)->id = static_cast<uint16_t>(d->id);
    ++children[g];
    ++fill.shown;
    if (!fill.selected && d->id == candidate) {
      fill.selected = true;
      fill.selectedId = d->id;
      fill.selectedRow = row;
    }
  }
  fill.caption = "Domains (" + std::to_string(fill.shown) + ")";
  // The initial mask (obsolete domains hidden) is the list as it opens, no
  // filter the user set: only a mask that hides more is one.
  if ((mask & kDomainFilterInitial) != kDomainFilterInitial) fill.caption += " - Filter active";
  for (int g = 0; g < 4; ++g) {
    if (groupRows[g] == TreeRowTree::kNoRow) continue;
    if (children[g] == 0) {
      tree.RemoveRow(groupRows[g]);
    } else {
      tree.SetCaption(groupRows[g], std::string(kGroups[g].caption) + " (" + std::to_string(children[g]) + ")");
    }
  }
  tree.HoldUpdates(false);
  SortByCaption(tree);
  if (fill.selected) fill.selectedRow = tree.Resolved(fill.selectedRow);
  return fill;
}

}  // namespace qv
