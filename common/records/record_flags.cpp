#include "common/records/record_flags.h"

namespace qv {

void SetDefaultEngineFlags(uint32_t& word) { word = kDefaultEngineFlags; }

void SetDefaultDeviceFlags(uint32_t& word) { word |= kDeviceDefaultFlags; }

uint32_t UpgradeDeviceFlagWord(uint32_t& word, bool isUser) {
  const uint32_t old = word;
  word &= ~kDeviceFlagOldAuditSelectionMask;
  constexpr uint32_t kInherit = kDeviceFlagInheritMonitors | kDeviceFlagInheritResponses;
  // The old layout kept the two inherit bits of devices with the opposite sense.
  word = isUser ? (word | kInherit) : (word ^ kInherit);
  return old & kDeviceFlagOldAuditSelectionMask;
}

}  // namespace qv
