// Why the mounted database's write-access list refuses this console's
// changes, in the words the console shows beside the mount state (the status
// bar, its hint and the information page), so a console in kiosk mode or
// read only says why. Empty when the list accepts the console. Beside it,
// the words of a console that shows a database which replaced its own.
//
// A pure function of the model. Safe on any thread that may read it.
#pragma once

#include <string>

namespace qv {

class EngineData;

// Why a console refuses every change while it shows a database that took
// the place of the one its user mounted (ClientSetupData::IsDatabaseReplaced).
inline constexpr const char* kReplacedDatabaseRefusal =
    "The database was replaced by another one: mount it (File > Open) to change it";

std::string WriteAccessRefusal(const EngineData& model);

}  // namespace qv
