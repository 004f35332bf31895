// QueueNameSet: whether the scanning queue (ScanPhase::queue) holds a node
// of a name, ASCII case ignored, as NetworkDevices2::FindByName answers it,
// without a walk over the queue for every question.
//
// Queuing the known devices asks once per device whether its name is queued
// already; a walk of the growing queue for each made the queuing grow with
// the square of the devices. The set keeps the lower-cased names of the
// nodes it has seen. Nodes join the queue only at its head, so at each
// question it takes in the nodes pushed in front since the last one; a
// queue replaced by another chain is taken in whole again. Names of queued
// nodes do not change while the set is in use.
//
// The set keeps the nodes themselves, hashed and compared by their names
// with ASCII case ignored, not a lower-cased copy of each name: it holds one
// entry for every known device while the queue is built, the scan's largest
// moment of memory.
//
// The set co-owns the head it saw last (and so every node it keeps).
// Service thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/worker/network_devices2.h"
#include "platform/ascii_chars.h"

namespace qv {

class QueueNameSet {
 public:
  // Whether a node of the chain from `head` bears the name.
  bool Contains(const std::shared_ptr<NetworkDevices2>& head, const std::string& name);

 private:
  // A node by its name, and a name asked for, alike.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const;
    std::size_t operator()(const NetworkDevices2* node) const { return (*this)(node->deviceName); }
  };
  struct NameEqual {
    using is_transparent = void;
    static std::string_view NameOf(std::string_view name) { return name; }
    static std::string_view NameOf(const NetworkDevices2* node) { return node->deviceName; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return AsciiEqualsIgnoringCase(NameOf(a), NameOf(b));
    }
  };

  std::shared_ptr<NetworkDevices2> head_;  // the head at the last question
  std::unordered_set<const NetworkDevices2*, NameHash, NameEqual> nodes_;
};

}  // namespace qv
