// The data analysis window's and the detail list window's scenarios of
// console_snapshot: the device uptime report over six devices (one per
// band), the filter page with two domains chosen, and the detail list with
// three items.
#pragma once

#include <QPixmap>

namespace qv::test {

enum class AnalysisSnapshot { kUptime, kFilter };

QPixmap AnalysisWindowSnapshot(AnalysisSnapshot scenario);
QPixmap DetailListSnapshot();

}  // namespace qv::test
