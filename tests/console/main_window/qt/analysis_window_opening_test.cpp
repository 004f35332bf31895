// The main window reaches the data analysis window through "Tools > Data
// analysis" ({6, 0}) and the detail list through {19, 1}, each through its
// own ticks; a console restricted from data analysis withholds the item and
// never shows the window.
#include <gtest/gtest.h>

#include <QAction>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"
#include "console/information/detail_list.h"
#include "console/information/qt/details_window.h"
#include "console/reports/qt/analysis_window.h"
#include "tests/console/main_window/qt/main_window_fixture.h"

namespace qv {
namespace {

class AnalysisWindowOpeningTest : public test::MainWindowFixture {
 protected:
  AnalysisWindowOpeningTest() : MainWindowFixture("analysis-window-opening-test") {}
  auto Mounted(bool restricted) {
    test::DatabaseBuilder builder;
    builder.settings.scansPerformed = 1;
    if (restricted) {
      builder.settings.engineOptions |= kEngineOptionWriteAccessDeny;
      builder.settings.restrictionWord = kRestrictDataAnalysis;
    } else {
      builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
    }
    builder.AddNode(test::MakeNode(1, "pc-01", 1, 0xFFFF));
    return MountedWindow(builder);
  }
};

TEST_F(AnalysisWindowOpeningTest, TheToolsItemOpensTheWindowAndTheViewerTakesItems) {
  auto window = Mounted(false);
  QAction* item = window->findChild<QAction*>("Dataanalysis2");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  item->trigger();
  window->Tick();
  window->Tick();
  const auto analysis = OpenWindowsOf<TAnalysisUI>(*window, 6);
  ASSERT_EQ(analysis.size(), 1u);
  EXPECT_TRUE(analysis[0]->isVisible());
  EXPECT_EQ(analysis[0]->ResultTree().Size(), 0u) << "{6, 0} runs no report";

  PostDetailedInformation(window->Core().MainRecord(), "Scan", std::string("<p>done</p>"), DateTime(46000));
  window->Tick();
  window->Tick();
  const auto details = OpenWindowsOf<TDetails>(*window, kDetailsGroup);
  ASSERT_EQ(details.size(), 1u);
  EXPECT_TRUE(details[0]->isVisible());
  EXPECT_EQ(details[0]->StatusText(0), "1 items");
}

TEST_F(AnalysisWindowOpeningTest, ARestrictedConsoleNeverShowsTheWindow) {
  auto window = Mounted(true);
  QAction* item = window->findChild<QAction*>("Dataanalysis2");
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->isEnabled());
  window->Core().MainRecord().Post(6, 4, 0, 0);
  window->Tick();
  window->Tick();
  EXPECT_TRUE((OpenWindowsOf<TAnalysisUI>(*window, 6).empty()));
}

}  // namespace
}  // namespace qv
