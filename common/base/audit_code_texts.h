// The audit code texts: conversions between the numeric codes that audit
// records and service states keep and their English texts. Pure functions
// without state, safe from any thread. Text-to-code functions compare
// without regard to (ASCII) case and answer 255 for any other text.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

// "Boot" 1, "System" 2, "Auto" 3, "Manual" 4, "Disabled" 5; any other 255.
uint8_t ServiceStartModeCode(std::string_view text);

// "Not installed" 0, "Stopped" 1, "Stop Pending" 2, "Paused" 3,
// "Pause Pending" 4, "Continue Pending" 5, "Start Pending" 6, "Running" 7;
// any other 255. The numbers are the system's own order, not the service
// control manager's state values.
uint8_t ServiceStateCode(std::string_view text);

}  // namespace qv
