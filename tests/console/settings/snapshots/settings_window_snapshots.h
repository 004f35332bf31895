// The settings window's scenarios of console_snapshot: one page each over a
// database of its own written by the engine's writer, its service settings
// read from the scenario's registry store; "settings-restricted" a console
// the write-access list refuses, its "Advanced options" entry greyed.
#pragma once

#include <QPixmap>
#include <cstdint>

namespace qv::test {

QPixmap SettingsWindowSnapshot(int32_t tag, bool restricted = false);

}  // namespace qv::test
