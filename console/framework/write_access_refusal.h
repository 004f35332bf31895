// Why the mounted database's write-access list refuses this console's
// changes, in the words the console shows beside the mount state (the status
// bar, its hint and the information page), so a console in kiosk mode or
// read only says why. Empty when the list accepts the console.
//
// A pure function of the model. Safe on any thread that may read it.
#pragma once

#include <string>

namespace qv {

class EngineData;

std::string WriteAccessRefusal(const EngineData& model);

}  // namespace qv
