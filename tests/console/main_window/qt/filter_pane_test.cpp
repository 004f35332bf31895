#include "console/main_window/qt/filter_pane.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/mount/news_list.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/row_tree.h"
#include "console/main_window/qt/diagnostics_page.h"
#include "console/main_window/qt/list_pages.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "platform/registry.h"
#include "tests/console/main_window/device_filter_captions.h"
#include "tests/console/main_window/qt/main_window_fixture.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kActive = 0xBBFFFF;
// The database's scans: the first ten days before the last.
constexpr double kFirstScan = 46000.4;
constexpr double kLastScan = 46010.6;
constexpr double kNow = 46020.5;

class FilterPaneTest : public test::MainWindowFixture {
 protected:
  FilterPaneTest() : MainWindowFixture("filter-pane-test") { services.clock.SetNow(DateTime(kNow)); }
  void WriteDatabase() {
    test::DatabaseBuilder builder;
    builder.settings.firstScan = kFirstScan;
    builder.settings.lastScan = kLastScan;
    builder.settings.lastScanTimeTag = TimeTag::Pack(DateTime(kLastScan));
    builder.settings.scansPerformed = 1;
    ScanHistoryRecord scan;
    scan.scanTime = builder.settings.lastScanTimeTag;
    scan.news = {{kNewsInformation, "Scan cycle finished"}};
    builder.history.push_back(scan);
    builder.AddNode(test::MakeNode(1, "srv-01", 3, 0xFFFF));
    builder.AddNode(test::MakeNode(2, "pc-02", 1, 0xFFFF));
    builder.AddNode(test::MakeNode(3, "anna", 0, 0xFFFE));
    ASSERT_EQ(builder.Write(Db()), 1);
  }
  // A window with the database mounted (order 8 mounts the default one).
  std::unique_ptr<TQuorvantis> MakeMounted() {
    WriteDatabase();
    Write("Defaultdatabase", Db());
    auto window = Make();
    MountDefault(*window);
    return window;
  }
  static QAction* Item(QMenu& menu, const QString& caption) {
    for (QAction* action : menu.actions()) {
      if (action->iconText() == caption) return action;
    }
    return nullptr;
  }
  static std::vector<std::string> Captions(QMenu& menu) {
    std::vector<std::string> captions;
    for (QAction* action : menu.actions())
      captions.push_back(action->isSeparator() ? "-" : action->iconText().toStdString());
    return captions;
  }
  // Lets the typed filter's pause pass and ticks: the list follows.
  void Settle(TQuorvantis& window) {
    services.clock.Advance(FilterPause::kPause);
    window.Tick();
  }
  static DateTime DateOf(QDateEdit& edit) { return QtDatePicker::FromQDate(edit.date()); }
  static uint32_t FeedStart(TQuorvantis& window) {
    const std::shared_ptr<NewsList> feed = window.Setup().Mount().Feed();
    feed->Lock();
    const uint32_t start = feed->windowStart;
    feed->Unlock();
    return start;
  }
};

TEST_F(FilterPaneTest, NoneColoursTheDeviceListAndAllMakesItWhiteAgain) {
  const auto window = MakeMounted();
  FilterPane& filters = window->Filters();
  window->MasterPanel().setCurrentIndex(1);
  EXPECT_EQ(filters.CurrentList(), FilterPane::kComputerList);
  EXPECT_EQ(filters.ListColour(FilterPane::kComputerList), kUnfilteredColour);
  EXPECT_EQ(filters.FilterPanelFontState(), FilterPanelFont::kGreen);
  EXPECT_TRUE(filters.FilterPanel().isEnabled());

  RowTree& devices = *window->Lists().Tree(ListPages::kDevices);
  EXPECT_EQ(devices.Size(), 2u);
  emit filters.FilterPop().aboutToShow();
  Item(filters.FilterPop(), "None")->trigger();
  EXPECT_EQ(devices.Size(), 0u);
  EXPECT_EQ(window->Setup().showComputerMask, 0);
  EXPECT_EQ(filters.ListColour(FilterPane::kComputerList), kActive);
  // The device list itself shows the colour (0x00BBGGRR).
  QWidget& view = *window->Lists().View(ListPages::kDevices);
  EXPECT_EQ(view.palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xBB));
  EXPECT_EQ(filters.FilterPanelFontState(), FilterPanelFont::kRed);

  Item(filters.FilterPop(), "All")->trigger();
  EXPECT_EQ(window->Setup().showComputerMask, -1);
  EXPECT_EQ(filters.ListColour(FilterPane::kComputerList), kUnfilteredColour);
  EXPECT_EQ(view.palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(devices.Size(), 2u);
  EXPECT_EQ(filters.FilterPanelFontState(), FilterPanelFont::kGreen);

  // "All" with a typed text leaves the list coloured.
  filters.DomainFilter().setText("lab");
  Item(filters.FilterPop(), "All")->trigger();
  EXPECT_EQ(filters.ListColour(FilterPane::kComputerList), kActive);
}

TEST_F(FilterPaneTest, ObsoleteAloneUncheckedStaysWhiteOnlyWhileIgnored) {
  Write("FilterIgnoreObsolete", 1);
  const auto window = MakeMounted();
  FilterPane& filters = window->Filters();
  window->MasterPanel().setCurrentIndex(1);
  emit filters.FilterPop().aboutToShow();
  QAction* obsolete = Item(filters.FilterPop(), "Obsolete");
  ASSERT_NE(obsolete, nullptr);
  EXPECT_TRUE(obsolete->isChecked());
  obsolete->trigger();
  EXPECT_EQ(window->Setup().showComputerMask, ~(1 << 18));
  EXPECT_EQ(filters.ListColour(FilterPane::kComputerList), kUnfilteredColour);
  EXPECT_EQ(filters.FilterPanelFontState(), FilterPanelFont::kGreen);

  window->Setup().filterIgnoresObsolete = false;
  filters.UpdateFilterPane(true);
  EXPECT_EQ(filters.ListColour(FilterPane::kComputerList), kActive);
  EXPECT_EQ(filters.FilterPanelFontState(), FilterPanelFont::kRed);

  // The menu shows the new state and a second click sets the bit again.
  emit filters.FilterPop().aboutToShow();
  obsolete = Item(filters.FilterPop(), "Obsolete");
  EXPECT_FALSE(obsolete->isChecked());
  obsolete->trigger();
  EXPECT_EQ(window->Setup().showComputerMask, -1);
}

TEST_F(FilterPaneTest, DeviceMenuReadsTopDownAndIsRebuiltAtEachShow) {
  const auto window = MakeMounted();
  FilterPane& filters = window->Filters();
  window->MasterPanel().setCurrentIndex(1);
  for (int show = 0; show < 2; ++show) emit filters.FilterPop().aboutToShow();
  std::vector<std::string> expected = test::DeviceFilterCaptions();
  // None of the letters of "Hub" is free in this menu: its key stands
  // behind it.
  std::replace(expected.begin(), expected.end(), std::string("Hub"), std::string("Hub (J)"));
  expected.insert(expected.end(), {"-", "All", "None", "-"});
  EXPECT_EQ(Captions(filters.FilterPop()), expected);

  Item(filters.FilterPop(), "Offline")->trigger();
  EXPECT_EQ(window->Setup().showComputerMask, ~(1 << 17));

  // The user page offers its own state items; the dashboard none.
  window->MasterPanel().setCurrentIndex(2);
  emit filters.FilterPop().aboutToShow();
  EXPECT_NE(Item(filters.FilterPop(), "Local users"), nullptr);
  EXPECT_EQ(Item(filters.FilterPop(), "Computer"), nullptr);
  window->MasterPanel().setCurrentIndex(0);
  emit filters.FilterPop().aboutToShow();
  EXPECT_EQ(Captions(filters.FilterPop()), (std::vector<std::string>{"-", "All", "None", "-"}));
  EXPECT_TRUE(filters.FilterPopIcon().isHidden());

  // The event page offers the feed's kinds once the feed holds an entry.
  window->MasterPanel().setCurrentIndex(4);
  emit filters.FilterPop().aboutToShow();
  EXPECT_EQ(filters.FilterPop().actions().size(), 11 + 4);
  EXPECT_EQ(filters.FilterPop().actions().front()->iconText(), "Information");

  // The lists' pop-up submenu gets the page's items without "All" and "None".
  window->MasterPanel().setCurrentIndex(3);
  QMenu submenu;
  filters.FillFilterMenu(submenu);
  EXPECT_EQ(Captions(submenu), (std::vector<std::string>{"Device assigned monitors", "Domain assigned monitors",
                                                         "Events", "User monitors", "IP Range monitors"}));
  Item(submenu, "Events")->trigger();
  EXPECT_EQ(window->Setup().monitorMask, ~(1 << 2));
  filters.FillFilterMenu(submenu);  // refilled, not appended
  EXPECT_EQ(submenu.actions().size(), 5);
  EXPECT_FALSE(Item(submenu, "Events")->isChecked());
}

TEST_F(FilterPaneTest, TextsTypedForTheDeviceListReturnWithItsPage) {
  const auto window = MakeMounted();
  FilterPane& filters = window->Filters();
  window->MasterPanel().setCurrentIndex(1);
  filters.DeviceFilter().setText("srv");
  Settle(*window);
  EXPECT_EQ(filters.TextsOf(FilterPane::kComputerList).device, "srv");
  EXPECT_EQ(window->Lists().Tree(ListPages::kDevices)->Size(), 1u);  // the list refilled with srv-01 alone
  EXPECT_EQ(filters.ListColour(FilterPane::kComputerList), kActive);
  EXPECT_EQ(filters.FilterPanelFontState(), FilterPanelFont::kRed);

  window->MasterPanel().setCurrentIndex(2);
  EXPECT_EQ(filters.CurrentList(), FilterPane::kUserList);
  EXPECT_EQ(filters.DeviceFilter().text(), "");
  EXPECT_EQ(filters.ListColour(FilterPane::kUserList), kUnfilteredColour);
  filters.UserFilter().setText("bob");

  window->MasterPanel().setCurrentIndex(1);
  EXPECT_EQ(filters.DeviceFilter().text(), "srv");
  EXPECT_EQ(filters.UserFilter().text(), "");
  EXPECT_EQ(filters.TextsOf(FilterPane::kUserList).user, "bob");
  EXPECT_EQ(filters.TextsOf(FilterPane::kComputerList).device, "srv");
  EXPECT_EQ(filters.ListColour(FilterPane::kComputerList), kActive);
  EXPECT_EQ(filters.DomainFilterLabel().text(), "Domain");

  // The dashboard empties and disables the edits without losing the texts.
  window->MasterPanel().setCurrentIndex(0);
  EXPECT_EQ(filters.CurrentList(), FilterPane::kNoList);
  EXPECT_EQ(filters.DeviceFilter().text(), "");
  EXPECT_FALSE(filters.DeviceFilter().isEnabled());
  EXPECT_FALSE(filters.CompListGroup().isEnabled());
  EXPECT_FALSE(filters.FilterPanel().isEnabled());
  EXPECT_EQ(filters.FilterPanelFontState(), FilterPanelFont::kGrey);
  window->MasterPanel().setCurrentIndex(1);
  EXPECT_EQ(filters.DeviceFilter().text(), "srv");
}

TEST_F(FilterPaneTest, AFilteredListsStatusSaysWhatTheFilterShows) {
  const auto window = MakeMounted();
  FilterPane& filters = window->Filters();
  window->MasterPanel().setCurrentIndex(1);
  const std::string unfiltered = window->PageStatus()[1];
  EXPECT_EQ(unfiltered.find("Filter shows"), std::string::npos) << unfiltered;
  filters.DeviceFilter().setText("srv");
  Settle(*window);
  EXPECT_EQ(window->Lists().Tree(ListPages::kDevices)->Size(), 1u);
  EXPECT_EQ(window->PageStatus()[1], "Filter shows 1 device: 0 online, 1 offline. ");
  // A filter that hides every row says so too.
  filters.DeviceFilter().setText("nothing-named-so");
  Settle(*window);
  EXPECT_EQ(window->PageStatus()[1], "Filter shows 0 devices: 0 online, 0 offline. ");
  // Without a filter the page says the database's counts again.
  filters.DeviceFilter().clear();
  Settle(*window);
  EXPECT_EQ(window->PageStatus()[1], unfiltered);
  // The user list keeps its own status.
  window->MasterPanel().setCurrentIndex(2);
  filters.UserFilter().setText("ann");
  Settle(*window);
  EXPECT_EQ(window->PageStatus()[2], "Filter shows 1 user: 0 online, 1 offline. ");
}

TEST_F(FilterPaneTest, TypedKeysShowAtOnceAndTheListFollowsAfterThePause) {
  const auto window = MakeMounted();
  FilterPane& filters = window->Filters();
  window->MasterPanel().setCurrentIndex(1);
  RowTree& devices = *window->Lists().Tree(ListPages::kDevices);
  ASSERT_EQ(devices.Size(), 2u);
  QTest::keyClicks(&filters.DeviceFilter(), "srv");
  // The keys show and colour the list at once; the rows wait for the pause.
  EXPECT_EQ(filters.DeviceFilter().text(), "srv");
  EXPECT_EQ(filters.ListColour(FilterPane::kComputerList), kActive);
  EXPECT_EQ(devices.Size(), 2u);
  services.clock.Advance(FilterPause::kPause - 1ms);
  window->Tick();
  EXPECT_EQ(devices.Size(), 2u);
  services.clock.Advance(1ms);
  window->Tick();
  EXPECT_EQ(devices.Size(), 1u);
  // Each key starts the pause again.
  QTest::keyClick(&filters.DeviceFilter(), Qt::Key_Backspace);
  QTest::keyClick(&filters.DeviceFilter(), Qt::Key_Backspace);
  services.clock.Advance(FilterPause::kPause - 1ms);
  QTest::keyClick(&filters.DeviceFilter(), Qt::Key_Backspace);
  services.clock.Advance(FilterPause::kPause - 1ms);
  window->Tick();
  EXPECT_EQ(devices.Size(), 1u);
  Settle(*window);
  EXPECT_EQ(devices.Size(), 2u);
  // A page left before the pause ended takes its filter along at once.
  QTest::keyClicks(&filters.DeviceFilter(), "pc");
  window->MasterPanel().setCurrentIndex(2);
  EXPECT_EQ(devices.Size(), 1u);
}

// Three workgroups of four devices each, "pc-<group>-<n>".
class GroupedFilterTest : public FilterPaneTest {
 protected:
  std::unique_ptr<TQuorvantis> MakeGrouped() {
    test::DatabaseBuilder builder;
    builder.settings.firstScan = kFirstScan;
    builder.settings.lastScan = kLastScan;
    builder.settings.scansPerformed = 1;
    const char* groups[] = {"alpha", "beta", "gamma"};
    uint32_t id = 1;
    for (int16_t group = 1; group <= 3; ++group) {
      builder.AddDomain(DomainWorkGroup(groups[group - 1], group, nullptr));
      for (int n = 1; n <= 4; ++n) {
        builder.AddNode(test::MakeNode(id++, "pc-" + std::string(groups[group - 1]) + "-" + std::to_string(n), 1,
                                       static_cast<uint16_t>(group)));
      }
    }
    EXPECT_EQ(builder.Write(Db()), 1);
    Write("Defaultdatabase", Db());
    Write("Grouping_Device", 0);  // by domain
    auto window = Make();
    MountDefault(*window);
    return window;
  }
  // The rows in display order: "[head]" for a group head, else the name.
  static std::string Rows(const RowTree& tree) {
    std::string text;
    for (TreeRowTree::RowId row : tree.AllRows()) {
      const auto* record = static_cast<const DynamicData*>(tree.Row(row)->record);
      const bool head = tree.Parent(row) == TreeRowTree::kNoRow;
      text += (text.empty() ? "" : " ") + (head ? "[" + record->Name() + "]" : record->Name());
    }
    return text;
  }
  static QModelIndex IndexOfName(RowTreeView& view, const RowTree& tree, const std::string& name) {
    for (TreeRowTree::RowId row : tree.AllRows()) {
      if (static_cast<const DynamicData*>(tree.Row(row)->record)->Name() == name) return view.RowModel()->IndexOf(row);
    }
    return {};
  }
  void Type(TQuorvantis& window, const QString& text) {
    window.Filters().DeviceFilter().setText(text);
    Settle(window);
  }
};

TEST_F(GroupedFilterTest, TypedKeysNarrowAndWidenToTheRowsOfAWholeFillAndKeepTheChosenRow) {
  const auto window = MakeGrouped();
  window->show();
  window->MasterPanel().setCurrentIndex(1);
  RowTree& tree = *window->Lists().Tree(ListPages::kDevices);
  RowTreeView& view = *window->Lists().View(ListPages::kDevices);
  const std::string all = Rows(tree);
  ASSERT_EQ(all,
            "[alpha] pc-alpha-1 pc-alpha-2 pc-alpha-3 pc-alpha-4 [beta] pc-beta-1 pc-beta-2 pc-beta-3 pc-beta-4 "
            "[gamma] pc-gamma-1 pc-gamma-2 pc-gamma-3 pc-gamma-4");
  // The user clicks pc-beta-2.
  const QModelIndex chosen = IndexOfName(view, tree, "pc-beta-2");
  ASSERT_TRUE(chosen.isValid());
  view.scrollTo(chosen);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(chosen).center());
  ASSERT_EQ(view.currentIndex(), chosen);
  const auto chosenStays = [&] {
    const QModelIndex now = IndexOfName(view, tree, "pc-beta-2");
    return now.isValid() && view.currentIndex() == now && view.selectionModel()->isSelected(now);
  };
  int removals = 0;
  QObject::connect(view.RowModel(), &QAbstractItemModel::rowsAboutToBeRemoved, [&removals] { ++removals; });

  // Narrowing: each group that empties goes with its rows in one step
  // (alpha, gamma), and the rows around pc-beta-2 in a run each.
  Type(*window, "A-2");
  EXPECT_EQ(Rows(tree), "[alpha] pc-alpha-2 [beta] pc-beta-2 [gamma] pc-gamma-2");
  Type(*window, "bEtA-2");
  EXPECT_EQ(Rows(tree), "[beta] pc-beta-2");
  EXPECT_TRUE(chosenStays());
  // Widening shows again every row that matches, the chosen one chosen.
  Type(*window, "-2");
  EXPECT_EQ(Rows(tree), "[alpha] pc-alpha-2 [beta] pc-beta-2 [gamma] pc-gamma-2");
  EXPECT_TRUE(chosenStays());
  Type(*window, "beta");
  EXPECT_EQ(Rows(tree), "[beta] pc-beta-1 pc-beta-2 pc-beta-3 pc-beta-4");
  removals = 0;
  Type(*window, "beta-2");
  EXPECT_EQ(Rows(tree), "[beta] pc-beta-2");
  EXPECT_EQ(removals, 2);  // pc-beta-1, then pc-beta-3 and pc-beta-4
  EXPECT_TRUE(chosenStays());
  removals = 0;
  Type(*window, "");
  Type(*window, "pc-beta-2");
  EXPECT_EQ(Rows(tree), "[beta] pc-beta-2");
  EXPECT_EQ(removals, 4);  // [alpha] and [gamma] with their rows; the runs around pc-beta-2
  EXPECT_TRUE(chosenStays());
  Type(*window, "");
  EXPECT_EQ(Rows(tree), all);
  EXPECT_TRUE(chosenStays());
  // A filter that hides every row and one that shows them again.
  Type(*window, "pc-delta");
  EXPECT_EQ(Rows(tree), "");
  Type(*window, "PC");
  EXPECT_EQ(Rows(tree), all);
}

TEST_F(FilterPaneTest, MonitorPageLabelsMonitorAndDisablesTheGroupingBox) {
  const auto window = MakeMounted();
  FilterPane& filters = window->Filters();
  window->MasterPanel().setCurrentIndex(3);
  EXPECT_EQ(filters.CurrentList(), FilterPane::kMonitorList);
  EXPECT_EQ(filters.DomainFilterLabel().text(), "Monitor");
  EXPECT_FALSE(filters.CompListGroup().isEnabled());
  EXPECT_TRUE(filters.DomainFilter().isEnabled());
  // Typing keeps both.
  filters.DomainFilter().setText("disk");
  EXPECT_EQ(filters.DomainFilterLabel().text(), "Monitor");
  EXPECT_FALSE(filters.CompListGroup().isEnabled());
  EXPECT_EQ(filters.ListColour(FilterPane::kMonitorList), kActive);

  window->MasterPanel().setCurrentIndex(4);
  EXPECT_EQ(filters.DomainFilterLabel().text(), "Event text");
  EXPECT_TRUE(filters.CompListGroup().isEnabled());
  EXPECT_TRUE(filters.DateFrom().isEnabled());
  EXPECT_FALSE(filters.DateEnd().isEnabled());  // "Now" is checked
}

TEST_F(FilterPaneTest, GroupingBoxShowsSortedModesAndWritesTheChoice) {
  Write("Grouping_Device", 3);
  const auto window = MakeMounted();
  FilterPane& filters = window->Filters();
  std::vector<FilterPane::List> cleared;
  filters.onClearRows = [&cleared](FilterPane::List list) { cleared.push_back(list); };
  window->MasterPanel().setCurrentIndex(1);
  QComboBox& box = filters.CompListGroup();
  ASSERT_EQ(box.count(), 5);
  EXPECT_EQ(box.itemText(0), "Device types");
  EXPECT_EQ(box.currentText(), "Online status");

  box.setCurrentIndex(box.findText("Domain"));
  emit box.activated(box.currentIndex());
  EXPECT_EQ(window->Setup().groupingDevice, 0);
  EXPECT_EQ(cleared, std::vector<FilterPane::List>{FilterPane::kComputerList});

  window->MasterPanel().setCurrentIndex(4);
  ASSERT_EQ(box.count(), 4);
  EXPECT_EQ(box.currentText(), "Sort by date");  // "SortInformation" 1
  box.setCurrentIndex(box.findText("Sort by device"));
  emit box.activated(box.currentIndex());
  EXPECT_EQ(window->Setup().sortInformation, 3);
  EXPECT_EQ(window->Setup().groupingDevice, 0);
  EXPECT_EQ(cleared.back(), FilterPane::kInformationList);
}

TEST_F(FilterPaneTest, LastMonthOnATenDayOldDatabaseStartsAtTheFirstScan) {
  const auto window = MakeMounted();
  FilterPane& filters = window->Filters();
  window->MasterPanel().setCurrentIndex(4);
  // Prepared from the scans: the last scan minus "InformationDays" (1).
  EXPECT_EQ(DateOf(filters.DateFrom()).Value(), 46009);

  window->Setup().refreshInformation = false;
  filters.ShowFilterDays(30);
  EXPECT_EQ(DateOf(filters.DateFrom()).Value(), 46000);
  TimeTag start;
  start.Set(DateTime(46000));
  EXPECT_EQ(FeedStart(*window), start.Raw());
  EXPECT_TRUE(window->Setup().refreshInformation);

  filters.ShowFilterDays(14);
  EXPECT_EQ(DateOf(filters.DateFrom()).Value(), 46000);
  // A later last scan: fourteen days back.
  window->Setup().Model()->store.lastScan = 46030.5;
  filters.ShowFilterDays(14);
  // Bounded by the picker's maximum, a day after the last scan's day.
  EXPECT_EQ(DateOf(filters.DateFrom()).Value(), 46012);
}

TEST_F(FilterPaneTest, ClosingAPickerPastTheOtherMovesIt) {
  const auto window = MakeMounted();
  FilterPane& filters = window->Filters();
  window->MasterPanel().setCurrentIndex(4);
  filters.DateToNow().click();
  EXPECT_TRUE(filters.DateEnd().isEnabled());
  ASSERT_EQ(DateOf(filters.DateFrom()).Value(), 46009);

  // DateEnd closed on a day before DateFrom: DateFrom takes that day and
  // the feed starts there.
  filters.DateEnd().setDate(QtDatePicker::ToQDate(DateTime(46003)));
  EXPECT_EQ(DateOf(filters.DateFrom()).Value(), 46003);
  EXPECT_EQ(DateOf(filters.DateEnd()).Value(), 46003);
  TimeTag start;
  start.Set(DateTime(46003));
  EXPECT_EQ(FeedStart(*window), start.Raw());

  // DateFrom closed after DateEnd: DateEnd follows.
  filters.DateFrom().setDate(QtDatePicker::ToQDate(DateTime(46005)));
  EXPECT_EQ(DateOf(filters.DateEnd()).Value(), 46005);

  // "Now" clicked with DateEnd before DateFrom: DateEnd takes DateFrom's day.
  {
    const QSignalBlocker quiet(&filters.DateEnd());
    filters.DateEnd().setDate(QtDatePicker::ToQDate(DateTime(46001)));
  }
  filters.DateToNow().click();
  EXPECT_EQ(DateOf(filters.DateEnd()).Value(), 46005);
  EXPECT_FALSE(filters.DateEnd().isEnabled());
}

TEST_F(FilterPaneTest, WithoutADatabaseThePanelIsGreyAndTheDatesStay) {
  const auto window = Make();
  FilterPane& filters = window->Filters();
  window->MasterPanel().setCurrentIndex(4);
  EXPECT_FALSE(filters.FilterPanel().isEnabled());
  EXPECT_EQ(filters.FilterPanelFontState(), FilterPanelFont::kGrey);
  EXPECT_FALSE(filters.FilterPopIcon().isEnabled());
  const QDate before = filters.DateFrom().date();
  filters.ShowFilterDays(30);
  EXPECT_EQ(filters.DateFrom().date(), before);
  emit filters.FilterPop().aboutToShow();  // an empty feed: only "All" and "None"
  EXPECT_EQ(Captions(filters.FilterPop()), (std::vector<std::string>{"-", "All", "None", "-"}));

  // The "Filter" panel's click shows the filter page.
  window->Navigation().setCurrentIndex(0);
  filters.OutlookFilter();
  EXPECT_EQ(window->Navigation().currentIndex(), 5);
}

TEST_F(FilterPaneTest, DiagnosticsButtonsShowTheFrontAndTheModel) {
  const auto window = MakeMounted();
  DiagnosticsPage& page = window->Diagnostics();
  EXPECT_EQ(page.Mountlog().text(), "Mountlog");
  EXPECT_EQ(page.Button1().text(), "Reg log");
  EXPECT_EQ(page.Button2().text(), "CacheHitLog");

  page.Mountlog().click();
  const std::string text = page.Memo1().toPlainText().toStdString();
  for (const char* line : {"IsMounted: 1\n", "MountInProgress: 0\n", "GetMountCount: 1\n", "GetAsyncIsMounted: 1\n",
                           "DatabaseNameRaw: Net\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  EXPECT_NE(text.find("GetAsyncMountLog: "), std::string::npos);
  EXPECT_NE(text.find("GetAsyncSyncTime: "), std::string::npos);

  window->Setup().Model()->FindNode(nullptr, 2, false);
  page.Button2().click();
  EXPECT_EQ(page.Memo1().toPlainText().toStdString(), window->Setup().Model()->FindStatisticsText());
  EXPECT_NE(page.Memo1().toPlainText().indexOf("Find, Total: "), -1);

  page.Button1().click();
  EXPECT_EQ(page.Memo1().toPlainText().toStdString(), page.RegistryLogText());
}

}  // namespace
}  // namespace qv
