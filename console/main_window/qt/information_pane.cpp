#include "console/main_window/qt/information_pane.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "common/model/engine_data.h"
#include "common/presentation/monitor_list_pages.h"
#include "common/records/dynamic_data.h"
#include "console/framework/field_chooser.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/row_tree.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/v_list_view_handler.h"
#include "console/main_window/filter_rules.h"
#include "console/main_window/main_list_paint.h"
#include "console/main_window/qt/filter_pane.h"
#include "console/main_window/qt/hint_balloon.h"
#include "console/main_window/qt/list_pages.h"
#include "console/main_window/qt/main_list_delegate.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "console/main_window/selection_details.h"
#include "console/main_window/status_row_match.h"

namespace qv {
namespace {

// Group heads and the pseudo device types start here.
constexpr int kFirstHeadType = 99;

const DynamicData* RecordOf(const TreeRowRecord* row) {
  return row != nullptr ? static_cast<const DynamicData*>(row->record) : nullptr;
}

// The row numbers from the top down to the index: the order of rows as the
// list shows them.
std::vector<int> PathOf(QModelIndex index) {
  std::vector<int> path;
  for (; index.isValid(); index = index.parent()) path.push_back(index.row());
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

InformationPane::InformationPane(TQuorvantis& window, QWidget& page) : window_(window), page_(page) {
  ClientSetupData& settings = window_.Setup();
  text_ = new QTextEdit(&page_);
  text_->setObjectName(QStringLiteral("InformationText"));
  text_->setReadOnly(true);
  rotateLeft_ = new QPushButton(QStringLiteral("<"), &page_);
  rotateLeft_->setObjectName(QStringLiteral("RotateLeft"));
  rotateRight_ = new QPushButton(QStringLiteral(">"), &page_);
  rotateRight_->setObjectName(QStringLiteral("RotateRight"));
  rotateInfo_ = new QCheckBox(QStringLiteral("Rotate"), &page_);
  rotateInfo_->setObjectName(QStringLiteral("RotateInfo"));
  rotateInfo_->setChecked(settings.autoRotateInfo);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(rotateLeft_);
  buttons->addWidget(rotateInfo_, 1);
  buttons->addWidget(rotateRight_);
  auto* layout = new QVBoxLayout(&page_);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(text_, 1);
  layout->addLayout(buttons);

  sink_ = std::make_unique<QtRichTextSink>(*text_);
  balloon_ = std::make_unique<HintBalloon>();
  pageHints_.fill(settings.showHint);
  statusHints_ = settings.showHint;

  connect(rotateLeft_, &QPushButton::clicked, this, [this] { RotateLeftClick(false); });
  connect(rotateRight_, &QPushButton::clicked, this, [this] { RotateLeftClick(true); });
  connect(rotateInfo_, &QCheckBox::clicked, this, [this] { RotateInfoClick(); });
  connect(&window_.Navigation(), &QTabWidget::currentChanged, this, [this] { QV_NavigationChange(); });
  ConnectLists();
}

InformationPane::~InformationPane() {
  for (RowTreeView* view : views_) {
    if (view == nullptr) continue;
    view->removeEventFilter(this);
    view->viewport()->removeEventFilter(this);
    if (auto* delegate = dynamic_cast<MainListDelegate*>(view->itemDelegate())) delegate->Detach();
  }
}

// ---- the lists' events ----

void InformationPane::ConnectLists() {
  ConnectList(PaneList::kComputers, ListPages::kDevices);
  ConnectList(PaneList::kUsers, ListPages::kUsers);
  ConnectList(PaneList::kMonitors, ListPages::kMonitors);
  ConnectList(PaneList::kInformation, ListPages::kEvents);
  ConnectList(PaneList::kStatus, ListPages::kStatus);
}

void InformationPane::ConnectList(PaneList list, int listId) {
  ListPages& pages = window_.Lists();
  RowTreeView* view = pages.View(listId);
  RowTree* tree = pages.Tree(listId);
  RowTreeModel* model = pages.Model(listId);
  if (view == nullptr || tree == nullptr || model == nullptr) return;
  views_[Index(list)] = view;
  ListSource source;
  source.tree = tree;
  source.selected = [view, model]() -> RowId {
    QModelIndex first;
    if (const QItemSelectionModel* selection = view->selectionModel()) {
      for (const QModelIndex& index : selection->selectedRows(0)) {
        if (!first.isValid() || PathOf(index) < PathOf(first)) first = index;
      }
    }
    return first.isValid() ? model->RowOf(first) : TreeRowTree::kNoRow;
  };
  source.focusRow = [view, model](RowId row) {
    const QModelIndex index = model->IndexOf(row);
    if (!index.isValid()) return;
    ListViewBinding::ClearSelection(*view);
    view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view->scrollTo(index, QAbstractItemView::PositionAtCenter);
    view->setFocus();
  };
  sources_[Index(list)] = std::move(source);

  if (QItemSelectionModel* selection = view->selectionModel()) {
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            [this, list, view](const QItemSelection& added, const QItemSelection&) {
              // Rows that leave the selection because a refill removed them
              // (a filter typed on the navigation pane's filter page) are not
              // the user's choice: only a list with the focus answers a
              // selection that merely shrank, so the pane does not pull the
              // navigation pane away.
              if (!added.isEmpty() || view->hasFocus()) SelectionChange(list);
            });
  }
  connect(view, &QAbstractItemView::clicked, this, [this, list] {
    if (list == PaneList::kStatus) {
      StatusListClick();
    } else {
      ShowPopUp(list);
    }
  });
  if (list == PaneList::kComputers || list == PaneList::kUsers) {
    connect(view, &RowTreeView::headerClicked, this, [this, list, listId](int column) {
      const int code = ColumnCode(listId, column);
      if (code >= 0) DeviceUserAggregate(list, code);
    });
    view->installEventFilter(this);
  }
  if (list == PaneList::kComputers) {
    QHeaderView* header = view->header();
    connect(header, &QHeaderView::sectionResized, this, [this, listId](int column, int, int width) {
      const int code = ColumnCode(listId, column);
      if (code >= 0) ComputerListColumnResize(code, width);
    });
    connect(header, &QHeaderView::sectionMoved, this,
            [this](int, int from, int to) { ComputerListHeaderDragged(from, to); });
  }
  view->viewport()->installEventFilter(this);
  // Cell backgrounds as "FormatMainBackground" chooses them.
  view->setItemDelegate(new MainListDelegate(
      *tree, *model, [this, list](const TreeRowRecord& row) { return CellPaint(list, row); }, view));
}

void InformationPane::SelectionChange(PaneList list) {
  const ListSource& source = Source(list);
  const RowId selected = source.selected ? source.selected() : TreeRowTree::kNoRow;
  switch (list) {
    case PaneList::kComputers:
    case PaneList::kUsers: ComputerListChange(); break;
    case PaneList::kMonitors: MonitorListChange(selected); break;
    case PaneList::kInformation: InformationListChange(selected); break;
    default: break;
  }
}

int InformationPane::ColumnCode(int listId, int column) const {
  const std::vector<ListColumn>& columns = window_.Lists().Columns(listId);
  if (column < 0 || static_cast<std::size_t>(column) >= columns.size()) return -1;
  return static_cast<int>(columns[static_cast<std::size_t>(column)].tag & 0xFFFF);
}

bool InformationPane::eventFilter(QObject* watched, QEvent* event) {
  for (std::size_t i = 0; i < views_.size(); ++i) {
    RowTreeView* view = views_[i];
    if (view == nullptr) continue;
    const auto list = static_cast<PaneList>(i);
    if (event->type() == QEvent::ToolTip && watched == view->viewport()) {
      const std::string hint = HintsOn(list) ? ComputerListGetHint(list) : std::string();
      // A cut cell shows its whole text, the list's hint below it.
      if (view->ShowCutCellToolTip(*static_cast<QHelpEvent*>(event), QString::fromStdString(hint))) return true;
      if (hint.empty()) {
        QToolTip::hideText();
      } else {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), PlainToolTip(hint), view);
      }
      return true;
    }
    if (event->type() == QEvent::KeyPress && watched == view &&
        (list == PaneList::kComputers || list == PaneList::kUsers)) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QString typed = key->text();
      if (typed.isEmpty() || !typed.at(0).isPrint() ||
          (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        return false;
      }
      // Typing within the keyboard interval continues the search text.
      const qint64 now = QDateTime::currentMSecsSinceEpoch();
      if (now - searchTime_ > QApplication::keyboardInputInterval()) search_.clear();
      searchTime_ = now;
      search_ += typed.toStdString();
      const ListSource& source = Source(list);
      const RowId start = source.selected ? source.selected() : TreeRowTree::kNoRow;
      const RowId found = SearchRow(list, search_, start);
      if (found != TreeRowTree::kNoRow && source.focusRow) source.focusRow(found);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void InformationPane::SetList(PaneList list, ListSource source) { sources_[Index(list)] = std::move(source); }

void InformationPane::SetBalloon(std::unique_ptr<HintBalloon> balloon) {
  if (balloon) balloon_ = std::move(balloon);
}

std::string InformationPane::PaneText() const { return text_->toPlainText().toStdString(); }

void InformationPane::RewriteInformation() {
  sink_->Clear();
  window_.Setup().WriteInformationPage(*sink_);
}

void InformationPane::WindowBackground() { sink_->SetBackground(RichBackground{RichBackgroundRole::kWindow, {}}); }

// ---- rotation ----

void InformationPane::RotateInformation(int step) {
  using Page = InformationRotation::Page;
  const int shown = window_.MasterPanel().currentIndex();
  const Page page = shown == kDashboardPage   ? Page::kDashboard
                    : shown == kComputersPage ? Page::kDevices
                    : shown == kUsersPage     ? Page::kUsers
                                              : Page::kOther;
  const bool written = rotation_.Rotate(step, page, pinned_, rotateInfo_->isChecked(), [this](bool devices, int32_t code) {
    const RowTree* tree = Source(devices ? PaneList::kComputers : PaneList::kUsers).tree;
    if (tree == nullptr) return 0;
    return window_.Lists().Handler().ShowColumnStatistics(*sink_, *tree, devices ? kDeviceTitle : kUserTitle, false,
                                                             devices, code);
  });
  if (written) WindowBackground();
}

void InformationPane::RotateLeftClick(bool right) {
  RotateInformation(right ? 1 : -1);
  pinned_ = false;
}

void InformationPane::RotateInfoClick() {
  window_.Setup().autoRotateInfo = rotateInfo_->isChecked();
  if (rotateInfo_->isChecked()) pinned_ = false;
}

// ---- selections ----

void InformationPane::ComputerListChange() {
  window_.Navigation().setCurrentIndex(0);
  pinned_ = true;
  const int shown = window_.MasterPanel().currentIndex();
  if (shown != kComputersPage && shown != kUsersPage) return;
  const bool users = shown == kUsersPage;
  const PaneList list = users ? PaneList::kUsers : PaneList::kComputers;
  const ListSource& source = Source(list);
  sink_->Clear();
  const RowId row = source.tree != nullptr && source.selected ? source.selected() : TreeRowTree::kNoRow;
  const DynamicData* record = source.tree != nullptr ? RecordOf(source.tree->Row(row)) : nullptr;
  if (record == nullptr) {
    WriteNoSelection(*sink_);
    // A click on the list repeats no earlier selection.
    hints_[Index(list)].clear();
    return;
  }
  ClientSetupData& settings = window_.Setup();
  if (record->basic.deviceType >= kFirstHeadType) {
    const int grouping = users ? settings.groupingUser : settings.groupingDevice;
    WriteGroupHeadDetails(*sink_, settings.ModelRef(), *record, grouping,
                          static_cast<int>(source.tree->Children(row).size()), GroupingCaption(users, grouping));
  } else {
    window_.Lists().Handler().ShowRecordDetails(*sink_, record);
  }
  sink_->SetBackground(SelectionBackground(*record));
  TextTools::AddRichLine(*sink_, "", 8, false, false, RichColour::Black(), "Arial");
  sink_->ScrollToTop();
  hints_[Index(list)] = PaneText();
}

void InformationPane::InformationListChange(RowId node) {
  window_.Navigation().setCurrentIndex(0);
  pinned_ = true;
  std::string& hint = hints_[Index(PaneList::kInformation)];
  hint = kInformationListHint;
  const RowTree* tree = Source(PaneList::kInformation).tree;
  const TreeRowRecord* row = tree != nullptr ? tree->Row(node) : nullptr;
  if (row == nullptr) return;
  const RowId parent = tree->Parent(node);
  if (parent == TreeRowTree::kNoRow && window_.Setup().sortInformation != 0) {
    hint.clear();  // a group row
    return;
  }
  sink_->Clear();
  WriteEventRowDetails(*sink_, *row, tree->Row(parent));
  hint = PaneText();
}

void InformationPane::MonitorListChange(RowId node) {
  window_.Navigation().setCurrentIndex(0);
  pinned_ = true;
  const RowTree* tree = Source(PaneList::kMonitors).tree;
  // A selection that went away (a refill) leaves the pane as it is.
  if (tree == nullptr || tree->Row(node) == nullptr) return;
  WriteMonitorListOverview(*tree, node, *sink_, window_.Setup().ModelRef());
  WriteMonitorRowTips(*sink_);
}

void InformationPane::DeviceUserAggregate(PaneList sender, int code) {
  pinned_ = true;
  PaneList list = sender;
  const FilterPane::List current = window_.Filters().CurrentList();
  if (current == FilterPane::kComputerList) list = PaneList::kComputers;
  if (current == FilterPane::kUserList) list = PaneList::kUsers;
  if (list != PaneList::kComputers && list != PaneList::kUsers) return;
  const RowTree* tree = Source(list).tree;
  if (tree == nullptr) return;
  if (window_.Lists().Handler().ShowColumnStatistics(*sink_, *tree, "", true, list == PaneList::kComputers, code) > 0) {
    window_.Navigation().setCurrentIndex(0);
    WindowBackground();
  }
}

// ---- hints and balloons ----

int InformationPane::PageOf(PaneList list) {
  switch (list) {
    case PaneList::kComputers: return kComputersPage;
    case PaneList::kUsers: return kUsersPage;
    case PaneList::kMonitors: return kMonitorPage;
    case PaneList::kInformation: return kInformationPage;
    default: return -1;
  }
}

bool InformationPane::HintsOn(PaneList list) const {
  const int page = PageOf(list);
  return page < 0 ? statusHints_ : pageHints_[static_cast<std::size_t>(page)];
}

QPoint InformationPane::BalloonPoint(int below) const {
  const QTabWidget& navigation = window_.Navigation();
  return QPoint(navigation.width() - 5, navigation.mapTo(&window_, QPoint(0, 0)).y() + below);
}

void InformationPane::StatusListClick() {
  const ListSource& source = Source(PaneList::kStatus);
  if (source.tree == nullptr || !source.selected) return;
  const RowId row = source.selected();
  const TreeRowRecord* status = source.tree->Row(row);
  if (status == nullptr) return;
  QTabWidget& master = window_.MasterPanel();
  if (source.tree->Parent(row) == TreeRowTree::kNoRow) {
    master.setCurrentIndex(kMonitorPage);
    return;
  }
  const ListSource& monitors = Source(PaneList::kMonitors);
  if (status->id != 0 && master.currentIndex() == kMonitorPage && monitors.tree != nullptr) {
    const RowId found = FindStatusEventRow(*monitors.tree, *status);
    if (found != TreeRowTree::kNoRow) {
      if (monitors.focusRow) monitors.focusRow(found);
      balloon_->Hide();
      return;
    }
  }
  std::string& hint = hints_[Index(PaneList::kStatus)];
  if (window_.Setup().showHint) {
    hint = HintText(status->secondText);
    statusHints_ = true;
    return;
  }
  statusHints_ = false;
  balloon_->Show(window_, BalloonPoint(10), true, status->caption, status->secondText, kBalloonMs);
  hint.clear();
}

void InformationPane::ShowPopUp(PaneList sender) {
  const ClientSetupData& settings = window_.Setup();
  std::string& hint = hints_[Index(sender)];
  if (!settings.balloonHints || window_.Navigation().currentIndex() == 0 || hint.empty()) return;
  QTabWidget& master = window_.MasterPanel();
  const int page = master.currentIndex();
  if (page < 0 || static_cast<std::size_t>(page) >= pageHints_.size()) return;
  if (settings.showHint) {
    pageHints_[static_cast<std::size_t>(page)] = true;
    return;
  }
  pageHints_[static_cast<std::size_t>(page)] = false;
  balloon_->Show(window_, BalloonPoint(5), false, master.tabText(page).toStdString(), hint, kBalloonMs);
  hint.clear();
}

void InformationPane::QV_NavigationChange() {
  if (window_.Navigation().currentIndex() == 0) balloon_->Hide();
}

std::string InformationPane::ComputerListGetHint(PaneList list) const {
  if (window_.Navigation().currentIndex() == 0 || !window_.Setup().showHint) return {};
  return HintText(hints_[Index(list)]);
}

// ---- search, paint, columns ----

int InformationPane::FindSearchText(const TreeRowRecord* row, const std::string& text) {
  const DynamicData* record = RecordOf(row);
  if (record == nullptr) return 1;  // a row without a record never matches
  return CompareSearchText(record->Name(), text);
}

InformationPane::RowId InformationPane::SearchRow(PaneList list, const std::string& text, RowId start) const {
  const RowTree* tree = Source(list).tree;
  if (tree == nullptr || text.empty()) return TreeRowTree::kNoRow;
  const std::vector<RowId> rows = tree->AllRows();
  std::size_t first = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == start) first = i;
  }
  // The best match wins (the typed name itself before a name that only
  // begins it; of the names that begin the text, the longest); among
  // equals the first from `start` on.
  RowId best = TreeRowTree::kNoRow;
  SearchMatch bestMatch = SearchMatch::kNone;
  std::size_t bestLength = 0;
  for (std::size_t n = 0; n < rows.size() && bestMatch != SearchMatch::kExact; ++n) {
    const RowId row = rows[(first + n) % rows.size()];
    const DynamicData* record = RecordOf(tree->Row(row));
    if (record == nullptr) continue;
    const std::string name = record->Name();
    const SearchMatch match = RankSearchText(name, text);
    const bool longer = match == SearchMatch::kNameBeginsText && match == bestMatch && name.size() > bestLength;
    if (match > bestMatch || longer) {
      best = row;
      bestMatch = match;
      bestLength = name.size();
    }
  }
  return best;
}

std::optional<CellBackground> InformationPane::CellPaint(PaneList list, const TreeRowRecord& row) const {
  const bool recordList = list == PaneList::kComputers || list == PaneList::kUsers;
  return MainListBackground(row, recordList, window_.Setup().formatMainBackground);
}

void InformationPane::ComputerListColumnResize(int code, int width) {
  window_.Setup().Choosers().devices.SetWidth(code, width);
}

void InformationPane::ComputerListHeaderDragged(int oldPosition, int newPosition) {
  window_.Setup().Choosers().devices.MovePosition(oldPosition + 1, newPosition + 1);
}

}  // namespace qv
