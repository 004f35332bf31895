// Default and upgrade rules of the flag words of the settings block and of
// device and user records. Pure functions on a word the caller holds.
#pragma once

#include <cstdint>

namespace qv {

// The engine option word of a new settings block: bits 2-5 and 8-17.
inline constexpr uint32_t kDefaultEngineFlags = 0x3FF3C;

// Device and user record flag word (record byte 140).
inline constexpr uint32_t kDeviceFlagObsoleteWhenNotInDirectory = 0x400;
inline constexpr uint32_t kDeviceFlagInheritAuditSettings = 0x10000;
inline constexpr uint32_t kDeviceFlagInheritMonitors = 0x20000;
inline constexpr uint32_t kDeviceFlagInheritResponses = 0x40000;
inline constexpr uint32_t kDeviceDefaultFlags = kDeviceFlagObsoleteWhenNotInDirectory |
                                                kDeviceFlagInheritAuditSettings |
                                                kDeviceFlagInheritMonitors | kDeviceFlagInheritResponses;
// Bits 4-13: where records of databases older than format 3.6 kept their
// audit selection.
inline constexpr uint32_t kDeviceFlagOldAuditSelectionMask = 0x3FF0;

void SetDefaultEngineFlags(uint32_t& word);
// ORs the four default bits in; the other bits stay.
void SetDefaultDeviceFlags(uint32_t& word);
// Converts a flag word of a record from a database older than format 3.6:
// clears bits 4-13, then sets (user) or inverts (device) the two inherit
// bits 17 and 18. Answers the old bits 4-13 unshifted, for the audit-selection
// word of the record.
uint32_t UpgradeDeviceFlagWord(uint32_t& word, bool isUser);

}  // namespace qv
