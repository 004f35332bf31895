// Name lookups (EngineData::FindNodeByName) answer from the model's name
// index what a walk over the chains answers: the first live node in chain
// order with the name, ASCII case ignored, in the domain asked for. Checked
// against such a walk after each change the index must follow: nodes added,
// deleted, undeleted, removed and dropped, a node renamed, moved to another
// domain or merged by a commit, chains replaced and a model taken over.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/model/commit_applier.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "platform/ascii_chars.h"

namespace qv {
namespace {

constexpr std::uint16_t kEast = 5;
constexpr std::uint16_t kWest = 6;

// The rule, as a walk.
DynamicData* Walked(const EngineData& model, const DynamicData* start, std::string_view name, std::uint16_t domainId,
                    bool alsoUsers) {
  const auto walk = [&](const DynamicData* from) -> DynamicData* {
    for (const DynamicData* n = from; n != nullptr; n = n->Next()) {
      if (n->IsDeleted() || (domainId != kAnyDomainId && n->basic.domainId != domainId)) continue;
      if (AsciiEqualsIgnoringCase(n->Name(), name)) return const_cast<DynamicData*>(n);
    }
    return nullptr;
  };
  if (DynamicData* found = walk(start != nullptr ? start : model.FirstDevice())) return found;
  return alsoUsers && start == nullptr ? walk(model.FirstUser()) : nullptr;
}

std::unique_ptr<DynamicData> Node(std::uint8_t type, std::uint32_t id, const std::string& name,
                                  std::uint16_t domainId) {
  auto node = std::make_unique<DynamicData>(type);
  node->recordId = node->basic.recordId = id;
  node->basic.domainId = domainId;
  node->SetName(name);
  return node;
}

// Every lookup of the names (each in three spellings), in any domain and
// in each of two, from no start, from each chain's first node and from the
// middle of the device chain, with and without users, agrees with the walk.
void ExpectAgreement(const EngineData& model, const std::vector<std::string>& names, const std::string& after) {
  std::vector<const DynamicData*> starts = {nullptr, model.FirstDevice(), model.FirstUser()};
  if (model.FirstDevice() != nullptr) starts.push_back(model.FirstDevice()->Next());
  for (const std::string& name : names) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::string mixed = name;
    if (!mixed.empty()) mixed[0] = upper[0];
    for (const std::string& spelling : {name, upper, mixed}) {
      for (std::uint16_t domainId : {kAnyDomainId, kEast, kWest}) {
        for (const DynamicData* start : starts) {
          for (bool alsoUsers : {false, true}) {
            ASSERT_EQ(model.FindNodeByName(start, spelling, domainId, alsoUsers),
                      Walked(model, start, spelling, domainId, alsoUsers))
                << "after " << after << ": '" << spelling << "' in " << domainId << (alsoUsers ? " with users" : "");
          }
        }
      }
    }
  }
}

const std::vector<std::string> kNames = {"pc1", "pc2", "srv", "bob", "ann", "ghost", "", "pc"};

// Devices pc1 (east), PC1 (west), srv (east), bob (west); users bob (east),
// Ann (west), BOB (west).
void Populate(EngineData& model) {
  model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  model.AppendNode(Node(1, 10, "pc1", kEast));
  model.AppendNode(Node(1, 11, "PC1", kWest));
  model.AppendNode(Node(3, 12, "srv", kEast));
  model.AppendNode(Node(1, 13, "bob", kWest));
  model.AppendNode(Node(0, 20, "bob", kEast));
  model.AppendNode(Node(0, 21, "Ann", kWest));
  model.AppendNode(Node(0, 22, "BOB", kWest));
}

void ApplyCommit(EngineData& model, std::string_view kind, std::span<const std::uint8_t> payload) {
  CommitApplier applier(model, nullptr);
  applier.ApplyImage(BuildCommitRecord(kind, "console", payload));
}

TEST(EngineDataNameLookupTest, FirstInChainOrderWhateverTheCase) {
  EngineData model;
  Populate(model);
  EXPECT_EQ(model.FindNodeByName(nullptr, "Pc1", kAnyDomainId, false)->recordId, 10u);
  EXPECT_EQ(model.FindNodeByName(nullptr, "pc1", kWest, false)->recordId, 11u);
  EXPECT_EQ(model.FindNodeByName(nullptr, "BOB", kAnyDomainId, true)->recordId, 13u) << "devices first";
  EXPECT_EQ(model.FindNodeByName(model.FirstUser(), "bob", kWest, true)->recordId, 22u);
  EXPECT_EQ(model.FindNodeByName(nullptr, "ann", kEast, true), nullptr);
  model.FindNode(nullptr, 10, false)->flags |= kDdDeleted;
  EXPECT_EQ(model.FindNodeByName(nullptr, "pc1", kAnyDomainId, false)->recordId, 11u) << "the first live one";
}

TEST(EngineDataNameLookupTest, AgreesWithTheWalkAfterEachChange) {
  const struct {
    const char* change;
    void (*apply)(EngineData&);
  } cases[] = {
      {"a device added", [](EngineData& m) { m.AppendNode(Node(1, 30, "pc2", kEast)); }},
      {"a user added with a device's name", [](EngineData& m) { m.AppendNode(Node(0, 31, "PC1", kEast)); }},
      {"a device added behind its namesake", [](EngineData& m) { m.AppendNode(Node(1, 32, "Srv", kWest)); }},
      {"a chain of two added", [](EngineData& m) {
         auto first = Node(1, 33, "ghost", kEast);
         first->SetNext(Node(1, 34, "GHOST", kWest));
         m.AppendNode(std::move(first));
       }},
      {"the first of two namesakes deleted", [](EngineData& m) { m.FindNode(nullptr, 10, false)->flags |= kDdDeleted; }},
      {"a deleted node undeleted", [](EngineData& m) {
         m.FindNode(nullptr, 10, false)->flags |= kDdDeleted;
         m.FindNodeByName(nullptr, "pc1", kAnyDomainId, false);
         for (DynamicData* n = m.FirstDevice(); n != nullptr; n = n->Next()) n->flags &= ~kDdDeleted;
       }},
      {"the first device removed", [](EngineData& m) { m.RemoveNode(m.FirstDevice()); }},
      {"a user in the middle removed", [](EngineData& m) { m.RemoveNode(m.FindNode(nullptr, 21, true)); }},
      {"the last device removed, another added", [](EngineData& m) {
         m.RemoveNode(m.FindNode(nullptr, 13, false));
         m.AppendNode(Node(1, 35, "bob", kEast));
       }},
      {"deleted nodes dropped", [](EngineData& m) {
         m.FindNode(nullptr, 10, false)->flags |= kDdDeleted;
         m.FindNode(nullptr, 20, true)->flags |= kDdDeleted;
         m.DropDeletedNodes();
       }},
      {"a device renamed, the index rebuilt", [](EngineData& m) {
         m.FindNode(nullptr, 12, false)->SetName("pc1");
         m.RebuildNodeIndex();
       }},
      {"a device moved to another domain by a commit", [](EngineData& m) {
         DynamicData image = *m.FindNode(nullptr, 10, false);
         image.changeRequest = (std::uint32_t{kChangeRequestDomain} << 16) | kWest;
         ApplyCommit(m, kCommitNodeValues, NodeValuesPayload(image));
       }},
      {"a device deleted by a commit", [](EngineData& m) {
         DynamicData image = *m.FindNode(nullptr, 10, false);
         image.flags |= kDdDeleted;
         ApplyCommit(m, kCommitNodeValues, NodeValuesPayload(image));
       }},
      {"two users merged by a commit", [](EngineData& m) {
         m.FindNode(nullptr, 21, true)->basic.domainId = kWest;
         ApplyCommit(m, kCommitMerge, MergePayload(0, 22, 21));
         ASSERT_TRUE(m.FindNode(nullptr, 21, true) == nullptr) << "merged";
       }},
      {"the chains replaced", [](EngineData& m) {
         NodeChainBuilder devices;
         NodeChainBuilder users;
         devices.PutInFront(Node(1, 41, "srv", kWest));
         devices.PutInFront(Node(1, 40, "SRV", kEast));
         users.PutInFront(Node(0, 42, "ann", kEast));
         m.SetNodeChains(std::move(devices), std::move(users));
       }},
      {"another model taken over", [](EngineData& m) {
         EngineData other;
         other.AppendNode(Node(1, 50, "pc2", kEast));
         other.AppendNode(Node(0, 51, "pc2", kWest));
         other.FindNodeByName(nullptr, "pc2", kAnyDomainId, true);
         m.AdoptFrom(other);
         EXPECT_EQ(other.FindNodeByName(nullptr, "pc2", kAnyDomainId, true), nullptr) << "the other owns none";
       }},
  };
  for (const auto& c : cases) {
    EngineData model;
    Populate(model);
    ExpectAgreement(model, kNames, "populating");  // the index is built now
    c.apply(model);
    ExpectAgreement(model, kNames, c.change);
  }
}

TEST(EngineDataNameLookupTest, ANodeRenamedByHandLeavesNoEntryWhenRemoved) {
  EngineData model;
  Populate(model);
  ASSERT_NE(model.FindNodeByName(nullptr, "srv", kAnyDomainId, false), nullptr);
  DynamicData* node = model.FindNode(nullptr, 12, false);
  node->SetName("elsewhere");  // without RebuildNodeIndex
  model.RemoveNode(node).reset();
  // The removed node's memory is gone; a lookup must not reach it.
  EXPECT_EQ(model.FindNodeByName(nullptr, "srv", kAnyDomainId, false), nullptr);
  EXPECT_EQ(model.FindNodeByName(nullptr, "elsewhere", kAnyDomainId, false), nullptr);
  ExpectAgreement(model, kNames, "the removal");
}

TEST(EngineDataNameLookupTest, RandomChangesAgreeWithTheWalk) {
  // Growing to a few hundred nodes and shrinking again, so that the index
  // grows its table and files its entries again after many removals.
  std::mt19937 random(36);
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("n" + std::to_string(i));
  EngineData model;
  std::uint32_t nextId = 1;
  const auto anyNode = [&]() -> DynamicData* {
    const std::size_t count = model.DeviceCount() + model.UserCount();
    if (count == 0) return nullptr;
    std::size_t skip = random() % count;
    DynamicData* n = model.NextNode(nullptr);
    while (skip-- > 0) n = model.NextNode(n);
    return n;
  };
  for (int step = 0; step < 1500; ++step) {
    const bool growing = (step / 300) % 2 == 0;
    const int what = static_cast<int>(random() % 10);
    std::string change;
    if (what < (growing ? 7 : 2)) {
      std::string name = names[random() % names.size()];
      if (random() % 3 == 0) name[0] = 'N';
      const std::uint8_t type = random() % 3 == 0 ? 0 : 1;
      model.AppendNode(Node(type, nextId++, name, random() % 2 ? kEast : kWest));
      change = "adding " + name;
    } else if (DynamicData* node = anyNode(); node == nullptr) {
      continue;
    } else if (what < 8) {
      model.RemoveNode(node).reset();
      change = "removing";
    } else if (random() % 2 == 0) {
      node->flags ^= kDdDeleted;
      change = "toggling deleted";
    } else {
      node->basic.domainId = node->basic.domainId == kEast ? kWest : kEast;
      change = "moving";
    }
    if (step % 100 == 99) {
      model.DropDeletedNodes();
      change += ", dropping";
    }
    if (step % 20 == 0 || step > 1450) {
      ExpectAgreement(model, names, change + " at step " + std::to_string(step));
    } else {
      const std::string& name = names[random() % names.size()];
      ASSERT_EQ(model.FindNodeByName(nullptr, name, kAnyDomainId, true),
                Walked(model, nullptr, name, kAnyDomainId, true))
          << change << " at step " << step;
    }
  }
}

}  // namespace
}  // namespace qv
