// RowTree: the rows of one console list or tree, kept without Qt. Each row
// holds a TreeRowRecord (what the presentation code fills), its children, a
// check type (none, plain, tri-state or radio) with its state, and a
// multi-line mark. The console's item model (RowTreeModel) reads the rows on
// demand and learns of every change through a RowTreeObserver, so the views
// never hold a copy.
//
// Row ids are stable: a row keeps its id until it is removed (or, after a
// refill, stands for the matching row that survived, see below); ids of
// removed rows are reused.
//
// Bulk updates. While updates are held (HoldUpdates(true)), appended rows
// are announced to the observer only at the release, one range per parent.
// A Clear while held starts a refill: the rows appended until the release
// build a new tree, and the release merges it into the old one sibling list
// by sibling list: rows whose key (RowKeyFunction; by default the record
// pointer, the id and the caption) matches an old row in the same order take
// over that old row (its id, its place, so selection and expansion survive),
// old rows without a match are removed and new rows inserted, all as
// incremental changes (no reset). Ids handed out during the refill for rows
// that matched resolve to the surviving old rows.
//
// Sorting is stable per sibling list and recursive; the observer hears one
// layout change with the old and new position of every moved row.
//
// Thread-safety: none; one thread (the user-interface thread) owns a tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/presentation/tree_rows.h"

namespace qv {

enum class RowCheckType : uint8_t { kNone, kPlain, kTriState, kRadio };
enum class RowCheckState : uint8_t { kUnchecked, kChecked, kMixed };

// What a tree tells its view. Indexes are positions in the parent's list of
// children as the observer last saw it; kNoRow is the invisible root.
class RowTreeObserver {
 public:
  using RowId = TreeRowTree::RowId;
  virtual ~RowTreeObserver() = default;
  virtual void BeginInsertRows(RowId parent, int first, int last) = 0;
  virtual void EndInsertRows() = 0;
  virtual void BeginRemoveRows(RowId parent, int first, int last) = 0;
  virtual void EndRemoveRows() = 0;
  // The rows first..last of parent show other values now.
  virtual void RowsChanged(RowId parent, int first, int last) = 0;
  virtual void BeginReset() = 0;
  virtual void EndReset() = 0;
  virtual void BeginLayoutChange() = 0;
  // Between BeginLayoutChange and EndLayoutChange: rows moved; the observer
  // maps every index it keeps through RowTree::Position.
  virtual void EndLayoutChange() = 0;
  // What the filling code asks of the view (see TreeRowTree).
  virtual void ShowRow(RowId row) { (void)row; }
  virtual void SelectRow(RowId row) { (void)row; }
  virtual void ExpandAll(RowId row) { (void)row; }
  virtual void SortByHeader() {}
};

// The identity of a row across a refill.
using RowKeyFunction = std::function<std::string(const TreeRowRecord&)>;
// Sort predicate of two rows of one sibling list.
using RowLessFunction = std::function<bool(TreeRowTree::RowId a, TreeRowTree::RowId b)>;

class RowTree : public TreeRowTree {
 public:
  RowTree();
  ~RowTree() override;
  RowTree(const RowTree&) = delete;
  RowTree& operator=(const RowTree&) = delete;

  // The observer (nullptr: none); not owned. Set it while the tree is empty
  // or before the view first reads it.
  void SetObserver(RowTreeObserver* observer) { observer_ = observer; }
  void SetKeyFunction(RowKeyFunction key) { key_ = std::move(key); }

  // ---- TreeRowTree ----
  RowId AppendRow(RowId parent, const TreeRowRecord& row) override;
  // The same, taking the row's texts over instead of copying them.
  RowId AppendRow(RowId parent, TreeRowRecord&& row);
  const TreeRowRecord* Row(RowId row) const override;
  std::vector<RowId> Children(RowId parent) const override;
  void SetCaption(RowId row, const std::string& caption) override;
  void SetSecondText(RowId row, const std::string& text) override;
  void Clear() override;
  void HoldUpdates(bool hold) override;
  void SetMultiLine(RowId row) override;
  // Passed on to the observer (the view), for rows that exist.
  void MakeVisible(RowId row) override;
  void Select(RowId row) override;
  void FullExpand(RowId row) override;
  void SortByHeader() override;

  // ---- rows ----
  // The row's record for changes; call RowChanged after changing it.
  TreeRowRecord* MutableRow(RowId row);
  void RowChanged(RowId row);
  // Removes the row and everything below it; false for no such row.
  bool RemoveRow(RowId row);
  // Removes the rows and everything below them, as RemoveRow does one by
  // one, but siblings that stand together go in one step, announced once:
  // a refill that drops most of a large list tells the view of a few runs,
  // not of every row. Rows that no longer exist are skipped.
  void RemoveRows(const std::vector<RowId>& rows);
  bool Exists(RowId row) const { return Resolve(row) != kNoRow; }
  // The row an id stands for now: itself, the surviving row it was merged
  // into by a refill, or kNoRow when gone.
  RowId Resolved(RowId row) const { return Resolve(row); }
  // kNoRow for a top-level row or no such row.
  RowId Parent(RowId row) const;
  // Children as the view sees them (the announced ones).
  int ChildCount(RowId parent) const;
  RowId ChildAt(RowId parent, int index) const;
  // The row's index among its parent's children; -1 for no such row.
  int Position(RowId row) const;
  // Depth below the root: 0 for a top-level row.
  int Level(RowId row) const;
  // Every row, depth first in display order.
  std::vector<RowId> AllRows() const;
  size_t Size() const { return liveCount_; }
  // Makes room for `rows` live rows, so that appending up to them does not
  // move the rows again and again.
  void Reserve(size_t rows) override;
  bool MultiLine(RowId row) const;

  // ---- extra texts ----
  // Appends a copy of `from` under `parent` that shares its extra texts:
  // a later AddNodeText or SetNodeText on either shows in both. kNoRow when
  // either row does not exist.
  RowId CopyRow(RowId from, RowId parent);
  // Appends a text to the row's extra texts (and its sharers').
  void AddNodeText(RowId row, const std::string& text);
  // Sets extra text `index`, adding empty texts up to it first.
  void SetNodeText(RowId row, const std::string& text, int index);

  // ---- check boxes ----
  void SetCheckType(RowId row, RowCheckType type);
  RowCheckType CheckType(RowId row) const;
  RowCheckState CheckState(RowId row) const;
  // Sets the state as a click would: a radio row unchecks its checked radio
  // siblings; a tri-state row passes a checked or unchecked state to its
  // tri-state children and its parent shows mixed when they differ.
  void SetCheckState(RowId row, RowCheckState state);

  // ---- sorting ----
  // Orders every sibling list by `less`, stable, announced as one layout
  // change.
  void Sort(const RowLessFunction& less);

 private:
  // One row. A large list is mostly leaves, so a node holds only what every
  // row needs; the rest lives beside it: its texts in records_ (same index),
  // the children of a row that has had any (and how many the observer knows
  // of) in families_, where a merged row now stands in aliasOf_, the rows
  // sharing extra texts in sharers_. Nodes are small so that walking the
  // links of a large list (a removal of most of it) stays in the cache.
  struct Node {
    Node() = default;
    // A live row.
    explicit Node(RowId parentRow) : parent(static_cast<int32_t>(parentRow)), live(true) {}
    int32_t parent = -1;   // kNoRow for a top-level row
    int32_t position = 0;  // index in the parent's children
    int32_t family = -1;   // index into families_; -1 for none yet
    bool live = false;
    bool multiLine = false;
    RowCheckType checkType = RowCheckType::kNone;
    RowCheckState checkState = RowCheckState::kUnchecked;
  };
  struct Family {
    std::vector<RowId> children;
    int announced = 0;  // children the observer knows of
  };
  using SharerGroup = std::shared_ptr<std::vector<RowId>>;
  template <typename Change>
  void ChangeSharedTexts(RowId row, const Change& change);

  RowId Resolve(RowId row) const;
  Node& At(RowId row) { return nodes_[static_cast<size_t>(row)]; }
  const Node& At(RowId row) const { return nodes_[static_cast<size_t>(row)]; }
  TreeRowRecord& RecordAt(RowId row) { return records_[static_cast<size_t>(row)]; }
  const TreeRowRecord& RecordAt(RowId row) const { return records_[static_cast<size_t>(row)]; }
  // The children of a row (kNoRow: the top-level rows); the mutable one
  // gives the row a family first.
  std::vector<RowId>& ChildList(RowId parent);
  const std::vector<RowId>& ChildList(RowId parent) const;
  Family& FamilyOf(RowId row);
  int& Announced(RowId parent);
  int AnnouncedCount(RowId parent) const;
  RowId NewNode(RowId parent, TreeRowRecord&& row);
  // Frees a slot for reuse: its family, alias and sharing go and it is no
  // longer live. Its texts stay until NewNode takes the slot again: nothing
  // reads a slot that is not live, and freeing the strings of most of a
  // large list would be most of the cost of removing it.
  void ReleaseSlot(RowId row);
  void LeaveSharers(RowId row);
  void TakeSharers(RowId from, RowId to);
  void FreeSubtree(RowId row);
  void Renumber(RowId parent, size_t from);
  void AnnounceSubtree(RowId row);
  bool Visible(RowId row) const;
  void Release();
  void Merge(RowId oldParent, RowId newParent);
  std::string Key(const TreeRowRecord& record) const;
  void UpdateParentCheck(RowId parent);
  void SortList(RowId parent, const RowLessFunction& less);

  std::vector<Node> nodes_;
  std::vector<TreeRowRecord> records_;  // by row id, as nodes_
  std::deque<Family> families_;  // a deque: references stay valid as it grows
  std::vector<int32_t> freeFamilies_;
  std::vector<RowId> freeIds_;
  std::vector<RowId> roots_;
  int rootsAnnounced_ = 0;
  RowId newRoot_ = kNoRow;  // during a refill: the hidden parent of the new rows
  std::vector<RowId> pending_;  // parents with unannounced children
  std::vector<RowId> aliases_;  // merged rows; their ids stay out of reuse
  // A merged row: the row standing for it.
  std::unordered_map<RowId, RowId> aliasOf_;
  // Rows sharing extra texts: each row's group, which lists the row itself.
  std::unordered_map<RowId, SharerGroup> sharers_;
  size_t liveCount_ = 0;
  int holdDepth_ = 0;
  bool refill_ = false;
  RowTreeObserver* observer_ = nullptr;
  RowKeyFunction key_;
};

}  // namespace qv
