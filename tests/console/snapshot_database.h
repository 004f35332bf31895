// The snapshot scenarios' database and window: a database file mounted by a
// console settings object (waiting for the mount thread, at most ten
// seconds), where a window should let its user change things the
// database's service settings loaded as a console on the database's machine
// reads them, and one window drawn over it off screen.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace qv {
class ClientSetupData;
struct ConsoleServices;
struct TovaActiveEditor;
}  // namespace qv

namespace qv::test {

// True when the database at `path` mounted.
bool MountSnapshotDatabase(ClientSetupData& settings, const std::string& path);
// The service settings naming the database at `path`, loaded into the
// mounted model (ClientSetupData::IsChangeDenied then answers false).
void LoadSnapshotServiceSettings(ClientSetupData& settings, const std::string& path);

// Builds the window for its registry entry (group and order record set),
// gives it its order and whatever the scenario shows.
using SnapshotWindowMaker =
    std::function<std::unique_ptr<QWidget>(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)>;

// Mounts the database at `path` (with its service settings when
// `changesAllowed`), draws the window `make` builds as kind `group`, then
// shuts the settings down and removes the database. Empty when the
// database did not mount.
QPixmap SnapshotWindow(const std::string& path, bool changesAllowed, int group, const std::string& displayName,
                       const SnapshotWindowMaker& make);

}  // namespace qv::test
