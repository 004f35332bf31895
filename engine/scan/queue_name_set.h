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
// The set co-owns the head it saw last. Service thread only.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "engine/worker/network_devices2.h"

namespace qv {

class QueueNameSet {
 public:
  // Whether a node of the chain from `head` bears the name.
  bool Contains(const std::shared_ptr<NetworkDevices2>& head, const std::string& name);

 private:
  std::shared_ptr<NetworkDevices2> head_;  // the head at the last question
  std::unordered_set<std::string> names_;  // lower-cased
};

}  // namespace qv
