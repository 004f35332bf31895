// The queue's name set answers as a search of the queue by name does:
// ASCII case ignored, nodes pushed in front between questions, a name taken
// from a "?" entry without its mark, and a queue replaced by another.
#include "engine/scan/queue_name_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/worker/network_devices2.h"

namespace qv {
namespace {

using Node = std::shared_ptr<NetworkDevices2>;

void PushFront(Node& head, const std::string& name) {
  auto node = std::make_shared<NetworkDevices2>(1, name, 0, -1);
  node->next = std::move(head);
  head = std::move(node);
}

bool Searched(const Node& head, const std::string& name) { return head != nullptr && head->FindByName(name) != nullptr; }

TEST(QueueNameSetTest, AnswersAsTheSearchOfTheQueue) {
  Node queue;
  QueueNameSet set;
  const std::string names[] = {"pc1", "PC1", "Srv", "srv", "?late", "late", "other", ""};
  const auto expectSame = [&](const char* when) {
    for (const std::string& name : names) EXPECT_EQ(set.Contains(queue, name), Searched(queue, name)) << when << ": " << name;
  };
  expectSame("empty");
  PushFront(queue, "pc1");
  expectSame("one node");
  PushFront(queue, "SRV");
  PushFront(queue, "?Late");  // queued as "Late"
  expectSame("pushed in front");
  Node other;
  PushFront(other, "other");
  queue = other;
  expectSame("replaced");
  EXPECT_FALSE(set.Contains(queue, "pc1")) << "the old queue's names are gone";
}

}  // namespace
}  // namespace qv
