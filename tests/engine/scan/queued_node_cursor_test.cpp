// The start step's cursor through the scanning queue against a search from
// the queue's head: nodes pushed in front between searches (as discovery
// pushes them), nodes that leave state 9 whether or not they were the
// answer, nodes pushed in other states, and a queue replaced by another.
#include "engine/scan/queued_node_cursor.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/worker/network_devices2.h"

namespace qv {
namespace {

using Node = std::shared_ptr<NetworkDevices2>;

bool IsQueued(const NetworkDevices2& node) { return node.State() == kNodeQueued; }

// The rule the cursor keeps: the first wanted node (in state 9 unless told)
// from the head.
Node SearchFromHead(const Node& head, const QueuedNodeCursor::Wanted& wanted = IsQueued) {
  for (Node node = head; node != nullptr; node = node->next) {
    if (wanted(*node)) return node;
  }
  return nullptr;
}

void PushFront(Node& head, const std::string& name, int32_t state) {
  auto node = std::make_shared<NetworkDevices2>(1, name, 0, -1);
  node->SetState(state);
  node->next = std::move(head);
  head = std::move(node);
}

std::vector<Node> Nodes(const Node& head) {
  std::vector<Node> nodes;
  for (Node node = head; node != nullptr; node = node->next) nodes.push_back(node);
  return nodes;
}

TEST(QueuedNodeCursorTest, StartsInTheOrderOfASearchFromTheHead) {
  Node queue;
  for (const char* name : {"a", "b", "c"}) PushFront(queue, name, kNodeQueued);  // c, b, a
  QueuedNodeCursor cursor;
  std::vector<std::string> started;
  const auto start = [&] {
    Node node = cursor.FirstQueued(queue);
    if (node == nullptr) return false;
    started.push_back(node->deviceName);
    node->SetState(kNodeRunning);
    return true;
  };
  ASSERT_TRUE(start());                               // c
  PushFront(queue, "x", kNodeQueued);                 // x, c, b, a
  PushFront(queue, "renegade", kNodeNeedsRenegadeDomain);
  ASSERT_TRUE(start());                               // x, pushed in front since
  ASSERT_TRUE(start());                               // b
  PushFront(queue, "y", kNodeQueued);
  PushFront(queue, "z", kNodeQueued);                 // z, y, renegade, x, c, b, a
  ASSERT_TRUE(start());                               // z
  ASSERT_TRUE(start());                               // y
  ASSERT_TRUE(start());                               // a
  EXPECT_FALSE(start());
  EXPECT_EQ(started, (std::vector<std::string>{"c", "x", "b", "z", "y", "a"}));
  EXPECT_EQ(cursor.FirstQueued(queue), nullptr) << "asked again";
}

TEST(QueuedNodeCursorTest, AQueueReplacedIsSearchedFromItsHead) {
  Node first;
  for (const char* name : {"a", "b"}) PushFront(first, name, kNodeQueued);
  QueuedNodeCursor cursor;
  ASSERT_EQ(cursor.FirstQueued(first)->deviceName, "b");

  Node second;
  PushFront(second, "p", kNodeDone);
  PushFront(second, "q", kNodeQueued);
  EXPECT_EQ(cursor.FirstQueued(second)->deviceName, "q");
  second->SetState(kNodeDone);
  // The old chain's "b" and "a" are still queued, but no longer the queue.
  EXPECT_EQ(cursor.FirstQueued(second), nullptr);
  EXPECT_EQ(cursor.FirstQueued(nullptr), nullptr);
  Node third;
  PushFront(third, "r", kNodeQueued);
  EXPECT_EQ(cursor.FirstQueued(third)->deviceName, "r");
}

// Beside the start step's cursor, a look-ahead's: queued nodes it has not
// looked at yet, each looked at once.
TEST(QueuedNodeCursorTest, RandomPushesAndStatesAgreeWithTheSearch) {
  std::mt19937 random(36);
  for (int run = 0; run < 20; ++run) {
    Node queue;
    QueuedNodeCursor cursor;
    std::set<const NetworkDevices2*> seen;
    const QueuedNodeCursor::Wanted unseen = [&seen](const NetworkDevices2& node) {
      return IsQueued(node) && seen.count(&node) == 0;
    };
    QueuedNodeCursor ahead(unseen);
    int named = 0;
    for (int step = 0; step < 400; ++step) {
      const int what = static_cast<int>(random() % 10);
      if (what < 3) {
        // A batch pushed in front; now and then in a state other than 9.
        const int count = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i) {
          const int32_t states[] = {kNodeQueued, kNodeQueued, kNodeQueued, kNodeDone, kNodeNeedsRenegadeDomain};
          PushFront(queue, "n" + std::to_string(++named), states[random() % 5]);
        }
      } else if (what < 5) {
        // A queued node anywhere leaves state 9 without being the answer.
        std::vector<Node> queued;
        for (const Node& node : Nodes(queue)) {
          if (node->State() == kNodeQueued) queued.push_back(node);
        }
        if (!queued.empty()) queued[random() % queued.size()]->SetState(kNodeDone);
      }
      // The look-ahead sees a few nodes.
      for (int looks = static_cast<int>(random() % 4); looks > 0; --looks) {
        const Node expected = SearchFromHead(queue, unseen);
        const Node found = ahead.FirstQueued(queue);
        ASSERT_EQ(found, expected) << "ahead: run " << run << " step " << step;
        if (found == nullptr) break;
        seen.insert(found.get());
      }
      const Node expected = SearchFromHead(queue);
      const Node found = cursor.FirstQueued(queue);
      ASSERT_EQ(found, expected) << "run " << run << " step " << step;
      // The start step starts or skips what it was given, or leaves it for
      // the next pass when the limit is reached.
      if (found != nullptr && random() % 4 != 0) found->SetState(random() % 2 ? kNodeRunning : kNodeDone);
    }
  }
}

}  // namespace
}  // namespace qv
