// The device list editor's scenario of console_snapshot
// ("device-list-editor"): a database written by the engine's writer with a
// user-defined domain and its devices, an XML list "Lab" and a legacy
// computer list in the database's folder, the window on its overview with
// a device of the list selected.
#pragma once

#include <QPixmap>

namespace qv::test {

QPixmap DeviceListEditorSnapshot();

}  // namespace qv::test
