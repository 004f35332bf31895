#include "console/main_window/qt/information_pane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/event_object.h"
#include "console/framework/list_appearance.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/row_tree.h"
#include "console/lists/record_list_fill.h"
#include "console/lists/v_list_view_handler.h"
#include "console/main_window/qt/hint_balloon.h"
#include "console/main_window/qt/list_pages.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "console/main_window/selection_details.h"
#include "platform/registry.h"
#include "tests/console/main_window/qt/main_window_fixture.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using PaneList = InformationPane::PaneList;
using RowId = TreeRowTree::RowId;

constexpr uint16_t kOnline = 12;
constexpr uint16_t kOffline = 0x8000;

// Records the balloons instead of showing them.
class RecordingBalloon : public HintBalloon {
 public:
  struct Shown {
    QPoint at;
    bool pointsRight = false;
    std::string title;
    std::string text;
    int milliseconds = 0;
  };
  RecordingBalloon(std::vector<Shown>& shown, int& hides) : shown_(shown), hides_(hides) {}
  void Show(QWidget&, QPoint at, bool pointsRight, const std::string& title, const std::string& text,
            int milliseconds) override {
    shown_.push_back({at, pointsRight, title, text, milliseconds});
  }
  void Hide() override { ++hides_; }

 private:
  std::vector<Shown>& shown_;
  int& hides_;
};

// A mounted database: in domain "corp" (3) the server Server01 (online,
// with an open event of monitor 1), the computers SER9 (offline) and alpha
// (online) and the user anna (offline); the user bob (online) in the
// default user domain. Both lists show the columns "Name" and "Response
// time" (the ping, code 6), the device list also "IPv4 address".
class InformationPaneTest : public test::MainWindowFixture {
 protected:
  InformationPaneTest() : MainWindowFixture("information-pane-test") {
    WriteFieldMaster({{0, 1, 1, 180, "Name"}, {6, 3, 2, 90, "Response time"}, {2, 3, 3, 110, "IPv4 address"}},
                     {{0, 1, 1, 180, "Name"}, {6, 3, 2, 90, "Response time"}});
  }
  static DynamicData Node(uint32_t id, const char* name, uint8_t type, uint16_t domain, uint16_t ping) {
    DynamicData node = test::MakeNode(id, name, type, domain);
    node.basic.pingResult = ping;
    return node;
  }
  void WriteDatabase() {
    test::DatabaseBuilder builder;
    builder.settings.scansPerformed = 1;
    builder.settings.lastScanTimeTag = TimeTag::Pack(DateTime::Now());
    builder.settings.eventsScanTimeTag = builder.settings.lastScanTimeTag;
    builder.AddDomain(DomainWorkGroup("corp", 3, nullptr));
    DynamicData server = Node(2, "Server01", 3, 3, kOnline);
    WatchByDiskMonitor(server);
    builder.AddNode(server);
    builder.AddNode(Node(5, "SER9", 1, 3, kOffline));
    builder.AddNode(Node(6, "alpha", 1, 3, kOnline));
    builder.AddNode(Node(7, "anna", 0, 3, kOffline));
    builder.AddNode(Node(8, "bob", 0, 0xFFFE, kOnline));
    // One open event of monitor 1 on Server01.
    AddDiskMonitorEvent(builder, 2);
    for (const DynamicData& node : moreNodes) builder.AddNode(node);
    ASSERT_EQ(builder.Write(Db()), 1);
  }
  // A window with the database mounted and its lists filled; its balloon
  // records.
  std::unique_ptr<TQuorvantis> Mounted() {
    WriteDatabase();
    Write("Defaultdatabase", Db());
    auto window = Make();
    window->Information().SetBalloon(std::make_unique<RecordingBalloon>(balloons, hides));
    MountDefault(*window);
    return window;
  }
  // Devices a test adds to the database before Mounted().
  std::vector<DynamicData> moreNodes;
  // Selects the row captioned `caption` (anywhere in the list) as a click
  // would.
  static QModelIndex Select(TQuorvantis& window, int list, const QString& caption) {
    RowTreeView& view = *window.Lists().View(list);
    const QModelIndexList found = view.model()->match(view.model()->index(0, 0), Qt::DisplayRole, caption, 1,
                                                      Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) {
      ADD_FAILURE() << "no row " << caption.toStdString();
      return {};
    }
    view.selectionModel()->select(found.front(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return found.front();
  }
  static std::string Text(TQuorvantis& window) { return window.Information().PaneText(); }
  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  static QColor PaneBase(TQuorvantis& window) {
    return window.Information().InformationText().palette().color(QPalette::Base);
  }
  static QColor StandardColour(TQuorvantis& window, QPalette::ColorRole role) {
    return window.Information().InformationText().style()->standardPalette().color(role);
  }

  std::vector<RecordingBalloon::Shown> balloons;
  int hides = 0;
};

TEST_F(InformationPaneTest, TheFirstNavigationPageHoldsTheTextTheArrowsAndTheRotateBox) {
  Write("AutoRotateInfo", 0);
  TQuorvantis window(options, &bundle, QSize(1920, 1080));
  QWidget& page = *window.Navigation().widget(0);
  EXPECT_EQ(page.findChild<QTextEdit*>("InformationText"), &window.Information().InformationText());
  EXPECT_TRUE(window.Information().InformationText().isReadOnly());
  EXPECT_NE(page.findChild<QPushButton*>("RotateLeft"), nullptr);
  EXPECT_NE(page.findChild<QPushButton*>("RotateRight"), nullptr);
  QCheckBox* rotate = page.findChild<QCheckBox*>("RotateInfo");
  ASSERT_NE(rotate, nullptr);
  EXPECT_EQ(rotate->text(), "Rotate");
  EXPECT_FALSE(rotate->isChecked());  // "AutoRotateInfo" 0
  // Without a database the page says how to mount one.
  window.Information().RewriteInformation();
  EXPECT_TRUE(Contains(Text(window), "To mount a database, select File -> Open"));
  EXPECT_FALSE(window.Information().Pinned());
}

TEST_F(InformationPaneTest, ADeviceSelectionShowsItsDetailsPinsThePaneAndBecomesTheListsHint) {
  const auto window = Mounted();
  window->MasterPanel().setCurrentIndex(1);
  window->Navigation().setCurrentIndex(3);
  Select(*window, ListPages::kDevices, "Server01");
  InformationPane& pane = window->Information();
  EXPECT_EQ(window->Navigation().currentIndex(), 0);
  EXPECT_TRUE(pane.Pinned());
  const std::string details = Text(*window);
  EXPECT_TRUE(Contains(details, "Server01")) << details;
  EXPECT_TRUE(Contains(details, "Press Enter for more information")) << details;
  EXPECT_EQ(pane.Hint(PaneList::kComputers), details);
  EXPECT_EQ(PaneBase(*window), StandardColour(*window, QPalette::Base));  // online: the window colour

  // An offline device that is not obsolete: the button face.
  Select(*window, ListPages::kDevices, "SER9");
  EXPECT_TRUE(Contains(Text(*window), "Offline"));
  EXPECT_EQ(PaneBase(*window), StandardColour(*window, QPalette::Button));

  // Nothing selected: the prompt, and no hint for a later click.
  window->Lists().View(ListPages::kDevices)->selectionModel()->clearSelection();
  pane.ComputerListChange();
  EXPECT_EQ(Text(*window), kNoSelectionText);
  EXPECT_TRUE(pane.Hint(PaneList::kComputers).empty());

  // A page change unpins; on a page without a device or user list a
  // selection event only pins.
  window->MasterPanel().setCurrentIndex(0);
  EXPECT_FALSE(pane.Pinned());
  window->Navigation().setCurrentIndex(3);
  pane.ComputerListChange();
  EXPECT_TRUE(pane.Pinned());
  EXPECT_EQ(window->Navigation().currentIndex(), 0);
  EXPECT_EQ(Text(*window), kNoSelectionText);
}

TEST_F(InformationPaneTest, ARefillThatDropsTheSelectedRowLeavesTheNavigationPaneWhereItIs) {
  const auto window = Mounted();
  window->MasterPanel().setCurrentIndex(1);
  Select(*window, ListPages::kDevices, "Server01");
  const std::string details = Text(*window);
  window->Navigation().setCurrentIndex(5);  // typing a filter
  window->Setup().showComputerMask = static_cast<int32_t>(~kShowOnline);  // Server01 leaves the list
  window->Setup().refreshNodes = true;
  window->Refresh(1);
  ASSERT_TRUE(window->Lists().View(ListPages::kDevices)->selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(window->Navigation().currentIndex(), 5);
  EXPECT_EQ(Text(*window), details);
}

TEST_F(InformationPaneTest, AGroupHeadShowsItsDomainOrItsGrouping) {
  Write("Grouping_Device", 0);
  const auto window = Mounted();
  window->MasterPanel().setCurrentIndex(1);
  Select(*window, ListPages::kDevices, "corp");
  // The domain's members of every kind (one offline user: "1 users. 0
  // online"); no line for servers' absent kinds such as network devices.
  const std::string domain = Text(*window);
  EXPECT_EQ(domain, "corp\nWorkgroup\n\n1 users. 0 online\n2 computers. 1 online\n1 servers. 1 online\n\nTip\n"
                    "Press F4 for domain information\n");
  EXPECT_EQ(PaneBase(*window), StandardColour(*window, QPalette::Base));

  // Grouped by online state: the head, its entries and the grouping.
  window->Setup().groupingDevice = 3;
  window->Setup().refreshNodes = true;
  window->Refresh(1);
  Select(*window, ListPages::kDevices, "Offline");
  EXPECT_EQ(Text(*window), "Offline\n\n1 entries\n\nGrouped by 'Online status'\n");
}

TEST_F(InformationPaneTest, EventFeedRowsShowDeviceKindGroupAndText) {
  TQuorvantis window(options, &bundle, QSize(1920, 1080));
  InformationPane& pane = window.Information();
  RowTree feed;
  TreeRowRecord head;
  head.caption = "2026-12-14";
  const RowId group = feed.AppendRow(TreeRowTree::kNoRow, head);
  TreeRowRecord entry;
  entry.caption = "Ping failed";
  entry.secondText = "pc1";
  entry.strings = std::vector<std::string>{"Ping failed", "pc1", "No answer"};
  const RowId grouped = feed.AppendRow(group, entry);
  entry.caption = "Scan finished";
  entry.secondText.clear();
  entry.strings = std::vector<std::string>{"Scan finished", "", "All done"};
  const RowId alone = feed.AppendRow(TreeRowTree::kNoRow, entry);
  pane.SetList(PaneList::kInformation, {&feed, nullptr, nullptr});

  pane.InformationListChange(TreeRowTree::kNoRow);
  EXPECT_TRUE(pane.Pinned());
  EXPECT_EQ(pane.Hint(PaneList::kInformation), kInformationListHint);

  window.Setup().sortInformation = 1;  // sorted: top-level rows are groups
  pane.RewriteInformation();
  const std::string before = Text(window);
  pane.InformationListChange(group);
  EXPECT_EQ(Text(window), before);
  EXPECT_TRUE(pane.Hint(PaneList::kInformation).empty());

  pane.InformationListChange(grouped);
  EXPECT_EQ(Text(window), "pc1\n\nPing failed\n2026-12-14\n\nNo answer\n\n\n(Right click for more options)\n");
  EXPECT_EQ(pane.Hint(PaneList::kInformation), Text(window));

  window.Setup().sortInformation = 0;  // unsorted: a top-level row is an entry
  pane.InformationListChange(alone);
  EXPECT_EQ(Text(window), "Scan finished\n\n\nAll done\n\n\n(Right click for more options)\n");
}

TEST_F(InformationPaneTest, MonitorRowsShowTheirPageWithTheTips) {
  const auto window = Mounted();
  window->MasterPanel().setCurrentIndex(3);
  window->Navigation().setCurrentIndex(1);
  RowTreeView& view = *window->Lists().View(ListPages::kMonitors);
  ASSERT_GT(view.model()->rowCount(), 0);
  view.selectionModel()->select(view.model()->index(0, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(window->Navigation().currentIndex(), 0);
  EXPECT_TRUE(window->Information().Pinned());
  const std::string text = Text(*window);
  EXPECT_TRUE(Contains(text, "\nTips\nPress Enter or double click for more information\n"
                             "Right click your mouse for more options\n"))
      << text;
}

TEST_F(InformationPaneTest, AHeaderClickWritesTheColumnsStatisticOverTheList) {
  const auto window = Mounted();
  window->MasterPanel().setCurrentIndex(1);
  window->Navigation().setCurrentIndex(3);
  InformationPane& pane = window->Information();
  const std::string before = Text(*window);
  // A code the chooser lacks changes nothing but pins.
  pane.DeviceUserAggregate(PaneList::kComputers, 77);
  EXPECT_TRUE(pane.Pinned());
  EXPECT_EQ(Text(*window), before);
  EXPECT_EQ(window->Navigation().currentIndex(), 3);

  pane.SetPinned(false);
  RowTreeView& view = *window->Lists().View(ListPages::kDevices);
  emit view.header()->sectionClicked(1);  // "Response time"
  EXPECT_TRUE(pane.Pinned());
  EXPECT_EQ(window->Navigation().currentIndex(), 0);
  const std::string statistic = Text(*window);
  EXPECT_EQ(statistic.rfind("Response time\n", 0), 0u) << statistic;  // no title
  EXPECT_TRUE(Contains(statistic, "Discovered in 2 out of 3 devices")) << statistic;  // the two answering
}

TEST_F(InformationPaneTest, RotationTitlesItsStatisticsAndLeavesAPinnedPane) {
  const auto window = Mounted();
  InformationPane& pane = window->Information();
  window->MasterPanel().setCurrentIndex(0);
  pane.RewriteInformation();
  const std::string information = Text(*window);

  pane.SetPinned(true);
  pane.RotateInformation(0);
  EXPECT_EQ(Text(*window), information);

  // The left arrow at code 0 turns to the user list at 100 and walks down
  // to the first code with data (6: bob answers pings); it unpins.
  window->Navigation().widget(0)->findChild<QPushButton*>("RotateLeft")->click();
  EXPECT_FALSE(pane.Pinned());
  EXPECT_FALSE(pane.Rotation().DeviceList());
  EXPECT_EQ(pane.Rotation().Index(), 6);
  EXPECT_EQ(Text(*window).rfind("User information\n\nResponse time\n", 0), 0u) << Text(*window);
  EXPECT_EQ(PaneBase(*window), StandardColour(*window, QPalette::Base));

  // The timer's step waits while "Rotate" is off, or on another page.
  QCheckBox& rotate = pane.RotateInfo();
  rotate.click();
  EXPECT_FALSE(window->Setup().autoRotateInfo);
  const std::string users = Text(*window);
  pane.RotateInformation(0);
  EXPECT_EQ(Text(*window), users);
  pane.SetPinned(true);
  rotate.click();  // checked again: unpins
  EXPECT_TRUE(window->Setup().autoRotateInfo);
  EXPECT_FALSE(pane.Pinned());
  window->MasterPanel().setCurrentIndex(3);
  pane.RotateInformation(0);
  EXPECT_EQ(Text(*window), users);

  // On the device page the device list is used: code 6 of the devices.
  window->MasterPanel().setCurrentIndex(1);
  window->Navigation().widget(0)->findChild<QPushButton*>("RotateRight")->click();
  EXPECT_TRUE(pane.Rotation().DeviceList());
  EXPECT_EQ(Text(*window).rfind("Device information\n", 0), 0u) << Text(*window);
}

TEST_F(InformationPaneTest, AClickRepeatsTheSelectionAsABalloonOrTurnsNormalHintsOn) {
  const auto window = Mounted();
  InformationPane& pane = window->Information();
  window->MasterPanel().setCurrentIndex(1);
  Select(*window, ListPages::kDevices, "Server01");
  const std::string hint = pane.Hint(PaneList::kComputers);
  ASSERT_FALSE(hint.empty());

  // While the pane itself shows, a click adds nothing.
  pane.ShowPopUp(PaneList::kComputers);
  EXPECT_TRUE(balloons.empty());

  window->Navigation().setCurrentIndex(4);
  pane.ShowPopUp(PaneList::kComputers);
  ASSERT_EQ(balloons.size(), 1u);
  const QTabWidget& navigation = window->Navigation();
  EXPECT_EQ(balloons[0].at, QPoint(navigation.width() - 5, navigation.mapTo(window.get(), QPoint(0, 0)).y() + 5));
  EXPECT_FALSE(balloons[0].pointsRight);
  EXPECT_EQ(balloons[0].title, "Devices");
  EXPECT_EQ(balloons[0].text, hint);
  EXPECT_EQ(balloons[0].milliseconds, 5000);
  EXPECT_FALSE(pane.HintsOn(PaneList::kComputers));
  // The hint went with the balloon: a second click shows none.
  pane.ShowPopUp(PaneList::kComputers);
  EXPECT_EQ(balloons.size(), 1u);
  EXPECT_TRUE(pane.ComputerListGetHint(PaneList::kComputers).empty());

  // Turning to the pane hides the balloon.
  window->Navigation().setCurrentIndex(0);
  EXPECT_GE(hides, 1);

  // "ShowHint": no balloon, normal hints on for the page, the hint as tip.
  window->Setup().showHint = true;
  Select(*window, ListPages::kDevices, "SER9");
  window->Navigation().setCurrentIndex(4);
  pane.ShowPopUp(PaneList::kComputers);
  EXPECT_EQ(balloons.size(), 1u);
  EXPECT_TRUE(pane.HintsOn(PaneList::kComputers));
  EXPECT_EQ(pane.ComputerListGetHint(PaneList::kComputers), HintText(pane.Hint(PaneList::kComputers)));
  window->Navigation().setCurrentIndex(0);
  EXPECT_TRUE(pane.ComputerListGetHint(PaneList::kComputers).empty());

  // Balloon hints switched off in the preferences: nothing at all.
  window->Setup().showHint = false;
  window->Setup().balloonHints = false;
  Select(*window, ListPages::kDevices, "alpha");
  window->Navigation().setCurrentIndex(4);
  pane.ShowPopUp(PaneList::kComputers);
  EXPECT_EQ(balloons.size(), 1u);
}

TEST_F(InformationPaneTest, ClicksAndTooltipsOfTheShownListsReachThePane) {
  const auto window = Mounted();
  window->show();
  InformationPane& pane = window->Information();
  window->MasterPanel().setCurrentIndex(1);
  RowTreeView& view = *window->Lists().View(ListPages::kDevices);
  const QModelIndex server = Select(*window, ListPages::kDevices, "Server01");
  const std::string hint = pane.Hint(PaneList::kComputers);
  window->Navigation().setCurrentIndex(4);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(server).center());
  ASSERT_EQ(balloons.size(), 1u);
  EXPECT_EQ(balloons[0].text, hint);

  // With normal hints the row's tooltip is the selection's text.
  window->Setup().showHint = true;
  Select(*window, ListPages::kDevices, "Server01");
  window->Navigation().setCurrentIndex(4);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(server).center());
  EXPECT_EQ(balloons.size(), 1u);
  const QPoint at = view.visualRect(server).center();
  QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
  QApplication::sendEvent(view.viewport(), &help);
  EXPECT_EQ(QToolTip::text().toStdString(), HintText(pane.Hint(PaneList::kComputers)));
  QToolTip::hideText();
  window->hide();
}

TEST_F(InformationPaneTest, ACutCellOfTheDeviceAndUserListsShowsItsWholeTextAsATooltip) {
  const auto window = Mounted();
  window->show();
  InformationPane& pane = window->Information();
  for (const bool hints : {false, true}) {
    SCOPED_TRACE(hints ? "with hints" : "without hints");
    window->Setup().showHint = hints;
    window->MasterPanel().setCurrentIndex(1);
    RowTreeView& view = *window->Lists().View(ListPages::kDevices);
    const QModelIndex server = Select(*window, ListPages::kDevices, "Server01");
    const std::string whole = server.data(Qt::DisplayRole).toString().toStdString();
    view.header()->resizeSection(0, 12);  // the name no longer fits
    const QPoint at = view.visualRect(server).center();
    ASSERT_EQ(view.CutCellText(at).toStdString(), whole);
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    const std::string hint = hints ? pane.ComputerListGetHint(PaneList::kComputers) : std::string();
    EXPECT_EQ(shown.toPlainText().toStdString(), hint.empty() ? whole : whole + "\n" + hint);
    QToolTip::hideText();
  }
  window->hide();
}

TEST_F(InformationPaneTest, ASummaryClickFindsTheEventInTheMonitorListOrRepeatsItsText) {
  const auto window = Mounted();
  InformationPane& pane = window->Information();
  ListPages& lists = window->Lists();
  lists.ToggleMonitorView();  // the list view shows the events under their monitor
  RowTreeView& status = *lists.View(ListPages::kStatus);
  QAbstractItemModel& summary = *status.model();
  ASSERT_EQ(summary.rowCount(), 1);
  const QModelIndex events = summary.index(0, 0);
  ASSERT_EQ(summary.rowCount(events), 1);
  const QModelIndex entry = summary.index(0, 0, events);

  // A top-level row opens the monitor page.
  status.selectionModel()->select(events, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  pane.StatusListClick();
  EXPECT_EQ(window->MasterPanel().currentIndex(), 3);

  // On the monitor page an entry selects its event's row there.
  status.selectionModel()->select(entry, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const int hidesBefore = hides;
  pane.StatusListClick();
  RowTreeView& monitors = *lists.View(ListPages::kMonitors);
  const QModelIndexList selected = monitors.selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  const TreeRowRecord* row = lists.Tree(ListPages::kMonitors)->Row(lists.Model(ListPages::kMonitors)->RowOf(selected[0]));
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->flags & 0x80);
  const auto* event = static_cast<const EventObject*>(row->record);
  EXPECT_EQ(event->Source() & kEventSourceIdMask, 2u);
  EXPECT_EQ(event->MonitorId(), 1u);
  EXPECT_EQ(hides, hidesBefore + 1);
  EXPECT_TRUE(balloons.empty());

  // Elsewhere the entry's text goes into a balloon beside the pane...
  window->MasterPanel().setCurrentIndex(0);
  status.selectionModel()->select(entry, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  pane.StatusListClick();
  ASSERT_EQ(balloons.size(), 1u);
  const QTabWidget& navigation = window->Navigation();
  EXPECT_EQ(balloons[0].at, QPoint(navigation.width() - 5, navigation.mapTo(window.get(), QPoint(0, 0)).y() + 10));
  EXPECT_TRUE(balloons[0].pointsRight);
  EXPECT_EQ(balloons[0].title, entry.data().toString().toStdString());
  EXPECT_FALSE(balloons[0].text.empty());
  EXPECT_FALSE(pane.HintsOn(PaneList::kStatus));

  // ...or, with "ShowHint", into the list's normal hint.
  window->Setup().showHint = true;
  pane.StatusListClick();
  EXPECT_EQ(balloons.size(), 1u);
  EXPECT_TRUE(pane.HintsOn(PaneList::kStatus));
  EXPECT_EQ(pane.Hint(PaneList::kStatus), HintText(balloons[0].text));
}

TEST_F(InformationPaneTest, IncrementalSearchMatchesTheNamesBeginningIgnoringCase) {
  // The shorter length decides: "ser" matches Server01 and SER9, and a
  // longer text matches a name that begins it.
  struct Case {
    const char* name;
    const char* typed;
    bool match;
  };
  const Case cases[] = {{"Server01", "ser", true},  {"SER9", "ser", true},   {"SER9", "ser9-backup", true},
                        {"alpha", "ser", false},    {"SER9", "ser0", false}, {"Server01", "SERVER01", true}};
  for (const Case& c : cases) {
    DynamicData record(1);
    record.SetName(c.name);
    TreeRowRecord row;
    row.record = &record;
    EXPECT_EQ(InformationPane::FindSearchText(&row, c.typed) == 0, c.match) << c.name << " / " << c.typed;
  }
  TreeRowRecord text;  // a row without a record never matches
  EXPECT_NE(InformationPane::FindSearchText(&text, "ser"), 0);

  // Typed into the device list: the selection follows the text.
  const auto window = Mounted();
  window->MasterPanel().setCurrentIndex(1);
  RowTreeView& view = *window->Lists().View(ListPages::kDevices);
  QTest::keyClicks(&view, "ser9");
  const QModelIndexList selected = view.selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0].data().toString(), "SER9");
  EXPECT_TRUE(Contains(Text(*window), "SER9"));
  // From the start of the list "ser" finds both servers' names in turn.
  InformationPane& pane = window->Information();
  const RowId first = pane.SearchRow(PaneList::kComputers, "ser", TreeRowTree::kNoRow);
  ASSERT_NE(first, TreeRowTree::kNoRow);
  const RowTree& tree = *window->Lists().Tree(ListPages::kDevices);
  const std::vector<RowId> all = tree.AllRows();
  const auto after = std::find(all.begin(), all.end(), first) + 1;
  ASSERT_NE(after, all.end());
  const RowId second = pane.SearchRow(PaneList::kComputers, "ser", *after);
  ASSERT_NE(second, first);
  std::vector<std::string> names;
  for (const RowId row : {first, second}) names.push_back(static_cast<const DynamicData*>(tree.Row(row)->record)->Name());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SER9", "Server01"}));
}

// Typing a whole name selects that name, whatever name begins it: the
// typed name wins over device101 (which begins "device1011") and over
// device10110 (which "device1011" begins), ignoring case, from wherever the
// selection stood.
TEST_F(InformationPaneTest, TypingANameSelectsThatNameNotOneThatBeginsIt) {
  moreNodes = {Node(20, "device101", 1, 3, kOnline), Node(21, "device1011", 1, 3, kOnline),
               Node(22, "device10110", 1, 3, kOnline)};
  const auto window = Mounted();
  window->MasterPanel().setCurrentIndex(1);
  RowTreeView& view = *window->Lists().View(ListPages::kDevices);
  const struct {
    const char* typed;
    const char* selected;
  } cases[] = {{"device1011", "device1011"}, {"DEVICE101", "device101"}, {"device10110", "device10110"},
               {"device1011x", "device1011"}};
  const RowTree& tree = *window->Lists().Tree(ListPages::kDevices);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    for (const RowId start : tree.AllRows()) {
      const RowId found = window->Information().SearchRow(PaneList::kComputers, c.typed, start);
      ASSERT_NE(found, TreeRowTree::kNoRow);
      EXPECT_EQ(static_cast<const DynamicData*>(tree.Row(found)->record)->Name(), c.selected);
    }
  }
  // Typed into the list, as a user types it.
  Select(*window, ListPages::kDevices, QStringLiteral("alpha"));
  QTest::keyClicks(&view, "device1011");
  const QModelIndexList selected = view.selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0].data().toString(), "device1011");
}

TEST_F(InformationPaneTest, TheDeviceListsColumnWidthsAndOrderGoToTheColumnChooser) {
  const auto window = Mounted();
  FieldChooserControl& devices = window->Setup().Choosers().devices;
  QHeaderView& header = *window->Lists().View(ListPages::kDevices)->header();
  header.resizeSection(1, 123);  // "Response time"
  EXPECT_EQ(devices.FindElement(6)->width, 123);
  header.moveSection(2, 1);  // "IPv4 address" before "Response time"
  EXPECT_EQ(devices.FindElement(0)->sort, 1);
  EXPECT_EQ(devices.FindElement(2)->sort, 2);
  EXPECT_EQ(devices.FindElement(6)->sort, 3);
  // The user list keeps its chooser as it is.
  FieldChooserControl& users = window->Setup().Choosers().users;
  window->Lists().View(ListPages::kUsers)->header()->resizeSection(1, 77);
  EXPECT_NE(users.FindElement(6)->width, 77);
}

TEST_F(InformationPaneTest, TheDeviceListPaintsOfflineRowsOnTheWarningBackgroundOnlyWithTheSetting) {
  const auto window = Mounted();
  window->resize(900, 600);
  window->show();
  window->MasterPanel().setCurrentIndex(1);
  RowTreeView& view = *window->Lists().View(ListPages::kDevices);
  const QModelIndex offline = Select(*window, ListPages::kDevices, "SER9");
  const QModelIndex online = Select(*window, ListPages::kDevices, "alpha");
  view.selectionModel()->clearSelection();
  const auto background = [&view](const QModelIndex& index) {
    const QRect cell = view.visualRect(index);
    return view.viewport()->grab().toImage().pixelColor(cell.right() - 2, cell.center().y());
  };
  const ListAppearance appearance;
  const QColor warning(appearance.rowBackground1.red, appearance.rowBackground1.green, appearance.rowBackground1.blue);
  window->Setup().formatMainBackground = true;
  EXPECT_EQ(background(offline), warning);
  EXPECT_NE(background(online), warning);
  window->Setup().formatMainBackground = false;
  EXPECT_NE(background(offline), warning);
  window->hide();
}

TEST_F(InformationPaneTest, CellBackgroundsFollowFormatMainBackground) {
  TQuorvantis window(options, &bundle, QSize(1920, 1080));
  InformationPane& pane = window.Information();
  DynamicData offline(1);
  offline.basic.pingResult = kOffline;
  TreeRowRecord row;
  row.record = &offline;
  row.flags = 0x1000;
  window.Setup().formatMainBackground = true;
  EXPECT_EQ(pane.CellPaint(PaneList::kComputers, row)->kind, CellBackground::Kind::kWarning);
  EXPECT_EQ(pane.CellPaint(PaneList::kInformation, row)->kind, CellBackground::Kind::kFlagBit);
  window.Setup().formatMainBackground = false;
  EXPECT_EQ(pane.CellPaint(PaneList::kUsers, row)->kind, CellBackground::Kind::kFlagBit);
  EXPECT_FALSE(pane.CellPaint(PaneList::kStatus, row).has_value());
}

}  // namespace
}  // namespace qv
