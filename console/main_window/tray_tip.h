// The tooltip of the console's notification-area icon: the program's name,
// and while a database is mounted its last scan and the dashboard's counts
// text. The desktop's notification area shows a tip of any length, so the
// tip is never cut: the notification count at its end stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

inline constexpr const char* kTrayTipTitle = "Quorvantis User Client";

// "Quorvantis User Client" without a database; else that, ": ", the last
// scan as "yyyy-mm-dd, hh:nn" (empty when the stamp is not set), "\r" and
// `countsText`, whole.
std::string TrayTipText(bool mounted, uint32_t lastScanTimeTag, const std::string& countsText);

}  // namespace qv
