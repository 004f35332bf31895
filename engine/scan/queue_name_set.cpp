#include "engine/scan/queue_name_set.h"

#include "common/model/engine_data_name_index.h"

namespace qv {

std::size_t QueueNameSet::NameHash::operator()(std::string_view name) const {
  return static_cast<std::size_t>(NodeNameIndex::KeyOf(name));
}

bool QueueNameSet::Contains(const std::shared_ptr<NetworkDevices2>& head, const std::string& name) {
  if (head != head_) {
    const NetworkDevices2* node = head.get();
    for (; node != nullptr && node != head_.get(); node = node->next.get()) nodes_.insert(node);
    if (node == nullptr && head_ != nullptr) {
      // Not grown in front of the last head: another chain, taken in whole.
      nodes_.clear();
      for (node = head.get(); node != nullptr; node = node->next.get()) nodes_.insert(node);
    }
    head_ = head;
  }
  return nodes_.find(std::string_view(name)) != nodes_.end();
}

}  // namespace qv
