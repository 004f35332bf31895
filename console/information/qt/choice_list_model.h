// ChoiceListModel: a combo box's items read straight from a form's
// VectorChoiceList (text as the display and edit text, the value as
// Qt::UserRole), so that showing a box of 100,000 users is one model reset
// instead of 100,000 inserted rows. Reset follows a refill of the list; rows
// beyond what the list holds now read as empty.
//
// User-interface thread only; the list outlives the model or is replaced by
// the next Reset.
#pragma once

#include <QAbstractListModel>

#include "common/base/choice_list.h"

namespace qv {

class ChoiceListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  // Shows `list` (null: no items).
  void Reset(const VectorChoiceList* list);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  const VectorChoiceList* list_ = nullptr;
  int count_ = 0;
};

}  // namespace qv
