// The domains of the scan: FindOrCreateDomain makes a domain that the scan
// names (a renegade list, a worker's request, a device's reported domain),
// DomainDueForScan tells whether a domain's scanning interval has passed.
//
// Service thread only.
#pragma once

#include <string>

#include "platform/date_time.h"

namespace qv {

class DomainWorkGroup;
class ScanningEngine;

// The domain named `name` (with "." and `suffix` when both are given; both
// trimmed), made from the default domain's settings when the model has none
// of that name. Null for an empty name ("Empty domain. Cannot create!").
DomainWorkGroup* FindOrCreateDomain(ScanningEngine& engine, const std::string& name, const std::string& suffix);

// True for the default domains and an interval of 0; otherwise whether the
// whole minutes since the domain was last seen reach its interval.
bool DomainDueForScan(const DomainWorkGroup& domain, DateTime cycleTime);

}  // namespace qv
