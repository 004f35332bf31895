// The main window reaches the domain report window through the Tools item
// "Domain report" ({16, 1}) and its own ticks, over a mounted database; the
// window's Execute writes the page into the data folder. A console
// restricted from the domain report withholds the item and never shows the
// window.
#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>
#include <string>

#include "common/model/engine_data.h"
#include "common/presentation/html_engine.h"
#include "common/records/engine_data_store.h"
#include "console/reports/qt/domain_report_window.h"
#include "tests/console/main_window/qt/main_window_fixture.h"

namespace qv {
namespace {

class DomainReportOpeningTest : public test::MainWindowFixture {
 protected:
  DomainReportOpeningTest() : MainWindowFixture("domain-report-opening-test") {}
  auto Mounted(bool restricted) {
    test::DatabaseBuilder builder;
    builder.settings.scansPerformed = 1;
    if (restricted) {
      builder.settings.engineOptions |= kEngineOptionWriteAccessDeny;
      builder.settings.restrictionWord = kRestrictDomainReport;
    } else {
      builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
    }
    builder.AddNode(test::MakeNode(1, "pc-01", 1, 0xFFFF));
    return MountedWindow(builder);
  }
};

TEST_F(DomainReportOpeningTest, TheToolsItemOpensTheWindowAndExecuteWritesThePage) {
  auto window = Mounted(false);
  QAction* item = window->findChild<QAction*>("Domainreport2");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  item->trigger();
  window->Tick();
  window->Tick();
  const auto reports = OpenWindowsOf<TDomainReport>(*window, 16);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0]->isVisible());
  reports[0]->AutoLaunch().setChecked(false);
  reports[0]->WarnOverwrite().setChecked(false);
  reports[0]->SelectReports(kSelectManagementReports);
  const DomainReportRun run = reports[0]->CreateReportClick();
  EXPECT_EQ(run.close, HTMLEngine::kDone);
  EXPECT_TRUE(std::filesystem::exists(reports[0]->FileName().text().toStdString()));
  EXPECT_EQ(reports[0]->Report().ObjectIds().size(), 1u) << "the mounted device is covered";
}

TEST_F(DomainReportOpeningTest, ARestrictedConsoleNeverShowsTheWindow) {
  auto window = Mounted(true);
  QAction* item = window->findChild<QAction*>("Domainreport2");
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->isEnabled());
  window->Core().MainRecord().Post(16, 1, 0, 0);
  window->Tick();
  window->Tick();
  EXPECT_TRUE((OpenWindowsOf<TDomainReport>(*window, 16).empty()));
}

}  // namespace
}  // namespace qv
