// The domain report window off screen over a model built by hand, opened and
// fed through the window-kind registry as the main window's drain would: a
// fresh window, its orders, the menus and the filter boxes, the overwrite
// question, Execute with and without the launch, the error box, Escape and
// the restricted console.
#include "console/reports/qt/domain_report_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/presentation/html_engine.h"
#include "common/records/engine_data_store.h"
#include "console/framework/field_chooser.h"
#include "console/framework/tova_core.h"
#include "platform/data_folder.h"
#include "tests/console/lists/list_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/file_contents.h"
#include "tests/support/html_check.h"
#include "tests/support/qt/escape_drill.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

constexpr int32_t kGroup = 16;

class DomainReportWindowTest : public ::testing::Test {
 protected:
  DomainReportWindowTest() {
    lists.model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
    lists.model.store.lastScanTimeTag = 0x40000000;
    for (DomainWorkGroup* d = lists.model.FirstDomain(); d != nullptr; d = d->Next()) d->lastSeen = TimeTag::FromRaw(0x40000000);
    lists.AddDomain("lab", 1)->lastSeen = TimeTag::FromRaw(0x40000000);
    lists.AddDomain("gone", 2);  // not seen in the last scan
    lists.AddNode(1, 1, "ws-01", 1);
    lists.AddNode(0, 20, "anna", 1);
    lists.model.RebuildNodeIndex();
    FieldChooserElement* memory = choosers.devices.AddOrUpdate(13, 5, 0, 80, "Memory", "Installed memory");
    memory->report = true;
    memory->reportName = "Memory";
    FieldChooserElement* description = choosers.users.AddOrUpdate(11, 1, 0, 80, "Description", "Description");
    description->report = true;
    description->reportName = "Description";
    bundle = services.Bundle();
    core = std::make_unique<TovaCore>(nullptr);
    core->RegisterFactory(kGroup, [this](TovaActiveEditor& entry) -> TovaWindow* {
      return new TDomainReport(entry, bundle, lists, choosers, nullptr, "https://example.invalid/");
    });
  }
  ~DomainReportWindowTest() override {
    core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  int32_t Order(int32_t command) { return core->Dispatch(kGroup, {kGroup, command, 0, 0}); }
  std::vector<TDomainReport*> Windows() {
    std::vector<TDomainReport*> windows;
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group == kGroup) windows.push_back(dynamic_cast<TDomainReport*>(entry->window));
    }
    return windows;
  }
  TDomainReport& Window() { return *Windows().at(0); }
  std::string File() const { return (DataFolder() / TDomainReport::kDefaultFile).string(); }

  test::TempHome home;
  test::FakeListSettings lists;
  FieldChooserMainControl choosers;
  test::RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
};

TEST_F(DomainReportWindowTest, FreshWindowAndItsOrders) {
  EXPECT_EQ(Order(1), 1);
  TDomainReport& window = Window();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.size(), QSize(TDomainReport::kWidth, TDomainReport::kHeight));
  EXPECT_EQ(window.minimumSize(), QSize(TDomainReport::kMinimumWidth, TDomainReport::kMinimumHeight));
  EXPECT_EQ(window.windowTitle().toStdString(), "Domain Report");
  EXPECT_EQ(window.Pages().currentIndex(), 0);
  EXPECT_EQ(window.Pages().tabText(1).toStdString(), "Filters && Options");
  EXPECT_EQ(window.StatusText(0), "0 reports");
  EXPECT_EQ(window.StatusText(1), "All domains");
  EXPECT_EQ(window.StatusText(2), "All types");
  EXPECT_EQ(window.StatusText(3), File());
  EXPECT_EQ(DomainReport::CheckedRows(window.Report().Domains()).size(), 4u);
  EXPECT_EQ(DomainReport::CheckedRows(window.Report().Types()).size(), 17u);
  EXPECT_EQ(window.IncludeObsolete().text().toStdString(), "Include obsolete items ");
  EXPECT_EQ(window.ReportInformation().toPlainText().toStdString(),
            "Select reports to generate\nPress 'Execute' to build the report");
  // Other commands of the kind are declined; data changes refill nothing.
  EXPECT_EQ(Order(2), 0);
  window.Report().Domains().SetCheckState(window.Report().Domains().Children(TreeRowTree::kNoRow).at(0),
                                          RowCheckState::kUnchecked);
  core->Dispatch(0, {0, TovaWindowBase::kDataChanged, 0, 0});
  EXPECT_EQ(DomainReport::CheckedRows(window.Report().Domains()).size(), 3u);
  EXPECT_EQ(window.StatusText(1), "3 domains");
  // A stuck window declines: another opens.
  window.SetFrozen(true);
  EXPECT_EQ(Order(1), 1);
  EXPECT_EQ(Windows().size(), 2u);
}

TEST_F(DomainReportWindowTest, MenusSelectBoxesAndInformation) {
  Order(1);
  TDomainReport& window = Window();
  QAction* selectDevices = nullptr;
  QAction* unselectAll = nullptr;
  for (QAction* action : window.SelectMenu().actions()) {
    if (action->data().toInt() == kSelectDeviceReports) selectDevices = action;
    if (action->data().toInt() == kUnselectAllReports) unselectAll = action;
  }
  ASSERT_NE(selectDevices, nullptr);
  ASSERT_EQ(window.ReportsMenu().actions().size(), 8);
  selectDevices->trigger();
  EXPECT_EQ(window.StatusText(0), "1 reports");
  window.SelectReports(kSelectUserReports);
  EXPECT_EQ(window.StatusText(0), "2 reports");
  unselectAll->trigger();
  EXPECT_EQ(window.StatusText(0), "0 reports");

  window.ReportList().setCurrentIndex(
      window.ReportList().RowModel()->IndexOf(window.Report().ReportItem(13)));
  EXPECT_EQ(window.ReportInformation().toPlainText().toStdString(), "Memory:\nInstalled memory");

  // The dependent boxes.
  window.ServerDivide().setChecked(false);
  EXPECT_FALSE(window.ShowClientServerRatio().isEnabled());
  window.IncludeNPV().setChecked(false);
  EXPECT_FALSE(window.NPVRate().isEnabled());
  window.IncludeOffline().setChecked(false);
  EXPECT_FALSE(window.IncludeObsolete().isEnabled());

  // "Offline domains" off rebuilds the list without "gone", all unchecked.
  window.DomainOffline().click();
  EXPECT_EQ(window.Report().DomainCount(), 3);
  EXPECT_TRUE(DomainReport::CheckedRows(window.Report().Domains()).empty());
  EXPECT_EQ(window.StatusText(1), "0 domains");
  window.DomainsAllNoneClick(true);
  EXPECT_EQ(window.StatusText(1), "All domains");
  window.TypeAllNoneClick(false);
  EXPECT_EQ(window.StatusText(2), "0 types");

  window.DataAnalysisClick();
  std::vector<TovaOrderItem> orders = core->OpenWindows().at(0)->record->TakeOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0], (TovaOrderItem{6, 0, 0, 0, nullptr}));
}

TEST_F(DomainReportWindowTest, ExecuteWithoutAReportWritesAndOpensTheSummaryPage) {
  Order(1);
  TDomainReport& window = Window();
  EnsureDataFolder();
  window.CreateReport().click();
  EXPECT_TRUE(services.messages.shown.empty());
  EXPECT_EQ(services.shell.opened, std::vector<std::string>{File()});
  const std::string page = test::ReadFile(File());
  EXPECT_NE(page.find("Domain report"), std::string::npos);
  EXPECT_NE(page.find(">Report settings<"), std::string::npos);
  EXPECT_NE(page.find(">Overview<"), std::string::npos);
  EXPECT_EQ(page.find(">Device reports<"), std::string::npos);
  EXPECT_NE(page.find("</body></html>"), std::string::npos);
  const test::HtmlCheck check = test::CheckHtml(page);
  EXPECT_TRUE(check.problems.empty()) << test::ProblemText(check);
}

TEST_F(DomainReportWindowTest, ExecuteAsksBeforeOverwritingAndOpensTheWholePage) {
  Order(1);
  TDomainReport& window = Window();
  window.SelectReports(kSelectDeviceReports);
  EnsureDataFolder();
  std::ofstream(File()) << "old";
  services.messages.answers.push_back(MessageResult::kNo);
  EXPECT_EQ(window.CreateReportClick().open, 0);
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].caption, "File exists");
  EXPECT_EQ(services.messages.shown[0].text, File() + " already exists.\n\nOverwrite?");
  EXPECT_EQ(test::ReadFile(File()), "old");
  EXPECT_TRUE(services.shell.opened.empty());

  // No question when the box is off.
  window.WarnOverwrite().setChecked(false);
  const DomainReportRun run = window.CreateReportClick();
  EXPECT_EQ(run.close, HTMLEngine::kDone);
  EXPECT_EQ(services.messages.shown.size(), 1u);
  const std::string page = test::ReadFile(File());
  EXPECT_NE(page.find("Domain report"), std::string::npos);
  EXPECT_NE(page.find("</body></html>"), std::string::npos);
  EXPECT_EQ(services.shell.opened, std::vector<std::string>{File()});

  window.AutoLaunch().setChecked(false);
  EXPECT_EQ(window.CreateReportClick().close, HTMLEngine::kDone);
  EXPECT_EQ(services.shell.opened.size(), 1u) << "launch off opens nothing";
}

TEST_F(DomainReportWindowTest, PageThatCannotBeWrittenIsReportedAndNotOpened) {
  Order(1);
  TDomainReport& window = Window();
  const std::string file = (home.Path() / "none" / "report.htm").string();
  window.FileName().setText(QString::fromStdString(file));
  EXPECT_EQ(window.StatusText(3), file);
  window.SelectReports(kSelectAllReports);
  EXPECT_EQ(window.CreateReportClick().open, HTMLEngine::kCannotCreate);
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_NE(services.messages.shown[0].text.find(file), std::string::npos);
  EXPECT_NE(services.messages.shown[0].text.find("No such file or directory"), std::string::npos);
  EXPECT_EQ(services.messages.shown[0].icon, MessageIcon::kError);
  EXPECT_TRUE(services.shell.opened.empty());
}

TEST_F(DomainReportWindowTest, BrowseEscapeAndHelp) {
  Order(1);
  TDomainReport& window = Window();
  services.files.saveAnswer = "/tmp/chosen.htm";
  window.BrowseFileName();
  EXPECT_EQ(services.files.asked, std::vector<std::string>{"Specify filename|Web page files|*.htm;*html"});
  EXPECT_EQ(window.StatusText(3), "/tmp/chosen.htm");
  test::PressEscape(window);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.Status(), -1);
  core->Refresh();
  EXPECT_TRUE(Windows().empty());
}

TEST_F(DomainReportWindowTest, RestrictedConsoleNeverShowsTheWindow) {
  lists.model.store.engineOptions |= kEngineOptionWriteAccessDeny;
  lists.model.store.restrictionWord = kRestrictDomainReport;
  ASSERT_TRUE(lists.model.IsRestrictedClient());
  EXPECT_EQ(Order(1), 0);
  ASSERT_EQ(Windows().size(), 1u);
  EXPECT_FALSE(Window().isVisible());
  EXPECT_EQ(Window().Status(), -2);
  EXPECT_FALSE(Window().CreateReport().isEnabled());
  EXPECT_EQ(Window().CreateReportClick().open, 0);
  core->Refresh();
  EXPECT_TRUE(Windows().empty());
}

}  // namespace
}  // namespace qv
