#include "common/connectors/batch_query.h"

namespace qv {

std::mutex& BatchLock() {
  // Never destroyed: detached workers may take it while the process exits.
  static auto* lock = new std::mutex;
  return *lock;
}

BatchQuery::~BatchQuery() {
  // The chain is unlinked one object at a time, so a long chain does not
  // recurse through the objects' destructors.
  std::unique_ptr<WMIBrowseObject> object = std::move(BrowseResults);
  while (object) object = std::move(object->next);
  for (Variant& argument : MethodArguments) VariantClear(argument);
}

WMIBrowseObject* BatchQuery::FindBrowseObject(const std::string& target) const {
  for (WMIBrowseObject* object = BrowseResults.get(); object != nullptr; object = object->next.get()) {
    if (object->TargetName == target) return object;
  }
  return nullptr;
}

}  // namespace qv
