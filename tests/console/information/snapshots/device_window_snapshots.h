// The device information window's scenarios of console_snapshot: one device
// of a database written by the engine's writer, with three days of history
// and two audits stored as the engine's save leaves them, mounted by the
// console's settings object and shown by the window on one page.
#pragma once

#include <QPixmap>

namespace qv::test {

enum class DeviceSnapshotPage { kOverview, kDetails, kTimeline, kTimelineDifferential, kAudit };

QPixmap DeviceWindowSnapshot(DeviceSnapshotPage page);

}  // namespace qv::test
