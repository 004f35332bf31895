// The pages of the main window's master panel, in tab order. The
// diagnostics page has no tab; only the stored page index opens it.
#pragma once

namespace qv {

enum MasterPage : int {
  kDashboardPage = 0,
  kComputersPage = 1,
  kUsersPage = 2,
  kMonitorPage = 3,
  kInformationPage = 4,
  kDiagnosticsPage = 5,
};

}  // namespace qv
