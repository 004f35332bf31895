#include "engine/scan/queued_node_cursor.h"

#include <utility>

namespace qv {

QueuedNodeCursor::QueuedNodeCursor()
    : QueuedNodeCursor([](const NetworkDevices2& node) { return node.State() == kNodeQueued; }) {}

QueuedNodeCursor::QueuedNodeCursor(Wanted wanted) : wanted_(std::move(wanted)) {}

std::shared_ptr<NetworkDevices2> QueuedNodeCursor::FirstQueued(const std::shared_ptr<NetworkDevices2>& head) {
  if (head != head_) {
    stretches_.push_back(Stretch{head, head_});
    head_ = head;
  }
  while (!stretches_.empty()) {
    Stretch& top = stretches_.back();
    for (; top.next != nullptr && top.next != top.end; top.next = top.next->next) {
      if (wanted_(*top.next)) return top.next;
    }
    if (top.next == nullptr && top.end != nullptr) {
      // The chain ended before the stretch behind began: the queue is
      // another chain, searched whole now, and what lay behind is gone.
      stretches_.clear();
      return nullptr;
    }
    stretches_.pop_back();
  }
  return nullptr;
}

}  // namespace qv
