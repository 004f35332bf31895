// DeviceFormPage: an editable page of the device information window whose
// controls mirror the window's DeviceSettingsForm (device_settings.h). Each
// control is bound to one field of the form: a change of the control
// writes the field at once, and ShowPage writes every field back into its
// control, then applies the enabling rules. Nothing reaches the device
// before Apply (but the deadline, which the status bar shows at once). The
// pages _Settings, _Monitoring, _Advanced, _Task deadline and _Management
// are built here (object names as the form names them).
//
// User-interface thread only.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <functional>
#include <string>
#include <vector>

#include "common/base/choice_list.h"
#include "platform/date_time.h"
#include "console/information/device_settings.h"
#include "console/information/qt/device_page.h"
#include "console/information/qt/form_binder.h"

class QFormLayout;

namespace qv {


class DeviceFormPage : public DevicePage {
  Q_OBJECT

 public:
  // kind: the page Tag (1300 _Settings, 1301 _Monitoring, 303 _Advanced,
  // 1401 _Task deadline, 1005 _Management).
  DeviceFormPage(TDeviceInfo& window, QWidget* parent, int kind);

  void Loaded() override { ShowPage(); }
  void ShowPage() override;

  // A control by its form name; null when the page has none.
  template <typename T>
  T* Control(const char* name) const {
    return findChild<T*>(QString::fromLatin1(name));
  }

 private:
  void BuildSettings();
  void BuildMonitoring();
  void BuildAdvanced();
  void BuildDeadline();
  void BuildManagement();
  // After a control changed: the enabling rules and the derived labels.
  void Refresh();

  int kind_;
  QFormLayout* layout_ = nullptr;
  FormBinder<DeviceSettingsForm> binder_;
  std::vector<std::function<void(const DeviceSettingsEnabling&)>> enable_;
};

}  // namespace qv
