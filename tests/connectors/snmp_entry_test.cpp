#include "common/connectors/snmp_entry.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

// The placement rules written as plain recursion over a simple node: the
// oracle the iterative Insert must agree with.
struct RefNode {
  std::string identifier, index;
  uint16_t flags = 0;
  RefNode* next = nullptr;
  RefNode* parent = nullptr;
  RefNode* firstChild = nullptr;
};

void RefAttach(RefNode* x, RefNode* n) {
  x->parent = n;
  x->next = n->firstChild;
  n->firstChild = x;
}

bool RefInsert(RefNode* node, RefNode* entry, std::vector<std::unique_ptr<RefNode>>& pool) {
  if ((node->flags & 0x10) == 0) {
    if (node->firstChild != nullptr && RefInsert(node->firstChild, entry, pool)) return true;
    pool.push_back(std::make_unique<RefNode>());
    RefNode* g = pool.back().get();
    g->identifier = entry->identifier;
    g->index = entry->index;
    g->flags = 0x8010;
    RefAttach(g, node);
    return RefInsert(g, entry, pool);
  }
  if (node->index != entry->index) return node->next != nullptr && RefInsert(node->next, entry, pool);
  if (entry->identifier.rfind(node->identifier, 0) == 0) {
    if (node->firstChild != nullptr && RefInsert(node->firstChild, entry, pool)) return true;
    RefAttach(entry, node);
    return true;
  }
  if (node->next != nullptr && node->next->index == node->index && RefInsert(node->next, entry, pool)) return true;
  RefAttach(entry, node);
  return true;
}

template <typename Node>
void Shape(const Node* n, int depth, std::string& out) {
  for (; n != nullptr; n = n->next) {
    out += std::string(static_cast<size_t>(depth), ' ') + n->identifier + "|" + n->index + "|" +
           std::to_string(n->flags) + "\n";
    Shape(n->firstChild, depth + 1, out);
  }
}

// The same shape text from the real entries.
void EntryShape(const SNMP_Entry* n, int depth, std::string& out) {
  for (; n != nullptr; n = n->Next()) {
    out += std::string(static_cast<size_t>(depth), ' ') + n->identifier + "|" + n->index + "|" +
           std::to_string(n->flags) + "\n";
    if (n->FirstChild() != nullptr) {
      EXPECT_EQ(n->FirstChild()->Parent(), n);
    }
    EntryShape(n->FirstChild(), depth + 1, out);
  }
}

SNMP_Entry* Walked(const std::string& identifier, const std::string& index) {
  auto* e = new SNMP_Entry(identifier, SNMP_Entry::kWalked);
  e->index = index;
  return e;
}

TEST(SnmpEntry, ScalarWalkMakesOneGroup) {
  SNMP_Entry start(".1.3.6.1.2.1.1.1");
  ASSERT_TRUE(SNMP_Entry::Insert(&start, Walked(".1.3.6.1.2.1.1.1", ".0")));
  const SNMP_Entry* group = start.FirstChild();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Next(), nullptr);
  EXPECT_EQ(group->flags, SNMP_Entry::kGroupFlags);
  EXPECT_EQ(group->index, ".0");
  EXPECT_EQ(group->identifier, ".1.3.6.1.2.1.1.1");
  ASSERT_NE(group->FirstChild(), nullptr);
  EXPECT_EQ(group->FirstChild()->identifier, ".1.3.6.1.2.1.1.1");
  EXPECT_EQ(group->FirstChild()->index, ".0");
  EXPECT_EQ(group->FirstChild()->FirstChild(), nullptr);
}

TEST(SnmpEntry, TableColumnsGroupByInstance) {
  SNMP_Entry start(".1.3.6.1.2.1.2.2");
  for (int column = 1; column <= 3; ++column) {
    for (int row = 1; row <= 5; ++row) {
      ASSERT_TRUE(SNMP_Entry::Insert(&start, Walked(".1.3.6.1.2.1.2.2.1." + std::to_string(column),
                                                   "." + std::to_string(row))));
    }
  }
  // Groups newest first: .5 was made last.
  const SNMP_Entry* group = start.FirstChild();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->index, ".5");
  std::vector<std::string> columns;
  for (const SNMP_Entry* v = group->FirstChild(); v != nullptr; v = v->Next()) {
    EXPECT_EQ(v->index, ".5");
    EXPECT_EQ(v->FirstChild(), nullptr);
    columns.push_back(v->identifier);
  }
  EXPECT_EQ(columns, (std::vector<std::string>{".1.3.6.1.2.1.2.2.1.3", ".1.3.6.1.2.1.2.2.1.2",
                                               ".1.3.6.1.2.1.2.2.1.1"}));
  int groups = 0;
  for (const SNMP_Entry* g = start.FirstChild(); g != nullptr; g = g->Next()) ++groups;
  EXPECT_EQ(groups, 5);
}

TEST(SnmpEntry, AgreesWithTheRecursiveRulesOnRandomInput) {
  const std::vector<std::string> identifiers = {".1.3.6.1.2.1.1.1", ".1.3.6.1.2.1.1.10", ".1.3.6.1.2.1.1.1.5",
                                                ".1.3.6.1.2.1.1.2", ".1.3.6.1.2.1.1", ".1.3.6.1.2.1.1.1"};
  const std::vector<std::string> indexes = {".0", ".1", ".2", ".10"};
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Mode 0: a plain start entry. Mode 1: the start is itself a walked
    // node. Mode 2: walked for the first half, a start entry afterwards, so
    // that it already holds values when groups are looked for.
    const int mode = round % 3;
    SNMP_Entry start(".1.3.6.1.2.1.1");
    RefNode refStart;
    refStart.identifier = start.identifier;
    if (mode != 0) {
      start.flags = refStart.flags = SNMP_Entry::kWalked;
      start.index = refStart.index = ".1";
    }
    std::vector<std::unique_ptr<RefNode>> pool;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      if (mode == 2 && i == count / 2) start.flags = refStart.flags = 0;
      const std::string& id = identifiers[random() % identifiers.size()];
      const std::string& index = indexes[random() % indexes.size()];
      pool.push_back(std::make_unique<RefNode>());
      RefNode* ref = pool.back().get();
      ref->identifier = id;
      ref->index = index;
      ref->flags = 0x10;
      const bool expected = RefInsert(&refStart, ref, pool);
      SNMP_Entry* entry = Walked(id, index);
      ASSERT_EQ(SNMP_Entry::Insert(&start, entry), expected);
      if (!expected) delete entry;
    }
    std::string expected, actual;
    Shape(refStart.firstChild, 0, expected);
    EntryShape(start.FirstChild(), 0, actual);
    ASSERT_EQ(actual, expected);
  }
}

TEST(SnmpEntry, InsertBelowAWalkedNode) {
  // A walked node of another index with no sibling takes nothing.
  SNMP_Entry node(".1.3.6.1.2.1.1.1", SNMP_Entry::kWalked);
  node.index = ".1";
  SNMP_Entry* other = Walked(".1.3.6.1.2.1.1.1", ".2");
  EXPECT_FALSE(SNMP_Entry::Insert(&node, other));
  EXPECT_EQ(other->Parent(), nullptr);
  delete other;
  EXPECT_FALSE(SNMP_Entry::Insert(nullptr, nullptr));
  // The same index: the entry hangs under the node.
  SNMP_Entry* same = Walked(".1.3.6.1.2.1.1.2", ".1");
  EXPECT_TRUE(SNMP_Entry::Insert(&node, same));
  EXPECT_EQ(node.FirstChild(), same);
  EXPECT_EQ(same->Parent(), &node);
}

struct BigTree {
  size_t values = 0;
  bool ok = false;
};

// Builds and frees large trees on a thread with a small stack: neither
// placing nor destroying may use a stack frame per sibling or per level.
void* BuildAndFree(void* arg) {
  auto* result = static_cast<BigTree*>(arg);
  {
    auto* start = new SNMP_Entry(".1.3.6.1.4.1.99999");
    for (int i = 0; i < 100000; ++i) {
      if (!SNMP_Entry::Insert(start, Walked(".1.3.6.1.4.1.99999.2", fmt::format(".{}", i)))) return nullptr;
      ++result->values;
    }
    delete start;
  }
  {
    // Every value extends the identifier of the one before: a chain as deep
    // as the number of values.
    auto* start = new SNMP_Entry(".1.3");
    for (int i = 0; i < 3000; ++i) {
      if (!SNMP_Entry::Insert(start, Walked(".1.3.1", ".0"))) return nullptr;
      ++result->values;
    }
    delete start;
  }
  result->ok = true;
  return nullptr;
}

TEST(SnmpEntry, LargeTreesOnASmallStack) {
  BigTree result;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, &BuildAndFree, &result), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.values, 103000u);
}

TEST(SnmpEntry, DeepChainShape) {
  SNMP_Entry start(".1.3");
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(SNMP_Entry::Insert(&start, Walked(".1.3.1", ".0")));
  // group -> v1 -> v2 -> v3 -> v4, each under the one before
  const SNMP_Entry* n = start.FirstChild();
  int depth = 0;
  while (n->FirstChild() != nullptr) {
    n = n->FirstChild();
    ++depth;
    EXPECT_EQ(n->Next(), nullptr);
  }
  EXPECT_EQ(depth, 4);
}

}  // namespace
}  // namespace qv
