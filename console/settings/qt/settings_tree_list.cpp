#include "console/settings/qt/settings_tree_list.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

#include "console/framework/list_appearance.h"
#include "console/framework/row_tree.h"

namespace qv {
namespace {

constexpr int kFirstColumnWidth = 180;

QStringList HeaderTexts(const SettingsControl& control) {
  QStringList headers;
  for (const std::string& column : control.columns) headers << QString::fromStdString(column);
  if (headers.size() < 2) headers.resize(2);
  return headers;
}

}  // namespace

SettingsTreeList::SettingsTreeList(const SettingsControl& control, const SettingsPageInput& input, QWidget* parent)
    : RowTreeView(parent), rows_(control.tree), model_(*rows_), name_(control.name) {
  model_.SetHeaders(HeaderTexts(control));
  const std::shared_ptr<RowTree> rows = rows_;
  model_.SetRoleFunction(Qt::FontRole, [rows](RowTree::RowId row, int) -> QVariant {
    const TreeRowRecord* record = rows->Row(row);
    if (record == nullptr || (record->flags & (kTreeRowBold | kTreeRowItalic)) == 0) return {};
    QFont font;
    font.setBold((record->flags & kTreeRowBold) != 0);
    font.setItalic((record->flags & kTreeRowItalic) != 0);
    return font;
  });
  model_.SetRoleFunction(Qt::ForegroundRole, [rows](RowTree::RowId row, int) -> QVariant {
    static const ListAppearance appearance;
    const TreeRowRecord* record = rows->Row(row);
    if (record == nullptr || record->TextColourGroup() == 0) return {};
    const RichColour colour = appearance.TextColour(record->TextColourGroup());
    return QColor(colour.red, colour.green, colour.blue);
  });
  // A row's hint is the page's hint of its index.
  model_.SetRoleFunction(Qt::ToolTipRole, [this](RowTree::RowId row, int) -> QVariant {
    const int at = IndexOfRow(row);
    if (at < 0 || at >= static_cast<int>(hints_.size())) return {};
    const std::string& hint = hints_[static_cast<size_t>(at)];
    return hint.empty() ? QVariant() : QVariant(QString::fromStdString(hint));
  });
  // The rows keep the page's order: a header click does not sort them.
  SetHeaderSorting(false);
  // While the page fills its rows again the current row moves with them;
  // that is no choice of the user's and is not sent back (the next show
  // selects the page's row again). The start of a change is connected
  // before the selection model exists and its end after, so the count
  // holds around the selection model's own handling.
  const auto begin = [this] { ++changing_; };
  const auto end = [this] { changing_ = std::max(0, changing_ - 1); };
  connect(&model_, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
  connect(&model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
  connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this, begin);
  connect(&model_, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
  SetRowModel(&model_);
  connect(&model_, &QAbstractItemModel::rowsInserted, this, end);
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, end);
  connect(&model_, &QAbstractItemModel::modelReset, this, end);
  connect(&model_, &QAbstractItemModel::layoutChanged, this, end);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->resizeSection(0, kFirstColumnWidth);
  header()->setMinimumSectionSize(100);
  setTextElideMode(Qt::ElideRight);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this, input](const QModelIndex& current) {
            if (changing_ > 0) return;
            const int at = IndexOfRow(model_.RowOf(current));
            input.set(name_, at < 0 ? std::string() : std::to_string(at));
          });
  connect(this, &QAbstractItemView::doubleClicked, this, [this, input] { input.press(name_); });
  connect(this, &RowTreeView::copyRequested, this, [this] {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(FocusedCellText());
  });
}

SettingsTreeList::~SettingsTreeList() { SetRowModel(nullptr); }

int SettingsTreeList::IndexOfRow(RowTree::RowId row) const {
  if (row == RowTree::kNoRow) return -1;
  const std::vector<RowTree::RowId> all = rows_->AllRows();
  const auto found = std::find(all.begin(), all.end(), row);
  return found == all.end() ? -1 : static_cast<int>(found - all.begin());
}

void SettingsTreeList::ShowControl(const SettingsControl& control) {
  hints_ = control.hints;
  // A list without groups (the chosen columns) takes no room for branches.
  const std::vector<RowTree::RowId> top = rows_->Children(RowTree::kNoRow);
  setRootIsDecorated(std::any_of(top.begin(), top.end(),
                                 [this](RowTree::RowId row) { return rows_->ChildCount(row) > 0; }));
  expandAll();
  // A top row with nothing in its other columns (the service's status line)
  // is a head: it reads across the row rather than cut at its column.
  for (int row = 0; row < model_.rowCount(); ++row) {
    bool alone = model_.columnCount() > 1;
    for (int column = 1; alone && column < model_.columnCount(); ++column) {
      alone = model_.index(row, column).data().toString().isEmpty();
    }
    setFirstColumnSpanned(row, QModelIndex(), alone);
  }
  const std::vector<RowTree::RowId> all = rows_->AllRows();
  const int wanted = control.value.empty() ? -1 : std::stoi(control.value);
  const QModelIndex index =
      wanted >= 0 && wanted < static_cast<int>(all.size()) ? model_.IndexOf(all[static_cast<size_t>(wanted)]) : QModelIndex();
  if (index == currentIndex() && (!index.isValid() || selectionModel()->isSelected(index))) return;
  const QSignalBlocker quiet(selectionModel());
  if (index.isValid()) {
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  } else {
    selectionModel()->clear();
  }
  // The blocked selection model told the view nothing: paint the change.
  viewport()->update();
}

}  // namespace qv
