#include "common/records/port_name_table.h"

#include <mutex>

namespace qv {

namespace {

struct PortNameTable {
  std::mutex lock;
  std::shared_ptr<const PortMappings> table = std::make_shared<const PortMappings>();
};

PortNameTable& Table() {
  static PortNameTable instance;
  return instance;
}

}  // namespace

std::shared_ptr<const PortMappings> GlobalPortMappings() {
  PortNameTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.table;
}

void CopyPortMappings(const PortMappings* source) {
  // The copy is built outside the lock; only the swap is guarded. The old
  // table is released after the lock is dropped, when its last reader is done.
  std::shared_ptr<const PortMappings> fresh =
      source ? std::shared_ptr<const PortMappings>(source->CloneChain()) : std::make_shared<const PortMappings>();
  PortNameTable& t = Table();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    t.table.swap(fresh);
  }
}

std::string GlobalPortText(std::uint32_t port, bool withNumber) {
  return GlobalPortMappings()->PortText(port, withNumber);
}

}  // namespace qv
