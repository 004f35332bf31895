#include "common/model/monitor_assignment.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/base/id_list.h"
#include "common/model/commit_applier.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "tests/support/temp_home.h"
#include "tests/support/whole_list_commits.h"

namespace qv {
namespace {

constexpr std::int16_t kCorp = 3;

struct AssignmentFixture : ::testing::Test {
  test::TempFolder folder;
  EngineData model;
  DomainWorkGroup* corp = nullptr;

  AssignmentFixture() {
    model.location.commitFile = (folder.Path() / "db_commit.bdat").string();
    model.senderName = "console1";
    model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
    corp = model.AppendDomain(std::make_unique<DomainWorkGroup>("corp", kCorp, nullptr));
    corp->optionsA |= kDwgOptionInheritMonitors;
    corp->optionsB |= kDwgOptionBInheritResponses;
    AddMonitor(10, kMonitorKindPort);
    AddMonitor(11, kMonitorKindUserLogin);
    AddMonitor(12, kMonitorKindWmi);
  }
  void AddMonitor(std::int16_t id, std::uint8_t kind) {
    auto m = std::make_unique<MonitorObject>();
    m->Image().id = id;
    m->Image().kind = kind;
    model.InsertMonitorAtHead(std::move(m));
  }
  DynamicData* AddNode(std::uint32_t id, bool user, bool inherits, std::int16_t domain = kCorp) {
    auto node = std::make_unique<DynamicData>(user ? 0 : 1);
    node->recordId = id;
    node->basic.recordId = id;
    node->basic.domainId = static_cast<std::uint16_t>(domain);
    node->optionsA |= kDdOptionMonitors;
    node->optionsB |= kDdOptionBResponses;
    if (inherits) {
      node->flags |= kDdInheritMonitors | kDdInheritResponses;
    } else {
      node->flags &= ~(kDdInheritMonitors | kDdInheritResponses);
    }
    return model.AppendNode(std::move(node));
  }
  std::vector<std::string> CommitKinds() {
    std::vector<std::uint8_t> image;
    std::vector<std::string> kinds;
    if (!std::filesystem::exists(model.location.commitFile)) return kinds;
    EXPECT_TRUE(ReadCommitFile(model.location.commitFile, image));
    for (const auto& r : ScanCommitImage(image).records) kinds.push_back(r.head.Kind());
    return kinds;
  }
};

TEST_F(AssignmentFixture, AddToNode) {
  DynamicData* node = AddNode(100, false, false);
  EXPECT_EQ(AddMonitorToNode(model, 999, 10, true), -2);
  EXPECT_EQ(AddMonitorToNode(model, 100, 10, true), 1);
  EXPECT_TRUE(node->HasMonitorId(10));
  EXPECT_EQ(AddMonitorToNode(model, 100, 10, true), 0);  // already there
  EXPECT_EQ(CommitKinds(), std::vector<std::string>{"DD_Monitor"});

  node->optionsA &= ~kDdOptionMonitors;
  EXPECT_EQ(AddMonitorToNode(model, 100, 12, true), 0);
  EXPECT_EQ(CommitKinds().size(), 1u);  // refused: nothing committed
  node->optionsA |= kDdOptionMonitors;

  for (std::int16_t id = 100; node->monitorIds[kNodeMonitorListSize - 1] == 0; ++id) node->AddMonitorId(id);
  EXPECT_EQ(AddMonitorToNode(model, 100, 12, false), -1);  // the 65th
  EXPECT_EQ(AddResponseToNode(model, 100, 4, false), 1);
  node->optionsB &= ~kDdOptionBResponses;
  EXPECT_EQ(AddResponseToNode(model, 100, 5, false), 0);
}

TEST_F(AssignmentFixture, AddToDomainCleansInheritingMembers) {
  DynamicData* inheriting = AddNode(100, false, true);
  DynamicData* own = AddNode(101, false, false);
  DynamicData* elsewhere = AddNode(102, false, true, kDefaultDeviceDomainId);
  for (DynamicData* n : {inheriting, own, elsewhere}) n->AddMonitorId(10);
  EXPECT_EQ(AddMonitorToDomain(model, kCorp, 10, false, true), 1);
  EXPECT_FALSE(inheriting->HasMonitorId(10));
  EXPECT_TRUE(own->HasMonitorId(10));
  EXPECT_TRUE(elsewhere->HasMonitorId(10));
  EXPECT_EQ(CommitKinds(), (std::vector<std::string>{"DD_Monitor", "DWG_Monitor"}));

  inheriting->AddMonitorId(10);
  EXPECT_EQ(AddMonitorToDomain(model, kCorp, 10, false, false), 0);  // already there, no force
  EXPECT_TRUE(inheriting->HasMonitorId(10));
  EXPECT_EQ(AddMonitorToDomain(model, kCorp, 10, true, false), 1);  // force re-runs the clean-up
  EXPECT_FALSE(inheriting->HasMonitorId(10));

  EXPECT_EQ(AddMonitorToDomain(model, 77, 10, false, false), -1);
  corp->optionsA &= ~kDwgOptionInheritMonitors;
  EXPECT_EQ(AddMonitorToDomain(model, kCorp, 12, false, false), 0);

  corp->optionsA |= kDwgOptionInheritMonitors;
  corp->AddResponseId(4);
  inheriting->AddResponseId(4);
  EXPECT_EQ(ReapplyDomainMonitorsAndResponses(model, kCorp, false), 2);
  EXPECT_FALSE(inheriting->HasResponseId(4));
  EXPECT_EQ(ReapplyDomainMonitorsAndResponses(model, 77, false), 0);
}

TEST_F(AssignmentFixture, CollectInheritsOnlyFittingMonitors) {
  DynamicData* device = AddNode(100, false, true);
  DynamicData* user = AddNode(200, true, true);
  corp->AddMonitorId(10);
  corp->AddMonitorId(11);
  corp->AddMonitorId(55);  // no such monitor
  corp->AddResponseId(4);
  device->AddMonitorId(12);
  std::vector<MonitorResponseItem> items;
  EXPECT_EQ(CollectNodeMonitors(model, *device, true, items, true), 2);
  EXPECT_EQ(items, (std::vector<MonitorResponseItem>{{12, false}, {10, true}}));
  EXPECT_EQ(CollectNodeMonitors(model, *user, true, items, true), 1);
  EXPECT_EQ(items, (std::vector<MonitorResponseItem>{{11, true}}));
  EXPECT_EQ(CollectNodeResponses(model, *device, false, items, true), 1);
  EXPECT_EQ(items, (std::vector<MonitorResponseItem>{{4, true}}));
}

TEST_F(AssignmentFixture, PurgeStalePairings) {
  DynamicData* node = AddNode(100, false, true);
  node->AddMonitorId(10);
  node->AddResponseId(4);
  corp->AddMonitorId(12);
  corp->AddResponseId(5);
  Pairings* chain = model.PairingChain();
  Pairings::Add(chain, 100, false, 4, 10);          // own lists: kept
  Pairings::Add(chain, 100, false, 5, 12);          // through the domain: kept
  Pairings::Add(chain, 100, false, 6, 10);          // response gone: cleared
  Pairings::Add(chain, kCorp, true, 5, 12);         // domain holds both: kept
  Pairings::Add(chain, kCorp, true, 4, 10);         // domain lacks them: cleared
  Pairings::Add(chain, 555, false, 4, 10);          // no such node: cleared
  Pairings::Add(chain, 0, false, 4, 10);            // every target: kept
  for (int i = 0; i < kPairingsPerBlock; ++i) Pairings::Add(chain, 100, false, 4, 10);  // fills a second block
  ASSERT_EQ(chain->BlockCount(), 2);
  EXPECT_EQ(PurgeStalePairings(model, true), 3);
  EXPECT_FALSE(Pairings::Contains(chain, 100, false, 6, 10));
  EXPECT_FALSE(Pairings::Contains(chain, kCorp, true, 4, 10));
  EXPECT_TRUE(Pairings::Contains(chain, 100, false, 5, 12));
  EXPECT_TRUE(Pairings::Contains(chain, 0, false, 4, 10));
  EXPECT_EQ(CommitKinds(), (std::vector<std::string>{"MonResPair", "MonResPair"}));
  EXPECT_EQ(PurgeStalePairings(model, true), 0);
  EXPECT_EQ(CommitKinds().size(), 2u);  // nothing cleared, nothing committed
}

TEST_F(AssignmentFixture, RemoveEverywhere) {
  DynamicData* a = AddNode(100, false, false);
  DynamicData* b = AddNode(101, false, false);
  b->flags |= kDdDeleted;
  a->AddMonitorId(10);
  b->AddMonitorId(10);
  corp->AddMonitorId(10);
  corp->AddResponseId(4);
  Pairings::Add(model.PairingChain(), kCorp, true, 4, 10);
  EXPECT_EQ(RemoveMonitorEverywhere(model, 10, false), 3);  // a, corp and the pairing
  EXPECT_TRUE(b->HasMonitorId(10));
}

TEST_F(AssignmentFixture, ListAndCountTargets) {
  DynamicData* own = AddNode(100, false, false);
  AddNode(101, false, true);
  AddNode(102, true, true);
  DynamicData* ignored = AddNode(103, false, false);
  DynamicData* disabled = AddNode(104, false, false);
  own->AddResponseId(4);
  ignored->AddResponseId(4);
  ignored->flags |= kDdIgnore;
  disabled->AddResponseId(4);
  disabled->optionsB &= ~kDdOptionBResponses;
  corp->AddResponseId(4);
  DomainWorkGroup* off = model.AppendDomain(std::make_unique<DomainWorkGroup>("off", 4, nullptr));
  off->optionsB &= ~kDwgOptionBInheritResponses;
  off->AddResponseId(4);

  CountedArray<std::uint32_t> targets;
  ListResponseTargets(model, 4, true, &targets, true);
  ASSERT_EQ(targets.Count(), 2u);
  EXPECT_EQ(targets[0], 100u);
  EXPECT_EQ(targets[1], 0x80000000u | 3u);
  int direct = -1;
  int domains = -1;
  CountResponseTargets(model, 4, direct, domains);
  EXPECT_EQ(direct, 1 + 2);  // the own node and the two inheriting members of corp
  EXPECT_EQ(domains, 1);
  EXPECT_EQ(CountInheritingMembers(model, kCorp, false, false, true), 1);
  CountMonitorTargets(model, 10, direct, domains);
  EXPECT_EQ(direct, 0);
  EXPECT_EQ(domains, 0);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(AssignmentFixture, CountAllMonitorTargetsAgreesWithOneMonitorAtATime) {
  DynamicData* own = AddNode(1, false, false);
  own->monitorIds[0] = 10;
  own->monitorIds[1] = 12;
  own->monitorIds[2] = 10;  // a repeated id counts once
  DynamicData* off = AddNode(2, false, false);
  off->monitorIds[0] = 12;
  off->optionsA &= ~kDdOptionMonitors;
  AddNode(3, false, true);
  AddNode(4, true, true);
  DynamicData* deleted = AddNode(5, false, false);
  deleted->monitorIds[0] = 11;
  deleted->flags |= kDdDeleted;
  corp->monitorIds[0] = 11;
  corp->monitorIds[1] = 10;
  auto other = std::make_unique<DomainWorkGroup>("other", 9, nullptr);
  other->monitorIds[0] = 12;  // switched off: not counted
  model.AppendDomain(std::move(other));

  const auto all = CountAllMonitorTargets(model);
  for (const std::int16_t id : {10, 11, 12, 13}) {
    int direct = 0;
    int domains = 0;
    CountMonitorTargets(model, id, direct, domains);
    const auto it = all.find(id);
    const std::pair<int, int> batch = it == all.end() ? std::pair{0, 0} : it->second;
    EXPECT_EQ(batch, std::make_pair(direct, domains)) << id;
  }
  EXPECT_EQ(all.at(10), std::make_pair(3, 1));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Several domains in one call: each answers as AddMonitorToDomain would, in
// the order given, its members cleaned and its records committed before the
// next domain starts.
TEST_F(AssignmentFixture, AddToSeveralDomainsAnswersAndCommitsDomainByDomain) {
  DomainWorkGroup* second = model.AppendDomain(std::make_unique<DomainWorkGroup>("second", 5, nullptr));
  second->optionsA |= kDwgOptionInheritMonitors;
  DomainWorkGroup* off = model.AppendDomain(std::make_unique<DomainWorkGroup>("off", 6, nullptr));
  off->optionsA &= ~kDwgOptionInheritMonitors;
  DynamicData* corpMember = AddNode(100, false, true);
  DynamicData* corpOwn = AddNode(101, false, false);
  DynamicData* secondMember = AddNode(102, true, true, 5);
  DynamicData* offMember = AddNode(103, false, true, 6);
  for (DynamicData* n : {corpMember, corpOwn, secondMember, offMember}) n->AddMonitorId(10);

  std::vector<int> answers;
  AddMonitorToDomains(model, {kCorp, 77, 6, 5, kCorp}, 10, false, true,
                      [&answers](int answer) { answers.push_back(answer); });
  EXPECT_EQ(answers, (std::vector<int>{1, -1, 0, 1, 0}));  // the repeat: already there, no force
  EXPECT_FALSE(corpMember->HasMonitorId(10));
  EXPECT_TRUE(corpOwn->HasMonitorId(10));
  EXPECT_FALSE(secondMember->HasMonitorId(10));
  EXPECT_TRUE(offMember->HasMonitorId(10));
  EXPECT_EQ(CommitKinds(), (std::vector<std::string>{"DD_Monitor", "DWG_Monitor", "DD_Monitor", "DWG_Monitor"}));

  corpMember->AddMonitorId(10);
  answers.clear();
  AddResponseToDomains(model, {}, 4, false, false, [&answers](int answer) { answers.push_back(answer); });
  EXPECT_TRUE(answers.empty());
  AddMonitorToDomains(model, {kCorp, 5}, 10, true, false, [&answers](int answer) { answers.push_back(answer); });
  EXPECT_EQ(answers, (std::vector<int>{1, 1}));  // force re-runs the clean-up
  EXPECT_FALSE(corpMember->HasMonitorId(10));
}

// Two consoles that read the same database, each changing the id lists and
// pairings it holds, and the engine's model applying both consoles'
// records in one cycle: a change of one console never undoes the other's.
struct TwoConsolesFixture : ::testing::Test {
  test::TempFolder folder;
  EngineData first;
  EngineData second;
  EngineData engine;

  TwoConsolesFixture() {
    for (EngineData* model : {&first, &second, &engine}) {
      model->location.commitFile = (folder.Path() / "db_commit.bdat").string();
      model->store.engineOptions &= ~kEngineOptionWriteAccessDeny;
      DomainWorkGroup* corp = model->AppendDomain(std::make_unique<DomainWorkGroup>("corp", kCorp, nullptr));
      corp->optionsA |= kDwgOptionInheritMonitors;
      corp->optionsB |= kDwgOptionBInheritResponses;
      corp->AddMonitorId(12);
      for (const std::uint32_t id : {100u, 101u}) {
        auto node = std::make_unique<DynamicData>(1);
        node->recordId = id;
        node->basic.recordId = id;
        node->basic.domainId = kCorp;
        node->optionsA |= kDdOptionMonitors;
        node->optionsB |= kDdOptionBResponses;
        node->flags &= ~(kDdInheritMonitors | kDdInheritResponses);
        node->AddMonitorId(10);
        node->AddResponseId(4);
        model->AppendNode(std::move(node));
      }
      model->SetPairingChain(std::make_unique<Pairings>(kPairingsKindPairs));
      Pairings::Add(model->PairingChain(), 100, false, 4, 10);
    }
    first.senderName = "console1";
    second.senderName = "console2";
  }
  void ApplyToEngine() {
    std::string log;
    ASSERT_EQ(ApplyCommitFile(engine, false, &log), kCommitApplyComplete) << log;
  }
  const DynamicData& EngineNode(std::uint32_t id) { return *engine.FindNode(nullptr, id, true); }
};

TEST_F(TwoConsolesFixture, IdsChangedInOneListByTwoConsolesBothStay) {
  ASSERT_EQ(AddMonitorToNode(first, 100, 11, true), 1);
  ASSERT_EQ(AddResponseToNode(second, 100, 5, true), 1);
  ASSERT_EQ(AddMonitorToNode(second, 100, 13, true), 1);
  // The second console takes monitor 10 off everywhere; the first still
  // holds it in its copy, but its record does not put it back.
  ASSERT_GT(RemoveMonitorEverywhere(second, 10, true), 0);
  ASSERT_EQ(AddMonitorToDomain(first, kCorp, 14, false, true), 1);
  ASSERT_EQ(AddMonitorToDomain(second, kCorp, 15, false, true), 1);
  ApplyToEngine();
  const DynamicData& node = EngineNode(100);
  EXPECT_FALSE(node.HasMonitorId(10));
  EXPECT_TRUE(node.HasMonitorId(11));
  EXPECT_TRUE(node.HasMonitorId(13));
  EXPECT_TRUE(node.HasResponseId(4));
  EXPECT_TRUE(node.HasResponseId(5));
  EXPECT_FALSE(EngineNode(101).HasMonitorId(10));
  const DomainWorkGroup* corp = engine.FindDomain(kCorp);
  EXPECT_TRUE(IdListContains(corp->monitorIds, kDomainListSize, 12));
  EXPECT_TRUE(IdListContains(corp->monitorIds, kDomainListSize, 14));
  EXPECT_TRUE(IdListContains(corp->monitorIds, kDomainListSize, 15));
}

TEST_F(TwoConsolesFixture, APairingMadeOnOneConsoleSurvivesTheOthersPurge) {
  // The first console pairs response 4 with monitor 10 on node 101.
  ASSERT_EQ(Pairings::Add(first.PairingChain(), 101, false, 4, 10), 1);
  ASSERT_GT(test::CommitWholePairings(first), 0);
  // The second console, which read before, takes response 4 off node 100:
  // the purge clears node 100's pairing and commits the pairings.
  EXPECT_TRUE(second.FindNode(nullptr, 100, true)->RemoveResponseId(4));
  ASSERT_EQ(PurgeStalePairings(second, true), 1);
  ApplyToEngine();
  EXPECT_TRUE(Pairings::Contains(engine.PairingChain(), 101, false, 4, 10));
  EXPECT_FALSE(Pairings::Contains(engine.PairingChain(), 100, false, 4, 10));
}

}  // namespace
}  // namespace qv
