// The domains window's scenarios of console_snapshot: a database written by
// the engine's writer with the two default domains, a custom domain and two
// workgroups with members, mounted by the console's settings object and
// shown by the window on its overview ("domains-window"), its members page
// with the hourly drop-downs ("domains-members") or its audit page
// ("domains-audit").
#pragma once

#include <QPixmap>

namespace qv::test {

enum class DomainSnapshotPage { kOverview, kMembers, kAudit };

QPixmap DomainWindowSnapshot(DomainSnapshotPage page);

}  // namespace qv::test
