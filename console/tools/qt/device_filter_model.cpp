#include "console/tools/qt/device_filter_model.h"

#include <QListView>

namespace qv {

namespace {

// The width a filter asks for, in characters, whatever names it lists.
constexpr int kFilterCharacters = 20;

}  // namespace

DeviceFilterModel::DeviceFilterModel(DeviceNameList names, QString lead, QObject* parent)
    : QAbstractListModel(parent), names_(std::move(names)), lead_(std::move(lead)) {}

int DeviceFilterModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : First() + names_.Count();
}

QVariant DeviceFilterModel::data(const QModelIndex& index, int role) const {
  const int row = index.row() - First();
  if (!index.isValid() || index.parent().isValid() || row < -First() || row >= names_.Count()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    if (row < 0) return lead_;
    const std::string_view name = names_.NameAt(row);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  }
  if (role == Qt::UserRole) return QVariant::fromValue(static_cast<qlonglong>(row < 0 ? 0 : names_.IdAt(row)));
  return {};
}

int DeviceFilterModel::RowOf(std::uint32_t id) const {
  if (id == 0 && First() == 1) return 0;
  const int row = names_.RowOf(id);
  return row < 0 ? -1 : First() + row;
}

DeviceFilterModel& FillDeviceFilter(QComboBox& box, DeviceNameList names, QString lead) {
  // The default policy measures every item for the box's size hints (both
  // of them, each time a layout asks): seconds at 50,000 devices, and a
  // window as wide as its longest device name. A zero icon size keeps the
  // height the text's (the policy leaves room for an icon otherwise).
  box.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box.setMinimumContentsLength(kFilterCharacters);
  box.setIconSize(QSize(0, 0));
  box.setInsertPolicy(QComboBox::NoInsert);
  if (auto* list = qobject_cast<QListView*>(box.view())) list->setUniformItemSizes(true);
  auto* model = new DeviceFilterModel(std::move(names), std::move(lead), &box);
  box.setModel(model);
  return *model;
}

}  // namespace qv
