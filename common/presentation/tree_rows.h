// The row tree that the monitor, response, event and audit lists fill: one
// TreeRowRecord per row (what the view draws) and the narrow interface of a
// tree that takes rows. The console's list views implement TreeRowTree over
// their item models; the presentation code only appends rows through
// AddTreeNode, so it runs without a window (tests use an in-memory tree).
//
// TreeRowRecord is a plain value. A tree is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// Row kinds: one bit each of Kind() (bits 4-7 of the flag word: 16 a
// monitor, 32 a device or user, 64 a response, 128 an event).
inline constexpr uint16_t kTreeRowMonitor = 1;
inline constexpr uint16_t kTreeRowDeviceOrUser = 2;
inline constexpr uint16_t kTreeRowResponse = 4;
inline constexpr uint16_t kTreeRowEvent = 8;

// Font bits (bits 0-3 of the flag word).
inline constexpr uint16_t kTreeRowBold = 1u << 0;
inline constexpr uint16_t kTreeRowItalic = 1u << 1;
inline constexpr uint16_t kTreeRowUnderline = 1u << 2;
inline constexpr uint16_t kTreeRowStrikeOut = 1u << 3;  // the "Arial" font on level-1 rows

struct TreeRowRecord {
  int32_t id = 0;
  int16_t imageIndex = 0;
  // Bits 0-3 the font, 4-7 the row kind, 8-11 the text colour group (1, 2, 4,
  // 8 or 9), 12-15 the background colour group.
  uint16_t flags = 0;
  // The record the row shows (a monitor, device, response, event, ...); not
  // owned.
  const void* record = nullptr;
  std::optional<std::vector<std::string>> strings;
  std::string caption;
  std::string secondText;

  uint16_t Font() const { return flags & 0x0F; }
  uint16_t Kind() const { return (flags >> 4) & 0x0F; }
  uint16_t TextColourGroup() const { return (flags >> 8) & 0x0F; }
  uint16_t BackgroundGroup() const { return (flags >> 12) & 0x0F; }
};

class TreeRowTree {
 public:
  using RowId = int64_t;
  static constexpr RowId kNoRow = -1;

  virtual ~TreeRowTree() = default;
  // Appends `row` as the last child of `parent` (kNoRow: a top-level row)
  // and answers the new row; kNoRow when the parent does not exist.
  virtual RowId AppendRow(RowId parent, const TreeRowRecord& row) = 0;
  // The row's record; nullptr for a row that does not exist.
  virtual const TreeRowRecord* Row(RowId row) const = 0;
  // The direct children of `parent` (kNoRow: the top-level rows) in order.
  virtual std::vector<RowId> Children(RowId parent) const = 0;
  // Replaces the caption of an existing row.
  virtual void SetCaption(RowId row, const std::string& caption) = 0;
  // Replaces the second text of an existing row.
  virtual void SetSecondText(RowId row, const std::string& text) = 0;
  // Removes every row.
  virtual void Clear() = 0;
  // While held, the view does not repaint; a fill holds and then releases.
  virtual void HoldUpdates(bool hold) { (void)hold; }
  // A row that shows its text on several lines.
  virtual void SetMultiLine(RowId row) { (void)row; }
  // Expands the row's parents and scrolls the row into view.
  virtual void MakeVisible(RowId row) { (void)row; }
  virtual void Select(RowId row) { (void)row; }
  // Expands the row and all rows below it.
  virtual void FullExpand(RowId row) { (void)row; }
  // Sorts by the header's sort column and direction.
  virtual void SortByHeader() {}
  // Makes room for `rows` live rows, so that a fill of a known size does
  // not move its rows again and again.
  virtual void Reserve(std::size_t rows) { (void)rows; }
};

// Appends a child row of `parent` with the given values, or, with a
// copy-from row, with that row's values (its record and strings included).
// Answers the new row; kNoRow when the parent or the copy-from row does not
// exist.
TreeRowTree::RowId AddTreeNode(TreeRowTree& tree, TreeRowTree::RowId copyFrom, TreeRowTree::RowId parent,
                               const std::string& caption, const std::string& secondText, uint16_t flags,
                               int16_t imageIndex, const void* record);

}  // namespace qv
