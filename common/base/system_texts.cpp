#include "common/base/system_texts.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace qv::SystemTools {
namespace {

constexpr uint32_t kExtendedNetworkError = 1208;
// errno values lie far below this; larger codes are result codes of another
// kind (COM, WMI) and never reach strerror_r.
constexpr uint32_t kLargestErrnoValue = 4095;

}  // namespace

std::string HResultText(uint32_t code) {
  switch (code) {
    case 0x80040154: return "WMI class not found";
    case 0x8004100E: return "Invalid namespace (the target does not support this query)";
    case 0x80041010: return "Invalid WMI query";
    case 0x80041064: return "Local login error";
    case 0x80070005: return "Access denied";
    case 0x800706BA: return "RPC unavailable";
    case 0x80080005: return "Server execution error";
    default: return "(#" + std::to_string(static_cast<int32_t>(code)) + ")";
  }
}

std::string WMIStatusText(uint8_t status) {
  switch (status) {
    case 0: return "No error";
    case 2: return "Access denied";
    case 3: return "WMI execution failure";
    case 4: return "WMI class not found";
    case 5: return "RPC (Server) unavailable";
    case 6: return "WMI query invalid";
    case 7: return "Login credentials not allowed on local device";
    case 14: return "Unknown WMI error";
    case 15: return "Thread timeout";
    default: return "Unresolved error";
  }
}

std::string WindowsErrorText(uint32_t code) {
  const uint32_t effective = code != 0 ? code : static_cast<uint32_t>(errno);
  if (effective == kExtendedNetworkError) return "Windows error: " + std::to_string(effective);
  if (effective <= kLargestErrnoValue) {
    char buffer[256];
    const std::string_view text = strerror_r(static_cast<int>(effective), buffer, sizeof buffer);
    if (!text.empty() && text.rfind("Unknown error", 0) != 0) return std::string(text);
  }
  return HResultText(code);
}

}  // namespace qv::SystemTools
