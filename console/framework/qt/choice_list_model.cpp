#include "console/framework/qt/choice_list_model.h"

#include <QListView>
#include <utility>

namespace qv {

void ChoiceListModel::Reset(const VectorChoiceList* list) {
  if (list == nullptr) {
    Reset(Source{});
    return;
  }
  Reset(Source{[list] { return list->Count(); },
                [list](int row) -> std::string_view { return list->TextAt(row); },
                [list](int row) { return list->ValueAt(row); }});
}

void ChoiceListModel::Reset(Source source) {
  beginResetModel();
  source_ = std::move(source);
  count_ = source_.count ? source_.count() : 0;
  endResetModel();
}

int ChoiceListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

QVariant ChoiceListModel::data(const QModelIndex& index, int role) const {
  const int row = index.row();
  if (!source_.count || !index.isValid() || row < 0 || row >= count_ || row >= source_.count()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    const std::string_view text = source_.text(row);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  if (role == Qt::UserRole) return QVariant::fromValue(static_cast<qlonglong>(source_.value(row)));
  return {};
}

void SetUpLongListBox(QComboBox& box, int characters) {
  // A zero icon size keeps the height the text's: the policy leaves room
  // for an icon otherwise.
  box.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box.setMinimumContentsLength(characters);
  box.setIconSize(QSize(0, 0));
  box.setInsertPolicy(QComboBox::NoInsert);
  if (auto* list = qobject_cast<QListView*>(box.view())) list->setUniformItemSizes(true);
}

}  // namespace qv
