// The walk of the device window's "Audit" page over a device's stored
// audits: from the newest record back to the filter start, each record
// added to the page's tree (AuditPresentation) when it lies before the
// filter end and given a date item either way.
//
// A device record names its newest audit; each audit names the next older
// one. The stored chain is input, not trusted: the walk ends quietly at a
// record that does not read, at a locator it has already visited (a chain
// that links back), and once it has visited as many records as the device
// counts audits (offset 824; at least the newest one). Where a record has no
// older one (or that one does not read), the locator that led to it is
// looked up in the database's merge mappings, and a mapped locator goes on
// with the record it names, under the same filter-start test and bounds.
//
// Not thread-safe; the audits come through the console's audit cache.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/base/time_tag.h"

namespace qv {

class AuditPresentation;
class AuditSource;
class DateMenu;
class DynamicData;
class MergeMappings;

inline constexpr const char* kAuditNotCollected = "Audit - Not yet collected";
// Bit 14 of the peripheral word: the audit view is told of the device's
// flag through the common section's flag word (the same bit).
inline constexpr uint32_t kAuditForwardedFlag = 0x4000;

struct AuditWalkRequest {
  TimeTag filterStart;
  // None ("Now"): no end, so an audit stamped in the current minute shows.
  std::optional<TimeTag> filterEnd;
};

struct AuditWalkResult {
  // Whether the device has a newest audit that reads.
  bool collected = false;
  // The records visited (shown or given only their date item).
  int count = 0;
  // "Audit - <count> shown", or kAuditNotCollected.
  std::string statusText;
  // The caption of the page's box: kAuditNotCollected without an audit,
  // else empty (the box keeps its caption).
  std::string boxCaption;
};

// The page's device values from the record: the virtual flag (roles bit 24
// or 26, or the possible-virtual bit 16 of the peripheral word), the suite
// flags, the memory size, the role word and the object id.
void SetAuditPageDevice(AuditPresentation& page, const DynamicData& device);

// Walks the device's audits into the page's tree (which the caller cleared)
// and their date items into `dates`. `merges` may be null.
AuditWalkResult ShowDeviceAudits(AuditPresentation& page, AuditSource& audits, const DynamicData& device,
                                 const MergeMappings* merges, const AuditWalkRequest& request, DateMenu& dates);

}  // namespace qv
