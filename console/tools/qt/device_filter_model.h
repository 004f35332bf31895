// DeviceFilterModel: the items of a tool window's device filter read
// straight from a DeviceNameList: an optional lead item (the browsers' "."
// with id 0), then every name; the text as the display and edit text, the
// device id as Qt::UserRole. A box of 50,000 devices opens with one model
// and converts a name to a QString only when the box asks for it.
//
// FillDeviceFilter also sets the box up as a long list (SetUpLongListBox),
// so that opening it never walks the items.
//
// User-interface thread only.
#pragma once

#include <QComboBox>
#include <string>

#include "console/framework/qt/choice_list_model.h"
#include "console/tools/device_name_list.h"

namespace qv {

class DeviceFilterModel : public ChoiceListModel {
  Q_OBJECT

 public:
  DeviceFilterModel(DeviceNameList names, QString lead, QObject* parent);

  const DeviceNameList& Names() const { return names_; }
  // The row of device `id` (the lead's row for 0 when there is a lead), or -1.
  int RowOf(std::uint32_t id) const;

 private:
  int First() const { return first_; }

  DeviceNameList names_;
  std::string lead_;  // the lead item's text, as the rows' source hands it out
  int first_ = 0;     // the first name's row: 1 after a lead item, else 0
};

// Makes `names` (after `lead`, unless it is null) the items of `box`; the
// model is owned by the box. Answers the model.
DeviceFilterModel& FillDeviceFilter(QComboBox& box, DeviceNameList names, QString lead = QString());

}  // namespace qv
