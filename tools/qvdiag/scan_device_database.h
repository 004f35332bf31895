// qvdiag scan-device --database: one scan worker for a device as a cycle on
// that database would start it (its record, domain and settings; a device
// the database does not know yet gets a node of the given type in the
// default domain), its requests answered from the database's model by the
// engine's AnswerWorkerRequest. Nothing is saved.
#pragma once

#include <string>

namespace qvdiag {

// Exit code: 0 when the worker reached level 99, 1 otherwise.
int ScanDeviceInDatabase(const std::string& database, const std::string& target, const std::string& name,
                         int deviceType);

}  // namespace qvdiag
