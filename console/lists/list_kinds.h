// The list-kind table: which text, paint and compare handlers of
// VListViewHandler each kind of the main window's lists gets. The window's
// BindListEvents applies one entry to a list's row model; every kind also
// gets the row image, Enter and the header-click rule.
//
// Plain data; safe to share.
#pragma once

namespace qv {

enum class ListTextHandler { kRecordCell, kCell, kCaption };
enum class ListPaintHandler { kNone, kRecord, kNode, kStatus };
enum class ListCompareHandler { kNone, kRecords, kRows, kTyped };
enum class ListBackgroundHandler { kCell, kOnline };

// List kinds: 0 device and user lists, 1 status list, 2 monitor list and
// domain overview, 4 general information, 5 information list, 6 the monitor
// list's matrix view, 8 the network search's results; kTargetTreeKind the editors' target trees.
inline constexpr int kRecordListKind = 0;
inline constexpr int kTargetTreeKind = 100;

struct ListKindEntry {
  ListTextHandler text;
  ListPaintHandler paint;
  ListCompareHandler compare;
  ListBackgroundHandler background;

  bool operator==(const ListKindEntry&) const = default;
};

// The entry of a list kind (any kind not in the table: caption texts, node
// paint, no comparison).
constexpr ListKindEntry ListKindOf(int kind) {
  switch (kind) {
    case 0:
      return {ListTextHandler::kRecordCell, ListPaintHandler::kRecord, ListCompareHandler::kRecords,
              ListBackgroundHandler::kOnline};
    case 5:
      return {ListTextHandler::kCell, ListPaintHandler::kNode, ListCompareHandler::kRows, ListBackgroundHandler::kCell};
    case 6:
      return {ListTextHandler::kCell, ListPaintHandler::kStatus, ListCompareHandler::kRows,
              ListBackgroundHandler::kCell};
    case 1:
      return {ListTextHandler::kCaption, ListPaintHandler::kNode, ListCompareHandler::kRows,
              ListBackgroundHandler::kCell};
    case 2:
      return {ListTextHandler::kCaption, ListPaintHandler::kNode, ListCompareHandler::kTyped,
              ListBackgroundHandler::kCell};
    case 4:
      return {ListTextHandler::kCaption, ListPaintHandler::kNone, ListCompareHandler::kNone,
              ListBackgroundHandler::kCell};
    case 8:  // the network search's results: column texts, typed sorting
      return {ListTextHandler::kCell, ListPaintHandler::kNode, ListCompareHandler::kTyped,
              ListBackgroundHandler::kCell};
    case kTargetTreeKind:
      return {ListTextHandler::kCaption, ListPaintHandler::kNode, ListCompareHandler::kRows,
              ListBackgroundHandler::kOnline};
    default:
      return {ListTextHandler::kCaption, ListPaintHandler::kNode, ListCompareHandler::kNone,
              ListBackgroundHandler::kCell};
  }
}

}  // namespace qv
