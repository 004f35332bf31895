#include "engine/wmi_error_class.h"

namespace qv {

int WmiErrorClass(int32_t code) {
  if (code >= 0) return 0;
  switch (static_cast<uint32_t>(code)) {
    case 0x80070005u: return 2;
    case 0x80080005u: return 3;
    case 0x80040154u: return 4;
    case 0x800706BAu: return 5;
    case 0x80041010u: return 6;
    case 0x80041064u: return 7;
    default: break;
  }
  if (code == -2) return 14;
  if (code == -1) return 15;
  return 1;
}

std::string WmiErrorClassText(int errorClass) {
  switch (errorClass) {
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

}  // namespace qv
