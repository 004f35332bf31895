#include "console/main_window/qt/navigation_pages.h"

#include "console/main_window/qt/quorvantis_main_window.h"

namespace qv {

NavigationPages::NavigationPages(TQuorvantis& window, QTabWidget& navigation)
    : window_(window), navigation_(navigation) {}

NavigationPages::~NavigationPages() = default;

void NavigationPages::ShowMountState() {}
void NavigationPages::ShowServiceState() {}
void NavigationPages::ShowTrendCaptions() {}
void NavigationPages::UpdateMenuStates() {}
void NavigationPages::BuildDomainOverview() {}
void NavigationPages::ServicePageShow() {}
void NavigationPages::ResetGraphs(std::optional<double>) {}
void NavigationPages::RemoveGraphs() {}

std::string NavigationPages::TrayTip() const {
  return window_.Setup().IsMounted() ? TQuorvantis::kTitle : "Quorvantis User Client";
}

}  // namespace qv
