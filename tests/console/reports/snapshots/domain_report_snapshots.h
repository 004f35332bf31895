// The domain report window's scenarios of console_snapshot: the report list
// with one device and one user report checked and the device column's
// description shown, and the filter page with the split off (its ratio box
// greyed) and one domain unchecked.
#pragma once

#include <QPixmap>

namespace qv::test {

enum class DomainReportSnapshot { kReports, kFilters };

QPixmap DomainReportWindowSnapshot(DomainReportSnapshot scenario);

}  // namespace qv::test
