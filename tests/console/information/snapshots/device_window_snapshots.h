// The device information window's scenarios of console_snapshot: one device
// of a database written by the engine's writer, with three days of history
// and two audits stored as the engine's save leaves them, mounted by the
// console's settings object and shown by the window on one page.
#pragma once

#include <QPixmap>

namespace qv::test {

enum class DeviceSnapshotPage {
  kOverview,
  kDetails,
  kTimeline,
  kTimelineDifferential,
  kAudit,
  kSettings,
  kMonitoring,
  kAdvanced,
  kManagement,  // a purchase today with 12 months: "Yes, until <today + 1 year>" in bold
  kGraphs,      // "Processor. 3 graphs (Right click to choose graphs)"
  kNotes,
  kDeadline,
  kMonitors,
  kNotifications,
};

QPixmap DeviceWindowSnapshot(DeviceSnapshotPage page);

}  // namespace qv::test
