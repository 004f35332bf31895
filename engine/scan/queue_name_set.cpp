#include "engine/scan/queue_name_set.h"

#include "common/base/text_tools.h"

namespace qv {

bool QueueNameSet::Contains(const std::shared_ptr<NetworkDevices2>& head, const std::string& name) {
  if (head != head_) {
    const NetworkDevices2* node = head.get();
    for (; node != nullptr && node != head_.get(); node = node->next.get()) {
      names_.insert(TextTools::ToLowerAscii(node->deviceName));
    }
    if (node == nullptr && head_ != nullptr) {
      // Not grown in front of the last head: another chain, taken in whole.
      names_.clear();
      for (node = head.get(); node != nullptr; node = node->next.get()) {
        names_.insert(TextTools::ToLowerAscii(node->deviceName));
      }
    }
    head_ = head;
  }
  return names_.count(TextTools::ToLowerAscii(name)) != 0;
}

}  // namespace qv
