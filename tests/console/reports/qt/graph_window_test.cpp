#include "console/reports/qt/graph_window.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "common/presentation/graph_engine.h"
#include "console/framework/tova_core.h"
#include "console/information/graph_collection.h"
#include "console/information/graph_pane.h"
#include "platform/date_time.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/qt/escape_drill.h"
#include "tests/support/statistics_bytes.h"
#include "tests/support/temp_home.h"

#include <fstream>

namespace qv {
namespace {

std::shared_ptr<GraphEngine> Series(const std::string& name, double level) {
  auto g = std::make_shared<GraphEngine>();
  g->SetName(name);
  for (int i = 0; i < 20; ++i) g->AddPoint(i, level + i % 3);
  g->SetPointRange(0, 0);
  g->SetVisible(true);
  return g;
}

class GraphWindowTest : public ::testing::Test {
 protected:
  GraphWindowTest() {
    entry_.group = 3;
    entry_.record = &record_;
    entry_.displayName = "Visualization Engine";
    bundle_ = services_.Bundle();
    GraphWindowContext context;
    context.trendFile = [] { return std::string("/data/net.ys3"); };
    context.trendEnabled = [this] { return trendEnabled_; };
    context.readGraphFile = [this](const std::string& path, const std::string&, GraphCollection& list,
                                   std::string&) {
      readPaths_.push_back(path);
      if (readResult_ > 0) list.Adopt(Series("Trend: devices", 5));
      return readResult_;
    };
    window_ = std::make_unique<TGraphUI>(entry_, bundle_, context);
    window_->resize(TGraphUI::kWidth, TGraphUI::kHeight);
  }

  // Order 2 handing the graph over as the order's payload.
  int32_t HandOver(std::shared_ptr<GraphEngine> graph) {
    const auto data = reinterpret_cast<OrderValue>(graph.get());
    return window_->HandleOrder({3, 2, data, 0, std::move(graph)});
  }
  GraphCollection& Graphs() { return window_->Pane().Graphs(); }

  TovaOrder record_;
  TovaActiveEditor entry_;
  test::RecordingServices services_;
  ConsoleServices bundle_;
  bool trendEnabled_ = true;
  int32_t readResult_ = 1;
  std::vector<std::string> readPaths_;
  std::unique_ptr<TGraphUI> window_;
};

TEST_F(GraphWindowTest, OrdersCopyTakeOverAndTakeOutGraphs) {
  // A copy: the sender frees its own graph afterwards.
  {
    auto sent = Series("copied", 1);
    EXPECT_EQ(window_->HandleOrder({3, 2, reinterpret_cast<OrderValue>(sent.get()), 1}), 1);
  }
  // Taken over from the payload: the window holds it alone now.
  auto handed = Series("handed", 10);
  std::weak_ptr<GraphEngine> watch = handed;
  GraphEngine* handedRaw = handed.get();
  EXPECT_EQ(HandOver(std::move(handed)), 1);
  ASSERT_EQ(Graphs().Size(), 2u);
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(window_->StatusText(0), "2 graphs");
  EXPECT_EQ(window_->StatusText(1), "2 graphs shown");
  EXPECT_EQ(window_->List().count(), 2);

  // Order 9 takes it out; nobody else holds it, so it is freed.
  EXPECT_EQ(window_->HandleOrder({3, 9, reinterpret_cast<OrderValue>(handedRaw), 0}), 1);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(Graphs().Size(), 1u);
  // A graph not in the list: not taken, nothing changes.
  GraphEngine stranger;
  EXPECT_EQ(window_->HandleOrder({3, 9, reinterpret_cast<OrderValue>(&stranger), 0}), 0);

  // Order 9 for the last visible graph closes the window.
  EXPECT_EQ(window_->HandleOrder({3, 9, reinterpret_cast<OrderValue>(Graphs().At(0)), 0}), 1);
  EXPECT_EQ(window_->Status(), -1);
  EXPECT_EQ(record_.Inline().command, TovaWindowBase::kCloseRefresh);
}

TEST_F(GraphWindowTest, ClosingFreesEveryGraph) {
  auto handed = Series("handed", 10);
  std::weak_ptr<GraphEngine> watch = handed;
  HandOver(std::move(handed));
  window_->close();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(window_->Status(), -1);
}

// The options' "Graph type" list and the plot's pop-up menu take the
// Escape that closes them; the graphs stay. Before, the window closed with
// the list and every graph shown was gone.
TEST_F(GraphWindowTest, EscapeClosesTheListOrTheMenuOnlyThenTheWindow) {
  HandOver(Series("a", 1));
  window_->show();
  QComboBox* types = nullptr;
  for (QComboBox* box : window_->findChildren<QComboBox*>()) {
    if (box->findText(QStringLiteral("Line and dots")) >= 0) types = box;
  }
  ASSERT_NE(types, nullptr);
  window_->findChild<QTabWidget*>()->setCurrentWidget(types->parentWidget());
  test::ExpectEscapeClosesOnlyTheList(*window_, *types);
  test::ExpectEscapeClosesOnlyWhatOpens(*window_, [&] {
    QTest::mouseClick(window_->windowHandle(), Qt::RightButton, {},
                      window_->Pane().mapTo(window_.get(), window_->Pane().rect().center()));
  });
  EXPECT_EQ(window_->List().count(), 1);
  test::PressEscape(*window_);
  EXPECT_EQ(window_->Status(), -1);
  EXPECT_TRUE(services_.messages.shown.empty()) << "nothing to apply, nothing asked";
}

TEST_F(GraphWindowTest, AFrozenWindowDeclinesItsOwnOrders) {
  HandOver(Series("a", 1));
  window_->SetFrozen(true);
  auto other = Series("b", 2);
  for (const int32_t command : {1, 2, 3, 9}) {
    EXPECT_EQ(window_->HandleOrder({3, command, reinterpret_cast<OrderValue>(other.get()), 1}), 0) << command;
  }
  EXPECT_EQ(Graphs().Size(), 1u);
  EXPECT_TRUE(readPaths_.empty());
  // Broadcasts still reach it.
  EXPECT_EQ(window_->HandleOrder({0, TovaWindowBase::kCloseWindow, 0, 0}), 0);
  EXPECT_EQ(window_->Status(), -1);
}

TEST_F(GraphWindowTest, TheTrendFileOpensWithItsStatusTexts) {
  EXPECT_EQ(window_->HandleOrder({3, 1, 0, 0}), 1);
  EXPECT_EQ(readPaths_, std::vector<std::string>{"/data/net.ys3"});
  EXPECT_EQ(Graphs().Size(), 1u);
  EXPECT_TRUE(services_.messages.shown.empty());

  struct Case {
    int32_t result;
    const char* text;
  };
  for (const Case& c : {Case{-10, "Error: The statistics file is corrupt."},
                        Case{-8, "The statistics file could not be opened"},
                        Case{0, "Error: The file could not be loaded"}}) {
    readResult_ = c.result;
    EXPECT_EQ(window_->OpenGraphFile("/data/x.ys3", false), c.result);
    EXPECT_EQ(window_->StatusText(3), c.text);
  }
  // Read all the same, but the engine does not write it.
  trendEnabled_ = false;
  readResult_ = 1;
  window_->OpenGraphFile("/data/net.ys3", false);
  ASSERT_EQ(services_.messages.shown.size(), 1u);
  EXPECT_EQ(services_.messages.shown[0].text, "The trend graph is currently disabled");
}

TEST_F(GraphWindowTest, DeleteKeepsTrendGraphs) {
  window_->HandleOrder({3, 1, 0, 0});
  HandOver(Series("Disk", 3));
  ASSERT_EQ(window_->List().count(), 2);
  window_->List().setCurrentRow(0);  // "Trend: devices"
  window_->DeleteFocusedGraph();
  EXPECT_EQ(Graphs().Size(), 2u);
  window_->List().setCurrentRow(1);
  window_->DeleteFocusedGraph();
  ASSERT_EQ(Graphs().Size(), 1u);
  EXPECT_EQ(Graphs().At(0)->Name(), "Trend: devices");
}

TEST_F(GraphWindowTest, CopiesTakeTheDataAndTheRenderingWithoutTheCross) {
  auto g = Series("Load", 2);
  g->SetTracking(true);
  HandOver(g);
  window_->show();
  window_->Pane().RenderNow();
  window_->CopyDataToClipboard();
  ASSERT_EQ(services_.clipboard.sets, 1);
  const std::string& text = services_.clipboard.text;
  EXPECT_EQ(text.rfind("\rVisualization: Load\rGraph information: \r\r\tLoad: \r\rX\tY\r", 0), 0u) << text;

  window_->CopyPicture();
  const QImage copied = QGuiApplication::clipboard()->image();
  EXPECT_FALSE(copied.isNull());
  EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), window_->Pane().LastImage());
}

TEST_F(GraphWindowTest, TheOptionsPageShowsAndChangesTheTypeOfTheChosenGraph) {
  auto line = Series("Load", 2);
  auto dots = Series("Dots", 5);
  dots->SetGraphType(0);
  auto bars = Series("Bars", 8);
  bars->SetGraphType(5);
  for (const auto& g : {line, dots, bars}) HandOver(g);
  window_->show();
  auto* graphs = window_->findChild<QComboBox*>(QStringLiteral("GraphOptions"));
  auto* types = window_->findChild<QComboBox*>(QStringLiteral("GraphTypeList"));
  ASSERT_TRUE(graphs != nullptr && types != nullptr);
  ASSERT_EQ(graphs->count(), 3);
  const struct {
    int index;
    bool enabled;
    const char* shown;
  } cases[] = {{0, true, "Line"}, {1, true, "Dot"}, {2, false, "Vertical bar"}, {0, true, "Line"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(graphs->itemText(c.index).toStdString());
    graphs->setCurrentIndex(c.index);
    EXPECT_EQ(types->isEnabled(), c.enabled);
    // What the box shows: its entry, or for a fixed type the type's name.
    const QString shown = types->currentIndex() >= 0 ? types->currentText() : types->placeholderText();
    EXPECT_EQ(shown.toStdString(), c.shown);
  }
  // The list holds the four types a user may choose.
  EXPECT_EQ(types->count(), 4);
  // A bar graph's type cannot be changed.
  graphs->setCurrentIndex(2);
  emit types->activated(1);
  EXPECT_EQ(bars->GraphType(), 5);
  // A type chosen applies to the graph picked, and a refresh keeps it.
  graphs->setCurrentIndex(1);
  types->setCurrentIndex(3);
  emit types->activated(3);
  EXPECT_EQ(dots->GraphType(), 3);
  window_->Pane().RefreshGraphs();
  graphs->setCurrentIndex(1);
  EXPECT_EQ(types->currentText().toStdString(), "Line and rectangles");
  EXPECT_EQ(line->GraphType(), 1);
}

TEST_F(GraphWindowTest, ZoomButtonsMoveTheScrollBar) {
  HandOver(Series("Load", 2));
  window_->ZoomBy(1);
  EXPECT_EQ(window_->ScrollBar().pageStep(), 50);
  window_->ZoomBy(-1);
  EXPECT_EQ(window_->ScrollBar().pageStep(), 100);
  for (int i = 0; i < 8; ++i) window_->ZoomBy(1);
  EXPECT_EQ(window_->ScrollBar().pageStep(), 1);
  // The information lines follow the zoom.
  EXPECT_FALSE(window_->Pane().Information().Lines().empty());
}

TEST_F(GraphWindowTest, ZoomInDrawsTheLineThroughTheZoomedRange) {
  // A series of a few points: the first zoom shows 1 % to 51 % of its span,
  // where no point lies, yet the lines between them cross it.
  auto g = std::make_shared<GraphEngine>();
  g->SetName("Sparse");
  for (const auto& [x, y] : {std::pair{0.0, 10.0}, {80.0, 90.0}, {100.0, 20.0}}) g->AddPoint(x, y);
  g->SetPointRange(0, 0);
  g->SetVisible(true);
  HandOver(g);
  window_->show();
  QPushButton* in = nullptr;
  for (QPushButton* button : window_->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("In")) in = button;
  }
  ASSERT_NE(in, nullptr);
  in->click();
  ASSERT_EQ(window_->ScrollBar().pageStep(), 50);

  GraphPane& pane = window_->Pane();
  pane.RenderNow();
  const QImage& image = pane.LastImage();
  const GraphPlot& plot = pane.Plot();
  ASSERT_GT(plot.PlotWidth(), 100);
  // Every column of the plot holds a piece of the black line (the columns
  // at its two edges aside: a cut end is truncated to a whole pixel, and a
  // line's last pixel is left out).
  int columnsWithLine = 0;
  for (int x = 2; x < plot.PlotWidth() - 1; ++x) {
    bool line = false;
    for (int y = 0; y <= plot.PlotHeight() && !line; ++y) {
      line = image.pixel(plot.ScreenX(x), plot.ScreenY(y)) == qRgb(0, 0, 0);
    }
    columnsWithLine += line;
  }
  EXPECT_EQ(columnsWithLine, plot.PlotWidth() - 3);
}

TEST_F(GraphWindowTest, TheInformationLineRotates) {
  HandOver(Series("Load", 2));
  const std::string first = window_->RegressionInfo();
  EXPECT_EQ(first.rfind("Load: ", 0), 0u) << first;
  window_->RotateInformation();
  EXPECT_NE(window_->RegressionInfo(), first);
  window_->LaunchInformationWindow();
  ASSERT_EQ(services_.messages.shown.size(), 1u);
  EXPECT_NE(services_.messages.shown[0].text.find("Graph points, entire graph: 20"), std::string::npos);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A graph window over the statistics-file reader itself.
class GraphWindowFileTest : public ::testing::Test {
 protected:
  GraphWindowFileTest() {
    entry.group = 3;
    entry.record = &record;
    bundle = services.Bundle();
  }
  TovaOrder record;
  TovaActiveEditor entry;
  test::RecordingServices services;
  ConsoleServices bundle;
};

TEST_F(GraphWindowFileTest, CorruptAndMissingStatisticsFilesAreReportedInTheStatusBar) {
  TGraphUI window(entry, bundle, {});
  test::TempFolder folder;
  const std::string corrupt = (folder.Path() / "bad.ys3").string();
  std::ofstream(corrupt) << std::string(50, 'x');
  EXPECT_EQ(window.OpenGraphFile(corrupt, false), -10);
  EXPECT_EQ(window.StatusText(3), "Error: The statistics file is corrupt.");
  EXPECT_EQ(window.OpenGraphFile((folder.Path() / "none.ys3").string(), false), -8);
  EXPECT_EQ(window.StatusText(3), "The statistics file could not be opened");
  EXPECT_TRUE(window.Pane().Graphs().Empty());
}

// "Usage graphs" reads the trend file in the statistics folder as that
// folder is reached from the data folder: a link in its place that another
// account made is refused and said with its name, and a link at the file's
// name too; root's own link (an administrator's disk) is followed.
TEST_F(GraphWindowFileTest, TheTrendFileIsReadInTheStatisticsFolderAsReached) {
  test::TempHome home;
  test::TempFolder outside;
  const std::string bytes = test::StatisticsBytes(2, DateTime(46000.0));
  std::ofstream(outside.Path() / "net.ys3", std::ios::binary) << bytes;
  const std::filesystem::path statistics = home.Path() / "db";
  std::filesystem::create_directory_symlink(outside.Path(), statistics);
  ASSERT_EQ(::lchown(statistics.c_str(), 65534, static_cast<gid_t>(-1)), 0);
  GraphWindowContext context;
  context.trendFile = [&] { return (statistics / "net.ys3").string(); };
  context.trendFolder = [&] { return statistics.string(); };
  TGraphUI window(entry, bundle, context);
  window.HandleOrder({3, 1, 0, 0});
  EXPECT_TRUE(window.Pane().Graphs().Empty());
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_NE(services.messages.shown[0].text.find("owned by uid 65534"), std::string::npos)
      << services.messages.shown[0].text;
  EXPECT_NE(services.messages.shown[0].text.find(statistics.string()), std::string::npos);

  ASSERT_EQ(::lchown(statistics.c_str(), 0, static_cast<gid_t>(-1)), 0);
  window.HandleOrder({3, 1, 0, 0});
  EXPECT_EQ(window.Pane().Graphs().Size(), 2u);
  EXPECT_EQ(services.messages.shown.size(), 1u);

  // A link at the file's name is said too.
  std::filesystem::rename(outside.Path() / "net.ys3", outside.Path() / "other.ys3");
  std::filesystem::create_symlink(outside.Path() / "other.ys3", outside.Path() / "net.ys3");
  window.HandleOrder({3, 1, 0, 0});
  ASSERT_EQ(services.messages.shown.size(), 2u);
  EXPECT_NE(services.messages.shown[1].text.find("symbolic link"), std::string::npos)
      << services.messages.shown[1].text;
}

}  // namespace
}  // namespace qv
