#include "console/main_window/qt/list_pages.h"

#include "console/main_window/qt/quorvantis_main_window.h"

namespace qv {

ListPages::ListPages(TQuorvantis& window, QTabWidget&, QTabWidget&) : window_(window) {}

ListPages::~ListPages() = default;

void ListPages::RefreshDeviceAndUserLists() { window_.Setup().refreshNodes = false; }
void ListPages::FillMonitorList() { window_.Setup().refreshMonitors = false; }
void ListPages::FillInformationList() { window_.Setup().refreshInformation = false; }
void ListPages::ClearInformationList() {}

}  // namespace qv
