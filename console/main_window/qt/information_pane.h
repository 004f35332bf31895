// InformationPane: the navigation pane's first page ("Information"). Its
// read-only rich text `InformationText` shows the details of what the user
// selects in one of the main window's lists, a column's statistic after a
// header click, or, while nothing is pinned, rotating column statistics of
// the device and user lists (the arrow buttons and the "Rotate" box
// "AutoRotateInfo"). The pane also answers the lists' small events: the
// hint each list keeps (the pane's text of its last selection) shown as a
// tooltip or a balloon, the notification summary's clicks, the incremental
// search by name, the cell backgrounds of "FormatMainBackground", and the
// device list's column widths and order for the column chooser.
//
// The lists belong to the list pages; the pane reads them through a
// ListSource each (the row tree, its first selected row, and how to select
// and show a row), which the constructor takes from the list pages' views
// (with their selection, click, header and tooltip events) and a test may
// replace. Details and statistics go through the window's list view
// handler.
//
// User-interface thread only.
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/presentation/tree_rows.h"
#include "console/main_window/information_rotation.h"

class QCheckBox;
class QPushButton;
class QTextEdit;
class QWidget;

namespace qv {

class HintBalloon;
class QtRichTextSink;
class RowTree;
class RowTreeView;
class TQuorvantis;
struct CellBackground;

class InformationPane : public QObject {
 public:
  using RowId = TreeRowTree::RowId;

  // The lists whose events the pane answers.
  enum class PaneList { kComputers, kUsers, kMonitors, kInformation, kStatus };
  static constexpr int kListCount = 5;

  struct ListSource {
    const RowTree* tree = nullptr;
    // The first selected row; kNoRow when none.
    std::function<RowId()> selected;
    // Selects only this row, shows it centred and focuses the list.
    std::function<void(RowId)> focusRow;
  };

  // The balloon's time, and the titles of the rotated statistics.
  static constexpr int kBalloonMs = 5000;
  static constexpr const char* kDeviceTitle = "Device information";
  static constexpr const char* kUserTitle = "User information";

  InformationPane(TQuorvantis& window, QWidget& page);
  ~InformationPane() override;

  void SetList(PaneList list, ListSource source);
  // Replaces the balloon (tests record it); not null.
  void SetBalloon(std::unique_ptr<HintBalloon> balloon);

  QTextEdit& InformationText() { return *text_; }
  QCheckBox& RotateInfo() { return *rotateInfo_; }
  QPushButton& RotateLeft() { return *rotateLeft_; }
  QPushButton& RotateRight() { return *rotateRight_; }
  // The pane's whole text.
  std::string PaneText() const;

  // The database information written afresh (after a mount or new data).
  void RewriteInformation();
  // Step 0 from the order timer, -1 or +1 from the arrow buttons.
  void RotateInformation(int step);
  // True while the pane shows something the user chose.
  bool Pinned() const { return pinned_; }
  void SetPinned(bool pinned) { pinned_ = pinned; }
  const InformationRotation& Rotation() const { return rotation_; }

  // ---- the lists' events ----
  // A selection in the device or user list: the details of the selected
  // row of the list the active page shows.
  void ComputerListChange();
  // A selection in the event feed.
  void InformationListChange(RowId node);
  // A selection in the monitor list.
  void MonitorListChange(RowId node);
  // A header of the device or user list released: the statistic of its
  // column code over the current list.
  void DeviceUserAggregate(PaneList sender, int code);
  // The arrow buttons: one step back or forward, unpinned.
  void RotateLeftClick(bool right);
  // The "Rotate" box: its state becomes "AutoRotateInfo"; checked unpins.
  void RotateInfoClick();
  // A click in the notification summary of the "Monitors" navigation page.
  void StatusListClick();
  // A click in a list: the list's hint as a balloon (or the page's normal
  // hints turned on, with "ShowHint").
  void ShowPopUp(PaneList sender);
  // The navigation pane changed its page.
  void QV_NavigationChange();
  // The tooltip of a row of the list; empty for none.
  std::string ComputerListGetHint(PaneList list) const;
  // The incremental search: 0 when the row's record name and the text agree
  // over the shorter length, ignoring case.
  static int FindSearchText(const TreeRowRecord* row, const std::string& text);
  // The row whose name best matches the text (RankSearchText: the typed
  // name itself first, then a name the text begins, then the longest name
  // that begins the text), the first from `start` on (wrapping round) among
  // equals;
  // kNoRow when none matches.
  RowId SearchRow(PaneList list, const std::string& text, RowId start) const;
  // The cell background of a row of the list; nullopt: the list's own.
  std::optional<CellBackground> CellPaint(PaneList list, const TreeRowRecord& row) const;
  // The device list's column of `code` was resized, or a column moved from
  // one display position (from 0) to another.
  void ComputerListColumnResize(int code, int width);
  void ComputerListHeaderDragged(int oldPosition, int newPosition);

  // The hint a list keeps, and whether its page shows normal hints.
  const std::string& Hint(PaneList list) const { return hints_[Index(list)]; }
  bool HintsOn(PaneList list) const;

 protected:
  // Tooltips of the lists' rows and the device and user lists' search as
  // the user types.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The list pages' views as the pane's sources, with their events.
  void ConnectLists();
  void ConnectList(PaneList list, int listId);
  // The selection of the list changed: its handler with the selected row.
  void SelectionChange(PaneList list);
  // The column code of a column of the device or user list (its Tag); -1
  // for no such column.
  int ColumnCode(int listId, int column) const;
  static std::size_t Index(PaneList list) { return static_cast<std::size_t>(list); }
  const ListSource& Source(PaneList list) const { return sources_[Index(list)]; }
  // The master page that shows the list (the summary's is -1).
  static int PageOf(PaneList list);
  QPoint BalloonPoint(int below) const;
  void WindowBackground();

  TQuorvantis& window_;
  QWidget& page_;
  QTextEdit* text_ = nullptr;
  QCheckBox* rotateInfo_ = nullptr;
  QPushButton* rotateLeft_ = nullptr;
  QPushButton* rotateRight_ = nullptr;
  std::unique_ptr<QtRichTextSink> sink_;
  std::unique_ptr<HintBalloon> balloon_;
  // The views of the lists (null for a list the window has not).
  std::array<RowTreeView*, kListCount> views_{};
  // The text typed so far into the device or user list, and when.
  std::string search_;
  qint64 searchTime_ = 0;
  std::array<ListSource, kListCount> sources_;
  std::array<std::string, kListCount> hints_;
  // Normal hints on for each master page, and for the summary list.
  std::array<bool, 6> pageHints_{};
  bool statusHints_ = false;
  InformationRotation rotation_;
  bool pinned_ = false;
};

}  // namespace qv
