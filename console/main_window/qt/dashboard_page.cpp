#include "console/main_window/qt/dashboard_page.h"

#include "console/main_window/qt/quorvantis_main_window.h"

namespace qv {

DashboardPage::DashboardPage(TQuorvantis& window, QWidget& page) : window_(window), page_(page) {}

DashboardPage::~DashboardPage() = default;

void DashboardPage::UpdateCountsText() {
  FillDashboard();
  window_.setWindowTitle(QString::fromUtf8(TQuorvantis::kTitle));
}

void DashboardPage::FillDashboard() {}

}  // namespace qv
