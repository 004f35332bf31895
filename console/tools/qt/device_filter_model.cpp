#include "console/tools/qt/device_filter_model.h"

namespace qv {

namespace {

// The width a filter asks for, in characters, whatever names it lists.
constexpr int kFilterCharacters = 20;

}  // namespace

DeviceFilterModel::DeviceFilterModel(DeviceNameList names, QString lead, QObject* parent)
    : ChoiceListModel(parent), names_(std::move(names)), lead_(lead.toStdString()), first_(lead.isNull() ? 0 : 1) {
  Reset(Source{[this] { return First() + names_.Count(); },
               [this](int row) -> std::string_view { return row < First() ? lead_ : names_.NameAt(row - First()); },
               [this](int row) -> std::int64_t { return row < First() ? 0 : names_.IdAt(row - First()); }});
}

int DeviceFilterModel::RowOf(std::uint32_t id) const {
  if (id == 0 && First() == 1) return 0;
  const int row = names_.RowOf(id);
  return row < 0 ? -1 : First() + row;
}

DeviceFilterModel& FillDeviceFilter(QComboBox& box, DeviceNameList names, QString lead) {
  SetUpLongListBox(box, kFilterCharacters);
  auto* model = new DeviceFilterModel(std::move(names), std::move(lead), &box);
  box.setModel(model);
  return *model;
}

}  // namespace qv
