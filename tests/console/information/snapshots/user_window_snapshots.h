// The user information window's scenarios of console_snapshot: one user of
// a database written by the engine's writer, logged on to a device now and
// with two earlier periods elsewhere stored as the engine's save leaves
// them, mounted by the console's settings object and shown by the window on
// one page. The Details page shows a person record handed to the window's
// lookup seam (no directory is asked).
#pragma once

#include <QPixmap>

namespace qv::test {

enum class UserSnapshotPage { kOverview, kUsage, kTracking, kAccount, kSettings, kDeadline, kMonitors, kMerge };

QPixmap UserWindowSnapshot(UserSnapshotPage page);

}  // namespace qv::test
