#include "console/information/qt/choice_list_model.h"

namespace qv {

void ChoiceListModel::Reset(const VectorChoiceList* list) {
  beginResetModel();
  list_ = list;
  count_ = list != nullptr ? list->Count() : 0;
  endResetModel();
}

int ChoiceListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

QVariant ChoiceListModel::data(const QModelIndex& index, int role) const {
  const int row = index.row();
  if (list_ == nullptr || !index.isValid() || row < 0 || row >= count_ || row >= list_->Count()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return QString::fromStdString(list_->TextAt(row));
  if (role == Qt::UserRole) return QVariant::fromValue(static_cast<qlonglong>(list_->ValueAt(row)));
  return {};
}

}  // namespace qv
