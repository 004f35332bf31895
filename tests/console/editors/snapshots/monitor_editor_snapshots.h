// The monitor editor's scenarios of console_snapshot: a database written by
// the engine's writer with port, range, WMI and SNMP monitors, a domain, a
// paired response and the port-name table, mounted by the console's
// settings object and shown by the editor on one page, or by the
// check-list dialog in its response mode.
#pragma once

#include <QPixmap>

namespace qv::test {

enum class MonitorSnapshot { kOverview, kPorts, kQuery, kTargets, kSelectResponses, kTestResult };

QPixmap MonitorEditorSnapshot(MonitorSnapshot scenario);

}  // namespace qv::test
