// The snapshot scenarios' database: a database file mounted by a console
// settings object (waiting for the mount thread, at most ten seconds) and,
// where a window should let its user change things, the database's service
// settings loaded as a console on the database's machine reads them.
#pragma once

#include <string>

namespace qv {
class ClientSetupData;
}

namespace qv::test {

// True when the database at `path` mounted.
bool MountSnapshotDatabase(ClientSetupData& settings, const std::string& path);
// The service settings naming the database at `path`, loaded into the
// mounted model (ClientSetupData::IsChangeDenied then answers false).
void LoadSnapshotServiceSettings(ClientSetupData& settings, const std::string& path);

}  // namespace qv::test
