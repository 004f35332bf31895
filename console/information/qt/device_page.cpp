#include "console/information/qt/device_page.h"

namespace qv {

DevicePage::DevicePage(TDeviceInfo& window, QWidget* parent) : QWidget(parent), window_(window) {}

}  // namespace qv
