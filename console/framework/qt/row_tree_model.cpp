#include "console/framework/qt/row_tree_model.h"

#include <algorithm>

#include "console/framework/cell_text_order.h"
#include "console/framework/list_appearance.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/row_tree_export.h"

namespace qv {
namespace {

int LineCount(const std::string& text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

RowTreeModel::RowTreeModel(RowTree& tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree) {
  tree_.SetObserver(this);
}

RowTreeModel::~RowTreeModel() { tree_.SetObserver(nullptr); }

void RowTreeModel::SetHeaders(const QStringList& headers) {
  const int before = static_cast<int>(headers_.size());
  const int after = std::max(1, static_cast<int>(headers.size()));
  if (after > before) beginInsertColumns({}, before, after - 1);
  if (after < before) beginRemoveColumns({}, after, before - 1);
  headers_ = headers.isEmpty() ? QStringList{QString()} : headers;
  if (after > before) endInsertColumns();
  if (after < before) endRemoveColumns();
  emit headerDataChanged(Qt::Horizontal, 0, after - 1);
}

void RowTreeModel::SetRoleFunction(int role, RoleFunction function) {
  if (function) {
    roles_[role] = std::move(function);
  } else {
    roles_.erase(role);
  }
}

RowTreeModel::RowId RowTreeModel::RowOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return TreeRowTree::kNoRow;
  return static_cast<RowId>(index.internalId());
}

QModelIndex RowTreeModel::IndexOf(RowId row, int column) const {
  // The index carries the row's own id, never the id of a refilled row
  // merged into it: those ids are freed by the next refill and reused by
  // other rows, and a persistent index holding one would then stand for a
  // row elsewhere in the tree. Rows the views have not been told of have
  // no index yet.
  const RowId id = row == TreeRowTree::kNoRow ? TreeRowTree::kNoRow : tree_.Resolved(row);
  if (id == TreeRowTree::kNoRow) return {};
  for (RowId at = id; at != TreeRowTree::kNoRow; at = tree_.Parent(at)) {
    if (tree_.ChildAt(tree_.Parent(at), tree_.Position(at)) != at) return {};
  }
  return createIndex(tree_.Position(id), column, static_cast<quintptr>(id));
}

QModelIndex RowTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= columnCount(parent)) return {};
  const RowId id = tree_.ChildAt(RowOf(parent), row);
  if (id == TreeRowTree::kNoRow) return {};
  return createIndex(row, column, static_cast<quintptr>(id));
}

QModelIndex RowTreeModel::parent(const QModelIndex& child) const {
  const RowId id = RowOf(child);
  if (id == TreeRowTree::kNoRow) return {};
  return IndexOf(tree_.Parent(id));
}

int RowTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return tree_.ChildCount(RowOf(parent));
}

int RowTreeModel::columnCount(const QModelIndex&) const { return static_cast<int>(headers_.size()); }

bool RowTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant RowTreeModel::data(const QModelIndex& index, int role) const {
  const RowId row = RowOf(index);
  if (row == TreeRowTree::kNoRow) return {};
  if (auto it = roles_.find(role); it != roles_.end()) return it->second(row, index.column());
  const TreeRowRecord* record = tree_.Row(row);
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(DefaultRowText(*record, index.column()));
    case Qt::DecorationRole: {
      // The row's image index, in column 0 only.
      if (index.column() != 0) return {};
      const QIcon icon = ConsoleImage(record->imageIndex);
      return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::CheckStateRole: {
      if (index.column() != 0 || tree_.CheckType(row) == RowCheckType::kNone) return {};
      switch (tree_.CheckState(row)) {
        case RowCheckState::kChecked:
          return Qt::Checked;
        case RowCheckState::kMixed:
          return Qt::PartiallyChecked;
        default:
          return Qt::Unchecked;
      }
    }
    case kCheckTypeRole:
      return static_cast<int>(tree_.CheckType(row));
    case kRowHeightRole: {
      if (height_) return height_(row);
      static const ListAppearance appearance;
      const int lines = tree_.MultiLine(row) ? LineCount(record->caption) : 1;
      return appearance.RowHeight(tree_.Level(row), lines);
    }
    default:
      return {};
  }
}

bool RowTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const RowId row = RowOf(index);
  if (row == TreeRowTree::kNoRow || role != Qt::CheckStateRole || tree_.CheckType(row) == RowCheckType::kNone) {
    return false;
  }
  const auto state = static_cast<Qt::CheckState>(value.toInt());
  tree_.SetCheckState(row, state == Qt::Checked            ? RowCheckState::kChecked
                           : state == Qt::PartiallyChecked ? RowCheckState::kMixed
                                                           : RowCheckState::kUnchecked);
  return true;
}

Qt::ItemFlags RowTreeModel::flags(const QModelIndex& index) const {
  const RowId row = RowOf(index);
  if (row == TreeRowTree::kNoRow) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0 && tree_.CheckType(row) != RowCheckType::kNone) flags |= Qt::ItemIsUserCheckable;
  return flags;
}

QVariant RowTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers_.size()) {
    return {};
  }
  return headers_[section];
}

void RowTreeModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  sortColumn_ = column;
  sortOrder_ = order;
  CompareFunction compare = compare_;
  if (!compare) {
    if (auto it = roles_.find(Qt::DisplayRole); it != roles_.end()) {
      const RoleFunction text = it->second;
      compare = [text](RowId a, RowId b, int c) {
        return CompareCellTexts(text(a, c).toString().toStdString(), text(b, c).toString().toStdString());
      };
    } else {
      compare = [this](RowId a, RowId b, int c) {
        return CompareCellTexts(DefaultRowText(*tree_.Row(a), c), DefaultRowText(*tree_.Row(b), c));
      };
    }
  }
  if (order == Qt::AscendingOrder) {
    tree_.Sort([&](RowId a, RowId b) { return compare(a, b, column) < 0; });
  } else {
    tree_.Sort([&](RowId a, RowId b) { return compare(a, b, column) > 0; });
  }
}

void RowTreeModel::AllRowsChanged() {
  std::vector<RowId> parents{TreeRowTree::kNoRow};
  while (!parents.empty()) {
    const RowId parent = parents.back();
    parents.pop_back();
    const int count = tree_.ChildCount(parent);
    if (count == 0) continue;
    RowsChanged(parent, 0, count - 1);
    for (int i = 0; i < count; ++i) {
      const RowId child = tree_.ChildAt(parent, i);
      if (tree_.ChildCount(child) > 0) parents.push_back(child);
    }
  }
}

QModelIndex RowTreeModel::ParentIndex(RowId parent) const { return IndexOf(parent); }

void RowTreeModel::BeginInsertRows(RowId parent, int first, int last) {
  beginInsertRows(ParentIndex(parent), first, last);
}
void RowTreeModel::EndInsertRows() { endInsertRows(); }
void RowTreeModel::BeginRemoveRows(RowId parent, int first, int last) {
  beginRemoveRows(ParentIndex(parent), first, last);
}
void RowTreeModel::EndRemoveRows() { endRemoveRows(); }

void RowTreeModel::RowsChanged(RowId parent, int first, int last) {
  const QModelIndex parentIndex = ParentIndex(parent);
  emit dataChanged(index(first, 0, parentIndex), index(last, columnCount() - 1, parentIndex));
}

void RowTreeModel::BeginReset() { beginResetModel(); }
void RowTreeModel::EndReset() { endResetModel(); }

void RowTreeModel::BeginLayoutChange() {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  layoutIndexes_ = persistentIndexList();
  layoutRows_.clear();
  layoutRows_.reserve(static_cast<size_t>(layoutIndexes_.size()));
  for (const QModelIndex& index : layoutIndexes_) layoutRows_.push_back(RowOf(index));
}

void RowTreeModel::EndLayoutChange() {
  QModelIndexList moved;
  moved.reserve(layoutIndexes_.size());
  for (qsizetype i = 0; i < layoutIndexes_.size(); ++i) {
    moved.push_back(IndexOf(layoutRows_[static_cast<size_t>(i)], layoutIndexes_[i].column()));
  }
  changePersistentIndexList(layoutIndexes_, moved);
  layoutIndexes_.clear();
  layoutRows_.clear();
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RowTreeModel::ShowRow(RowId row) { emit showRequested(IndexOf(row)); }
void RowTreeModel::SelectRow(RowId row) { emit selectRequested(IndexOf(row)); }
void RowTreeModel::ExpandAll(RowId row) { emit expandRequested(IndexOf(row)); }
void RowTreeModel::SortByHeader() { emit headerSortRequested(); }

}  // namespace qv
