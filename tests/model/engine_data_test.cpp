#include "common/model/engine_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/base/path_name_sanitizer.h"
#include "common/model/commit_field_mark.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/records/port_name_table.h"
#include "tests/support/manual_clock.h"
#include "tests/support/model_nodes.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::MakeNode;

std::vector<std::uint32_t> Walk(const EngineData& model) {
  std::vector<std::uint32_t> ids;
  for (const DynamicData* n = model.NextNode(nullptr); n != nullptr && ids.size() < 100; n = model.NextNode(n)) {
    ids.push_back(n->recordId);
  }
  return ids;
}

TEST(EngineDataTest, NewModel) {
  EngineData model;
  const DomainWorkGroup* first = model.FirstDomain();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->id, -1);
  EXPECT_EQ(first->Name(), "[default]");
  ASSERT_NE(first->Next(), nullptr);
  EXPECT_EQ(first->Next()->id, -2);
  EXPECT_EQ(first->Next()->Name(), "[local users]");
  EXPECT_EQ(first->Next()->Next(), nullptr);
  EXPECT_EQ(model.FirstDevice(), nullptr);
  EXPECT_EQ(model.FirstUser(), nullptr);
  EXPECT_EQ(model.FirstMonitor(), nullptr);
  EXPECT_EQ(model.FirstResponse(), nullptr);
  ASSERT_NE(model.PairingChain(), nullptr);
  EXPECT_EQ(model.PairingChain()->BlockCount(), 1);
  EXPECT_EQ(model.PairingChain()->Kind(), kPairingsKindPairs);
  EXPECT_TRUE(model.PairingChain()->IsEmpty());
  ASSERT_NE(model.AddressTable(), nullptr);
  EXPECT_EQ(model.AddressTable()->BlockCount(), 1);
  EXPECT_EQ(model.AddressTable()->Kind(), kPairingsKindTexts);
  EXPECT_EQ(model.usageReportDays, 7u);
  EXPECT_EQ(model.store.blockMarker, 1u);
  EXPECT_EQ(model.PortTable(kPortMapWriteAccess), nullptr);
  EXPECT_EQ(reinterpret_cast<const void*>(&model), reinterpret_cast<const void*>(&model.store));
}

// Two models built at different times from one clock are the same model:
// the default domains' first-seen date is the clock's, not the wall's.
TEST(EngineDataTest, TheDefaultDomainsAreFirstSeenAtTheClocksTime) {
  test::ManualClock clock(DateTime(36000.25));  // 1998-07-24, 06:00
  const EngineData before(clock);
  const EngineData after(clock);
  const DomainWorkGroup* a = before.FirstDomain();
  const DomainWorkGroup* b = after.FirstDomain();
  for (int domain = 0; domain < 2; ++domain, a = a->Next(), b = b->Next()) {
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->firstSeen.Decode().DateTimeText(), "1998-07-24, 06:00") << a->Name();
    EXPECT_EQ(std::memcmp(&a->Image(), &b->Image(), sizeof(DomainWorkGroupImage)), 0) << a->Name();
  }
}

TEST(EngineDataTest, WalkGoesFromDevicesToUsers) {
  EngineData model;
  EXPECT_TRUE(Walk(model).empty());
  // With no devices the walk still visits the users.
  model.AppendNode(MakeNode(0, 20, "alice", -2));
  model.AppendNode(MakeNode(0, 21, "bob", -2));
  EXPECT_EQ(Walk(model), (std::vector<std::uint32_t>{20, 21}));
  model.AppendNode(MakeNode(1, 10, "pc1", -1));
  model.AppendNode(MakeNode(3, 11, "srv", -1));
  EXPECT_EQ(Walk(model), (std::vector<std::uint32_t>{10, 11, 20, 21}));
  // Chain membership decides: a record whose type changed stays where it is
  // and the walk neither stops early nor starts over.
  model.FindNode(nullptr, 11, false)->basic.deviceType = 0;
  model.FindNode(nullptr, 21, true)->basic.deviceType = 1;
  EXPECT_EQ(Walk(model), (std::vector<std::uint32_t>{10, 11, 20, 21}));

  model.AppendNode(MakeNode(1, 12, "pc2", 5));
  EXPECT_EQ(model.NextNodeInDomain(nullptr, 5)->recordId, 12u);
  EXPECT_EQ(model.NextNodeInDomain(nullptr, -2)->recordId, 20u);
  EXPECT_EQ(model.NextNodeInDomain(model.FindNode(nullptr, 12, false), 5), nullptr);
}

TEST(EngineDataTest, FindNodeHitsMissesAndCounters) {
  EngineData model;
  for (std::uint32_t id = 1; id <= 5; ++id) model.AppendNode(MakeNode(1, id, "pc", -1));
  model.AppendNode(MakeNode(0, 50, "user", -2));

  EXPECT_EQ(model.FindNode(nullptr, 3, false)->recordId, 3u);
  EXPECT_EQ(model.FindNode(nullptr, 99, true), nullptr);
  EXPECT_EQ(model.FindNode(nullptr, 50, false), nullptr) << "users only when asked";
  EXPECT_EQ(model.FindNode(nullptr, 50, true)->recordId, 50u);
  // An index hit counts as one cache hit and one node visited.
  EXPECT_EQ(model.Counters().cacheHits, 2u);
  EXPECT_EQ(model.Counters().nodesVisited, 2u);

  // From a start, the walk begins there: node 1 lies before node 3.
  DynamicData* third = model.FindNode(nullptr, 3, false);
  EXPECT_EQ(model.FindNode(third, 1, true), nullptr);
  EXPECT_EQ(model.FindNode(third, 5, true)->recordId, 5u);
  EXPECT_EQ(model.Counters().chainHits, 1u);
  // Found again through the cache (the index found node 3 before).
  EXPECT_EQ(model.FindNode(third, 5, true)->recordId, 5u);
  EXPECT_EQ(model.Counters().cacheHits, 4u);

  // A deleted node is no answer, not even from the cache.
  model.FindNode(nullptr, 5, false)->flags |= kDdDeleted;
  EXPECT_EQ(model.FindNode(third, 5, true), nullptr);
  EXPECT_EQ(model.FindNode(nullptr, 5, true), nullptr);

  // Freeing a node empties the cache.
  DynamicData* fourth = model.FindNode(third, 4, false);
  ASSERT_NE(fourth, nullptr);
  std::unique_ptr<DynamicData> removed = model.RemoveNode(fourth);
  ASSERT_EQ(removed.get(), fourth);
  removed.reset();
  EXPECT_EQ(model.FindNode(third, 4, false), nullptr);
  EXPECT_EQ(model.FindNode(nullptr, 4, false), nullptr);
  EXPECT_EQ(model.DeviceCount(), 4u);
  EXPECT_EQ(model.DropDeletedNodes(), 1);
  EXPECT_EQ(Walk(model), (std::vector<std::uint32_t>{1, 2, 3, 50}));
  EXPECT_EQ(model.FindNode(nullptr, 3, false)->recordId, 3u);
}

TEST(EngineDataTest, SharedIdAnswersTheFirstLiveNodeInChainOrder) {
  EngineData model;
  DynamicData* older = model.AppendNode(MakeNode(1, 7, "old", -1));
  DynamicData* newer = model.AppendNode(MakeNode(1, 7, "new", -1));
  EXPECT_EQ(model.FindNode(nullptr, 7, false), older);
  older->flags |= kDdDeleted;
  EXPECT_EQ(model.FindNode(nullptr, 7, false), newer);
}

TEST(EngineDataTest, BuiltChainsAreIndexedAsAWalkIndexesThem) {
  // The loader's way in: nodes put in front one by one, ids noted on the
  // way. The chains run the other way round; of the nodes sharing an id
  // (7), the first in chain order answers, and the walk goes from the last
  // device to the users.
  EngineData model;
  model.AppendNode(MakeNode(1, 99, "replaced", -1));
  NodeChainBuilder devices, users;
  const char* names[] = {"a", "b", "c", "d"};
  const std::uint32_t deviceIds[] = {7, 3, 7, 5};
  std::vector<DynamicData*> built;
  for (int i = 0; i < 4; ++i) {
    auto node = MakeNode(1, deviceIds[i], names[i], -1);
    built.push_back(node.get());
    devices.PutInFront(std::move(node));
  }
  users.PutInFront(MakeNode(0, 20, "alice", -2));
  users.PutInFront(MakeNode(0, 21, "bob", -2));
  EXPECT_EQ(devices.Count(), 4u);
  EXPECT_EQ(devices.Last(), built[0]);
  model.SetNodeChains(std::move(devices), std::move(users));

  EXPECT_EQ(Walk(model), (std::vector<std::uint32_t>{5, 7, 3, 7, 21, 20}));
  EXPECT_EQ(model.DeviceCount(), 4u);
  EXPECT_EQ(model.UserCount(), 2u);
  EXPECT_EQ(model.FindNode(nullptr, 99, true), nullptr) << "the replaced chain is gone";
  EXPECT_EQ(model.FindNode(nullptr, 7, false), built[2]);
  EXPECT_EQ(model.FindNode(nullptr, 3, false), built[1]);
  EXPECT_EQ(model.FindNode(nullptr, 20, true)->Name(), "alice");
  built[2]->flags |= kDdDeleted;
  EXPECT_EQ(model.FindNode(nullptr, 7, false), built[0]);
  built[2]->flags &= ~kDdDeleted;

  // The chains' ends are where the model appends and removes.
  model.AppendNode(MakeNode(1, 8, "e", -1));
  EXPECT_EQ(Walk(model), (std::vector<std::uint32_t>{5, 7, 3, 7, 8, 21, 20}));
  EXPECT_EQ(model.FindNode(nullptr, 8, false)->Name(), "e");
  model.RemoveNode(model.FindNode(nullptr, 8, false));
  model.AppendNode(MakeNode(1, 9, "f", -1));
  EXPECT_EQ(Walk(model), (std::vector<std::uint32_t>{5, 7, 3, 7, 9, 21, 20}));

  // A rebuilt index answers the same.
  model.RebuildNodeIndex();
  EXPECT_EQ(model.FindNode(nullptr, 7, false), built[2]);
  EXPECT_EQ(model.DeviceCount(), 5u);

  // A builder that never handed its chain over frees it, and the next
  // builder starts empty, whatever memory it took over.
  {
    NodeChainBuilder dropped;
    dropped.PutInFront(MakeNode(1, 1, "dropped", -1));
  }
  NodeChainBuilder next;
  EXPECT_EQ(next.Count(), 0u);
  EXPECT_EQ(next.Last(), nullptr);
  model.SetNodeChains(std::move(next), NodeChainBuilder());
  EXPECT_TRUE(Walk(model).empty());
  EXPECT_EQ(model.FindNode(nullptr, 5, true), nullptr);
}

// A chain built in pieces side by side comes out as the chain built node by
// node: each piece, put in front whole, lands where its nodes would have.
TEST(EngineDataTest, ChainsBuiltInPiecesMatchChainsBuiltNodeByNode) {
  const std::vector<std::vector<std::uint32_t>> pieceIds = {{1, 2, 3}, {}, {4, 7}, {7, 8, 9, 10}};
  NodeChainBuilder byNode, byPiece;
  std::vector<NodeChainBuilder> pieces;
  for (const auto& ids : pieceIds) {
    pieces.emplace_back(NodeChainBuilder::kPiece);
    for (std::uint32_t id : ids) {
      byNode.PutInFront(MakeNode(1, id, ("n" + std::to_string(id)).c_str(), -1));
      pieces.back().PutInFront(MakeNode(1, id, ("n" + std::to_string(id)).c_str(), -1));
    }
  }
  byPiece.PutInFront(MakeNode(1, 99, "there before", -1));
  byNode.PutInFront(MakeNode(1, 99, "there before", -1));  // compared below from the other end
  for (auto& piece : pieces) byPiece.PutInFront(std::move(piece));
  for (const auto& piece : pieces) EXPECT_EQ(piece.Count(), 0u) << "a piece put in is empty";

  EXPECT_EQ(byPiece.Count(), 10u);
  EXPECT_EQ(byPiece.Last()->recordId, 99u);
  EngineData pieced, noded;
  pieced.SetNodeChains(std::move(byPiece), NodeChainBuilder());
  // The node-by-node chain with "there before" first in, as the pieces had it.
  NodeChainBuilder reference;
  reference.PutInFront(MakeNode(1, 99, "there before", -1));
  for (const auto& ids : pieceIds) {
    for (std::uint32_t id : ids) reference.PutInFront(MakeNode(1, id, ("n" + std::to_string(id)).c_str(), -1));
  }
  noded.SetNodeChains(std::move(reference), NodeChainBuilder());
  EXPECT_EQ(Walk(pieced), Walk(noded));
  EXPECT_EQ(Walk(pieced), (std::vector<std::uint32_t>{10, 9, 8, 7, 7, 4, 3, 2, 1, 99}));
  // Of the two nodes with id 7, the first in chain order (of the last piece)
  // answers.
  EXPECT_EQ(pieced.FindNode(nullptr, 7, false), pieced.FirstDevice()->Next()->Next()->Next());
}

// The chains taken out of a model leave it empty and are the caller's.
TEST(EngineDataTest, TakenChainsLeaveTheModelEmpty) {
  EngineData model;
  model.AppendNode(MakeNode(1, 5, "pc", -1));
  model.AppendNode(MakeNode(0, 6, "alice", -2));
  auto [devices, users] = model.TakeNodeChains();
  ASSERT_NE(devices, nullptr);
  ASSERT_NE(users, nullptr);
  EXPECT_EQ(devices->Name(), "pc");
  EXPECT_EQ(users->Name(), "alice");
  EXPECT_EQ(model.FirstDevice(), nullptr);
  EXPECT_EQ(model.FirstUser(), nullptr);
  EXPECT_EQ(model.DeviceCount() + model.UserCount(), 0u);
  EXPECT_EQ(model.FindNode(nullptr, 5, true), nullptr);
  DynamicData* next = model.AppendNode(MakeNode(1, 7, "next", -1));
  EXPECT_EQ(model.FirstDevice(), next);
  EXPECT_EQ(model.FindNode(nullptr, 7, false), next);
  DynamicData::FreeChain(std::move(devices));
  DynamicData::FreeChain(std::move(users));
}

TEST(EngineDataTest, StatisticsText) {
  EngineData model;
  EXPECT_EQ(model.FindStatisticsText(),
            "Find, Total: 0\nFind, Hit: 0\nFind, Miss: 0\nFind, Hit%: <n/a>\nSearches: 0");
  for (std::uint32_t id = 1; id <= 4; ++id) model.AppendNode(MakeNode(1, id, "pc", -1));
  model.FindNode(nullptr, 4, false);              // index: one hit, one node
  model.FindNode(model.FirstDevice(), 4, false);  // walk: four nodes
  model.FindNode(model.FirstDevice(), 4, false);  // cache hit
  EXPECT_EQ(model.FindStatisticsText(),
            "Find, Total: 3\nFind, Hit: 2\nFind, Miss: 1\nFind, Hit%: 66.67 %\nSearches: 5\n"
            "Searches, avg pr find.: 5");
}

TEST(EngineDataTest, FindNodeByName) {
  EngineData model;
  model.AppendNode(MakeNode(1, 1, "PC-One", 5));
  model.AppendNode(MakeNode(0, 2, "Bob", 6));
  EXPECT_EQ(model.FindNodeByName(nullptr, "pc-one", kAnyDomainId, false)->recordId, 1u);
  EXPECT_EQ(model.FindNodeByName(nullptr, "pc-one", 6, false), nullptr);
  EXPECT_EQ(model.FindNodeByName(nullptr, "BOB", kAnyDomainId, false), nullptr);
  EXPECT_EQ(model.FindNodeByName(nullptr, "BOB", 6, true)->recordId, 2u);
  EXPECT_EQ(model.FindNodeByName(model.FirstDevice(), "bob", kAnyDomainId, true), nullptr)
      << "a start keeps the search in its chain";
}

TEST(EngineDataTest, DeleteDomainMovesMembers) {
  EngineData model;
  model.AppendDomain(std::make_unique<DomainWorkGroup>("corp", 4, nullptr));
  model.AppendNode(MakeNode(1, 1, "pc", 4));
  model.AppendNode(MakeNode(0, 2, "bob", 4));
  model.AppendNode(MakeNode(1, 3, "other", 9));

  EXPECT_EQ(model.DeleteDomain(-1, false), -1);
  EXPECT_EQ(model.DeleteDomain(-2, false), -1);
  EXPECT_EQ(model.DeleteDomain(0, false), -1);
  EXPECT_EQ(model.DeleteDomain(77, false), -2);
  EXPECT_EQ(model.DeleteDomain(4, false), 1);
  EXPECT_EQ(model.FindNode(nullptr, 1, false)->basic.domainId, 0xFFFFu);
  EXPECT_EQ(model.FindNode(nullptr, 2, true)->basic.domainId, 0xFFFEu);
  EXPECT_EQ(model.FindNode(nullptr, 3, false)->basic.domainId, 9u);
  EXPECT_EQ(model.FindDomain(4), nullptr);
  EXPECT_EQ(model.DeleteDomain(4, false), -2);
}

TEST(EngineDataTest, DeleteDomainCommitsItsValues) {
  test::TempFolder folder;
  EngineData model;
  model.location.commitFile = (folder.Path() / "db_commit.bdat").string();
  model.senderName = "console";
  model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  DomainWorkGroup* corp = model.AppendDomain(std::make_unique<DomainWorkGroup>("corp", 4, nullptr));
  EXPECT_EQ(model.DeleteDomain(4, true), 1);
  EXPECT_EQ(model.LastCommitResult(), 1);
  std::vector<std::uint8_t> image;
  ASSERT_TRUE(ReadCommitFile(model.location.commitFile, image));
  const CommitFileScan scan = ScanCommitImage(image);
  ASSERT_EQ(scan.records.size(), 1u);
  EXPECT_EQ(scan.records[0].head.Kind(), "DWG_Values");
  // The values, then the field mark: the deleted bit alone, so that a change
  // another console made to the domain meanwhile is not undone.
  ASSERT_EQ(scan.records[0].payload.size(), 80u + kFieldMarkHeadSize + kFieldMarkEntrySize);
  std::uint32_t flags = 0;
  std::memcpy(&flags, scan.records[0].payload.data() + 4, 4);
  EXPECT_EQ(flags, corp->flags);
  EXPECT_NE(flags & kDwgDeleted, 0u);
  const FieldMarkRead mark = ReadFieldMark(scan.records[0].payload.subspan(80), 80);
  EXPECT_EQ(mark.mark, (FieldMark{{4, 4, kDwgDeleted}}));
}

TEST(EngineDataTest, SelectNodes) {
  EngineData model;
  struct Added {
    std::uint8_t type;
    std::uint32_t id;
    std::int16_t domain;
  };
  for (const Added& a : {Added{1, 1, 5}, Added{2, 2, 5}, Added{3, 3, 5}, Added{12, 4, 5}, Added{99, 5, 5},
                         Added{100, 6, 5}, Added{127, 7, 5}, Added{1, 8, 6}, Added{0, 9, 5}}) {
    model.AppendNode(MakeNode(a.type, a.id, "n", a.domain));
  }
  auto ids = [&](std::uint16_t domain, std::uint32_t filter) {
    CountedArray<DynamicData*> list;
    const int count = model.SelectNodes(&list, domain, filter);
    std::vector<std::uint32_t> out;
    for (DynamicData* n : list) out.push_back(n->recordId);
    EXPECT_EQ(count, static_cast<int>(out.size()));
    return out;
  };
  EXPECT_EQ(ids(0, kSelectComputers), (std::vector<std::uint32_t>{1, 2, 8}));
  EXPECT_EQ(ids(5, kSelectComputers), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(ids(5, kSelectServers | kSelectNetworkDevices), (std::vector<std::uint32_t>{3, 4}));
  EXPECT_EQ(ids(5, kSelectUsers), (std::vector<std::uint32_t>{9}));
  EXPECT_EQ(ids(0, 0xFFFF & ~kSelectAnswering & ~kSelectNotObsolete), (std::vector<std::uint32_t>{1, 2, 3, 4, 8, 9}));

  model.FindNode(nullptr, 1, false)->basic.pingResult = 12;       // answering
  model.FindNode(nullptr, 2, false)->basic.pingResult = 0x8000;   // offline
  model.FindNode(nullptr, 8, false)->basic.openEvents = 1;
  EXPECT_EQ(ids(0, kSelectComputers | kSelectAnswering), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(ids(0, kSelectComputers | kSelectAnswering | kSelectWithOpenEvents), (std::vector<std::uint32_t>{1, 8}));
  model.FindNode(nullptr, 1, false)->flags |= kDdDeleted;
  EXPECT_EQ(model.SelectNodes(nullptr, 0, kSelectComputers), 2);
}

TEST(EngineDataTest, Captions) {
  EngineData model;
  model.AppendDomain(std::make_unique<DomainWorkGroup>("corp", 3, nullptr));
  DynamicData* bob = model.AppendNode(MakeNode(0, 1, "bob", 3));
  DynamicData* pc = model.AppendNode(MakeNode(1, 2, "pc1", 3));
  DynamicData* stray = model.AppendNode(MakeNode(1, 3, "stray", 44));
  EXPECT_EQ(model.FormatNodeCaption(bob), "Users\\corp_bob\\");
  EXPECT_EQ(model.FormatNodeCaption(pc), "Devices\\pc1\\");
  EXPECT_EQ(model.FormatNodeCaption(nullptr), "");

  auto settings = std::make_unique<DefaultRegistrySettings>();
  settings->SetDeviceFolderTemplate("Nodes/[%W]/[%D]-[%I4]/");
  model.SetRegistrySettings(std::move(settings));
  pc->plus.identity.ipv4 = 0x0A000001;  // 10.0.0.1
  EXPECT_EQ(model.FormatNodeCaption(pc), "Nodes/corp/pc1-10.0.0.1/");
  // Without its domain "[%W]" stays; "N/A" (no address) loses its slash.
  EXPECT_EQ(model.FormatNodeCaption(stray), "Nodes/[%W]/stray-N_A/");
  // Names from outside never add or climb folder levels.
  pc->SetName("../../etc/passwd");
  EXPECT_EQ(model.FormatNodeCaption(pc), "Nodes/corp/______etc_passwd-10.0.0.1/");

  EXPECT_EQ(model.NodeNameWithDomain(pc, false), "corp\\../../etc/passwd");
  EXPECT_EQ(model.NodeNameWithDomain(stray, false), "stray");
  EXPECT_EQ(model.NodeNameWithDomain(bob, true), "bob (corp)");
  DynamicData* local = model.AppendNode(MakeNode(0, 4, "admin", -2));
  EXPECT_EQ(model.NodeNameWithDomain(local, true), "admin [local users]");
  EXPECT_EQ(model.NodeNameWithDomain(nullptr, true), "");

  EXPECT_EQ(model.NodeMailAddress(bob, false), "bob@corp");
  EXPECT_EQ(model.NodeMailAddress(local, false), "") << "a default domain has no mail domain";
  Pairings::AddText(model.AddressTable(), 1, false, "robert@example.org");
  EXPECT_EQ(model.NodeMailAddress(bob, false), "robert@example.org");
  EXPECT_EQ(model.NodeMailAddress(bob, true), "bob@corp");
}

// A node's own folder is the root followed by its folder name, with the
// template's "\\" as "/" below a Linux root: the rule by which the engine
// has always placed event files and graphs, and where the console looks.
TEST(EngineDataTest, NodeFolders) {
  EngineData model;
  model.AppendDomain(std::make_unique<DomainWorkGroup>("corp", 3, nullptr));
  DynamicData* bob = model.AppendNode(MakeNode(0, 1, "bob", 3));
  DynamicData* pc = model.AppendNode(MakeNode(1, 2, "pc1", 3));
  struct Case {
    const char* root;
    const char* deviceTemplate;
    const DynamicData* node;
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/q/Scripts/", nullptr, pc, "/srv/q/Scripts/Devices/pc1/"},
      {"/srv/q/Scripts/", nullptr, bob, "/srv/q/Scripts/Users/corp_bob/"},
      {"/srv/q/", "Nodes/[%W]/[%D]/", pc, "/srv/q/Nodes/corp/pc1/"},
      {"/srv/q/", "Nodes\\[%W]/[%D]\\", pc, "/srv/q/Nodes/corp/pc1/"},
      {"d:\\scripts\\", nullptr, pc, "d:\\scripts\\Devices\\pc1\\"},
      {"\\\\srv\\D$\\scripts\\", nullptr, pc, "\\\\srv\\D$\\scripts\\Devices\\pc1\\"},
      {"", nullptr, pc, "Devices\\pc1\\"},
      {"/srv/q/", "", pc, ""},  // no folder name: no folder
      {"/srv/q/", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.root) + " " + (c.deviceTemplate ? c.deviceTemplate : "(default)"));
    auto settings = std::make_unique<DefaultRegistrySettings>();
    if (c.deviceTemplate != nullptr) settings->SetDeviceFolderTemplate(c.deviceTemplate);
    model.SetRegistrySettings(std::move(settings));
    EXPECT_EQ(model.NodeFolder(c.root, c.node), c.expected);
  }
}

TEST(EngineDataTest, MonitorAndResponseLookups) {
  EngineData model;
  auto add = [&](std::int16_t id, std::uint8_t kind, const char* name, std::uint32_t options) {
    auto m = std::make_unique<MonitorObject>();
    m->Image().id = id;
    m->Image().kind = kind;
    m->Image().options = options;
    m->SetName(name);
    model.InsertMonitorAtHead(std::move(m));
  };
  add(3, kMonitorKindUserLogin, "Logins", 0);
  add(2, kMonitorKindPort, "Web", kMonitorTemplate);
  add(1, kMonitorKindPort, "Web", 0);
  add(1, kMonitorKindSnmp, "Old", kMonitorDeleted);

  EXPECT_EQ(model.FindMonitor(0, false, false, true), nullptr);
  EXPECT_EQ(model.FindMonitor(1, false, false, false)->Kind(), kMonitorKindPort);
  EXPECT_EQ(model.FindMonitor(1, true, false, false), nullptr);
  bool mark = false;
  EXPECT_EQ(model.FindMonitor(3, false, true, false, &mark), nullptr);
  EXPECT_TRUE(mark);
  EXPECT_EQ(model.FindMonitor(2, false, false, false), nullptr);
  EXPECT_NE(model.FindMonitor(2, false, false, true), nullptr);
  EXPECT_EQ(model.FindMonitorByName("WEB", false, false, false)->Id(), 1);
  EXPECT_EQ(model.FindMonitorByName("logins", false, true, false), nullptr);
  EXPECT_EQ(model.FindMonitorByName("logins", true, true, true)->Id(), 3);
  EXPECT_EQ(model.FindMonitorByName("old", false, false, true), nullptr);

  auto response = std::make_unique<ResponseObject>();
  response->Image().id = 4;
  response->Image().options = kResponseTemplate;
  response->SetName("Mail admin");
  model.InsertResponseAtHead(std::move(response));
  EXPECT_EQ(model.FindResponse(4, false), nullptr);
  EXPECT_NE(model.FindResponse(4, true), nullptr);
  EXPECT_NE(model.FindResponseByName("mail ADMIN", true), nullptr);
  EXPECT_EQ(model.FindResponseByName("mail ADMIN", false), nullptr);
}

class RecordingSettings : public DefaultRegistrySettings {
 public:
  explicit RecordingSettings(std::vector<std::string>* calls) : calls_(calls) {}
  void SetServer(const std::string& server) override { calls_->push_back("server " + server); }
  int Run(bool alsoCommit) override {
    calls_->push_back(alsoCommit ? "run commit" : "run");
    return 1;
  }

 private:
  std::vector<std::string>* calls_;
};

TEST(EngineDataTest, AdoptFromTakesEverythingAndLeavesTheSourceEmpty) {
  std::vector<std::string> calls;
  EngineData console;
  console.senderName = "console";
  console.location.commitFile = "/data/db_commit.bdat";
  console.AppendNode(MakeNode(1, 1, "old", -1));
  console.FindNode(console.FirstDevice(), 1, false);

  EngineData mounted;
  mounted.location.server = "dbserver";
  mounted.senderName = "mount";
  mounted.store.highestRecordId = 41;
  mounted.commitCounter = 6;
  mounted.secondaryApplied = 1;
  mounted.engineReportText = "report";
  mounted.SetRegistrySettings(std::make_unique<RecordingSettings>(&calls));
  mounted.AppendDomain(std::make_unique<DomainWorkGroup>("corp", 3, nullptr));
  mounted.AppendNode(MakeNode(1, 10, "pc", 3));
  mounted.AppendNode(MakeNode(0, 11, "bob", 3));
  mounted.InsertMonitorAtHead(std::make_unique<MonitorObject>());
  mounted.InsertResponseAtHead(std::make_unique<ResponseObject>());
  mounted.AddLogin(std::make_unique<SecurityObject>(12));
  mounted.Events().push_back(std::make_unique<EventObject>());
  PortMappingEntry port;
  port.key = 4242;
  port.name = "adopted-port";
  mounted.EnsurePortTable(kPortMapTcpPorts).Add(port, false);
  mounted.SetMergeMap(std::make_unique<MergeMappings>());
  Pairings* pairs = mounted.PairingChain();

  console.AdoptFrom(mounted);

  EXPECT_EQ(console.store.highestRecordId, 41);
  EXPECT_EQ(console.commitCounter, 6u);
  EXPECT_EQ(console.secondaryApplied, 1);
  EXPECT_EQ(console.engineReportText, "report");
  EXPECT_EQ(console.senderName, "console");
  EXPECT_EQ(console.location.commitFile, "/data/db_commit.bdat");
  EXPECT_EQ(calls, (std::vector<std::string>{"server dbserver", "run commit"}));
  EXPECT_NE(console.FindDomain(3), nullptr);
  EXPECT_EQ(Walk(console), (std::vector<std::uint32_t>{10, 11}));
  EXPECT_EQ(console.FindNode(nullptr, 1, true), nullptr);
  EXPECT_EQ(console.FindNode(console.FirstDevice(), 1, true), nullptr) << "the cache was emptied";
  EXPECT_EQ(console.FindNode(nullptr, 11, true)->Name(), "bob");
  EXPECT_NE(console.FirstMonitor(), nullptr);
  EXPECT_NE(console.FirstResponse(), nullptr);
  EXPECT_NE(console.FindSecurityObject(12), nullptr);
  EXPECT_EQ(console.Events().size(), 1u);
  EXPECT_EQ(console.PairingChain(), pairs);
  EXPECT_NE(console.MergeMap(), nullptr);
  EXPECT_EQ(GlobalPortText(4242, false), "adopted-port");

  EXPECT_EQ(mounted.FirstDomain(), nullptr);
  EXPECT_EQ(mounted.FirstDevice(), nullptr);
  EXPECT_EQ(mounted.FirstUser(), nullptr);
  EXPECT_EQ(mounted.NextNode(nullptr), nullptr);
  EXPECT_EQ(mounted.FindNode(nullptr, 10, true), nullptr);
  EXPECT_EQ(mounted.FirstMonitor(), nullptr);
  EXPECT_EQ(mounted.FirstResponse(), nullptr);
  EXPECT_TRUE(mounted.Logins().empty());
  EXPECT_TRUE(mounted.Events().empty());
  EXPECT_EQ(mounted.PortTable(kPortMapTcpPorts), nullptr);
  EXPECT_EQ(mounted.MergeMap(), nullptr);
  EXPECT_EQ(mounted.PairingChain(), nullptr);
  EXPECT_EQ(mounted.AddressTable(), nullptr);
  CopyPortMappings(nullptr);
}

TEST(CountedArrayTest, KeepsTheCountPrefixedShape) {
  CountedArray<std::uint32_t> list;
  EXPECT_EQ(list.Image(), nullptr) << "absent until the first append";
  for (std::uint32_t i = 0; i < 1000; ++i) list.Append(i * 3);
  std::uint32_t words[3];
  std::memcpy(words, list.Image(), sizeof(words));
  EXPECT_EQ(words[0], 1000u);
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(words[2], 3u);
  const CountedArray<std::uint32_t> copy = list;
  EXPECT_EQ(copy.Count(), 1000u);
  EXPECT_EQ(copy[999], 2997u);
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(copy.Count(), 1000u);
}

TEST(PathNameSanitizerTest, NamesCannotBecomePaths) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"bob", "bob"},
      {"pc-1.corp.local", "pc-1.corp.local"},
      {"..", "__"},
      {".", "_"},
      {"...x", "___x"},
      {"a/b\\c", "a_b_c"},
      {"tab\there\nnew\x7f", "tab_here_new_"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizePathName(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace qv
