// The user information window off screen, over a database mounted by the
// console's settings object, opened and fed through the window-kind
// registry as the main window's drain would.
#include "console/information/qt/user_info_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <QMenu>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <memory>
#include <string>
#include <vector>

#include "common/database/ydb_format.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/engine_data_store.h"
#include "common/records/event_object.h"
#include "console/framework/menu_mnemonics.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/tova_core.h"
#include "console/information/device_pages.h"
#include "console/information/qt/user_account_page.h"
#include "console/information/qt/user_overview_page.h"
#include "console/information/qt/user_timeline_page.h"
#include "console/information/user_pages.h"
#include "tests/console/information/qt/information_window_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/qt/escape_drill.h"
#include "tests/support/stored_history.h"

namespace qv {
namespace {

using test::Day;

class UserWindowTest : public test::InformationWindowFixture<TUserInformation, 2> {
 protected:
  UserWindowTest() {
    DynamicData pc = test::MakeNode(1, "pc-01", 1, 0xFFFF);
    pc.basic.pingResult = 0x1004;
    builder.AddNode(pc);
    builder.AddNode(test::MakeNode(2, "pc-02", 1, 0xFFFF));
    DynamicData anna = test::MakeNode(50, "anna", 0, 0xFFFE);
    anna.SetDescription("Anna Berg");
    builder.AddNode(anna);
    builder.AddNode(test::MakeNode(51, "bert", 0, 0xFFFE));
  }
  void SetUpDatabase(bool withHistory = true) {
    WriteDatabase();
    if (withHistory) {
      const Status stored = test::StoreUserHistory(
          Db(), "anna", {test::UserHead(1, Day(10), Day(11), 50), test::UserHead(2, Day(12), Day(12, 10), 50)}, {1, 2});
      ASSERT_TRUE(stored.IsOk()) << stored.Text();
    }
    MountAndRegister();
  }

  // A directory domain and its user carl (52), lookup on.
  void AddDirectoryUser() {
    DomainWorkGroup domain("example.test", 5, nullptr);
    domain.flags |= kDwgDirectoryEnabled;
    builder.AddDomain(domain);
    DynamicData carl = test::MakeNode(52, "carl", 0, 5);
    carl.optionsA |= kDdOptionDirectoryLookup;
    builder.AddNode(carl);
  }
};

TEST_F(UserWindowTest, ShowOrdersOpenTheUserOnTheirPage) {
  SetUpDatabase();
  LoadServiceSettings();
  EXPECT_EQ(Order(1, 50), 1);
  TUserInformation* window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle().toStdString(), "anna");
  EXPECT_EQ(window->StatusText(0), "Anna Berg (anna)");
  EXPECT_EQ(window->ActivePageTag(), kUserPageOverview);
  EXPECT_EQ(window->size(), QSize(TUserInformation::kWidth, TUserInformation::kHeight));
  auto* overview = static_cast<UserOverviewPage*>(window->Page(kUserPageOverview));
  EXPECT_EQ(overview->Label("Info_Domain")->text(), "[Local]");

  const struct {
    int32_t command;
    int32_t page;
    int busy;
  } pages[] = {{2, kUserPageMonitors, 1}, {3, kUserPageMonitors, 1}, {4, kUserPageNotifications, 0},
               {2, kUserPageMonitors, 1}, {1, kUserPageOverview, 0}};
  for (const auto& p : pages) {
    EXPECT_EQ(Order(p.command, 50), 1);
    EXPECT_EQ(WindowCount(), 1u) << "the open window takes it";
    EXPECT_EQ(window->ActivePageTag(), p.page) << "command " << p.command;
    Drain();
    EXPECT_EQ(busy, p.busy) << "command " << p.command;
  }
  EXPECT_EQ(Order(5, 50), 1) << "taken and ignored";
  EXPECT_EQ(WindowCount(), 1u);
  // Apply stands on the three pages that commit.
  for (const InformationIndexNode& node : window->Index().Nodes()) {
    if (node.pageIndex < 0) continue;
    ASSERT_TRUE(window->SelectPage(node.tag));
    EXPECT_EQ(window->ApplyButton().isVisibleTo(window), UserPageHasApply(node.tag)) << node.caption;
  }
  // The last page, _Settings, holds the count; closing gives it back before
  // the close is reported.
  std::vector<TovaOrderItem> orders = Drain();
  EXPECT_EQ(busy, 1);
  window->close();
  orders = Drain();
  EXPECT_EQ(busy, 0);
  ASSERT_GE(orders.size(), 2u);
  EXPECT_EQ(orders[orders.size() - 2].command, 1001);
  EXPECT_EQ(orders.back().command, TovaWindowBase::kCloseRefresh);
  EXPECT_EQ(WindowCount(), 0u);
}

TEST_F(UserWindowTest, TheOverviewsButtonsAndTheWindowShowImagesNotLetters) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 50), 1);
  TUserInformation* window = Window();
  ASSERT_NE(window, nullptr);
  auto* overview = static_cast<UserOverviewPage*>(window->Page(kUserPageOverview));
  const int userImage = window->Information().User().ImageIndex(false);
  const int statusImage = window->Information().User().StatusImageIndex();
  const struct {
    const char* name;
    int image;
  } buttons[] = {{"iMonitor", 7}, {"iNotify", 40}, {"UserUp", statusImage}, {"DeviceTypeIcon", userImage}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    QToolButton* button = overview->Icon(b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->text().isEmpty()) << button->text().toStdString();
    EXPECT_EQ(ShownConsoleImage(*button), b.image);
    EXPECT_FALSE(button->icon().isNull());
  }
  // The user's image as the window's icon.
  EXPECT_EQ(ShownConsoleImage(*window), userImage);
  EXPECT_EQ(window->windowIcon().cacheKey(), ConsoleImage(userImage).cacheKey());
}

TEST_F(UserWindowTest, TheIndexListsFivePagesUnderItsGroups) {
  SetUpDatabase(false);
  ASSERT_EQ(Order(1, 50), 1);
  std::vector<std::string> index;
  for (const InformationIndexNode& node : Window()->Index().Nodes()) {
    index.push_back(std::string(node.depth == 0 ? "" : "  ") + node.caption);
  }
  EXPECT_EQ(index, (std::vector<std::string>{"Overview", "  Overview", "  Device usage", "  User tracking",
                                             "Organization", "  Task deadline", "  Notes", "Account", "  Details",
                                             "Monitors", "  Monitors", "  Notifications", "Setup", "  Settings"}));
}

TEST_F(UserWindowTest, ADevicesIdOrAMissingOneClosesTheWindow) {
  SetUpDatabase(false);
  ASSERT_EQ(Order(1, 50), 1);
  EXPECT_EQ(Order(1, 1), 0);
  EXPECT_EQ(Window(0)->Status(), -1);
  core->Refresh();
  EXPECT_EQ(WindowCount(), 0u);
  EXPECT_EQ(Order(3, 99), 0);
  core->Refresh();
  EXPECT_EQ(WindowCount(), 0u);
}

TEST_F(UserWindowTest, FrozenWindowsDeclineAndAnotherOpens) {
  SetUpDatabase(false);
  ASSERT_EQ(Order(1, 50), 1);
  TUserInformation* first = Window();
  first->StickAction()->trigger();
  EXPECT_EQ(first->HandleOrder({2, 1, 51, 0}), 0);
  EXPECT_EQ(Order(1, 51), 1);
  ASSERT_EQ(WindowCount(), 2u);
  EXPECT_EQ(first->windowTitle().toStdString(), "anna");
  EXPECT_EQ(Window(1)->windowTitle().toStdString(), "bert");
}

TEST_F(UserWindowTest, TheNotesPageIsGoneInARestrictedConsole) {
  SetUpDatabase(false);
  settings->ModelRef().store.engineOptions |= kEngineOptionWriteAccessDeny;
  settings->ModelRef().store.restrictionWord |= kRestrictNotesPage;
  ASSERT_EQ(Order(1, 50), 1);
  EXPECT_EQ(Window()->Index().NodeOfTag(kUserPageNotes), nullptr);
  EXPECT_FALSE(Window()->SelectPage(kUserPageNotes));
  EXPECT_NE(Window()->Index().NodeOfTag(kUserPageTaskDeadline), nullptr);
}

// The busy count went back with Replace (dropping what waited) and never
// when Status -1 or order 32767 ended the window: the main window stayed
// busy. The window's token gives it back once, however the window ends.
TEST_F(UserWindowTest, TheBusyCountComesBackHoweverTheWindowEnds) {
  SetUpDatabase(false);
  LoadServiceSettings();
  const auto openOnMonitors = [this] {
    EXPECT_EQ(Order(2, 50), 1);
    Drain();
    EXPECT_EQ(busy, 1);
  };
  // A later command waits in the record while the page changes: both run.
  openOnMonitors();
  Window()->RunTool(UserTool::kSendMail);
  ASSERT_TRUE(Window()->SelectPage(kUserPageOverview));
  std::vector<TovaOrderItem> orders = Drain();
  EXPECT_EQ(busy, 0);
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_NE(std::find(orders.begin(), orders.end(), TovaOrderItem{0, 81, 50, 0}), orders.end());
  // The user deleted by another console (DataChanged finds it gone).
  ASSERT_TRUE(Window()->SelectPage(kUserPageMonitors));
  Drain();
  DynamicData* anna = settings->Model()->FindNode(nullptr, 50, true);
  anna->flags |= kDdDeleted;
  settings->Model()->EmptyNodeCache();
  Broadcast(TovaWindowBase::kDataChanged);
  EXPECT_EQ(Window()->Status(), -1);
  Drain();
  Drain();
  EXPECT_EQ(busy, 0);
  EXPECT_EQ(WindowCount(), 0u);
  anna->flags &= ~kDdDeleted;
  settings->Model()->EmptyNodeCache();
  // Order 32767, and the registry closing every window.
  openOnMonitors();
  Broadcast(TovaWindowBase::kCloseWindow);
  Drain();
  Drain();
  EXPECT_EQ(busy, 0);
  openOnMonitors();
  core->CloseAllWindows();
  Drain();
  EXPECT_EQ(busy, 0);
}

// The release of the Escape that answered a box closes nothing; nothing is
// left that refuses the next close either.
TEST_F(UserWindowTest, AfterNoTheKeyReleaseKeepsTheWindowAndTheNextEscapeClosesIt) {
  SetUpDatabase(false);
  ASSERT_EQ(Order(1, 50), 1);
  TUserInformation* window = Window();
  services.messages.answers.push_back(MessageResult::kNo);
  EXPECT_FALSE(window->Confirm("Delete the user?"));
  QTest::keyRelease(window, Qt::Key_Escape);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->Status(), 0);
  test::PressEscape(*window);
  EXPECT_EQ(window->Status(), -1);
}

// The task deadline's user list and the merge dialog take the Escape that
// closes them; the unapplied deadline is asked about before a close.
TEST_F(UserWindowTest, EscapeClosesWhatIsOnTopAndUnappliedChangesAreAskedAbout) {
  SetUpDatabase(false);
  LoadServiceSettings();
  ASSERT_EQ(Order(1, 50), 1);
  TUserInformation* window = Window();
  ASSERT_TRUE(window->SelectPage(kUserPageTaskDeadline));
  EXPECT_FALSE(window->HasUnappliedChanges());
  auto* deadline = window->findChild<QCheckBox*>("IsDeadline");
  ASSERT_NE(deadline, nullptr);
  const bool stored = deadline->isChecked();
  QTest::mouseClick(deadline, Qt::LeftButton, {}, QPoint(6, deadline->height() / 2));  // on the box
  test::ExpectEscapeClosesOnlyTheList(*window, *window->findChild<QComboBox*>("AssignTo"));
  test::ExpectEscapeClosesOnlyWhatOpens(*window, [&] { window->MergeAction().trigger(); });
  test::ExpectClosesAskAboutUnappliedChanges(
      *window, services.messages, [&] { return deadline->isChecked() != stored; },
      [&] { QTest::mouseClick(window->findChild<QPushButton*>("CloseButton"), Qt::LeftButton); });
}

// The notification list was built once per window: a second user shown in
// it kept the first one's rows.
TEST_F(UserWindowTest, NotificationsBelongToTheUserShown) {
  SetUpDatabase(false);
  EngineData& model = settings->ModelRef();
  model.Events().push_back(std::make_unique<EventObject>(0, 50, false, kEventKindNotification));
  model.Events().push_back(std::make_unique<EventObject>(0, 50, false, kEventKindNotification));
  model.Events().push_back(std::make_unique<EventObject>(0, 51, false, kEventKindNotification));
  ASSERT_EQ(Order(4, 50), 1);
  auto& page = *static_cast<UserNotificationsPage*>(Window()->Page(kUserPageNotifications));
  EXPECT_EQ(page.Tree().Size(), 2u);
  EXPECT_EQ(Window()->StatusText(2), "2 notifications");
  ASSERT_EQ(Order(4, 51), 1);
  EXPECT_EQ(page.Tree().Size(), 1u);
  // A data change keeps the rows.
  const int builds = page.Builds();
  Broadcast(TovaWindowBase::kDataChanged);
  EXPECT_EQ(page.Builds(), builds);
  EXPECT_EQ(page.Tree().Size(), 1u);
}

TEST_F(UserWindowTest, DetailsAskTheDirectoryOncePerUser) {
  AddDirectoryUser();
  SetUpDatabase(false);
  ASSERT_EQ(Order(1, 52), 1);
  TUserInformation& window = *Window();
  int lookups = 0;
  window.SetDirectoryLookup([&lookups](EngineData&, const DomainWorkGroup&, const std::string&, DirectoryPerson& person,
                                       int32_t&) {
    ++lookups;
    person.fullName = "Carl";
    return 1;
  });
  ASSERT_TRUE(window.SelectPage(kUserPageDetails));
  auto& page = *static_cast<UserAccountPage*>(window.Page(kUserPageDetails));
  EXPECT_EQ(page.Text(), "Account information from domain 'example'");
  EXPECT_EQ(page.DirectoryData().text().toStdString(), "  Account information from domain 'example'");
  EXPECT_EQ(window.StatusText(2), page.Text());
  ASSERT_TRUE(window.SelectPage(kUserPageOverview));
  ASSERT_TRUE(window.SelectPage(kUserPageDetails));
  Broadcast(TovaWindowBase::kDataChanged);
  EXPECT_EQ(lookups, 1);
  // Shown anew (a full refresh): asked again.
  ASSERT_EQ(Order(1, 52), 1);
  ASSERT_TRUE(window.SelectPage(kUserPageDetails));
  EXPECT_EQ(lookups, 2);
}

// The lookup processed the window messages to show its wait texts: a tick
// queued meanwhile could take over a mount or close the window under it.
// The wait texts are painted now, and nothing queued runs during the lookup.
TEST_F(UserWindowTest, TheDirectoryLookupRunsNoQueuedWork) {
  AddDirectoryUser();
  SetUpDatabase(false);
  ASSERT_EQ(Order(1, 52), 1);
  TUserInformation& window = *Window();
  auto& page = *static_cast<UserAccountPage*>(window.Page(kUserPageDetails));
  bool ticked = false;
  std::string waitText;
  std::string waitStatus;
  window.SetDirectoryLookup([&](EngineData&, const DomainWorkGroup&, const std::string&, DirectoryPerson&, int32_t&) {
    waitText = page.DirectoryData().text().toStdString();
    waitStatus = window.StatusText(2);
    EXPECT_FALSE(ticked) << "queued work ran under the lookup";
    return -4;
  });
  QMetaObject::invokeMethod(&window, [&ticked] { ticked = true; }, Qt::QueuedConnection);
  ASSERT_TRUE(window.SelectPage(kUserPageDetails));
  EXPECT_EQ(waitText, "[Please wait]  ");
  EXPECT_EQ(waitStatus, "Please wait...");
  EXPECT_EQ(page.Text(), "Directory error: User not found");
  QCoreApplication::processEvents();
  EXPECT_TRUE(ticked);
}

TEST_F(UserWindowTest, TheTimelineAndTheUsageListsFromTheStoredChain) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 50), 1);
  TUserInformation& window = *Window();
  EXPECT_EQ(window.DeviceMenu().actions().size(), 2);
  auto& usage = *static_cast<UserUsagePage*>(window.Page(kUserPageUsage));
  // Statistics on, but no file yet.
  EXPECT_EQ(usage.GraphBox().title().toStdString(), "Logons and used devices (Data source not available)");
  EXPECT_EQ(usage.GraphBox().height(), 30);
  ASSERT_TRUE(window.SelectPage(kUserPageTracking));
  auto& tracking = *static_cast<UserTrackingPage*>(window.Page(kUserPageTracking));
  // The pickers' default starts 14 days before the last save: widen it.
  tracking.From().setDate(QDate(2026, 3, 1));
  EXPECT_EQ(tracking.Box().title().toStdString(), "Timeline. 2 out of 2 records shown");
  EXPECT_EQ(tracking.Combined().text().toStdString(), "Combined uptime: 1d. 2h. ");
  const std::vector<TreeRowTree::RowId> devices = tracking.Tree().Children(TreeRowTree::kNoRow);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(tracking.Tree().Row(devices[0])->caption, "pc-01");
  // The pop-up's jump items stand in the reverse order of the rows.
  EXPECT_EQ(tracking.Pop().actions().front()->iconText(), "pc-02");
  // Showing the page again reads nothing.
  const uint64_t reads = tracking.Reads();
  ASSERT_TRUE(window.SelectPage(kUserPageOverview));
  ASSERT_TRUE(window.SelectPage(kUserPageTracking));
  EXPECT_EQ(tracking.Reads(), reads);
  // The overview counts the devices the timeline knows.
  EXPECT_EQ(window.TimelineDevices(), 2);
}

// A device's name with "&" reads as it is in the pop-up's jump items and
// in the "Device information" menu: the "&" never becomes a hot key.
TEST_F(UserWindowTest, DeviceNamesInMenusShowTheirAmpersands) {
  builder.AddNode(test::MakeNode(3, "R&D-PC", 1, 0xFFFF));
  WriteDatabase();
  const Status stored = test::StoreUserHistory(
      Db(), "anna", {test::UserHead(1, Day(10), Day(11), 50), test::UserHead(3, Day(12), Day(12, 10), 50)}, {1, 3});
  ASSERT_TRUE(stored.IsOk()) << stored.Text();
  MountAndRegister();
  ASSERT_EQ(Order(1, 50), 1);
  TUserInformation& window = *Window();
  ASSERT_TRUE(window.SelectPage(kUserPageTracking));
  auto& tracking = *static_cast<UserTrackingPage*>(window.Page(kUserPageTracking));
  tracking.From().setDate(QDate(2026, 3, 1));
  std::vector<std::string> shown;
  for (QAction* action : tracking.Pop().actions()) {
    if (action->isSeparator()) break;
    shown.push_back(WithoutMnemonic(action->text().toStdString()));
  }
  EXPECT_NE(std::find(shown.begin(), shown.end(), "R&D-PC"), shown.end()) << testing::PrintToString(shown);
  std::vector<std::string> devices;
  for (QAction* action : window.DeviceMenu().actions()) {
    devices.push_back(WithoutMnemonic(action->text().toStdString()));
  }
  EXPECT_NE(std::find_if(devices.begin(), devices.end(),
                         [](const std::string& caption) { return caption.rfind("R&D-PC", 0) == 0; }),
            devices.end())
      << testing::PrintToString(devices);
}

// "Copy table": the Overview page copies its own list whatever the item
// names; the timeline names its dates "yyyy-mm-dd" up to today while "Now"
// is checked; an empty list still copies its heading; names from the
// network stay text in the HTML page.
TEST_F(UserWindowTest, CopyTableWritesTheListAsTextOrAsAPage) {
  const std::string hostile = "<b>&\"x'";
  DynamicData odd = test::MakeNode(53, hostile, 0, 0xFFFE);
  odd.SetDescription(hostile);
  builder.AddNode(odd);
  SetUpDatabase();
  const auto readPage = [this] {
    EXPECT_FALSE(services.shell.opened.empty());
    if (services.shell.opened.empty()) return std::string();
    EXPECT_EQ(std::filesystem::path(services.shell.opened.back()).filename(), "copy_user.html");
    std::ifstream in(services.shell.opened.back());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };

  ASSERT_EQ(Order(1, 53), 1);
  TUserInformation& odd_window = *Window();
  ASSERT_EQ(odd_window.ActivePageTag(), kUserPageOverview);
  for (const int tag : {100, 102, 104}) {
    EXPECT_TRUE(odd_window.CopyToHtmlTxt(tag));
    EXPECT_EQ(services.clipboard.text.rfind(hostile + " (" + hostile + ")\r", 0), 0u) << services.clipboard.text;
    EXPECT_NE(services.clipboard.text.find("\rInformation\r"), std::string::npos) << "tag " << tag;
  }
  EXPECT_TRUE(odd_window.CopyToHtmlTxt(4));
  const std::string page = readPage();
  EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
  EXPECT_NE(page.find("User Information - &lt;b&gt;&amp;"), std::string::npos) << page;
  EXPECT_NE(page.find("&lt;b&gt;&amp;"), std::string::npos);
  EXPECT_NE(page.find("<legend>Information</legend>"), std::string::npos) << page;
  odd_window.close();
  Drain();

  ASSERT_EQ(Order(1, 50), 1);
  TUserInformation& window = *Window();
  ASSERT_TRUE(window.SelectPage(kUserPageTracking));
  auto& tracking = *static_cast<UserTrackingPage*>(window.Page(kUserPageTracking));
  tracking.From().setDate(QDate(2026, 3, 1));
  EXPECT_TRUE(window.CopyToHtmlTxt(100));
  const std::string& text = services.clipboard.text;
  EXPECT_NE(text.find("\rTrack\r"), std::string::npos) << text;
  EXPECT_NE(text.find("Timeline. 2 out of 2 records shown"), std::string::npos) << "the box caption as legend";
  const std::string today = services.clock.Now().DateText().value_or("");
  EXPECT_NE(text.find("Show (from -> to): 2026-03-01 to " + today + "\r"), std::string::npos) << text;
  // A period's cells as the list shows them: its texts, not its caption.
  EXPECT_NE(text.find("\rpc-01\t"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("\n\t[^\t\r\n]*\t[^\t\r\n]+\t[^\t\r\n]+\r\n"))) << text;
  EXPECT_TRUE(window.CopyToHtmlTxt(0));
  const std::string timeline = readPage();
  EXPECT_NE(timeline.find("<legend>Timeline. 2 out of 2 records shown</legend>"), std::string::npos) << timeline;
  EXPECT_NE(timeline.find("<th>Device</th><th>From</th><th>To</th>"), std::string::npos) << timeline;

  // Anna has no notification: the heading and an empty table.
  ASSERT_TRUE(window.SelectPage(kUserPageNotifications));
  EXPECT_TRUE(window.CopyToHtmlTxt(4));
  const std::string empty = readPage();
  EXPECT_NE(empty.find("Notifications</div>"), std::string::npos) << empty;
  EXPECT_EQ(empty.find("<td"), std::string::npos) << empty;
  EXPECT_NE(empty.find("<th>Source</th><th>Notification</th>"), std::string::npos);

  // Every list of the window has its "Copy table" items.
  for (const char* pop : {"OverviewPop", "TrackPop", "InformationTrack", "MonitorTrack", "NotificationPop"}) {
    const auto* menu = window.findChild<QMenu*>(pop);
    ASSERT_NE(menu, nullptr) << pop;
    const auto* table = menu->findChild<QMenu*>("CopyTable");
    ASSERT_NE(table, nullptr) << pop;
    EXPECT_TRUE(table->isEnabled()) << pop;
  }
}

}  // namespace
}  // namespace qv
