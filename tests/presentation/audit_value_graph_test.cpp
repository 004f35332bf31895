// The history graph of an audit row over a device's stored audits, read from
// a real database through the audit source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/base/audit_texts.h"
#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_writer.h"
#include "common/model/engine_data.h"
#include "common/presentation/audit_presentation.h"
#include "common/presentation/database_audit_source.h"
#include "common/presentation/graph_engine.h"
#include "common/presentation/order_poster.h"
#include "common/records/dynamic_data.h"
#include "tests/support/audit_builder.h"
#include "tests/support/memory_tree_rows.h"
#include "tests/support/model_nodes.h"
#include "tests/support/stored_audits.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

// Keeps the orders; takes over the graphs posted to it, as the graph window
// does.
class RecordingPoster : public OrderPoster {
 public:
  void Post(std::int32_t group, std::int32_t command, std::intptr_t data, std::intptr_t extra) override {
    orders.push_back({group, command, data, extra});
    if (group == kGraphWindowKind && command == kGraphWindowAddGraph) {
      graphs.emplace_back(reinterpret_cast<GraphEngine*>(data));
    }
  }
  struct Order {
    std::int32_t group, command;
    std::intptr_t data, extra;
  };
  std::vector<Order> orders;
  std::vector<std::unique_ptr<GraphEngine>> graphs;
};

class AuditValueGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (folder_.Path() / "net.ydb").string();
    device_ = test::MakeNode(1, 5, "pc5", 3);
    page_.tree = &tree_;
    page_.model = &model_;
  }

  // Stores the audits (oldest first) and points the device at the newest.
  void Store(std::vector<std::unique_ptr<Audit_Information>> audits) {
    YDB_DataBaseEngine writer;
    ASSERT_GT(CreateStandardDatabase(writer, path_, {}), 0);
    uint64_t previous = 0;
    uint32_t size = 0;
    for (auto& audit : audits) {
      const int64_t locator = test::InsertAudit(writer, *audit, previous, &size);
      ASSERT_GT(locator, 0);
      previous = static_cast<uint64_t>(locator);
    }
    ASSERT_GT(writer.Close(false), 0);
    ASSERT_GT(database_.Open(path_, false), 0);
    source_ = std::make_unique<DatabaseAuditSource>(database_);
    page_.audits = source_.get();
    device_->auditLocator = previous;
    device_->auditLength = size;
  }

  const GraphEngine& Graph(std::uint32_t code, const std::string& path, std::uint32_t start = 0) {
    EXPECT_EQ(page_.Visualize(code, device_.get(), path, start, &poster_), 1);
    EXPECT_FALSE(poster_.graphs.empty());
    return *poster_.graphs.back();
  }
  std::vector<double> Values(const GraphEngine& g) {
    std::vector<double> out;
    for (const GraphCoordinate& p : g.Points()) out.push_back(p.y);
    return out;
  }

  test::TempFolder folder_;
  std::string path_;
  EngineData model_;
  test::MemoryTreeRows tree_;
  AuditPresentation page_;
  YDB_DataBaseEngine database_;
  std::unique_ptr<DatabaseAuditSource> source_;
  std::unique_ptr<DynamicData> device_;
  RecordingPoster poster_;
};

std::vector<std::unique_ptr<Audit_Information>> Audits(const std::vector<std::string>& times) {
  std::vector<std::unique_ptr<Audit_Information>> audits;
  for (const std::string& t : times) audits.push_back(test::MakeAudit(t));
  return audits;
}

TEST_F(AuditValueGraphTest, OneAuditIsOnePointPostedToTheGraphWindow) {
  Store(Audits({"2024-03-01 10:00"}));
  const GraphEngine& g = Graph(320, "Memory");
  ASSERT_EQ(g.Points().size(), 1u);
  EXPECT_EQ(g.Points()[0].y, 8192);
  EXPECT_DOUBLE_EQ(g.Points()[0].x, TimeTag::FromRaw(test::AuditTime("2024-03-01 10:00")).ToDateTime().Value());
  EXPECT_EQ(g.Name(), "pc5: Memory");
  EXPECT_EQ(g.ValueFormatKind(), GraphEngine::kFormatByteSize);
  EXPECT_EQ(g.TimeFormatKind(), GraphEngine::kFormatDate);
  EXPECT_EQ(g.Decimals(), 0);
  ASSERT_EQ(poster_.orders.size(), 2u);
  EXPECT_EQ(poster_.orders[0].group, 3);
  EXPECT_EQ(poster_.orders[0].command, 2);
  EXPECT_EQ(poster_.orders[1].command, 3);
  EXPECT_EQ(poster_.orders[1].data, poster_.orders[0].data);
  EXPECT_EQ(Graph(384, "Disk drives.Size").Decimals(), 2);
}

TEST_F(AuditValueGraphTest, TheWalkStopsAtTheFirstAuditBeforeTheStart) {
  auto audits = Audits({"2024-01-01 08:00", "2024-02-01 08:00", "2024-03-01 08:00", "2024-04-01 08:00"});
  for (std::size_t i = 0; i < audits.size(); ++i) audits[i]->head.freeMemoryMB = static_cast<uint16_t>(1000 + i);
  Store(std::move(audits));
  const GraphEngine& g = Graph(322, "Memory.Free", test::AuditTime("2024-02-15 00:00"));
  // Oldest first; the February audit is read (it ends the walk) but adds no
  // point, and January is never read.
  EXPECT_EQ(Values(g), (std::vector<double>{1002, 1003}));
  EXPECT_EQ(source_->ReadCount(), 3u);
  EXPECT_LT(g.Points()[0].x, g.Points()[1].x);

  // Without a start every audit is a point.
  EXPECT_EQ(Values(Graph(322, "Memory.Free")), (std::vector<double>{1000, 1001, 1002, 1003}));
}

TEST_F(AuditValueGraphTest, TextValuesBecomeLabelLevels) {
  auto audits = Audits({"2024-01-01 08:00", "2024-02-01 08:00", "2024-03-01 08:00", "2024-04-01 08:00",
                        "2024-05-01 08:00"});
  for (std::size_t i = 3; i < audits.size(); ++i) audits[i]->head.osVersion = 0xA000;
  Store(std::move(audits));
  const GraphEngine& g = Graph(1, "Operating System");
  EXPECT_EQ(g.ValueFormatKind(), GraphEngine::kFormatLabel);
  ASSERT_NE(g.ValueLabels(), nullptr);
  EXPECT_EQ(g.ValueLabels()->size(), 2u);
  // The walk meets the newest first: its name is label 0.
  EXPECT_EQ(Values(g), (std::vector<double>{1, 1, 1, 0, 0}));
}

TEST_F(AuditValueGraphTest, AMissingPartitionOrValueIsHidden) {
  auto audits = Audits({"2024-01-01 08:00", "2024-02-01 08:00", "2024-03-01 08:00"});
  test::AddDisk(*audits[1], "D:", "Data", 1000, 400);
  test::AddDisk(*audits[2], "D:", "Data", 1000, 300);
  test::AddDisk(*audits[2], "C:", "", 5000, 100);
  audits[0]->head.installDate = 0x7FFFFFFF;
  Store(std::move(audits));
  page_.selectedParentText = AuditPresentation::JoinedRowText("D: [Data]", DriveTypeName(3));
  const GraphEngine& used = Graph(404, "Disk drives.Partitions.D: [Data].Used");
  EXPECT_EQ(Values(used), (std::vector<double>{-1, 600, 700}));
  EXPECT_TRUE(used.NegativesHidden());
  // Rows 5, 32 and 33 without a value do the same.
  const GraphEngine& installed = Graph(5, "Operating System.Installed");
  EXPECT_EQ(Values(installed), (std::vector<double>{-1, 0, 0}));
  EXPECT_TRUE(installed.NegativesHidden());
  const GraphEngine& user = Graph(32, "User.Username");
  EXPECT_EQ(Values(user), (std::vector<double>{-1, -1, -1}));
  // A value every audit has leaves negatives shown.
  EXPECT_FALSE(Graph(340, "Memory.Modules").NegativesHidden());
}

TEST_F(AuditValueGraphTest, ALoopedChainEndsAtAnAuditAlreadyGraphed) {
  // Three records whose oldest names the newest as its previous audit, held
  // in memory: a damaged chain the writer would never make.
  std::map<uint64_t, std::vector<uint8_t>> records;
  const uint64_t locators[] = {0x1000, 0x2000, 0x3000};
  auto audits = Audits({"2024-01-01 08:00", "2024-02-01 08:00", "2024-03-01 08:00"});
  for (std::size_t i = 0; i < 3; ++i) {
    audits[i]->head.previousLocator = i == 0 ? locators[2] : locators[i - 1];
    audits[i]->BuildAuditBlock(0x1FF);
    records[locators[i]] = audits[i]->StoredRecord();
  }
  StoredRecordReader reader{[&records](void* destination, uint64_t size, uint64_t locator) -> int32_t {
                              auto found = records.find(locator);
                              if (found == records.end()) return -40;
                              std::memcpy(destination, found->second.data(),
                                          std::min<uint64_t>(size, found->second.size()));
                              return 1;
                            },
                            {}};
  DatabaseAuditSource source(reader);
  page_.audits = &source;
  device_->auditLocator = locators[2];
  device_->auditLength = static_cast<uint32_t>(records[locators[2]].size());
  EXPECT_EQ(Values(Graph(331, "Memory.Memory slots used")), (std::vector<double>{2, 2, 2}));
  EXPECT_EQ(source.ReadCount(), 3u);
}

TEST_F(AuditValueGraphTest, WhatCanBeGraphed) {
  auto audit = test::MakeAudit();
  ASSERT_EQ(page_.Show(audit.get()), 1);
  const auto find = [&](const std::string& caption) {
    for (TreeRowTree::RowId r = 0; r < static_cast<TreeRowTree::RowId>(tree_.Size()); ++r) {
      if (tree_.Row(r)->caption == caption) return r;
    }
    return TreeRowTree::kNoRow;
  };
  EXPECT_EQ(page_.CanVisualize(find("CPU Load (%)")), -2);
  EXPECT_EQ(page_.CanVisualize(find("Memory")), 1);
  EXPECT_EQ(page_.CanVisualize(find("Operating System")), 1);
  EXPECT_EQ(page_.CanVisualize(find("Build")), 1);
  EXPECT_EQ(page_.CanVisualize(find("Multicore")), 0);
  EXPECT_EQ(page_.CanVisualize(TreeRowTree::kNoRow), -1);
  EXPECT_EQ(page_.CanVisualize(99999), -2);
  EXPECT_EQ(page_.Visualize(520, device_.get(), "", 0, &poster_), -2);
  EXPECT_TRUE(poster_.orders.empty());
}

TEST_F(AuditValueGraphTest, UnreadableAudits) {
  Store(Audits({"2024-01-01 08:00", "2024-02-01 08:00"}));
  // The newest cannot be read: nothing is graphed.
  const uint64_t good = device_->auditLocator;
  device_->auditLength += 4;
  EXPECT_EQ(page_.Visualize(320, device_.get(), "Memory", 0, &poster_), -1);
  EXPECT_TRUE(poster_.orders.empty());
  device_->auditLength -= 4;
  // Without a database nothing can be read.
  page_.audits = nullptr;
  EXPECT_EQ(page_.Visualize(320, device_.get(), "Memory", 0, &poster_), -1);
  page_.audits = source_.get();
  EXPECT_EQ(device_->auditLocator, good);
}

TEST_F(AuditValueGraphTest, PerInstanceValues) {
  auto audit = test::MakeAudit();
  PK_WMI_SystemSlots* slot = test::AppendNode(audit->Common()->systemSlots);
  slot->slotDesignation = test::AuditText("PCI1");
  slot->currentUsage = 4;
  test::AppendNode(audit->Common()->memoryBlocks);
  test::AppendNode(audit->Common()->memoryBlocks);
  test::AddDisk(*audit, "C:", "", 0x7FFFFFFFFFFFFFFF, 0);
  page_.selectedCaption = "PCI1";
  EXPECT_EQ(page_.SelectedInstanceValue(*audit, 110), 4);
  page_.selectedCaption = "PCI2";
  EXPECT_EQ(page_.SelectedInstanceValue(*audit, 110), -1);
  EXPECT_EQ(page_.SelectedInstanceValue(*audit, 340), 2);
  page_.selectedParentText = AuditPresentation::JoinedRowText("C:", DriveTypeName(3));
  EXPECT_GT(page_.SelectedInstanceValue(*audit, 402), 1e13);
  EXPECT_EQ(page_.SelectedInstanceValue(*audit, 512), -1);
  Audit_Information bare;
  EXPECT_EQ(page_.SelectedInstanceValue(bare, 340), 0);
}

}  // namespace
}  // namespace qv
