// The address tracker's scenario of console_snapshot ("tracker"): a
// database written by the engine's writer whose devices held addresses of
// 10.0.*.* in their identity chains, searched for "10.0.*.*" to the end.
#pragma once

#include <QPixmap>

namespace qv::test {

QPixmap TrackerSnapshot();

}  // namespace qv::test
