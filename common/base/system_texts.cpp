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

struct WmiCodeWords {
  uint32_t code;
  std::string_view text;
};

// The codes the interface library and its providers answer beyond
// HResultText's own table.
constexpr WmiCodeWords kWmiCodeWords[] = {
    {0x80004001u, "Not implemented"},
    {0x80004005u, "Unspecified error"},
    {0x80070005u, "Access is denied."},
    {0x80070057u, "The parameter is incorrect."},
    {0x800705B4u, "This operation returned because the timeout period expired."},
    {0x800706BAu, "The RPC server is unavailable."},
    {0x80010106u, "Cannot change thread mode after it is set."},
    {0x80010119u, "Security must be initialized before any interfaces are marshalled or unmarshalled. It cannot be "
                  "changed once initialized."},
    {0x80041002u, "Not found"},
    {0x80041004u, "Provider failure"},
    {0x80041005u, "Type mismatch"},
    {0x8004100Cu, "Not supported"},
    {0x8004100Eu, "Invalid namespace"},
    {0x80041010u, "Invalid class"},
    {0x80041013u, "Access denied"},
    {0x80041017u, "Invalid query"},
    {0x80041018u, "Invalid query language"},
};

}  // namespace

std::string_view WmiCodeText(uint32_t code) {
  for (const WmiCodeWords& entry : kWmiCodeWords) {
    if (entry.code == code) return entry.text;
  }
  return {};
}

std::string HResultText(uint32_t code) {
  switch (code) {
    case 0x80040154: return "WMI class not found";
    case 0x8004100E: return "Invalid namespace (the target does not support this query)";
    case 0x80041010: return "Invalid WMI query";
    case 0x80041064: return "Local login error";
    case 0x80070005: return "Access denied";
    case 0x800706BA: return "RPC unavailable";
    case 0x80080005: return "Server execution error";
    default: break;
  }
  const std::string number = "(#" + std::to_string(static_cast<int32_t>(code)) + ")";
  std::string_view words = WmiCodeText(code);
  if (words.empty()) return number;
  if (words.back() == '.') words.remove_suffix(1);
  return std::string(words) + " " + number;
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
