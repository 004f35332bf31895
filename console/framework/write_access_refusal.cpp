#include "console/framework/write_access_refusal.h"

#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"

namespace qv {

std::string WriteAccessRefusal(const EngineData& model) {
  if (model.IsCommitAllowed(model.senderName)) return {};
  // With the deny policy only the listed consoles may send changes; with
  // the allow policy the listed ones may not.
  if ((model.store.engineOptions & kEngineOptionWriteAccessDeny) != 0) {
    return "This console is not on the database's write-access list";
  }
  return "The database's write-access list names this console among those that may not send changes";
}

}  // namespace qv
