#include "console/information/graph_collection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/presentation/graph_engine.h"
#include "console/information/graph_plot.h"

namespace qv {
namespace {

std::unique_ptr<GraphEngine> Graph(const std::string& name, bool visible = true, bool selected = false) {
  auto g = std::make_unique<GraphEngine>();
  g->SetName(name);
  g->AddPoint(1, 1);
  g->AddPoint(2, 3);
  g->SetVisible(visible);
  g->SetSelected(selected);
  return g;
}

TEST(GraphCollectionTest, TheFirstSelectedGraphWinsAndLaterOnesLoseTheMark) {
  GraphCollection list;
  list.Adopt(Graph("a"));
  list.Adopt(Graph("b", true, true));
  list.Adopt(Graph("c", true, true));
  EXPECT_EQ(list.Refresh(), list.At(1));
  EXPECT_FALSE(list.At(2)->Selected());
  EXPECT_EQ(list.ExtraGraphs(), 2);
}

TEST(GraphCollectionTest, WithoutASelectionTheFirstVisibleBecomesCurrent) {
  GraphCollection list;
  list.Adopt(Graph("hidden", false));
  list.Adopt(Graph("shown"));
  EXPECT_EQ(list.Refresh(), list.At(1));
  EXPECT_TRUE(list.At(1)->Selected());

  GraphCollection none;
  none.Adopt(Graph("x", false));
  none.Adopt(Graph("y", false));
  EXPECT_EQ(none.Refresh(), none.At(0));
  EXPECT_TRUE(none.At(0)->Visible());
}

TEST(GraphCollectionTest, ThePaletteRepeatsFromTheNinthExtraGraph) {
  GraphCollection list;
  list.SetPalette(GraphPlot::kPalette);
  list.Adopt(Graph("current", true, true));
  for (int i = 0; i < 10; ++i) list.Adopt(Graph("extra" + std::to_string(i)));
  list.Refresh();
  EXPECT_EQ(list.At(0)->Colour(), 0u);
  for (std::size_t i = 1; i <= 10; ++i) EXPECT_EQ(list.At(i)->Colour(), GraphPlot::kPalette[(i - 1) % 8]) << i;
  EXPECT_EQ(list.ExtraGraphs(), 10);

  // A pane keeps every colour black.
  GraphCollection pane;
  pane.Adopt(Graph("current", true, true));
  pane.Adopt(Graph("extra"));
  pane.Refresh();
  EXPECT_EQ(pane.At(1)->Colour(), 0u);
}

TEST(GraphCollectionTest, WithoutMultipleGraphsOnlyTheCurrentStaysShown) {
  GraphCollection list;
  list.allowMultiple = false;
  list.Adopt(Graph("a", true, true));
  list.Adopt(Graph("b"));
  list.Refresh();
  EXPECT_FALSE(list.At(1)->Visible());
  EXPECT_EQ(list.ExtraGraphs(), 0);
  EXPECT_TRUE(list.SelectGraph(list.At(1)->GraphId()));
  EXPECT_EQ(list.Current(), list.At(1));
  EXPECT_FALSE(list.At(0)->Visible());
}

TEST(GraphCollectionTest, CopiesTakeOversAndTakeOutsKeepOwnershipStraight) {
  GraphCollection list;
  // A copy: the sender keeps and frees its own graph.
  {
    auto sent = Graph("copied");
    sent->AddPoint(0, 5);  // out of order: the copy sorts its points
    EXPECT_EQ(list.AddGraphCopy(sent.get()), 1);
    EXPECT_EQ(list.AddGraphCopy(nullptr), -1);
  }
  ASSERT_EQ(list.Size(), 1u);
  EXPECT_EQ(list.At(0)->Points().front().x, 0.0);
  EXPECT_EQ(list.Current(), list.At(0));  // not laid out yet: it became current

  // Taken over: the list frees it.
  list.Adopt(Graph("adopted"));
  // Taken out: the caller owns it again.
  GraphEngine* adopted = list.At(1);
  std::shared_ptr<GraphEngine> back;
  EXPECT_TRUE(list.Take(adopted, &back));
  EXPECT_EQ(back.get(), adopted);
  EXPECT_FALSE(list.Take(adopted));
  EXPECT_EQ(list.Size(), 1u);

  // Removing by id frees; id 0 frees all.
  list.Adopt(std::move(back));
  EXPECT_EQ(list.RemoveGraph(list.At(0)->GraphId()), 1);
  EXPECT_EQ(list.At(0)->Name(), "adopted");
  EXPECT_EQ(list.RemoveGraph(0), 0);
  EXPECT_EQ(list.Current(), nullptr);
}

}  // namespace
}  // namespace qv
