// The network search window off screen: the main window's "Network search"
// items open it with their kind, a search runs on the recorded machines
// through the real batch engine and merges per device, "Abort" and the
// caption turn while the job runs, a close during a job waits for its end
// and lowers the busy count exactly once, refusals come as message boxes,
// and no copy holds the connect-as password.
#include "console/tools/qt/data_finder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QThread>
#include <algorithm>
#include <set>
#include <tuple>

#include "common/connectors/batch_query.h"
#include "common/connectors/interface_boundary.h"
#include "common/base/fixed_text.h"
#include "console/tools/qt/select_data_dialog.h"
#include "platform/registry_store.h"
#include "platform/share_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/handed_file.h"
#include "tests/support/temp_home.h"
#include "console/framework/qt/batch_window.h"
#include "console/framework/qt/wmi_status_window.h"
#include "console/main_window/main_window_controls.h"
#include "tests/console/tools/qt/tool_window_fixture.h"
#include "tests/support/wmi_fixtures.h"

namespace qv {
namespace {

class DataFinderTest : public test::ToolWindowFixture {
 protected:
  DataFinderTest() : recorded_("QUORVANTIS_WMI_RECORDED", test::RecordedMachinesFixture().string()) {
    MountDatabase();
    StartCore();
    BatchWorkerOptions workers;
    workers.library.fileName = QV_PERNSOLL_PATH;
    core->RegisterFactory(0, BatchWindow::Factory([] { return nullptr; }, workers));
    core->RegisterFactory(8, TDataFinder::Factory(bundle, *settings));
  }
  // Opens a window of kind `command` the way the main window's menu item
  // does: its control's click posts into the main record, the drain hands
  // the order to the registry.
  TDataFinder* OpenFromMenu(const char* control) {
    for (const MainWindowControl& item : MainWindowControls()) {
      if (std::string_view(item.name) == control) CreateMenuOrderFast(core->MainRecord(), item, false, "");
    }
    const std::size_t before = Count(8);
    Pump();
    EXPECT_EQ(Count(8), before + 1);
    return Open<TDataFinder>(8, before);
  }
  void Pump() {
    core->DrainOrders([this](const TovaOrderItem& order) {
      if (order.group == 0) mainOrders.push_back(order.command);
    });
    core->Refresh();
  }
  // Drains, ticks the engine and polls until the window's job has ended.
  void RunToEnd(TDataFinder& window) {
    QElapsedTimer clock;
    clock.start();
    while (window.Running() && clock.elapsed() < 20000) {
      Pump();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(10);
      window.CheckSearch();
    }
    Pump();
    ASSERT_FALSE(window.Running());
  }
  // Searches `filter` in a new window of `control` and waits for the end.
  TDataFinder* Searched(const char* control, const char* filter = "finder") {
    TDataFinder* window = OpenFromMenu(control);
    if (window == nullptr) return nullptr;
    window->DeviceFilter().setCurrentText(QString::fromLatin1(filter));
    window->SearchButton().click();
    RunToEnd(*window);
    return window;
  }
  // The text of argument `i` of the window's method job.
  static std::string Argument(TDataFinder& window, std::size_t i) {
    const Variant& argument = window.Job()->MethodArguments.at(i);
    if (argument.type == kVariantText) return Utf16ToUtf8(argument.text);
    return "int:" + std::to_string(argument.int32Value);
  }
  // The captions of the enabled, visible items of a menu ("-" separators).
  static std::string EnabledItems(QMenu& menu) {
    std::string text;
    for (QAction* item : menu.actions()) {
      if (item->isSeparator()) {
        text += "-|";
      } else if (item->isVisible() && item->isEnabled()) {
        text += item->iconText().toStdString() + "|";
      }
    }
    return text;
  }
  int Seen(int32_t command) const {
    return static_cast<int>(std::count(mainOrders.begin(), mainOrders.end(), command));
  }

  test::ScopedVariable recorded_;
  std::vector<int32_t> mainOrders;
};

TEST_F(DataFinderTest, NetworkSearchItemsOpenAWindowOfTheirKind) {
  const std::vector<std::tuple<const char*, const char*, const char*, const char*>> items = {
      {"Filesandfolders1", "Ctrl+Alt+F", "Find File", "SearchFile"},
      {"Diskandprintershares1", "Ctrl+Alt+D", "Find Share", "SearchShare"},
      {"Runningprocesses1", "Ctrl+Alt+P", "Find Process", "SearchProcess"},
      {"Installedservices1", "Ctrl+Alt+S", "Find Service", "SearchService"},
      {"Multimediacodecs1", "Ctrl+Alt+C", "Find Codec", "SearchCodec"},
  };
  for (const auto& [control, key, caption, page] : items) {
    SCOPED_TRACE(control);
    for (const MainWindowControl& item : MainWindowControls()) {
      if (std::string_view(item.name) == control) EXPECT_STREQ(item.menu, "Network search");
    }
    EXPECT_EQ(QKeySequence(QString::fromLatin1(ControlShortcut(control))).toString(), QString::fromLatin1(key));
    TDataFinder* window = OpenFromMenu(control);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Caption(), caption);
    for (const char* other : {"SearchFile", "SearchShare", "SearchProcess", "SearchService", "SearchCodec"}) {
      EXPECT_EQ(window->findChild<QWidget*>(QString::fromLatin1(other))->isVisibleTo(window),
                std::string_view(other) == page);
    }
    // The kind is fixed; command 3 selects none.
    EXPECT_EQ(window->HandleOrder({8, 3, 0, 0}), 0);
    EXPECT_EQ(window->HandleOrder({8, std::string_view(control) == "Filesandfolders1" ? 2 : 1, 0, 0}), 0);
    EXPECT_FALSE(window->ActionMenu().actions().isEmpty());
  }
  // A stuck window leaves its kind's order to a second window.
  TDataFinder* first = Open<TDataFinder>(8, 3);
  first->StickAction()->trigger();
  EXPECT_EQ(first->HandleOrder({8, 5, 0, 0}), 0);
  EXPECT_NE(OpenFromMenu("Installedservices1"), first);
}

TEST_F(DataFinderTest, ServiceSearchMergesEachDeviceThroughTheBatchEngine) {
  TDataFinder* window = OpenFromMenu("Installedservices1");
  ASSERT_NE(window, nullptr);
  window->Field("ComboBox8").setCurrentText(QStringLiteral("*"));
  window->DeviceFilter().setCurrentText(QStringLiteral("finder,unknown-host"));
  window->SearchButton().click();
  ASSERT_TRUE(window->Running());
  EXPECT_EQ(window->SearchButton().text(), "Abort");
  EXPECT_TRUE(window->Frozen()) << "a search sticks the window";
  const BatchQuery& job = *window->Job();
  EXPECT_EQ(job.Namespace, u"\\root\\cimv2");
  EXPECT_EQ(job.UseDeviceSecurity, 1);
  EXPECT_EQ(job.JobFlags & kJobOwnDeadline, 0);
  EXPECT_NE(window->LatestQuery().find("FROM Win32_BaseService"), std::string::npos);
  RunToEnd(*window);

  EXPECT_EQ(window->StatusText(3), "Ready. 1 computers returned with data");
  EXPECT_EQ(window->SearchButton().text(), "Search");
  EXPECT_EQ(window->ResultsBox().title(), "Results");
  EXPECT_FALSE(window->MonitorButton().isVisibleTo(window));
  EXPECT_EQ(Seen(1000), 1);
  EXPECT_EQ(Seen(1001), 1);
  RowTree& tree = window->Tree();
  const auto devices = tree.Children(TreeRowTree::kNoRow);
  ASSERT_EQ(devices.size(), 2u);
  for (const auto device : devices) {
    const TreeRowRecord& row = *tree.Row(device);
    if (row.caption.rfind("finder", 0) == 0) {
      EXPECT_EQ(row.caption, "finder (8 items)");
      EXPECT_EQ(row.imageIndex, 8);
      std::set<int> icons;
      for (const auto child : tree.Children(device)) icons.insert(tree.Row(child)->imageIndex);
      EXPECT_EQ(icons, (std::set<int>{15, 16, 17}));
    } else {
      EXPECT_EQ(row.imageIndex, 5);
      const auto children = tree.Children(device);
      ASSERT_EQ(children.size(), 1u);
      // The failed device's row says why (the reason depends on how the
      // name fails to resolve here).
      const std::string& caption = tree.Row(children[0])->caption;
      EXPECT_EQ(caption.rfind("Nothing found: ", 0), 0u) << caption;
      EXPECT_GT(caption.size(), std::string("Nothing found: ").size()) << caption;
    }
  }
  // The fields and the filter became histories; a stuck window stays stuck.
  EXPECT_EQ(settings->searchHistory[0], std::vector<std::string>{"*"});
  EXPECT_EQ(settings->history, std::vector<std::string>{"finder,unknown-host"});
  EXPECT_TRUE(window->Frozen());

  // "Monitor" and "Execute in WMI browser" post their orders with texts.
  window->ExecuteWMI();
  Pump();
  EXPECT_TRUE(window->DeviceFilter().isEnabled());

  // An action on a result row runs a method job on its device; its poll
  // shows the method's answer.
  ASSERT_TRUE(window->SelectFirstResult());
  services.messages.answers.push_back(MessageResult::kYes);
  window->PerformAction(2);  // "Pause service"
  ASSERT_TRUE(window->Running());
  EXPECT_EQ(window->Job()->Targets, std::vector<std::string>{"finder"});
  EXPECT_EQ(window->Job()->QueryText, u"20");
  EXPECT_EQ(window->SearchButton().text(), "Search") << "an action keeps the button's caption";
  RunToEnd(*window);
  EXPECT_EQ(window->StatusText(3), "Completed: Success");
  EXPECT_EQ(Seen(1000), 1) << "an action does not raise the busy count";
}

TEST_F(DataFinderTest, AbortMarksTheProgressUntilTheJobEnds) {
  TDataFinder* window = OpenFromMenu("Runningprocesses1");
  ASSERT_NE(window, nullptr);
  window->DeviceFilter().setCurrentText(QStringLiteral("finder"));
  window->AutoTimeout().setChecked(false);
  window->SearchButton().click();
  ASSERT_TRUE(window->Running());
  EXPECT_NE(window->Job()->JobFlags & kJobOwnDeadline, 0);
  EXPECT_EQ(window->Job()->DeadlineMinutes, 59);
  // Not handed to the engine yet: the job reads as running.
  window->CheckSearch();
  EXPECT_EQ(window->ResultsBox().title(), "\\ Results");
  EXPECT_TRUE(window->MonitorButton().isVisibleTo(window));
  window->CheckSearch();
  EXPECT_EQ(window->ResultsBox().title(), "/ Results");
  EXPECT_EQ(window->StatusText(3).rfind("[Aborting] ", 0), std::string::npos);
  window->SearchButton().click();  // "Abort"
  EXPECT_NE(window->Job()->JobFlags & kJobAbortRequested, 0);
  window->CheckSearch();
  EXPECT_EQ(window->StatusText(3).rfind("[Aborting] ", 0), 0u) << window->StatusText(3);
  RunToEnd(*window);
  EXPECT_EQ(Seen(1000), 1);
  EXPECT_EQ(Seen(1001), 1);
}

// "Monitor" opens the batch engine's status window of the running search,
// titled "Monitor | " and the search window's caption.
TEST_F(DataFinderTest, MonitorTitlesTheStatusWindowAfterTheSearch) {
  TDataFinder* window = OpenFromMenu("Installedservices1");
  ASSERT_NE(window, nullptr);
  window->DeviceFilter().setCurrentText(QStringLiteral("finder"));
  window->SearchButton().click();
  ASSERT_TRUE(window->Running());
  Pump();
  window->CheckSearch();
  ASSERT_TRUE(window->MonitorButton().isVisibleTo(window));
  window->MonitorButton().click();
  Pump();
  QStringList titles;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (dynamic_cast<TWMI_Status*>(widget) != nullptr) titles << widget->windowTitle();
  }
  EXPECT_EQ(titles, QStringList{QStringLiteral("Monitor | ") + window->windowTitle()});
  RunToEnd(*window);
}

TEST_F(DataFinderTest, CloseDuringAJobWaitsForItsEndAndLowersTheBusyCountOnce) {
  TDataFinder* window = OpenFromMenu("Installedservices1");
  ASSERT_NE(window, nullptr);
  window->DeviceFilter().setCurrentText(QStringLiteral("finder"));
  window->SearchButton().click();
  ASSERT_TRUE(window->Running());
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->Status(), 0) << "the window stays until its job is final";
  EXPECT_NE(window->Job()->JobFlags & kJobAbortRequested, 0);
  RunToEnd(*window);
  EXPECT_EQ(window->Status(), -1);
  EXPECT_EQ(Seen(1000), 1);
  EXPECT_EQ(Seen(1001), 1);
  Pump();
  EXPECT_EQ(Count(8), 0u);
}

TEST_F(DataFinderTest, RefusedSearchesPostNoJob) {
  struct Case {
    const char* control;
    const char* filter;
    const char* wql;
    const char* text;
    const char* caption;
  };
  const std::vector<Case> cases = {
      {"Installedservices1", "", "", "Search filter cannot be empty", "Error, filter"},
      {"Filesandfolders1", "finder", "", "Quorvantis Server Monitoring can not search for all files on a drive",
       "Error. Search prohibited"},
      {"Installedservices1", "finder", "State = 'x') OR (1=1", "The WQL condition has unbalanced parentheses",
       "Error, filter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TDataFinder* window = OpenFromMenu(c.control);
    ASSERT_NE(window, nullptr);
    window->DeviceFilter().setCurrentText(QString::fromLatin1(c.filter));
    window->Wql().setText(QString::fromLatin1(c.wql));
    services.messages.shown.clear();
    window->SearchButton().click();
    EXPECT_FALSE(window->Running());
    ASSERT_EQ(services.messages.shown.size(), 1u);
    EXPECT_EQ(services.messages.shown[0].text, c.text);
    EXPECT_EQ(services.messages.shown[0].caption, c.caption);
    window->StickAction()->trigger();  // the next case gets a new window
  }
  EXPECT_EQ(Seen(1000), 0);
}

TEST_F(DataFinderTest, CopiesHoldNoPassword) {
  TDataFinder* window = OpenFromMenu("Installedservices1");
  ASSERT_NE(window, nullptr);
  window->Credentials() = {"admin", "s3cret-pw"};
  window->DeviceFilter().setCurrentText(QStringLiteral("finder"));
  window->SearchButton().click();
  RunToEnd(*window);
  window->Copy1Click(false);
  EXPECT_NE(services.clipboard.text.find("finder (Login as 'admin') (8 items)"), std::string::npos)
      << services.clipboard.text;
  EXPECT_EQ(services.clipboard.text.find("s3cret-pw"), std::string::npos);
  for (int panel = 0; panel < 4; ++panel) EXPECT_EQ(window->StatusText(panel).find("s3cret-pw"), std::string::npos);
}

TEST_F(DataFinderTest, ParameterDialogActionsPostTheirMethodJobs) {
  struct Asked {
    int mode;
    std::string caption;
  };
  std::vector<Asked> asked;
  int choice = -1;  // the list entry chosen
  std::string target;
  int answer = QDialog::Accepted;
  auto script = [&](TSelectData& dialog) {
    asked.push_back({dialog.Mode(), dialog.windowTitle().toStdString()});
    if (choice >= 0) dialog.SelectBox().setCurrentIndex(choice);
    dialog.Target().setText(QString::fromStdString(target));
    return answer;
  };

  TDataFinder* processes = Searched("Runningprocesses1");
  ASSERT_NE(processes, nullptr);
  processes->SetDialogRunner(script);
  ASSERT_TRUE(processes->SelectResult("Process Id", "1234"));
  // "Set Priority" with "Below Normal": the integer 16384.
  choice = 1;
  processes->PerformAction(1);
  ASSERT_TRUE(processes->Running());
  EXPECT_EQ(asked.back().mode, 3);
  EXPECT_EQ(asked.back().caption, "Set priority for process on finder");
  EXPECT_EQ(processes->Job()->Operation, 6);
  EXPECT_EQ(Argument(*processes, 0), "SetPriority");
  EXPECT_EQ(Argument(*processes, 2), "\\\\finder\\root\\cimv2:Win32_Process.Handle=1234");
  EXPECT_EQ(Argument(*processes, 4), "Priority");
  EXPECT_EQ(Argument(*processes, 5), "int:16384");
  EXPECT_EQ(processes->Job()->UseDeviceSecurity, 0);
  // Another action while this one runs does nothing.
  processes->PerformAction(4);
  EXPECT_EQ(asked.size(), 1u);
  RunToEnd(*processes);
  EXPECT_EQ(processes->StatusText(3), "Completed: Success");

  // Cancel, and "Create process" without a program, post nothing.
  answer = QDialog::Rejected;
  processes->PerformAction(1);
  EXPECT_FALSE(processes->Running());
  answer = QDialog::Accepted;
  choice = -1;
  processes->PerformAction(4);
  EXPECT_EQ(asked.back().mode, 2);
  EXPECT_EQ(asked.back().caption, "Start new process on finder");
  EXPECT_FALSE(processes->Running());
  target = "c:\\tools\\report.exe /q";
  processes->PerformAction(4);
  ASSERT_TRUE(processes->Running());
  EXPECT_EQ(Argument(*processes, 0), "Create");
  EXPECT_EQ(Argument(*processes, 2), "\\\\finder\\root\\cimv2:Win32_Process");
  EXPECT_EQ(Argument(*processes, 4), "CommandLine");
  EXPECT_EQ(Argument(*processes, 5), "c:\\tools\\report.exe /q");
  RunToEnd(*processes);

  // "Change startup" passes the entry's text and asks no confirmation.
  TDataFinder* services_ = Searched("Installedservices1");
  ASSERT_NE(services_, nullptr);
  services_->SetDialogRunner(script);
  ASSERT_TRUE(services_->SelectResult("Name", "W32Time"));
  choice = 2;
  services.messages.shown.clear();
  services_->PerformAction(1);
  ASSERT_TRUE(services_->Running());
  EXPECT_EQ(asked.back().mode, 5);
  EXPECT_EQ(asked.back().caption, "Select new startup type");
  EXPECT_TRUE(services.messages.shown.empty());
  EXPECT_EQ(Argument(*services_, 0), "ChangeStartMode");
  EXPECT_EQ(Argument(*services_, 2), "\\\\finder\\root\\cimv2:Win32_BaseService.Name=\"W32Time\"");
  EXPECT_EQ(Argument(*services_, 5), "Automatic");
  RunToEnd(*services_);
  EXPECT_EQ(services_->StatusText(3), "Completed: Success");
}

// "Terminate process" on this machine: the local provider never ends a
// process, and the window says so as a failure with the reason instead of
// "Completed" with a code number.
TEST_F(DataFinderTest, ARefusedActionIsShownAsAFailureWithItsReason) {
  TDataFinder* window = Searched("Runningprocesses1", "localhost");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->SelectResult("Process Id", std::to_string(getpid())));
  services.messages.answers.push_back(MessageResult::kYes);
  window->PerformAction(3);  // "Terminate process"
  ASSERT_TRUE(window->Running());
  RunToEnd(*window);
  EXPECT_EQ(window->StatusText(3),
            "Failed: not supported: Win32_Process.Terminate does not run on this Linux machine");
}

// A temporary folder as finder's mount point, in this console's "\Shares"
// table.
class DataFinderFilesTest : public DataFinderTest {
 protected:
  DataFinderFilesTest() {
    std::filesystem::create_directories(mount.Path() / "c$" / "data");
    test::WriteFile(Report(), "quarterly");
  }
  std::filesystem::path Report() const { return mount.Path() / "c$" / "data" / "report.txt"; }
  void Map(bool on) {
    std::optional<RegistryKey> key;
    ASSERT_TRUE(RegistryStore::Local().OpenKey(kSharePathsKey, true, key).Ok());
    if (on) {
      ASSERT_TRUE(key->Write("finder", RegistryValue::String(mount.Path().string())).Ok());
    } else {
      ASSERT_TRUE(key->DeleteValue("finder").Ok());
    }
  }
  // The file search for "\data\" on the mapped device, run to its end.
  TDataFinder* SearchData() {
    Map(true);
    TDataFinder* window = OpenFromMenu("Filesandfolders1");
    if (window == nullptr) return nullptr;
    window->Field("PathBox").setCurrentText(QStringLiteral("\\data\\"));
    window->DeviceFilter().setCurrentText(QStringLiteral("finder"));
    window->SearchButton().click();
    RunToEnd(*window);
    return window;
  }
  test::TempFolder mount;
  test::TempFolder copies;
};

// The scanned machine put a link in its share that leads to a file of this
// machine: "Open file" hands the desktop nothing and says why in a box.
TEST_F(DataFinderFilesTest, ALinkInTheShareThatLeadsOutIsSaidInABoxAndNeverOpened) {
  TDataFinder* window = SearchData();
  ASSERT_NE(window, nullptr);
  test::TempFolder outside;
  test::WriteFile(outside.Path() / "shadow", "this machine's");
  std::filesystem::remove(Report());
  std::filesystem::create_symlink(outside.Path() / "shadow", Report());

  ASSERT_TRUE(window->SelectResult("Name", "c:\\data\\report.txt"));
  services.messages.shown.clear();
  window->PerformAction(1);
  EXPECT_TRUE(services.shell.opened.empty());
  EXPECT_EQ(window->StatusText(3), "Error: Access denied");
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_NE(services.messages.shown[0].text.find("it leads out of " + mount.Path().string()), std::string::npos)
      << services.messages.shown[0].text;
  EXPECT_NE(services.messages.shown[0].text.find("report.txt"), std::string::npos);
}

TEST_F(DataFinderFilesTest, FileActionsWorkOnMappedPathsAndFailOnOthersWithTheReason) {
  TDataFinder* window = SearchData();
  ASSERT_NE(window, nullptr);

  // Open: the shell gets the local file; an executable opens its folder.
  ASSERT_TRUE(window->SelectResult("Name", "c:\\data\\report.txt"));
  window->PerformAction(1);
  ASSERT_FALSE(services.shell.opened.empty());
  EXPECT_TRUE(test::SameFileAs(services.shell.opened.back(), Report())) << services.shell.opened.back();
  EXPECT_EQ(window->StatusText(3), "Executed successfully [\\\\finder\\c$\\data\\report.txt]");
  ASSERT_TRUE(window->SelectResult("Name", "c:\\data\\cleanup.bat"));
  window->PerformAction(1);
  EXPECT_TRUE(test::SameFileAs(services.shell.opened.back(), mount.Path() / "c$" / "data"))
      << services.shell.opened.back();
  EXPECT_TRUE(services.shell.started.empty()) << "nothing of the scanned machine runs";

  // Copy into the folder the picker chose, keeping the name.
  int mode = 0;
  std::string source;
  window->SetDialogRunner([&](TSelectData& dialog) {
    mode = dialog.Mode();
    source = dialog.Source().text().toStdString();
    dialog.ButtonBrowseClick();
    return static_cast<int>(QDialog::Accepted);
  });
  services.files.folderAnswer = copies.Path().string();
  ASSERT_TRUE(window->SelectResult("Name", "c:\\data\\report.txt"));
  services.messages.shown.clear();
  window->PerformAction(2);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(source, "\\\\finder\\c$\\data\\report.txt");
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text, "File successfully copied");
  EXPECT_EQ(test::ReadFile(copies.Path() / "report.txt"), "quarterly");

  // Delete asks first; Cancel keeps the file, OK deletes it.
  services.messages.shown.clear();
  services.messages.answers = {MessageResult::kCancel};
  window->PerformAction(3);
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text, "Delete: \\\\finder\\c$\\data\\report.txt?");
  EXPECT_EQ(services.messages.shown[0].buttons, MessageButtons::kOkCancel);
  EXPECT_TRUE(std::filesystem::exists(Report()));
  services.messages.answers = {MessageResult::kOk};
  window->PerformAction(3);
  ASSERT_EQ(services.messages.shown.size(), 3u);
  EXPECT_EQ(services.messages.shown[2].text, "File successfully deleted");
  EXPECT_FALSE(std::filesystem::exists(Report()));

  // Unmapped: opened as an smb address; copy and delete fail with the reason.
  Map(false);
  window->PerformAction(1);
  EXPECT_EQ(services.shell.opened.back(), "smb://finder/c$/data/report.txt");
  services.messages.shown.clear();
  window->PerformAction(2);
  services.messages.answers = {MessageResult::kOk};
  window->PerformAction(3);
  ASSERT_EQ(services.messages.shown.size(), 3u);
  EXPECT_EQ(services.messages.shown[0].text, "Could not copy file: no mount point is set for finder");
  EXPECT_EQ(services.messages.shown[0].icon, MessageIcon::kError);
  EXPECT_EQ(services.messages.shown[2].text, "Could not delete file: no mount point is set for finder");
}

TEST_F(DataFinderFilesTest, ThePopupEnablesTheItemsOfTheRowAndShowsItsIcons) {
  TDataFinder* window = Searched("Installedservices1");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->SelectResult("State", "Running"));
  window->ResultPopPopup();
  EXPECT_EQ(EnabledItems(window->ResultPop()),
            "Change startup|-|Pause service|-|Stop service|-|Uninstall service|-|Collapse|Expand|");
  ASSERT_TRUE(window->SelectResult("State", "Stopped"));
  window->ResultPopPopup();
  EXPECT_EQ(EnabledItems(window->ResultPop()), "Change startup|-|-|Start service|-|Uninstall service|-|Collapse|Expand|");
  // A device row: no action.
  window->List().setCurrentIndex(window->List().model()->index(0, 0));
  window->ResultPopPopup();
  EXPECT_EQ(EnabledItems(window->ResultPop()), "-|-|-|-|Collapse|Expand|");
  // The popup holds exactly the "Action" items.
  std::vector<std::string> action;
  std::vector<std::string> popup;
  for (QAction* item : window->ActionMenu().actions()) action.push_back(item->iconText().toStdString());
  for (QAction* item : window->ResultPop().actions()) popup.push_back(item->iconText().toStdString());
  popup.resize(popup.size() - 3);
  EXPECT_EQ(popup, action);

  // The rows' icons are drawn from the console's images: the device's
  // and each service state's; the other columns have none.
  QAbstractItemModel& model = *window->List().model();
  const QModelIndex device = model.index(0, 0);
  EXPECT_FALSE(model.data(device, Qt::DecorationRole).value<QIcon>().isNull());
  const QModelIndex service = model.index(0, 0, device);
  ASSERT_TRUE(service.isValid());
  EXPECT_FALSE(model.data(service, Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_FALSE(model.data(model.index(0, 1, device), Qt::DecorationRole).isValid());
}

TEST_F(DataFinderTest, ACompletedSearchSavesTheConsoleSettings) {
  std::optional<RegistryKey> key;
  ASSERT_TRUE(RegistryStore::Local().OpenKey("\\Software\\KX Software\\Quorvantis Pro", true, key).Ok());
  RegistryValues before;
  ASSERT_TRUE(key->Load(before).Ok());
  EXPECT_TRUE(before.Entries().empty());
  ASSERT_NE(Searched("Installedservices1"), nullptr);
  RegistryValues after;
  ASSERT_TRUE(key->Load(after).Ok());
  EXPECT_FALSE(after.Entries().empty());
}

}  // namespace
}  // namespace qv
