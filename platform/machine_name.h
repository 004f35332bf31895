// The name of the machine this program runs on, as the system uses it for
// commit senders and registry look-ups: the host name, lower-cased (ASCII),
// "localhost" when the system has none. Safe to call from any thread.
#pragma once

#include <string>

namespace qv {

// The host name as the system reports it (its case kept); empty when it has none.
std::string SystemHostName();

// SystemHostName lower-cased, or "localhost".
std::string LocalMachineName();

}  // namespace qv
