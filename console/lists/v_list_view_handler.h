// VListViewHandler: the texts, fonts, backgrounds, comparisons and fills of
// the console's tree lists. One handler serves the trees of one window; the
// window binds the handler's operations onto each tree's row model as the
// list kind says (BindListEvents). Everything here is free of widgets: a
// row is its TreeRowRecord, painting answers a CellFont or CellBackground
// that the model turns into roles, and fills go through the row tree.
//
// Rows of the device and user lists carry a DynamicData as their record and
// the record id as their value; their flag word holds the refresh state of a
// fill (0 not refreshed, 1 refreshed, 2 group head) instead of font bits.
//
// Comparisons are strict weak orderings (three-way on 64-bit values, whole
// parts of floating-point values, rows without extra texts by caption on
// either side), so a stable sort with them is well defined.
//
// Ownership: the handler owns the group-head records it creates (freed with
// the handler); rows point at model records it does not own. Not owned: the
// order record and the settings. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/counted_array.h"
#include "common/base/object_id.h"
#include "common/base/rich_text.h"
#include "common/presentation/tree_rows.h"
#include "platform/date_time.h"
#include "console/framework/cell_text_order.h"
#include "console/lists/list_settings.h"

namespace qv {

class DomainWorkGroup;
class DynamicData;
class EngineData;
class RichTextSink;
class RowTree;
class TovaOrder;
namespace console {
struct DomainStatistics;
}

// A domain in a target id list: this bit ORed with the 16-bit domain id.
inline constexpr std::uint32_t kTargetDomainBit = 0x80000000u;

// The olive of the details pane's notification count (0x00CCCC).
inline constexpr RichColour kDetailsOlive{204, 204, 0};

enum class SortDirection { kAscending, kDescending };

// The sort a list fill ends with: the header's column code and direction.
struct ListSort {
  int code = 0;
  SortDirection direction = SortDirection::kAscending;
};

// A text colour as the paint handlers choose it; the view resolves groups
// and the highlight through the list appearance.
struct CellColour {
  enum class Kind { kGroup, kHighlight, kWhite, kValue, kTree };
  Kind kind = Kind::kGroup;
  int group = 0;            // kGroup: 1 green, 2 blue, 4 red, 8 silver, 9 grey, other black
  std::uint32_t value = 0;  // kValue: 0x00BBGGRR

  bool operator==(const CellColour&) const = default;
  static CellColour Group(int group) { return {Kind::kGroup, group, 0}; }
  static CellColour White() { return {Kind::kWhite, 0, 0}; }
  static CellColour Highlight() { return {Kind::kHighlight, 0, 0}; }
  static CellColour Value(std::uint32_t bgr) { return {Kind::kValue, 0, bgr}; }
};

// The font of a cell. keepTreeStyle: the tree's own style stays (no style of
// the handler's); sansFamily: the "Arial" family in place of the tree's.
struct CellFont {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  bool sansFamily = false;
  bool keepTreeStyle = false;
  CellColour colour;

  bool operator==(const CellFont&) const = default;
};

// The background of a cell.
struct CellBackground {
  enum class Kind { kTree, kFlagBit, kWarning, kAlternative };
  Kind kind = Kind::kTree;
  int flagBit = 0;  // kFlagBit: 12 to 15

  bool operator==(const CellBackground&) const = default;
};

// The state of a row at paint time.
struct RowPaintState {
  bool multiLine = false;
  bool selected = false;
  bool treeFocused = false;
};

// A record column's sort key, computed once per row before a sort.
struct RecordSortKey {
  bool hasRecord = false;
  bool head = false;       // a group head (type 99 and above)
  int audit = -1;          // audit codes: -1 not asked, 0 no audit, 1 an audit
  bool numeric = true;     // the number or the text decides
  std::int64_t number = 0;
  std::string text;
  // With a text key: its first eight bytes, big-endian and zero-padded.
  // Two different prefixes order the texts as their bytes do, so most
  // comparisons never read the texts.
  std::uint64_t textPrefix = 0;
  bool prefixed = false;
};

class VListViewHandler {
 public:
  VListViewHandler(TovaOrder* orderRecord, ListSettings* settings);
  ~VListViewHandler();
  VListViewHandler(const VListViewHandler&) = delete;
  VListViewHandler& operator=(const VListViewHandler&) = delete;

  // --- Texts of the generic lists.
  static constexpr int kRowDataSize = 24;
  // Column 0: the row's image; any other column -1.
  static int GetRowImage(const TreeRowRecord& row, int column) { return column == 0 ? row.imageIndex : -1; }
  // The extra text of the column, or column 0's caption; cut at the first
  // line break with "...".
  static std::string GetCellText(const TreeRowRecord* row, int column);
  // Column 0 the caption, higher columns the second text up to its first
  // line break (then "...").
  static std::string GetCaptionText(const TreeRowRecord& row, int column);
  // Column 0 the caption, higher columns the second text without carriage
  // returns (line feeds stay).
  static std::string GetMultiLineText(const TreeRowRecord& row, int column);
  // The focused cell's text: the extra text of the column, else column 0's
  // caption or column 1's second text, else empty.
  static std::string FocusedCellText(const TreeRowRecord* row, int column);
  // The number of lines of a cell text: 1 plus the line feeds among all its
  // characters but the last two.
  static int CellLineCount(const std::string& text);
  // The height of a multi-line row: the tree's default row height times the
  // most lines any of its `columns` cells holds (GetMultiLineText,
  // CellLineCount), when that is more than `height`; else `height`.
  static int MeasureItem(const TreeRowRecord& row, int columns, int height, int defaultHeight);

  // --- Painting.
  static CellFont PaintNodeText(std::uint16_t flags, const RowPaintState& state);
  // "Ok" green, "Error..." red and bold in the columns of the extra texts;
  // every other cell as PaintNodeText.
  static CellFont PaintStatusText(const TreeRowRecord& row, int column, const RowPaintState& state);
  // A row value that is not 0 is the colour (0x00BBGGRR).
  static CellFont PaintValueColourText(const TreeRowRecord& row, const RowPaintState& state);
  static CellBackground PaintCellBackground(std::uint16_t flags);
  static CellBackground PaintOnlineBackground(const TreeRowRecord& row);
  // The font of a device or user list cell; nothing for a row without record.
  std::optional<CellFont> PaintRecordText(const TreeRowRecord& row, int column, const RowPaintState& state) const;

  // --- Header and keys.
  // The direction after a click on `clicked` while `sortColumn` sorts in
  // `direction`: a click on the sort column flips it, another keeps it.
  static SortDirection HeaderClick(int sortColumn, SortDirection direction, int clicked);
  // Enter on the first selected row posts the order that opens its
  // information window: {2, 1, id} for a user, {1, 1, id} for a device of
  // type 1 to 98; nothing for other rows. Answers whether an order was posted.
  bool OpenInformation(const TreeRowRecord* firstSelected);

  // --- Comparisons (negative, 0, positive).
  // Typed columns: kind in bits 16-30 of the column's tag.
  static int CompareTyped(const TreeRowRecord* a, const TreeRowRecord* b, int column, std::uint32_t columnTag,
                          SortDirection direction);
  // Column 0 of two top-level rows by caption; every other pair equal.
  static int CompareTopCaptions(const TreeRowRecord* a, bool aTopLevel, const TreeRowRecord* b, bool bTopLevel,
                                int column);
  // The general comparison; the tree's tag picks the mode.
  static int CompareRows(const TreeRowRecord* a, bool aTopLevel, const TreeRowRecord* b, int column, int treeTag);

  // --- Device and user columns.
  // The cell text of a row for a column code (0-56).
  std::string RecordCellText(const TreeRowRecord& row, int code);
  // The focused cell's text of a device or user list (the low 16 bits of
  // the column's Tag are the code); empty without a focused row with a
  // record or for column -1. The window puts a text that is not empty on
  // the clipboard.
  std::string CopyRecordCell(const TreeRowRecord* focused, int column, std::uint32_t columnTag);
  // The sort key of a row for a column code: one audit load at most.
  RecordSortKey RecordKey(const TreeRowRecord& row, int code);
  // Orders two keys of the code as the list sorts them.
  static int CompareRecordKeys(const RecordSortKey& a, const RecordSortKey& b, int code, SortDirection direction);
  // Both keys, then CompareRecordKeys (for a single comparison).
  int CompareRecords(const TreeRowRecord& a, const TreeRowRecord& b, int code, SortDirection direction);
  // The image, the status words and the caption of a record's row; each
  // output may be null.
  void NodeStatusText(const DynamicData& record, std::string* statusText, int* imageIndex, std::string* caption);

  // --- Device and user list fills (record_list_fill.h).
  // Fills the tree from the chain (the model's device or user chain) with
  // the handler's three filters: refreshes the rows kept from the last fill,
  // adds the shown records under their group heads (the settings' grouping
  // of the list), removes rows no longer shown and empty heads, and sorts.
  // 0 when no database is mounted, else 1.
  int FillRecordList(RowTree& tree, DynamicData* chain, int kindMask, std::uint32_t filterWord, const ListSort& sort);
  // The fill after a filter text was typed. When only the texts changed
  // since this tree's last fill (same chain, mask, word, sort and grouping,
  // the rows as that fill left them) and each new text holds the old one,
  // the list can only shrink: the rows shown are tested again and those
  // that fail go, in runs of siblings, with the empty heads; the rows that
  // stay keep their texts, place, selection and expansion. Any other change
  // is a FillRecordList. 0 when no database is mounted, else 1.
  int RefilterRecordList(RowTree& tree, DynamicData* chain, int kindMask, std::uint32_t filterWord,
                         const ListSort& sort);
  // Sorts every sibling list by the column code, one key per row.
  void SortRecordRows(RowTree& tree, const ListSort& sort);
  struct FillContext;
  // What one fill reads over and over: domains by id, lower-cased filters.
  FillContext MakeFillContext() const;
  // Whether the list shows the record under the kind mask and filter word.
  bool RecordShown(const DynamicData& record, int kindMask, std::uint32_t filterWord, const FillContext& context);

  // --- Monitor and response target trees (target_tree.cpp).
  // 2 (checked) when the list holds the value, else 0; a null list is empty.
  static int IdListContains(const CountedArray<std::uint32_t>* ids, std::uint32_t value);
  // Domains as top-level rows (value: kTargetDomainBit | id), the members
  // of the chain that may be targets of this kind below their domain, plain
  // check boxes checked by the id list; obsolete domains and records only
  // withObsolete. Rows there already are kept. Nothing for a null chain.
  void FillTargetTree(RowTree& tree, const DynamicData* chain, const CountedArray<std::uint32_t>* ids,
                      bool forMonitors, bool withObsolete);
  // Members under a checked domain that inherit from it become mixed
  // (implied); mixed members outside one become unchecked plain boxes.
  // Counts checked domains, implied and checked members (each may be null).
  static void ApplyDomainInheritance(RowTree& tree, int* checkedDomains, int* impliedMembers, int* checkedMembers);
  // The same over one top-level row and the rows below it (a click changes
  // no other domain); adds to the three counts.
  static void ApplyDomainInheritanceBelow(RowTree& tree, TreeRowTree::RowId top, int& checkedDomains,
                                          int& impliedMembers, int& checkedMembers);
  // Appends the value of every checked (not mixed) row, depth first; the
  // array stays absent (Image() null) when nothing is checked.
  static void CollectCheckedIds(const RowTree& tree, CountedArray<std::uint32_t>& ids);

  // --- Dashboard and details (rich text through TextTools::AddRichLine:
  // colour, style and size; the control's own font).
  // The dashboard's device and user summaries (the caller clears the
  // control).
  void ShowDeviceSummary(RichTextSink& edit, const console::DomainStatistics& stats) const;
  void ShowUserSummary(RichTextSink& edit, const console::DomainStatistics& stats) const;
  // The details of one device or user: -1 for no record, -2 when its domain
  // is missing (nothing written), else 1.
  int ShowRecordDetails(RichTextSink& edit, const DynamicData* record);
  // The statistic of one column over the records of the tree's rows: -1
  // when the chooser has no element of the code (the control unchanged);
  // else 1 when a row added to it, 0 when none did (the control is cleared
  // and written only then, or with force).
  int ShowColumnStatistics(RichTextSink& edit, const TreeRowTree& tree, const std::string& title, bool force,
                           bool devices, int code);
  // Adds the "Devices" and "Users" rows with their counts (the caller clears
  // the tree).
  static void FillStatisticsTree(TreeRowTree& tree, const console::DomainStatistics& stats, bool withDevices,
                                 bool withUsers, int usersOnline);

  // The order record the handler posts into (may be null).
  TovaOrder* OrderRecord() const { return orderRecord_; }
  ListSettings* Settings() const { return settings_; }

  // The filters of the device and user lists.
  std::string domainFilter;
  std::string deviceFilter;
  std::string userFilter;

  // A new group head, owned by the handler.
  DynamicData* CreateHead();
  std::size_t HeadCount() const { return heads_.size(); }

 private:
  EngineData* Model() const;
  std::string LoginText(const DynamicData& record) const;
  std::string LoggedOnUserText(const DynamicData& record) const;
  void NodeStatusTextAt(const DynamicData& record, std::string* statusText, int* imageIndex, std::string* caption,
                        DateTime now);
  DynamicData* CreateGroupHead(const DynamicData& first, const DomainWorkGroup& domain, int mode, int* imageIndex);
  struct FillMemory;
  // What the last fill of the tree showed; null for none.
  FillMemory* MemoryOf(const RowTree& tree);
  FillMemory& RememberFill(const RowTree& tree);

  TovaOrder* orderRecord_;
  ListSettings* settings_;
  std::vector<std::unique_ptr<DynamicData>> heads_;
  std::vector<std::unique_ptr<FillMemory>> fillMemories_;  // the latest first
};

// The MAC text of an object id that is a MAC address; "" for any other.
std::string MACAddressText(const ObjectId& id);

// The user record with the id, through the model's id index (a walk along
// the user chain per row would make a list fill quadratic); null when the
// id names no user.
DynamicData* FindUserRecord(EngineData& model, std::uint32_t id);

}  // namespace qv
