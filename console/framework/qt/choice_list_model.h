// ChoiceListModel: a combo box's items read straight from where they are
// held, a form's VectorChoiceList or any other source of rows (text as the
// display and edit text, the value as Qt::UserRole), so that showing a box
// of 100,000 users or 50,000 devices is one model reset instead of 100,000
// inserted rows, and no text is copied into the box. Reset follows a refill
// of the source; rows beyond what the source holds now read as empty.
//
// User-interface thread only; the source outlives the model or is replaced
// by the next Reset.
#pragma once

#include <QAbstractListModel>
#include <QComboBox>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/base/choice_list.h"

namespace qv {

class ChoiceListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // Where the rows are read: the number of rows the source holds now, and
  // a row's text and value (asked only for rows below that number; the
  // text is converted before the next call).
  struct Source {
    std::function<int()> count;
    std::function<std::string_view(int row)> text;
    std::function<std::int64_t(int row)> value;
  };

  using QAbstractListModel::QAbstractListModel;

  // Shows `list` (null: no items).
  void Reset(const VectorChoiceList* list);
  // Shows the rows of `source` (one without a count: no items).
  void Reset(Source source);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  Source source_;
  int count_ = 0;
};

// Sets `box` up for a long list of items, so that showing or laying it out
// never walks them: its width asks for `characters` characters instead of
// following its widest item (the default policy measures every item for
// both size hints, each time a layout asks: seconds at 50,000 devices), its
// drop-down takes every row as tall as the first, and typed texts are not
// inserted into the list.
void SetUpLongListBox(QComboBox& box, int characters);

}  // namespace qv
