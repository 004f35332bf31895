#include "console/framework/row_tree.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

namespace qv {
namespace {

// Indexes (into `values`) of one longest strictly increasing subsequence.
std::vector<size_t> LongestIncreasing(const std::vector<int>& values) {
  std::vector<size_t> tails;  // index of the smallest tail of each length
  std::vector<long> previous(values.size(), -1);
  for (size_t i = 0; i < values.size(); ++i) {
    auto it = std::lower_bound(tails.begin(), tails.end(), values[i],
                               [&](size_t t, int v) { return values[t] < v; });
    if (it != tails.begin()) previous[i] = static_cast<long>(*(it - 1));
    if (it == tails.end()) {
      tails.push_back(i);
    } else {
      *it = i;
    }
  }
  std::vector<size_t> chosen;
  long at = tails.empty() ? -1 : static_cast<long>(tails.back());
  while (at >= 0) {
    chosen.push_back(static_cast<size_t>(at));
    at = previous[static_cast<size_t>(at)];
  }
  std::reverse(chosen.begin(), chosen.end());
  return chosen;
}

bool SameValues(const TreeRowRecord& a, const TreeRowRecord& b) {
  return a.id == b.id && a.imageIndex == b.imageIndex && a.flags == b.flags && a.record == b.record &&
         a.strings == b.strings && a.caption == b.caption && a.secondText == b.secondText;
}

const std::vector<TreeRowTree::RowId>& NoChildren() {
  static const std::vector<TreeRowTree::RowId> none;
  return none;
}

// Node fields hold row ids in 32 bits: a tree never holds 2^31 rows.
int32_t Narrow(TreeRowTree::RowId row) { return static_cast<int32_t>(row); }

}  // namespace

RowTree::RowTree() = default;
RowTree::~RowTree() = default;

RowTree::RowId RowTree::Resolve(RowId row) const {
  for (int hops = 0; row >= 0 && row < static_cast<RowId>(nodes_.size()) && hops < 64; ++hops) {
    if (At(row).live) return row;
    const auto alias = aliasOf_.find(row);
    if (alias == aliasOf_.end()) return kNoRow;
    row = alias->second;
  }
  return kNoRow;
}

std::vector<RowTree::RowId>& RowTree::ChildList(RowId parent) {
  return parent == kNoRow ? roots_ : FamilyOf(parent).children;
}

const std::vector<RowTree::RowId>& RowTree::ChildList(RowId parent) const {
  if (parent == kNoRow) return roots_;
  const int32_t family = At(parent).family;
  return family < 0 ? NoChildren() : families_[static_cast<size_t>(family)].children;
}

RowTree::Family& RowTree::FamilyOf(RowId row) {
  Node& node = At(row);
  if (node.family < 0) {
    if (!freeFamilies_.empty()) {
      node.family = freeFamilies_.back();
      freeFamilies_.pop_back();
    } else {
      node.family = Narrow(static_cast<RowId>(families_.size()));
      families_.emplace_back();
    }
  }
  return families_[static_cast<size_t>(node.family)];
}

int& RowTree::Announced(RowId parent) { return parent == kNoRow ? rootsAnnounced_ : FamilyOf(parent).announced; }

int RowTree::AnnouncedCount(RowId parent) const {
  if (parent == kNoRow) return rootsAnnounced_;
  const int32_t family = At(parent).family;
  return family < 0 ? 0 : families_[static_cast<size_t>(family)].announced;
}

RowTree::RowId RowTree::NewNode(RowId parent, TreeRowRecord&& row) {
  RowId id;
  if (!freeIds_.empty() && aliases_.empty()) {
    id = freeIds_.back();
    freeIds_.pop_back();
    ReleaseSlot(id);  // a merged row's slot comes back with its family
    At(id) = Node(parent);
    RecordAt(id) = std::move(row);
  } else {
    id = static_cast<RowId>(nodes_.size());
    nodes_.emplace_back(parent);
    records_.push_back(std::move(row));
  }
  ++liveCount_;
  return id;
}

void RowTree::ReleaseSlot(RowId row) {
  Node& node = At(row);
  if (node.family >= 0) {
    families_[static_cast<size_t>(node.family)] = Family{};
    freeFamilies_.push_back(node.family);
    node.family = -1;
  }
  if (!aliasOf_.empty()) aliasOf_.erase(row);
  LeaveSharers(row);
  node.live = false;
}

void RowTree::LeaveSharers(RowId row) {
  if (sharers_.empty()) return;
  const auto it = sharers_.find(row);
  if (it == sharers_.end()) return;
  std::vector<RowId>& members = *it->second;
  members.erase(std::remove(members.begin(), members.end(), row), members.end());
  sharers_.erase(it);
}

// A merged row: the surviving row `to` shares what the fill's row `from`
// shared, in its place, and nothing else.
void RowTree::TakeSharers(RowId from, RowId to) {
  if (sharers_.empty()) return;
  SharerGroup group;
  if (const auto it = sharers_.find(from); it != sharers_.end()) {
    group = std::move(it->second);
    sharers_.erase(it);
  }
  LeaveSharers(to);
  if (!group) return;
  std::replace(group->begin(), group->end(), from, to);
  sharers_[to] = std::move(group);
}

void RowTree::FreeSubtree(RowId row) {
  if (At(row).family < 0) {  // a leaf, as most rows are
    if (At(row).live) --liveCount_;
    ReleaseSlot(row);
    freeIds_.push_back(row);
    return;
  }
  std::vector<RowId> stack{row};
  while (!stack.empty()) {
    const RowId id = stack.back();
    stack.pop_back();
    const auto& children = std::as_const(*this).ChildList(id);
    stack.insert(stack.end(), children.begin(), children.end());
    if (At(id).live) --liveCount_;
    ReleaseSlot(id);
    freeIds_.push_back(id);
  }
}

void RowTree::Renumber(RowId parent, size_t from) {
  const auto& list = ChildList(parent);
  for (size_t i = from; i < list.size(); ++i) At(list[i]).position = static_cast<int>(i);
}

void RowTree::AnnounceSubtree(RowId row) {
  if (At(row).family < 0) return;  // no children
  Family& family = FamilyOf(row);
  family.announced = static_cast<int>(family.children.size());
  for (RowId child : family.children) AnnounceSubtree(child);
}

bool RowTree::Visible(RowId row) const {
  while (row != kNoRow) {
    if (row == newRoot_) return false;
    const Node& node = At(row);
    if (node.position >= AnnouncedCount(node.parent)) return false;
    row = node.parent;
  }
  return true;
}

RowTree::RowId RowTree::AppendRow(RowId parent, const TreeRowRecord& row) {
  return AppendRow(parent, TreeRowRecord(row));
}

RowTree::RowId RowTree::AppendRow(RowId parent, TreeRowRecord&& row) {
  RowId owner = kNoRow;
  if (parent != kNoRow) {
    owner = Resolve(parent);
    if (owner == kNoRow) return kNoRow;
  } else if (refill_) {
    owner = newRoot_;
  }
  const RowId id = NewNode(owner, std::move(row));
  const int index = static_cast<int>(ChildList(owner).size());
  At(id).position = index;
  const bool now = holdDepth_ == 0 && AnnouncedCount(owner) == index && Visible(owner);
  if (now && observer_) observer_->BeginInsertRows(owner, index, index);
  ChildList(owner).push_back(id);
  if (now) {
    Announced(owner) = index + 1;
    if (observer_) observer_->EndInsertRows();
  } else {
    pending_.push_back(owner);
  }
  return id;
}

const TreeRowRecord* RowTree::Row(RowId row) const {
  const RowId id = Resolve(row);
  return id == kNoRow ? nullptr : &RecordAt(id);
}

TreeRowRecord* RowTree::MutableRow(RowId row) {
  const RowId id = Resolve(row);
  return id == kNoRow ? nullptr : &RecordAt(id);
}

std::vector<RowTree::RowId> RowTree::Children(RowId parent) const {
  if (parent == kNoRow) return refill_ ? ChildList(newRoot_) : roots_;
  const RowId id = Resolve(parent);
  if (id == kNoRow) return {};
  return ChildList(id);
}

void RowTree::RowChanged(RowId row) {
  const RowId id = Resolve(row);
  if (id == kNoRow || !observer_ || !Visible(id)) return;
  const Node& node = At(id);
  observer_->RowsChanged(node.parent, node.position, node.position);
}

void RowTree::SetCaption(RowId row, const std::string& caption) {
  if (TreeRowRecord* record = MutableRow(row)) {
    record->caption = caption;
    RowChanged(row);
  }
}

void RowTree::SetSecondText(RowId row, const std::string& text) {
  if (TreeRowRecord* record = MutableRow(row)) {
    record->secondText = text;
    RowChanged(row);
  }
}

void RowTree::SetMultiLine(RowId row) {
  const RowId id = Resolve(row);
  if (id == kNoRow) return;
  At(id).multiLine = true;
  RowChanged(id);
}

void RowTree::MakeVisible(RowId row) {
  const RowId id = Resolve(row);
  if (id != kNoRow && observer_) observer_->ShowRow(id);
}

void RowTree::Select(RowId row) {
  const RowId id = Resolve(row);
  if (id != kNoRow && observer_) observer_->SelectRow(id);
}

void RowTree::FullExpand(RowId row) {
  const RowId id = row == kNoRow ? kNoRow : Resolve(row);
  if ((row == kNoRow || id != kNoRow) && observer_) observer_->ExpandAll(id);
}

void RowTree::SortByHeader() {
  if (observer_) observer_->SortByHeader();
}

bool RowTree::MultiLine(RowId row) const {
  const RowId id = Resolve(row);
  return id != kNoRow && At(id).multiLine;
}

RowTree::RowId RowTree::Parent(RowId row) const {
  const RowId id = Resolve(row);
  if (id == kNoRow) return kNoRow;
  const RowId parent = At(id).parent;
  return parent == newRoot_ ? kNoRow : parent;
}

int RowTree::ChildCount(RowId parent) const {
  if (parent == kNoRow) return rootsAnnounced_;
  const RowId id = Resolve(parent);
  return id == kNoRow ? 0 : AnnouncedCount(id);
}

RowTree::RowId RowTree::ChildAt(RowId parent, int index) const {
  if (index < 0 || index >= ChildCount(parent)) return kNoRow;
  const RowId id = parent == kNoRow ? kNoRow : Resolve(parent);
  return ChildList(id)[static_cast<size_t>(index)];
}

int RowTree::Position(RowId row) const {
  const RowId id = Resolve(row);
  return id == kNoRow ? -1 : At(id).position;
}

int RowTree::Level(RowId row) const {
  RowId id = Resolve(row);
  if (id == kNoRow) return -1;
  int level = 0;
  for (RowId p = At(id).parent; p != kNoRow && p != newRoot_; p = At(p).parent) ++level;
  return level;
}

void RowTree::Reserve(size_t rows) {
  if (rows > liveCount_) {
    nodes_.reserve(nodes_.size() + (rows - liveCount_));
    records_.reserve(records_.size() + (rows - liveCount_));
  }
}

std::vector<RowTree::RowId> RowTree::AllRows() const {
  std::vector<RowId> rows;
  rows.reserve(liveCount_);
  std::vector<std::pair<RowId, size_t>> stack{{kNoRow, 0}};
  while (!stack.empty()) {
    auto& [parent, next] = stack.back();
    const auto& list = ChildList(parent);
    if (next >= list.size()) {
      stack.pop_back();
      continue;
    }
    const RowId id = list[next++];
    rows.push_back(id);
    stack.emplace_back(id, 0);
  }
  return rows;
}

bool RowTree::RemoveRow(RowId row) {
  const RowId id = Resolve(row);
  if (id == kNoRow) return false;
  const RowId parent = At(id).parent;
  const int index = At(id).position;
  const bool announced = index < (refill_ && parent == newRoot_ ? 0 : Announced(parent));
  const bool tell = observer_ && announced && Visible(parent);
  if (tell) observer_->BeginRemoveRows(parent, index, index);
  auto& list = ChildList(parent);
  list.erase(list.begin() + index);
  if (announced) --Announced(parent);
  FreeSubtree(id);
  Renumber(parent, static_cast<size_t>(index));
  if (tell) observer_->EndRemoveRows();
  return true;
}

void RowTree::RemoveRows(const std::vector<RowId>& rows) {
  // Marks by id: the live rows named and everything below them. Their
  // parents' lists are walked once each for runs of marked siblings, and
  // the marked nodes are freed at the end in id order, so a removal of
  // most of a large list touches each node once, in memory order, and
  // sorts nothing.
  std::vector<std::uint8_t> going(nodes_.size(), 0);
  std::vector<RowId> parents;
  std::vector<std::uint8_t> listed(nodes_.size() + 1, 0);  // by parent + 1: the root is kNoRow
  std::vector<RowId> marked;
  for (RowId row : rows) {
    const RowId id = Resolve(row);
    if (id == kNoRow || going[static_cast<size_t>(id)] != 0) continue;
    going[static_cast<size_t>(id)] = 1;
    marked.push_back(id);
    const RowId parent = At(id).parent;
    if (listed[static_cast<size_t>(parent + 1)] == 0) {
      listed[static_cast<size_t>(parent + 1)] = 1;
      parents.push_back(parent);
    }
  }
  if (marked.empty()) return;
  for (size_t k = 0; k < marked.size(); ++k) {  // grows as subtrees are marked
    const RowId id = marked[k];
    if (At(id).family < 0) continue;
    for (RowId child : std::as_const(*this).ChildList(id)) {
      if (going[static_cast<size_t>(child)] != 0) continue;
      going[static_cast<size_t>(child)] = 1;
      marked.push_back(child);
    }
  }
  for (RowId parent : parents) {
    if (parent != kNoRow && going[static_cast<size_t>(parent)] != 0) continue;  // goes with its own parent
    const bool visible = observer_ != nullptr && Visible(parent);
    // The runs from the last one back, so the positions of the runs still
    // to go stay as they are.
    auto& list = ChildList(parent);
    int at = static_cast<int>(list.size()) - 1;
    while (at >= 0) {
      if (going[static_cast<size_t>(list[static_cast<size_t>(at)])] == 0) {
        --at;
        continue;
      }
      const int last = at;
      while (at > 0 && going[static_cast<size_t>(list[static_cast<size_t>(at - 1)])] != 0) --at;
      const int from = at;
      --at;
      const int announcedCount = refill_ && parent == newRoot_ ? 0 : Announced(parent);
      const int lastAnnounced = std::min(last, announcedCount - 1);
      const bool tell = visible && lastAnnounced >= from;
      if (tell) observer_->BeginRemoveRows(parent, from, lastAnnounced);
      list.erase(list.begin() + from, list.begin() + last + 1);
      if (lastAnnounced >= from) Announced(parent) -= lastAnnounced - from + 1;
      Renumber(parent, static_cast<size_t>(from));
      if (tell) observer_->EndRemoveRows();
    }
  }
  freeIds_.reserve(freeIds_.size() + marked.size());
  for (size_t id = 0; id < going.size(); ++id) {
    if (going[id] == 0) continue;
    const RowId row = static_cast<RowId>(id);
    if (At(row).live) --liveCount_;
    ReleaseSlot(row);
    freeIds_.push_back(row);
  }
}

void RowTree::Clear() {
  if (holdDepth_ > 0) {
    if (refill_) {
      // A second clear in one hold: drop what the first one started.
      const auto newRows = std::as_const(*this).ChildList(newRoot_);
      for (RowId child : newRows) FreeSubtree(child);
      if (At(newRoot_).family >= 0) ChildList(newRoot_).clear();
      return;
    }
    Release();  // announce what waits, so the old tree is whole
    for (RowId alias : aliases_) freeIds_.push_back(alias);
    aliases_.clear();
    refill_ = true;
    newRoot_ = NewNode(kNoRow, TreeRowRecord{});
    At(newRoot_).live = false;
    --liveCount_;
    return;
  }
  if (observer_) observer_->BeginReset();
  nodes_.clear();
  records_.clear();
  families_.clear();
  freeFamilies_.clear();
  freeIds_.clear();
  aliases_.clear();
  aliasOf_.clear();
  sharers_.clear();
  roots_.clear();
  pending_.clear();
  rootsAnnounced_ = 0;
  liveCount_ = 0;
  if (observer_) observer_->EndReset();
}

void RowTree::HoldUpdates(bool hold) {
  if (hold) {
    ++holdDepth_;
    return;
  }
  if (holdDepth_ == 0) return;
  if (--holdDepth_ > 0) return;
  if (refill_) {
    refill_ = false;
    const RowId newRoot = newRoot_;
    newRoot_ = kNoRow;
    Merge(kNoRow, newRoot);
    ReleaseSlot(newRoot);
    aliases_.push_back(newRoot);  // keeps the slot out of reuse with the other aliases
  }
  Release();
}

void RowTree::Release() {
  if (pending_.empty()) return;
  std::vector<std::pair<int, RowId>> parents;
  for (RowId parent : pending_) parents.emplace_back(parent == kNoRow ? -1 : Level(parent), parent);
  pending_.clear();
  std::sort(parents.begin(), parents.end());
  parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
  for (const auto& [level, parent] : parents) {
    if (parent != kNoRow && !At(parent).live) continue;
    const int size = static_cast<int>(std::as_const(*this).ChildList(parent).size());
    const int announced = AnnouncedCount(parent);
    if (announced >= size) continue;
    const bool tell = observer_ && Visible(parent);
    if (tell) observer_->BeginInsertRows(parent, announced, size - 1);
    Announced(parent) = size;
    for (int i = announced; i < size; ++i) AnnounceSubtree(ChildList(parent)[static_cast<size_t>(i)]);
    if (tell) observer_->EndInsertRows();
  }
}

std::string RowTree::Key(const TreeRowRecord& record) const {
  if (key_) return key_(record);
  return std::to_string(reinterpret_cast<std::uintptr_t>(record.record)) + "/" + std::to_string(record.id) + "/" +
         record.caption;
}

void RowTree::Merge(RowId oldParent, RowId newParent) {
  const std::vector<RowId> fresh = std::as_const(*this).ChildList(newParent);
  if (fresh.empty() && std::as_const(*this).ChildList(oldParent).empty()) return;  // two leaves
  // Match every new row with the first unmatched old row of its key.
  std::map<std::string, std::deque<int>> byKey;
  {
    const auto& old = std::as_const(*this).ChildList(oldParent);
    for (size_t i = 0; i < old.size(); ++i) byKey[Key(RecordAt(old[i]))].push_back(static_cast<int>(i));
  }
  std::vector<int> match(fresh.size(), -1);
  std::vector<int> matchedOld;
  std::vector<size_t> matchedAt;
  for (size_t i = 0; i < fresh.size(); ++i) {
    auto it = byKey.find(Key(RecordAt(fresh[i])));
    if (it == byKey.end() || it->second.empty()) continue;
    match[i] = it->second.front();
    it->second.pop_front();
    matchedOld.push_back(match[i]);
    matchedAt.push_back(i);
  }
  // Only matches in the old order survive; the others count as new rows.
  std::vector<bool> keepOld(ChildList(oldParent).size(), false);
  {
    std::vector<int> keptMatch(fresh.size(), -1);
    for (size_t k : LongestIncreasing(matchedOld)) {
      keptMatch[matchedAt[k]] = matchedOld[k];
      keepOld[static_cast<size_t>(matchedOld[k])] = true;
    }
    match = std::move(keptMatch);
  }
  // Remove the old rows without a match, last run first.
  {
    int last = static_cast<int>(keepOld.size()) - 1;
    while (last >= 0) {
      if (keepOld[static_cast<size_t>(last)]) {
        --last;
        continue;
      }
      int first = last;
      while (first > 0 && !keepOld[static_cast<size_t>(first - 1)]) --first;
      const bool tell = observer_ && Visible(oldParent);
      if (tell) observer_->BeginRemoveRows(oldParent, first, last);
      auto& list = ChildList(oldParent);
      std::vector<RowId> gone(list.begin() + first, list.begin() + last + 1);
      list.erase(list.begin() + first, list.begin() + last + 1);
      Announced(oldParent) -= last - first + 1;
      for (RowId id : gone) FreeSubtree(id);
      Renumber(oldParent, static_cast<size_t>(first));
      if (tell) observer_->EndRemoveRows();
      last = first - 1;
    }
  }
  // Walk the new order: matched rows are in place, runs of new rows go in.
  size_t i = 0;
  while (i < fresh.size()) {
    const int position = static_cast<int>(i);
    if (match[i] >= 0) {
      const RowId old = ChildList(oldParent)[i];
      Node& target = At(old);
      Node& source = At(fresh[i]);
      TreeRowRecord& targetRecord = RecordAt(old);
      TreeRowRecord& sourceRecord = RecordAt(fresh[i]);
      const bool changed = !SameValues(targetRecord, sourceRecord) || target.multiLine != source.multiLine ||
                           target.checkType != source.checkType || target.checkState != source.checkState;
      targetRecord = std::move(sourceRecord);
      target.multiLine = source.multiLine;
      target.checkType = source.checkType;
      target.checkState = source.checkState;
      TakeSharers(fresh[i], old);
      source.live = false;
      aliasOf_[fresh[i]] = old;
      --liveCount_;
      aliases_.push_back(fresh[i]);
      if (changed && observer_ && Visible(oldParent)) observer_->RowsChanged(oldParent, position, position);
      Merge(old, fresh[i]);
      if (At(fresh[i]).family >= 0) ChildList(fresh[i]).clear();
      ++i;
      continue;
    }
    size_t end = i;
    while (end < fresh.size() && match[end] < 0) ++end;
    const int count = static_cast<int>(end - i);
    const bool tell = observer_ && Visible(oldParent);
    if (tell) observer_->BeginInsertRows(oldParent, position, position + count - 1);
    auto& list = ChildList(oldParent);
    list.insert(list.begin() + position, fresh.begin() + static_cast<long>(i), fresh.begin() + static_cast<long>(end));
    for (size_t k = i; k < end; ++k) At(fresh[k]).parent = Narrow(oldParent);
    Announced(oldParent) += count;
    Renumber(oldParent, i);
    for (size_t k = i; k < end; ++k) AnnounceSubtree(fresh[k]);
    if (tell) observer_->EndInsertRows();
    i = end;
  }
}

RowTree::RowId RowTree::CopyRow(RowId from, RowId parent) {
  const RowId source = Resolve(from);
  if (source == kNoRow) return kNoRow;
  TreeRowRecord copy = RecordAt(source);  // appending may move the records
  const RowId row = AppendRow(parent, std::move(copy));
  if (row == kNoRow) return kNoRow;
  SharerGroup& group = sharers_[source];
  if (!group) group = std::make_shared<std::vector<RowId>>(1, source);
  group->push_back(row);
  SharerGroup shared = group;
  sharers_[row] = std::move(shared);
  return row;
}

template <typename Change>
void RowTree::ChangeSharedTexts(RowId row, const Change& change) {
  const RowId id = Resolve(row);
  if (id == kNoRow) return;
  const auto it = sharers_.find(id);
  if (it == sharers_.end()) {
    change(RecordAt(id));
    RowChanged(id);
    return;
  }
  // A copy: the observer may remove rows while it hears of a change.
  const SharerGroup group = it->second;
  const std::vector<RowId> members = *group;
  for (RowId other : members) {
    if (other < 0 || other >= static_cast<RowId>(nodes_.size()) || !At(other).live) continue;
    const auto member = sharers_.find(other);
    if (member == sharers_.end() || member->second != group) continue;  // gone since
    change(RecordAt(other));
    RowChanged(other);
  }
}

void RowTree::AddNodeText(RowId row, const std::string& text) {
  ChangeSharedTexts(row, [&](TreeRowRecord& record) {
    if (!record.strings) record.strings.emplace();
    record.strings->push_back(text);
  });
}

void RowTree::SetNodeText(RowId row, const std::string& text, int index) {
  if (index < 0) return;
  ChangeSharedTexts(row, [&](TreeRowRecord& record) {
    if (!record.strings) record.strings.emplace();
    if (record.strings->size() <= static_cast<size_t>(index)) record.strings->resize(static_cast<size_t>(index) + 1);
    (*record.strings)[static_cast<size_t>(index)] = text;
  });
}

void RowTree::SetCheckType(RowId row, RowCheckType type) {
  const RowId id = Resolve(row);
  if (id == kNoRow) return;
  At(id).checkType = type;
  RowChanged(id);
}

RowCheckType RowTree::CheckType(RowId row) const {
  const RowId id = Resolve(row);
  return id == kNoRow ? RowCheckType::kNone : At(id).checkType;
}

RowCheckState RowTree::CheckState(RowId row) const {
  const RowId id = Resolve(row);
  return id == kNoRow ? RowCheckState::kUnchecked : At(id).checkState;
}

void RowTree::SetCheckState(RowId row, RowCheckState state) {
  const RowId id = Resolve(row);
  if (id == kNoRow) return;
  Node& node = At(id);
  if (node.checkType == RowCheckType::kNone) return;
  if (node.checkType != RowCheckType::kTriState && state == RowCheckState::kMixed) state = RowCheckState::kChecked;
  node.checkState = state;
  RowChanged(id);
  if (node.checkType == RowCheckType::kRadio && state == RowCheckState::kChecked) {
    for (RowId sibling : ChildList(node.parent)) {
      Node& other = At(sibling);
      if (sibling != id && other.checkType == RowCheckType::kRadio && other.checkState != RowCheckState::kUnchecked) {
        other.checkState = RowCheckState::kUnchecked;
        RowChanged(sibling);
      }
    }
  }
  if (At(id).checkType == RowCheckType::kTriState) {
    if (state != RowCheckState::kMixed) {
      std::vector<RowId> stack = std::as_const(*this).ChildList(id);
      while (!stack.empty()) {
        const RowId child = stack.back();
        stack.pop_back();
        Node& c = At(child);
        if (c.checkType != RowCheckType::kTriState) continue;
        if (c.checkState != state) {
          c.checkState = state;
          RowChanged(child);
        }
        const auto& grandchildren = std::as_const(*this).ChildList(child);
        stack.insert(stack.end(), grandchildren.begin(), grandchildren.end());
      }
    }
    UpdateParentCheck(At(id).parent);
  }
}

void RowTree::UpdateParentCheck(RowId parent) {
  while (parent != kNoRow && parent != newRoot_ && At(parent).checkType == RowCheckType::kTriState) {
    bool anyChecked = false;
    bool anyUnchecked = false;
    for (RowId child : std::as_const(*this).ChildList(parent)) {
      const Node& c = At(child);
      if (c.checkType != RowCheckType::kTriState) continue;
      if (c.checkState != RowCheckState::kUnchecked) anyChecked = true;
      if (c.checkState != RowCheckState::kChecked) anyUnchecked = true;
    }
    if (!anyChecked && !anyUnchecked) return;
    const RowCheckState state = anyChecked && anyUnchecked ? RowCheckState::kMixed
                                : anyChecked               ? RowCheckState::kChecked
                                                           : RowCheckState::kUnchecked;
    if (At(parent).checkState == state) return;
    At(parent).checkState = state;
    RowChanged(parent);
    parent = At(parent).parent;
  }
}

void RowTree::SortList(RowId parent, const RowLessFunction& less) {
  auto& list = ChildList(parent);
  std::stable_sort(list.begin(), list.end(), less);
  Renumber(parent, 0);
  for (RowId child : ChildList(parent)) {
    if (!std::as_const(*this).ChildList(child).empty()) SortList(child, less);
  }
}

void RowTree::Sort(const RowLessFunction& less) {
  Release();
  if (observer_) observer_->BeginLayoutChange();
  SortList(kNoRow, less);
  if (observer_) observer_->EndLayoutChange();
}

}  // namespace qv
