// The tooltip of the console's notification-area icon: the program's name,
// and while a database is mounted its last scan and the dashboard's counts
// text. The notification area takes at most 127 characters; a longer tip is
// cut there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

inline constexpr const char* kTrayTipTitle = "Quorvantis User Client";
inline constexpr std::size_t kTrayTipLimit = 127;

// "Quorvantis User Client" without a database; else that, ": ", the last
// scan as "yyyy-mm-dd, hh:nn" (empty when the stamp is not set), "\r" and
// `countsText`; cut to kTrayTipLimit characters.
std::string TrayTipText(bool mounted, uint32_t lastScanTimeTag, const std::string& countsText);

}  // namespace qv
