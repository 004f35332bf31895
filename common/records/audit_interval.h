// The audit interval in hours that a device record (offset 172) and a
// domain record (offsets 16 and 18) hold: one range for every window that
// sets one, 1 hour to 744 (31 days). The engine never audits a device whose
// interval is 0.
//
// A value outside the range is refused with kAuditIntervalRangeText and
// nothing is stored; a stored value the user left as it was stays, even
// one outside the range (a record written elsewhere keeps its own).
//
// Constants and pure functions; safe from any thread.
#pragma once

namespace qv {

inline constexpr int kAuditIntervalMinHours = 1;
inline constexpr int kAuditIntervalMaxHours = 744;
inline constexpr const char* kAuditIntervalRangeText = "The audit interval must lie between 1 and 744 hours";

constexpr bool AuditIntervalInRange(long long hours) {
  return hours >= kAuditIntervalMinHours && hours <= kAuditIntervalMaxHours;
}

// Whether the interval a window shows may be stored over `stored`.
constexpr bool AuditIntervalAccepted(long long hours, long long stored) {
  return hours == stored || AuditIntervalInRange(hours);
}

}  // namespace qv
