// The data analysis window off screen over a model built by hand, opened
// and fed through the window-kind registry as the main window's drain
// would: the orders, the restricted console, the filter page and its menus,
// the member orders and the copies.
#include "console/reports/qt/analysis_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/records/engine_data_store.h"
#include "console/framework/tova_core.h"
#include "tests/console/lists/list_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

constexpr int32_t kGroup = 6;

class AnalysisWindowTest : public ::testing::Test {
 protected:
  AnalysisWindowTest() {
    // A console on the database's write-access list: not restricted.
    lists.model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
    lists.AddDomain("lab", 1);
    lists.AddDomain("office", 2);
    lists.AddDomain("corp", 3);
    const struct {
      std::uint32_t id;
      const char* name;
      std::int16_t domain;
      std::uint32_t up;
    } devices[] = {{1, "lab-01", 1, 100}, {2, "office-01", 2, 50}, {3, "corp-01", 3, 0}};
    for (const auto& d : devices) {
      DynamicData* node = lists.AddNode(1, d.id, d.name, d.domain);
      node->secondsOnline = d.up;
      node->secondsOffline = 100 - d.up;
    }
    DynamicData* anna = lists.AddNode(0, 50, "anna", 1);
    anna->devicesInUse = 2;  // no logins allowed: flagged
    lists.model.RebuildNodeIndex();
    bundle = services.Bundle();
    core = std::make_unique<TovaCore>(nullptr);
    core->RegisterFactory(kGroup, [this](TovaActiveEditor& entry) -> TovaWindow* {
      return new TAnalysisUI(entry, bundle, lists);
    });
  }
  ~AnalysisWindowTest() override {
    core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  int32_t Order(int32_t command) { return core->Dispatch(kGroup, {kGroup, command, 0, 0}); }
  std::vector<TAnalysisUI*> Windows() {
    std::vector<TAnalysisUI*> windows;
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group == kGroup) windows.push_back(dynamic_cast<TAnalysisUI*>(entry->window));
    }
    return windows;
  }
  TAnalysisUI& Window() { return *Windows().at(0); }
  std::vector<std::string> Groups() {
    std::vector<std::string> groups;
    RowTree& tree = Window().ResultTree();
    for (const TreeRowTree::RowId row : tree.Children(TreeRowTree::kNoRow)) groups.push_back(tree.Row(row)->caption);
    return groups;
  }

  test::TempHome home;
  test::FakeListSettings lists;
  test::RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
};

TEST_F(AnalysisWindowTest, OrdersSelectTheirReportAndTheMenuOrderOnlyShows) {
  // "Tools > Data analysis": no row has the value 0.
  EXPECT_EQ(Order(0), 1);
  TAnalysisUI& window = Window();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.size(), QSize(TAnalysisUI::kWidth, TAnalysisUI::kHeight));
  EXPECT_EQ(window.windowTitle().toStdString(), "Data analysis");
  EXPECT_EQ(window.ResultTree().Size(), 0u);
  // Offline and obsolete members are left out by default: a filter in force.
  EXPECT_EQ(window.StatusText(0), "Filter: no offline, no obsolete");

  // {6, 4}: the first row of value 4, the devices' "Uptime".
  EXPECT_EQ(Order(kReportDeviceUptime), 1);
  EXPECT_EQ(Windows().size(), 1u);
  EXPECT_EQ(window.windowTitle().toStdString(), "Data analysis: Uptime");
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Less than 1% (1)", "Between 50% and 55% (1)", "Above 99.9% (1)"}));
  EXPECT_EQ(window.StatusText(2), "3 groups with 3 members");
  EXPECT_FALSE(window.ReportOptions().isEnabled());

  // The operating systems report shows its option; checking it runs again.
  EXPECT_EQ(Order(kReportOperatingSystems), 1);
  EXPECT_TRUE(window.ReportOptions().isEnabled());
  EXPECT_TRUE(window.ServicePackOption().isVisible());
  EXPECT_FALSE(window.FutureDatesOption().isVisible());
  window.ServicePackOption().setChecked(true);
  EXPECT_EQ(window.StatusText(1), "Service Pack");

  // A header row empties the result and panel 2.
  window.SelectReport(window.ReportRow(kReportHeaderValue));
  EXPECT_EQ(window.ResultTree().Size(), 0u);
  EXPECT_EQ(window.StatusText(2), "");

  // A frozen window declines: another opens.
  window.SetFrozen(true);
  EXPECT_EQ(Order(kReportDeviceUptime), 1);
  EXPECT_EQ(Windows().size(), 2u);
}

TEST_F(AnalysisWindowTest, ARestrictedConsoleNeverShowsTheWindow) {
  lists.model.store.engineOptions |= kEngineOptionWriteAccessDeny;
  lists.model.store.restrictionWord = kRestrictDataAnalysis;
  ASSERT_TRUE(lists.model.IsRestrictedClient());
  EXPECT_EQ(Order(kReportDeviceUptime), 0);
  ASSERT_EQ(Windows().size(), 1u);
  EXPECT_FALSE(Window().isVisible());
  EXPECT_EQ(Window().Status(), -2);
  EXPECT_EQ(Window().ResultTree().Size(), 0u) << "no report runs";
  core->Refresh();
  EXPECT_TRUE(Windows().empty());
}

TEST_F(AnalysisWindowTest, FilterPageMenusAndClearFilter) {
  Order(kReportDeviceUptime);
  TAnalysisUI& window = Window();
  // Two domains from the domain menu: both domains' devices stay listed.
  QMenu& domains = window.DomainMenu();
  ASSERT_GE(domains.actions().size(), 3);
  for (QAction* action : domains.actions()) {
    if (action->iconText() == "lab" || action->iconText() == "office") action->trigger();
  }
  EXPECT_EQ(window.DomainFilter().text().toStdString(), "lab;office");
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Between 50% and 55% (1)", "Above 99.9% (1)"}));
  EXPECT_EQ(window.StatusText(0), "Filter active: no offline, no obsolete");

  // The type menu in code order; a checked type writes the type filter.
  QMenu& types = window.TypeMenu();
  ASSERT_FALSE(types.actions().isEmpty());
  int last = -1;
  QAction* printer = nullptr;
  for (QAction* action : types.actions()) {
    EXPECT_GT(action->data().toInt(), last);
    last = action->data().toInt();
    if (action->iconText() == "Printer") printer = action;
  }
  ASSERT_NE(printer, nullptr);
  printer->trigger();
  EXPECT_EQ(window.TypeFilter().text().toStdString(), "Printer");
  EXPECT_EQ(window.ResultTree().Size(), 0u);

  // "Include obsolete items" empties the domain menu (built again on its
  // next opening); "Clear filter" keeps both "Include" boxes.
  window.IncludeObsolete().setChecked(true);
  window.IncludeOffline().setChecked(true);
  window.DomainKind(DomainKindBox::kWorkgroup).setChecked(false);
  window.ClearFilterClick();
  EXPECT_TRUE(window.IncludeObsolete().isChecked());
  EXPECT_TRUE(window.IncludeOffline().isChecked());
  EXPECT_TRUE(window.DomainKind(DomainKindBox::kWorkgroup).isChecked());
  EXPECT_EQ(window.TypeFilter().text().toStdString(), "");
  EXPECT_EQ(window.DomainFilter().text().toStdString(), "");
  EXPECT_EQ(Groups().size(), 3u);
  EXPECT_EQ(window.StatusText(0), "No filter") << "everything included, nothing chosen";
  window.IncludeObsolete().setChecked(false);
  window.IncludeOffline().setChecked(false);
  // Offline and obsolete members are left out by default: a filter in force.
  EXPECT_EQ(window.StatusText(0), "Filter: no offline, no obsolete");
  // The obsolete report ignores the filter.
  Order(kReportObsolete);
  EXPECT_EQ(window.StatusText(0), "Filter: <n/a>");
}

TEST_F(AnalysisWindowTest, MembersOpenTheirWindowsAndDomainReportReplaces) {
  Order(kReportDeviceUptime);
  TAnalysisUI& window = Window();
  TovaOrder& record = *core->OpenWindows().at(0)->record;
  RowTree& tree = window.ResultTree();
  const TreeRowTree::RowId group = tree.Children(TreeRowTree::kNoRow).at(0);
  window.OpenMember(group);
  EXPECT_TRUE(record.TakeOrders().empty()) << "a group row opens nothing";
  // Moving onto a member row says how to open it, after the member's text (here with its uptime).
  RowTreeView& list = window.BreakList();
  list.setCurrentIndex(list.RowModel()->IndexOf(tree.Children(group).at(0)));
  EXPECT_EQ(window.StatusText(2), "corp-01 (0%). Double click for member information");
  window.OpenMember(tree.Children(group).at(0));
  std::vector<TovaOrderItem> orders = record.TakeOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0], (TovaOrderItem{1, 1, 3, 0, nullptr}));

  Order(kReportOnlineCount);
  window.OpenMember(tree.Children(tree.Children(TreeRowTree::kNoRow).at(0)).at(0));
  EXPECT_TRUE(record.TakeOrders().empty()) << "a flagged member opens nothing";

  record.Post(0, 1000, 0, 0);
  window.DomainReport();
  orders = record.TakeOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].group, 16);
  EXPECT_EQ(orders[0].command, 1);
}

// The result list's pop-up menu is built as it opens; its items and those
// of its Copy menu still have Alt+letter keys of their own.
TEST_F(AnalysisWindowTest, TheResultListsMenuHasKeysForEveryItem) {
  Order(kReportDeviceUptime);
  auto* list = Window().findChild<QTreeView*>(QStringLiteral("BreakList"));
  ASSERT_NE(list, nullptr);
  std::vector<std::vector<QString>> menus;
  QTimer::singleShot(0, [&menus] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    const auto captions = [](const QMenu& of) {
      std::vector<QString> texts;
      for (const QAction* action : of.actions()) {
        if (!action->isSeparator()) texts.push_back(action->text());
      }
      return texts;
    };
    menus.push_back(captions(*menu));
    for (const QAction* action : menu->actions()) {
      if (action->menu() != nullptr) menus.push_back(captions(*action->menu()));
    }
    menu->close();
  });
  emit list->customContextMenuRequested(QPoint(4, 4));
  ASSERT_EQ(menus.size(), 2u) << "the menu and its Copy menu";
  for (const std::vector<QString>& texts : menus) {
    std::set<QChar> keys;
    for (const QString& text : texts) {
      const qsizetype at = text.indexOf(QLatin1Char('&'));
      ASSERT_GE(at, 0) << text.toStdString() << " has no key";
      EXPECT_TRUE(keys.insert(text.at(at + 1).toLower()).second) << text.toStdString() << " shares its key";
    }
  }
}

TEST_F(AnalysisWindowTest, CopiesEscapeAndCarryTheCaption) {
  lists.model.FindNode(nullptr, 1, false)->SetName("lab<&>");
  Order(kReportDeviceUptime);
  TAnalysisUI& window = Window();
  window.CopyResult(false);
  const std::string text = services.clipboard.text;
  EXPECT_EQ(text.rfind("Data analysis: Uptime\r\n", 0), 0u);
  EXPECT_NE(text.find("\t\tlab<&> (100%)\r\n"), std::string::npos);
  window.CopyResult(true);
  // The page is written in the console's own folder, not the data folder.
  ASSERT_FALSE(services.shell.opened.empty());
  const std::filesystem::path page = services.shell.opened.back();
  EXPECT_EQ(page.filename(), TAnalysisUI::kCopyFile);
  EXPECT_FALSE(std::filesystem::exists(home.Path() / TAnalysisUI::kCopyFile));
  const std::string html = test::ReadFile(page);
  EXPECT_NE(html.find("font-weight: bold;\">Data analysis: Uptime</div>"), std::string::npos);
  EXPECT_NE(html.find("lab&lt;&amp;&gt; (100%)"), std::string::npos);
  EXPECT_EQ(html.find("lab<&>"), std::string::npos);
}

}  // namespace
}  // namespace qv
