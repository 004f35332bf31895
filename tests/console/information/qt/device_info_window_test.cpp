// The device information window off screen, over a database mounted by the
// console's settings object, opened and fed through the window-kind
// registry as the main window's drain would.
#include "console/information/qt/device_info_window.h"

#include <gtest/gtest.h>

#include <QDateEdit>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/monitor_object.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/tova_core.h"
#include "console/information/device_pages.h"
#include "console/information/qt/device_audit_page.h"
#include "console/information/qt/device_details_page.h"
#include "console/information/qt/device_overview_page.h"
#include "console/information/qt/device_timeline_page.h"
#include "tests/console/information/qt/information_window_fixture.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/audit_builder.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/stored_audits.h"

namespace qv {
namespace {

using test::Day;
using test::IdentityHead;
using test::StateHead;

class DeviceWindowTest : public test::InformationWindowFixture<TDeviceInfo, 1> {
 protected:
  DeviceWindowTest() {
    DynamicData pc = test::MakeNode(1, "pc-01", 1, 0xFFFF);
    pc.basic.pingResult = 0x1004;
    pc.plus.identity.ipv4 = 0x0A000001;
    builder.AddNode(pc);
    builder.AddNode(test::MakeNode(2, "pc-02", 1, 0xFFFF));
    builder.AddNode(test::MakeNode(50, "anna", 0, 0xFFFE));
  }
  void SetUpDatabase(bool withHistory = true) {
    WriteDatabase();
    if (withHistory) {
      test::StoredHistory history;
      history.states = {StateHead(Day(10), Day(11), 0x1004, 50)};
      history.identities = {IdentityHead(Day(10), 0x0A000001)};
      history.liveState = StateHead(Day(11), Day(11), 0x2004);
      history.liveIdentity = IdentityHead(Day(11), 0x0A000002);
      // Windows 10.0: "Operating system" gets its version sub-row.
      history.identities[0].identity.osVersion = 0xA000;
      history.liveIdentity->identity.osVersion = 0xA000;
      StoreHistory("pc-01", history);
      auto audit = test::MakeAudit("2026-03-15 08:00");
      const Status stored = test::StoreDeviceAudits(Db(), "pc-01", {audit.get()});
      ASSERT_TRUE(stored.IsOk()) << stored.Text();
    }
    MountAndRegister();
  }
};

TEST_F(DeviceWindowTest, ShowOrdersOpenTheDeviceOnTheirPage) {
  SetUpDatabase();
  LoadServiceSettings();
  EXPECT_EQ(Order(1, 1), 1);
  TDeviceInfo* window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle().toStdString(), "pc-01");
  EXPECT_EQ(window->ActivePageTag(), kDevicePageOverview);
  EXPECT_EQ(window->StatusText(2), kOverviewStatusText);
  EXPECT_EQ(window->StatusText(1), TDeviceInfo::kNoDeadline);
  EXPECT_EQ(window->StatusText(0), "Uptime: <n/a>");
  auto* overview = static_cast<DeviceOverviewPage*>(window->Page(kDevicePageOverview));
  EXPECT_EQ(overview->Label("DeviceName")->text(), "pc-01");
  EXPECT_EQ(overview->Label("Info_IP")->text().toStdString(), "IPv4: 10.0.0.2");

  // The other pages; an editable one holds the busy count while shown.
  const struct {
    int32_t command;
    int32_t page;
    int busy;
  } pages[] = {{2, kDevicePageMonitors, 1}, {3, kDevicePageGraphs, 0}, {4, kDevicePageNotifications, 0},
               {2, kDevicePageMonitors, 1}, {1, kDevicePageOverview, 0}};
  for (const auto& p : pages) {
    EXPECT_EQ(Order(p.command, 1), 1);
    EXPECT_EQ(WindowCount(), 1u) << "the open window takes it";
    EXPECT_EQ(window->ActivePageTag(), p.page);
    Drain();
    EXPECT_EQ(busy, p.busy) << "command " << p.command;
  }
  // The Apply button stands on the six pages that commit.
  for (const InformationIndexNode& node : window->Index().Nodes()) {
    if (node.pageIndex < 0) continue;
    ASSERT_TRUE(window->SelectPage(node.tag));
    EXPECT_EQ(window->ApplyButton().isVisibleTo(window), DevicePageHasApply(node.tag)) << node.caption;
  }
  Drain();
  EXPECT_EQ(busy, 1);  // the last page, _Advanced, is editable
  window->close();
  Drain();
  EXPECT_EQ(busy, 0);
  EXPECT_EQ(WindowCount(), 0u);
}

// The _Monitors page shows a monitor's summary as text, the query typed by
// the administrator as typed, and lets the summary and the event's details
// take the row's whole width.
TEST_F(DeviceWindowTest, TheMonitorsPageShowsTheSummaryAsTextAcrossTheRow) {
  DynamicData watched = test::MakeNode(3, "pc-03", 1, 0xFFFF);
  watched.optionsA |= kDdOptionMonitors;
  watched.flags &= ~kDdInheritMonitors;
  watched.monitorIds[0] = 1;
  watched.basic.openEvents = 1;
  builder.AddNode(watched);
  MonitorObject monitor;
  monitor.Image().id = 1;
  monitor.Image().kind = kMonitorKindWmi;
  monitor.SetName("Spooler");
  monitor.SetQueryText("SELECT <b>State</b> FROM x");
  monitor.SetLocation("root\\cimv2");
  builder.AddMonitor(monitor);
  builder.settings.highestMonitorId = 1;
  // The events of the last scan: a mount reads them only then.
  builder.settings.eventsScanTimeTag = builder.settings.lastScanTimeTag;
  builder.eventsRecord = test::EventsRecord({"service stopped"}, builder.settings.lastScanTimeTag);
  const uint32_t source = 3;
  std::memcpy(builder.eventsRecord.data() + 16 + 8, &source, 4);
  builder.eventsRecord[16 + 12] = kMonitorKindWmi;  // an event of the WMI monitor
  SetUpDatabase(false);
  ASSERT_EQ(Order(2, 3), 1);
  TDeviceInfo& window = *Window();
  ASSERT_EQ(window.ActivePageTag(), kDevicePageMonitors);
  auto* list = window.findChild<RowTreeView*>(QStringLiteral("MonitorList"));
  ASSERT_NE(list, nullptr);
  QAbstractItemModel& model = *list->model();
  const auto find = [&](const QModelIndex& parent, const QString& caption) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
      const QModelIndex index = model.index(row, 0, parent);
      if (index.data().toString() == caption) return index;
    }
    return QModelIndex();
  };
  const QModelIndex spooler = find({}, QStringLiteral("Spooler"));
  ASSERT_TRUE(spooler.isValid());
  const QModelIndex summary = find(spooler, QStringLiteral("Monitor summary"));
  ASSERT_TRUE(summary.isValid());
  ASSERT_EQ(model.rowCount(summary), 1);
  const QModelIndex description = model.index(0, 0, summary);
  const QString text = description.data().toString();
  EXPECT_FALSE(text.contains(QStringLiteral("<span"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("&lt;"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("SELECT <b>State</b> FROM x"))) << text.toStdString();
  EXPECT_TRUE(list->isFirstColumnSpanned(description.row(), summary));

  // The event's details span the row as well.
  const QModelIndex events = find(spooler, QStringLiteral("Event"));
  ASSERT_TRUE(events.isValid());
  ASSERT_GT(model.rowCount(events), 0);
  const QModelIndex event = model.index(0, 0, events);
  const QModelIndex details = find(event, QStringLiteral("Event details"));
  ASSERT_TRUE(details.isValid());
  ASSERT_EQ(model.rowCount(details), 1);
  EXPECT_TRUE(list->isFirstColumnSpanned(0, details));
  EXPECT_FALSE(list->isFirstColumnSpanned(details.row(), event)) << "one-line rows keep their columns";
}

TEST_F(DeviceWindowTest, TheOverviewsButtonsAndTheWindowShowImagesNotLetters) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 1), 1);
  TDeviceInfo* window = Window();
  ASSERT_NE(window, nullptr);
  auto* overview = static_cast<DeviceOverviewPage*>(window->Page(kDevicePageOverview));
  // The fixed images of the shared list, the device's domain's (the default
  // device domain) and the device's own.
  const struct {
    const char* name;
    int image;
  } buttons[] = {{"Icon_user", 115}, {"iMonitor", 7},   {"iNotify", 40},  {"IconCPU", 38},
                 {"IconMem", 36},    {"IconDisk", 35},  {"IconIP", 39},   {"IconMain", 127},
                 {"DomainIcon", 1},  {"DeviceTypeIcon", window->TypeImage()}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    QToolButton* button = overview->Icon(b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->text().isEmpty()) << button->text().toStdString();
    EXPECT_EQ(ShownConsoleImage(*button), b.image);
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->icon().cacheKey(), ConsoleImage(b.image).cacheKey());
  }
  EXPECT_EQ(window->TypeImage(), 59);  // a computer, online
  // The form's own marks.
  for (const char* mark : {"ToolFloppy", "ToolUSB", "ToolFirewire", "ToolIR", "ToolPCCard", "ToolBattery",
                           "SecurityAntivirus", "SecurityFireWall", "SecurityAntispyware", "ToolRDP"}) {
    QToolButton* button = overview->Icon(mark);
    ASSERT_NE(button, nullptr) << mark;
    EXPECT_TRUE(button->text().isEmpty()) << mark;
    EXPECT_FALSE(button->icon().isNull()) << mark;
  }
  // The window's icon is the device's image; the status bar's state icon
  // shows online.
  EXPECT_EQ(ShownConsoleImage(*window), 59);
  EXPECT_EQ(window->windowIcon().cacheKey(), ConsoleImage(59).cacheKey());
  auto* up = window->findChild<QLabel*>("DeviceUp");
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(ShownConsoleImage(*up), 15);
  EXPECT_FALSE(up->pixmap().isNull());
  EXPECT_TRUE(up->text().isEmpty());
}

TEST_F(DeviceWindowTest, AUserOrAMissingIdClosesTheWindow) {
  SetUpDatabase(false);
  ASSERT_EQ(Order(1, 1), 1);
  ASSERT_EQ(WindowCount(), 1u);
  // A user's id: the open window closes; the window the registry opens for
  // the order closes too.
  EXPECT_EQ(Order(1, 50), 0);
  EXPECT_EQ(Window(0)->Status(), -1);
  core->Refresh();
  EXPECT_EQ(WindowCount(), 0u);
  EXPECT_EQ(Order(3, 99), 0);
  core->Refresh();
  EXPECT_EQ(WindowCount(), 0u);
}

TEST_F(DeviceWindowTest, AFrozenWindowDeclinesItsKindsOrders) {
  SetUpDatabase(false);
  ASSERT_EQ(Order(1, 1), 1);
  TDeviceInfo* first = Window();
  first->StickAction()->trigger();
  EXPECT_EQ(first->StickAction()->iconText(), "Unstick");
  for (const int32_t command : {1, 10, 11}) EXPECT_EQ(first->HandleOrder({1, command, 2, 0}), 0) << command;
  // Another device opens a second window.
  EXPECT_EQ(Order(1, 2), 1);
  ASSERT_EQ(WindowCount(), 2u);
  EXPECT_EQ(first->windowTitle().toStdString(), "pc-01");
  EXPECT_EQ(Window(1)->windowTitle().toStdString(), "pc-02");
  // Unfrozen, hide and show are its own.
  first->StickAction()->trigger();
  EXPECT_EQ(first->HandleOrder({1, 10, 0, 0}), 1);
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(first->HandleOrder({1, 11, 0, 0}), 1);
  EXPECT_TRUE(first->isVisible());
}

// The busy count was taken and returned with Replace, which dropped what
// the record held, and a window closed by Status -1 never returned it: the
// main window stayed busy. It is a token now, returned once however the
// window ends.
TEST_F(DeviceWindowTest, TheBusyCountComesBackHoweverTheWindowEnds) {
  SetUpDatabase(false);
  LoadServiceSettings();
  const auto openOnMonitors = [this] {
    EXPECT_EQ(Order(2, 1), 1);
    Drain();
    EXPECT_EQ(busy, 1);
  };
  // Its own close, with a tool order waiting in its record: both run.
  openOnMonitors();
  Window()->RunTool(DeviceTool::kRemoteDesktop);
  Window()->close();
  std::vector<TovaOrderItem> orders = Drain();
  EXPECT_EQ(busy, 0);
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_EQ(orders[1], (TovaOrderItem{0, 49, 1, 0}));
  EXPECT_EQ(orders[2].command, TovaWindowBase::kCloseRefresh);
  // The device deleted by another console (DataChanged finds it gone).
  openOnMonitors();
  DynamicData* pc = settings->Model()->FindNode(nullptr, 1, false);
  pc->flags |= kDdDeleted;
  settings->Model()->EmptyNodeCache();
  Broadcast(TovaWindowBase::kDataChanged);
  EXPECT_EQ(Window()->Status(), -1);
  Drain();
  Drain();
  EXPECT_EQ(busy, 0);
  EXPECT_EQ(WindowCount(), 0u);
  // Order 32767 and the registry closing every window.
  pc->flags &= ~kDdDeleted;
  settings->Model()->EmptyNodeCache();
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

TEST_F(DeviceWindowTest, DataChangedKeepsOrRebuildsByTheChangeStamp) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 1), 1);
  TDeviceInfo& window = *Window();
  ASSERT_TRUE(window.SelectPage(kDevicePageUsage));
  auto& timeline = *static_cast<DeviceTimelinePage*>(window.Page(kDevicePageUsage));
  ASSERT_GT(timeline.Tree().Size(), 0u);
  EXPECT_EQ(timeline.StatusText(), "2 entries shown");
  // Each entry spans the list and opens along the path to its last row:
  // the sub-rows of its other rows stay closed.
  int closed = 0;
  for (const TreeRowTree::RowId entry : timeline.Tree().Children(TreeRowTree::kNoRow)) {
    const QModelIndex index = timeline.Model().IndexOf(entry);
    EXPECT_TRUE(timeline.View().isFirstColumnSpanned(index.row(), QModelIndex()));
    const std::vector<TreeRowTree::RowId> rows = timeline.Tree().Children(entry);
    if (rows.empty()) continue;
    EXPECT_TRUE(timeline.View().isExpanded(index));
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
      if (timeline.Tree().Children(rows[i]).empty()) continue;
      EXPECT_FALSE(timeline.View().isExpanded(timeline.Model().IndexOf(rows[i])));
      ++closed;
    }
  }
  EXPECT_GT(closed, 0);
  const uint64_t reads = window.Information().History().Reads();
  EXPECT_EQ(reads, 2u);
  ASSERT_TRUE(window.SelectPage(kDevicePageAudit));
  auto& audit = *static_cast<DeviceAuditPage*>(window.Page(kDevicePageAudit));
  ASSERT_GT(audit.Tree().Size(), 0u);
  EXPECT_EQ(audit.StatusText(), "Audit - 1 shown");
  const TreeRowTree::RowId auditRoot = audit.Tree().Children(TreeRowTree::kNoRow).front();

  // The same stamp: both lists stay as they are.
  DynamicData& record = *settings->Model()->FindNode(nullptr, 1, false);
  record.basic.openEvents = 2;
  Broadcast(TovaWindowBase::kDataChanged);
  EXPECT_EQ(audit.Tree().Children(TreeRowTree::kNoRow).front(), auditRoot);
  EXPECT_GT(timeline.Tree().Size(), 0u);
  EXPECT_EQ(window.Information().Device().basic.openEvents, 2);
  // Another stamp: both are dropped; the page shown builds again.
  record.basic.recorded = Day(12);
  Broadcast(TovaWindowBase::kDataChanged);
  EXPECT_EQ(timeline.Tree().Size(), 0u);
  EXPECT_GT(audit.Tree().Size(), 0u) << "the audit page is shown: built again at once";
  ASSERT_TRUE(window.SelectPage(kDevicePageUsage));
  EXPECT_GT(timeline.Tree().Size(), 0u);
  EXPECT_EQ(window.Information().History().Reads(), reads) << "the cached heads serve the rebuild";
}

// A date picked in the Management page's SLA end picker drops the audit
// list, which the audit page builds again when it shows; filling the page
// drops nothing.
TEST_F(DeviceWindowTest, TheSlaEndPickerRebuildsTheAuditList) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 1), 1);
  TDeviceInfo& window = *Window();
  ASSERT_TRUE(window.SelectPage(kDevicePageAudit));
  auto& audit = *static_cast<DeviceAuditPage*>(window.Page(kDevicePageAudit));
  ASSERT_GT(audit.Tree().Size(), 0u);
  ASSERT_TRUE(window.SelectPage(kDevicePageManagement));
  EXPECT_GT(audit.Tree().Size(), 0u) << "showing the page fills its picker without a rebuild";
  auto* slaEnd = window.Page(kDevicePageManagement)->findChild<QDateEdit*>("SLAEndOfService");
  ASSERT_NE(slaEnd, nullptr);
  slaEnd->setDate(QDate(2026, 6, 30));
  EXPECT_EQ(audit.Tree().Size(), 0u);
  ASSERT_TRUE(window.SelectPage(kDevicePageAudit));
  EXPECT_GT(audit.Tree().Size(), 0u);
  EXPECT_EQ(audit.StatusText(), "Audit - 1 shown");
}

TEST_F(DeviceWindowTest, TheNotesPageIsGoneInARestrictedConsole) {
  builder.settings.engineOptions |= kEngineOptionWriteAccessDeny;  // this console may not commit
  builder.settings.restrictionWord = kRestrictNotesPage;
  SetUpDatabase(false);
  ASSERT_EQ(Order(1, 1), 1);
  EXPECT_EQ(Window()->Index().NodeOfTag(kDevicePageNotes), nullptr);
  EXPECT_FALSE(Window()->SelectPage(kDevicePageNotes));
  EXPECT_TRUE(Window()->SelectPage(kDevicePageTaskDeadline));
}

// Ping and "Query the computer directly" handed the address of a text of
// the window: the texts travel as the orders' payloads now.
TEST_F(DeviceWindowTest, ToolTextsTravelAsPayloadsAndOutliveTheWindow) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 1), 1);
  TDeviceInfo& window = *Window();
  window.RunTool(DeviceTool::kPing);
  ASSERT_TRUE(window.SelectPage(kDevicePageAudit));
  auto& audit = *static_cast<DeviceAuditPage*>(window.Page(kDevicePageAudit));
  // The root's "Operating System" section has a WMI query.
  const TreeRowTree::RowId root = audit.Tree().Children(TreeRowTree::kNoRow).front();
  const TreeRowTree::RowId section = audit.Tree().Children(root).front();
  audit.AuditListChange(section);
  ASSERT_TRUE(audit.BrowseWMI().isEnabled());
  audit.BrowseWMIClick();
  TovaOrder& record = *window.Entry().record;
  // The browser's order replaced the ping order.
  ASSERT_EQ(record.PendingCount(), 1);
  const TovaOrderItem browse = record.Inline();
  window.close();
  core->Refresh();
  Drain();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(browse.group, 4);
  EXPECT_EQ(browse.command, 2);
  EXPECT_EQ(browse.data, 1);
  ASSERT_NE(browse.payload, nullptr);
  EXPECT_EQ(*reinterpret_cast<const std::string*>(browse.extra), "SELECT * FROM Win32_OperatingSystem|cimv2");
}

TEST_F(DeviceWindowTest, VisualizePostsTheGraphThroughTheWindowsRecord) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 1), 1);
  TDeviceInfo& window = *Window();
  ASSERT_TRUE(window.SelectPage(kDevicePageAudit));
  auto& audit = *static_cast<DeviceAuditPage*>(window.Page(kDevicePageAudit));
  // The first graphable row.
  TreeRowTree::RowId graphable = TreeRowTree::kNoRow;
  for (const TreeRowTree::RowId row : audit.Tree().AllRows()) {
    audit.AuditListChange(row);
    if (audit.VisualizeMe().isEnabled()) {
      graphable = row;
      break;
    }
  }
  ASSERT_NE(graphable, TreeRowTree::kNoRow);
  EXPECT_NE(audit.KeyPath().find('.'), std::string::npos) << audit.KeyPath();
  audit.VisualizeMeClick();
  const std::vector<TovaOrderItem> orders = window.Entry().record->TakeOrders();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].group, 3);
  EXPECT_EQ(orders[0].command, 2);
  EXPECT_EQ(orders[1].command, 3);
  ASSERT_NE(orders[0].payload, nullptr);
  EXPECT_EQ(orders[0].payload.get(), reinterpret_cast<void*>(orders[0].data));
}

TEST_F(DeviceWindowTest, ExploreAndHelpUseTheShell) {
  SetUpDatabase(false);
  ASSERT_EQ(Order(1, 1), 1);
  TDeviceInfo& window = *Window();
  QMenu& explore = window.ExploreMenu();
  ASSERT_EQ(explore.actions().size(), 2);  // Name, IPv4 address
  QMenu* byName = explore.actions()[0]->menu();
  ASSERT_EQ(byName->actions().size(), 27);
  byName->actions()[3]->trigger();  // A$, B$, -, C$
  EXPECT_EQ(services.shell.opened, (std::vector<std::string>{"smb://pc-01/C$"}));
  EXPECT_EQ(window.StatusText(2), "Exploring: smb://pc-01/C$");
  // A hint within ten seconds on the same page keeps the explore text.
  window.ShowHintInformation("Acceptable range");
  EXPECT_EQ(window.StatusText(2), "Exploring: smb://pc-01/C$");
  window.SelectPage(kDevicePageDetails);
  window.ShowHintInformation("Acceptable range");
  EXPECT_EQ(window.StatusText(2), "Acceptable range");
  window.OpenHelp(TDeviceInfo::kHelpPage);
  EXPECT_EQ(window.StatusText(2), "Launching the help file");
  ASSERT_EQ(services.shell.opened.size(), 2u);
  EXPECT_NE(services.shell.opened[1].find("help/device.htm"), std::string::npos);
}

// The lists' pop-up menus: "Copy key" and "Copy value" copy the selected
// row's texts; a date item of the timeline's selects its entry.
TEST_F(DeviceWindowTest, PopUpsCopyTheSelectedRowAndPickDates) {
  SetUpDatabase();
  ASSERT_EQ(Order(1, 1), 1);
  TDeviceInfo& window = *Window();
  const auto item = [](QMenu& menu, const QString& caption) -> QAction* {
    for (QAction* action : menu.actions()) {
      if (action->iconText() == caption) return action;
    }
    return nullptr;
  };

  ASSERT_TRUE(window.SelectPage(kDevicePageDetails));
  auto& details = *static_cast<DeviceDetailsPage*>(window.Page(kDevicePageDetails));
  const QAbstractItemModel& rows = *details.View().model();
  const QModelIndex device = rows.index(0, 0);
  ASSERT_EQ(rows.index(0, 0, device).data().toString().toStdString(), "First seen");
  details.View().setCurrentIndex(rows.index(0, 0, device));
  ASSERT_NE(item(details.Pop(), "Copy key"), nullptr);
  item(details.Pop(), "Copy key")->trigger();
  EXPECT_EQ(services.clipboard.text, "First seen");
  item(details.Pop(), "Copy value")->trigger();
  EXPECT_EQ(services.clipboard.text, rows.index(0, 1, device).data().toString().toStdString());
  item(details.Pop(), "Collapse")->trigger();
  EXPECT_FALSE(details.View().isExpanded(device));

  // The timeline's date items stand in month submenus above the separator.
  ASSERT_TRUE(window.SelectPage(kDevicePageUsage));
  auto& timeline = *static_cast<DeviceTimelinePage*>(window.Page(kDevicePageUsage));
  const QList<QAction*> top = timeline.Pop().actions();
  ASSERT_FALSE(top.isEmpty());
  ASSERT_NE(top.front()->menu(), nullptr);
  const QList<QAction*> dates = top.front()->menu()->actions();
  ASSERT_FALSE(dates.isEmpty());
  dates.front()->trigger();
  const TreeRowTree::RowId picked = timeline.Model().RowOf(timeline.View().currentIndex());
  ASSERT_NE(picked, TreeRowTree::kNoRow);
  EXPECT_EQ(timeline.Tree().Parent(picked), TreeRowTree::kNoRow) << "an entry node";
  item(timeline.Pop(), "Copy key")->trigger();
  EXPECT_EQ(services.clipboard.text, timeline.Tree().Row(picked)->caption);
}

}  // namespace
}  // namespace qv
