#include "console/main_window/tray_tip.h"

#include "common/base/time_tag.h"

namespace qv {

std::string TrayTipText(bool mounted, uint32_t lastScanTimeTag, const std::string& countsText) {
  std::string tip = kTrayTipTitle;
  if (mounted) tip += ": " + TimeTag::FromRaw(lastScanTimeTag).DateTimeText() + "\r" + countsText;
  return tip;
}

}  // namespace qv
