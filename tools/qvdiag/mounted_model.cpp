#include "tools/qvdiag/mounted_model.h"

#include <cstdint>
#include <iostream>

#include "platform/machine_name.h"

namespace qvdiag {

bool MountForCommand(const std::string& command, const std::string& database, qv::EngineData& model,
                     std::string* log, qv::MountOutcome* outcome) {
  std::string mountLog;
  qv::MountOutcome mountOutcome;
  const int32_t mounted =
      qv::MountDatabaseFile(database, qv::LocalMachineName(), model, qv::MountOptions{}, mountLog, mountOutcome);
  if (log != nullptr) *log = mountLog;
  if (outcome != nullptr) *outcome = mountOutcome;
  if (mounted > 0) return true;
  std::cerr << "qvdiag " << command << ": " << database << " could not be mounted (code " << mounted << ")\n";
  return false;
}

}  // namespace qvdiag
