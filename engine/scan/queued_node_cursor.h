// QueuedNodeCursor: where the start step's search for the first queued node
// of the scanning queue (ScanPhase::queue) goes on.
//
// The start step starts the first node in state 9 (kNodeQueued) from the
// queue's head. Searching from the head for every start made a cycle grow
// with the square of its devices: every node before the first queued one
// had long been started or skipped. Two facts of the queue make a cursor
// exact: nodes join only at the head (lists, known devices, this machine,
// range addresses and discovery all push in front), and a node leaves state
// 9 for good (started, skipped or done) and never enters it after joining.
// So the nodes between the head and the first queued node found stay
// behind the cursor, and only nodes pushed in front since the last search
// are new. Those form a stretch of their own, searched first: the cursor
// keeps a stack of stretches, the one nearest the head on top, each with
// where its search goes on. Every node is looked at once, plus once more
// for each time it was the answer, so a whole phase takes linear time and
// answers the same node in the same order as a search from the head.
//
// A queue replaced by another chain (not grown in front of the last head)
// is searched from its head again.
//
// The same holds for any mark a node has from joining until it loses it for
// good: a cursor made with such a mark (`Wanted`) finds the first node that
// still has it. The scan phase's sweep looks ahead for the queued nodes
// whose pings have not gone out yet. One cursor, one mark.
//
// The cursor co-owns the nodes it points at. Service thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/worker/network_devices2.h"

namespace qv {

class QueuedNodeCursor {
 public:
  using Wanted = std::function<bool(const NetworkDevices2&)>;

  // Looks for the nodes in state 9.
  QueuedNodeCursor();
  explicit QueuedNodeCursor(Wanted wanted);

  // The first wanted node of the chain from `head`, or null.
  std::shared_ptr<NetworkDevices2> FirstQueued(const std::shared_ptr<NetworkDevices2>& head);

 private:
  Wanted wanted_;
  struct Stretch {
    std::shared_ptr<NetworkDevices2> next;  // where the search goes on; null: at the chain's end
    std::shared_ptr<NetworkDevices2> end;   // the first node of the stretch behind; null: the chain's end
  };

  std::shared_ptr<NetworkDevices2> head_;  // the head at the last search
  std::vector<Stretch> stretches_;         // the one nearest the head last
};

}  // namespace qv
