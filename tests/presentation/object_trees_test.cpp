#include "common/presentation/object_trees.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "tests/support/memory_tree_rows.h"

namespace qv {
namespace {

void AddMonitor(EngineData& model, std::int16_t id, std::uint8_t kind, const char* name, std::uint32_t options = 0) {
  auto m = std::make_unique<MonitorObject>();
  m->Image().id = id;
  m->Image().kind = kind;
  m->Image().options = options;
  m->SetName(name);
  model.InsertMonitorAtHead(std::move(m));
}

std::string KindName(std::uint8_t kind) {
  MonitorObject m;
  m.Image().kind = kind;
  return m.KindName();
}

std::vector<std::string> Captions(const test::MemoryTreeRows& tree, TreeRowTree::RowId parent) {
  std::vector<std::string> out;
  for (auto row : tree.Children(parent)) out.push_back(tree.Row(row)->caption);
  return out;
}

TEST(MonitorTree, GroupsByKindCountsAndSelects) {
  EngineData model;
  AddMonitor(model, 4, 99, "odd");
  AddMonitor(model, 3, kMonitorKindPort, "web", kMonitorPaused);
  AddMonitor(model, 2, kMonitorKindPort, "mail");
  AddMonitor(model, 1, kMonitorKindWmi, "spooler");
  AddMonitor(model, 5, kMonitorKindWmi, "gone", kMonitorDeleted);
  test::MemoryTreeRows tree;
  EXPECT_EQ(FillMonitorTree(tree, model, 2, kTreeFilterPaused, 0), 1);
  EXPECT_EQ(tree.clears, 1);
  EXPECT_FALSE(tree.held);
  EXPECT_EQ(tree.sorts, 1);
  const auto roots = tree.Children(TreeRowTree::kNoRow);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(Captions(tree, TreeRowTree::kNoRow), (std::vector<std::string>{"Monitors", "Templates"}));
  EXPECT_EQ(tree.Row(roots[0])->flags, 4097);
  const auto groups = tree.Children(roots[0]);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(tree.Row(groups[0])->caption, KindName(kMonitorKindWmi) + " (1)");
  EXPECT_EQ(tree.Row(groups[1])->caption, KindName(kMonitorKindPort) + " (2)");
  EXPECT_EQ(tree.Row(groups[2])->caption, "Unknown (1)");
  EXPECT_EQ(tree.Row(groups[2])->id, 0);
  EXPECT_EQ(tree.Row(groups[1])->flags, 16385);
  const auto ports = tree.Children(groups[1]);
  // Chain order: the monitors were inserted at the head.
  EXPECT_EQ(tree.Row(ports[1])->caption, "web");
  EXPECT_EQ(tree.Row(ports[1])->flags, kTreeRowItalic);
  EXPECT_EQ(tree.Row(ports[1])->imageIndex, 16);
  EXPECT_EQ(tree.Row(ports[0])->imageIndex, 15);
  EXPECT_EQ(tree.selected, ports[0]);
  EXPECT_EQ(tree.expanded, std::vector<TreeRowTree::RowId>{roots[0]});
  // The unknown kind's object row has id 0.
  EXPECT_EQ(tree.Row(tree.Children(groups[2])[0])->id, 0);

  FillMonitorTree(tree, model, 0, 0, kMonitorKindPort);
  EXPECT_EQ(Captions(tree, tree.Children(TreeRowTree::kNoRow)[0]),
            std::vector<std::string>{KindName(kMonitorKindPort) + " (1)"});
}

TEST(MonitorTree, PausedTemplatesNeedBothFilterBits) {
  EngineData model;
  AddMonitor(model, 1, kMonitorKindPort, "base", kMonitorPaused | kMonitorTemplate);
  test::MemoryTreeRows tree;
  FillMonitorTree(tree, model, 0, kTreeFilterTemplates, 0);
  EXPECT_EQ(tree.Size(), 2u);
  FillMonitorTree(tree, model, 0, kTreeFilterTemplates | kTreeFilterPaused, 0);
  const auto templates = tree.Children(TreeRowTree::kNoRow)[1];
  const auto row = tree.Children(tree.Children(templates)[0])[0];
  EXPECT_EQ(tree.Row(row)->caption, "base");
  EXPECT_EQ(tree.Row(row)->flags, kTreeRowItalic);
  EXPECT_EQ(tree.Row(row)->imageIndex, 0);
}

// A root counts its responses: two of one kind read "Responses (2)", not
// the one kind group they share.
TEST(ResponseTree, RootsCountTheirResponses) {
  EngineData model;
  test::MemoryTreeRows tree;
  FillResponseTree(tree, model, 0, 0, 0);
  EXPECT_EQ(Captions(tree, TreeRowTree::kNoRow), (std::vector<std::string>{"Responses (0)", "Templates (0)"}));
  const auto add = [&model](std::int16_t id, std::uint8_t kind, std::uint32_t options) {
    auto r = std::make_unique<ResponseObject>();
    r->Image().id = id;
    r->Image().kind = kind;
    r->Image().options = options;
    r->SetName("r" + std::to_string(id));
    model.InsertResponseAtHead(std::move(r));
  };
  add(1, kResponseKindMail, 0);
  add(2, kResponseKindMail, 0);
  add(3, kResponseKindProcess, 0);
  add(4, kResponseKindMail, kResponseTemplate);
  add(5, kResponseKindMail, kResponseDeleted);
  FillResponseTree(tree, model, 0, kTreeFilterTemplates, 0);
  EXPECT_EQ(Captions(tree, TreeRowTree::kNoRow), (std::vector<std::string>{"Responses (3)", "Templates (1)"}));
}

}  // namespace
}  // namespace qv
