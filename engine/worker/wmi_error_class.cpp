#include "engine/worker/wmi_error_class.h"

#include "common/base/system_texts.h"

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
  // The class is the WMI status a record stores; out-of-range classes read
  // as unresolved.
  if (errorClass < 0 || errorClass > 255) return SystemTools::WMIStatusText(255);
  return SystemTools::WMIStatusText(static_cast<uint8_t>(errorClass));
}

}  // namespace qv
