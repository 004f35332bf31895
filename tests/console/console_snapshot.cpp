// console_snapshot: draws one scenario of the console's widgets off screen
// and writes it as a PNG, for looking at what the console shows without a
// display.
//
//   console_snapshot SCENARIO OUT.png     -> scenario= png= width= height=
//   console_snapshot --list               -> one scenario name a line
//
// Scenarios: "window-menu" (the main window frame with stand-in windows
// opened by orders and its Window menu), "row-tree" (a list with each check
// type and a multi-line row), "info-page" (the information page of a
// console without a database), "monitors-matrix" and "monitors-list" (the
// monitor page of a small model in its two views), "events-by-device" (the
// event list grouped by device), "graph-window" (the graph window with three
// series), "main-service-page" (the main window with a small database
// mounted, on its navigation pane's "Service" page), "main-dashboard" (the
// main window's dashboard over a mounted database with events),
// "main-devices-filtered" (the main window's device page with "srv" typed in
// the device filter), "batch-status" (the status window that order 8201
// opens for a batch job of three targets part way through), "device-overview",
// "device-details", "device-timeline" (three periods, the top one " to now"),
// "device-timeline-differential", "device-audit", "device-settings",
// "device-monitoring", "device-advanced", "device-management" (a purchase
// today with 12 months of guarantee), "device-graphs", "device-notes",
// "device-deadline", "device-monitors" and "device-notifications" (the
// device information window on a page, over a database with history and
// audits),
// "analysis-uptime" and "analysis-filter" (the data analysis window's uptime
// report, then with two domains chosen on the filter page) and "detail-list"
// (the detail list window with three items).
// "domain-report-reports" (one device and one user report checked, the
// device column's description shown) and "domain-report-filters" (the
// split off, one domain unchecked).
// "notifications-overview" (an ignored row shown), "notifications-setup",
// "tcp-port-editor" (a locked row selected), "smtp-test" (after a test mail
// to a loopback server), "counter-dialog" and "connect-as" (a login chosen,
// the password masked).
// "net-tools-wol", "ping-passes", "port-scan", "snmp-browser" and
// "wmi-browser" (the query tools over jobs the scenario answers).
// "find-services" and "find-files" (the network search window after a search
// on the recorded machine "finder") and "select-data-startup" (the
// parameter dialog asking for a startup type).
// "select-data-copy" (the parameter dialog with a found file to copy and
// the folder the picker chose).
#include <QApplication>
#include <QCoreApplication>
#include <QMenuBar>
#include <QPainter>
#include <QTextEdit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <tuple>
#include <cstdlib>
#include <memory>
#include <vector>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "common/connectors/batch_control.h"
#include "common/database/ydb_format.h"
#include "common/database/ydb_writer.h"
#include "common/model/engine_data.h"
#include "common/mount/news_list.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/console_main_window.h"
#include "console/framework/qt/leak_suppressions.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/framework/qt/wmi_status_window.h"
#include "console/information/graph_pane.h"
#include "console/information/graph_pane.h"
#include "console/main_window/qt/filter_pane.h"
#include "console/main_window/qt/main_window_lists.h"
#include "console/main_window/qt/navigation_pages.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "console/reports/qt/graph_window.h"
#include <QTabWidget>
#include <chrono>
#include <filesystem>
#include <thread>
#include "common/base/time_tag.h"
#include "platform/data_folder.h"
#include "platform/date_time.h"
#include "platform/registry.h"
#include "tests/console/device_lists/snapshots/device_list_snapshots.h"
#include "tests/console/domains/snapshots/domain_window_snapshots.h"
#include "tests/console/editors/snapshots/monitor_editor_snapshots.h"
#include "tests/console/editors/snapshots/response_editor_snapshots.h"
#include "tests/console/information/snapshots/device_window_snapshots.h"
#include "tests/console/information/snapshots/user_window_snapshots.h"
#include "tests/console/lists/snapshots/list_snapshots.h"
#include "tests/console/reports/snapshots/analysis_snapshots.h"
#include "tests/console/reports/snapshots/domain_report_snapshots.h"
#include "tests/console/settings/snapshots/settings_window_snapshots.h"
#include "tests/console/setup/snapshots/setup_wizard_snapshots.h"
#include "tests/console/tools/snapshots/network_search_snapshots.h"
#include "tests/console/tools/snapshots/tool_window_snapshots.h"
#include "tests/console/tracker/snapshots/tracker_snapshots.h"
#include "tests/mount/mount_fixture.h"

namespace {

using qv::TreeRowTree;

class StandInWindow : public qv::TovaWindowBase {
 public:
  StandInWindow(qv::TovaActiveEditor& entry, qv::ConsoleServices& services) : TovaWindowBase(entry, services) {
    setWindowTitle(QString("stand-in %1").arg(entry.instance));
    resize(200, 100);
  }

 protected:
  int32_t HandleOwnOrder(const qv::TovaOrderItem& order) override { return order.command == 1 ? 1 : 0; }
};

qv::ClientSetupOptions QuietOptions() {
  qv::ClientSetupOptions options;
  options.servicePolling = false;
  return options;
}

QPixmap WindowMenu() {
  static qv::ConsoleMainWindow* window = nullptr;
  window = new qv::ConsoleMainWindow(QuietOptions());
  for (int kind : {1, 2, 11}) {
    window->Core().RegisterFactory(kind, [](qv::TovaActiveEditor& entry) -> qv::TovaWindow* {
      return new StandInWindow(entry, window->Services());
    });
    window->Core().MainRecord().Post(kind, 1, 0, 0);
  }
  window->Tick();
  window->Core().MainRecord().Post(0, 32765, 0, 0);
  window->Tick();
  window->resize(480, 300);
  window->show();
  QMenu& menu = window->WindowMenuItem();
  menu.popup(window->mapToGlobal(QPoint(0, window->menuBar()->height())));
  QPixmap picture = window->grab();
  const QPixmap items = menu.grab();
  {
    QPainter painter(&picture);
    painter.drawPixmap(4, window->menuBar()->height(), items);
  }
  menu.hide();
  delete window;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return picture;
}

QPixmap RowTreeScenario() {
  qv::RowTree tree;
  qv::RowTreeModel model(tree);
  model.SetHeaders({"Name", "Status"});
  qv::TreeRowRecord record;
  record.caption = "Plain check box";
  record.secondText = "checked";
  const auto plain = tree.AppendRow(TreeRowTree::kNoRow, record);
  tree.SetCheckType(plain, qv::RowCheckType::kPlain);
  tree.SetCheckState(plain, qv::RowCheckState::kChecked);
  record.caption = "Tri-state";
  record.secondText = "mixed";
  const auto tri = tree.AppendRow(TreeRowTree::kNoRow, record);
  tree.SetCheckType(tri, qv::RowCheckType::kTriState);
  for (const char* name : {"checked child", "unchecked child"}) {
    record.caption = name;
    record.secondText = "";
    const auto child = tree.AppendRow(tri, record);
    tree.SetCheckType(child, qv::RowCheckType::kTriState);
    tree.SetCheckState(child, std::string(name) == "checked child" ? qv::RowCheckState::kChecked
                                                                    : qv::RowCheckState::kUnchecked);
  }
  for (const char* name : {"Radio one", "Radio two"}) {
    record.caption = name;
    record.secondText = "radio";
    const auto radio = tree.AppendRow(TreeRowTree::kNoRow, record);
    tree.SetCheckType(radio, qv::RowCheckType::kRadio);
    tree.SetCheckState(radio, qv::RowCheckState::kChecked);
  }
  record.caption = "A row of\nthree\nlines";
  record.secondText = "multi-line";
  tree.SetMultiLine(tree.AppendRow(TreeRowTree::kNoRow, record));
  qv::RowTreeView view;
  view.SetRowModel(&model);
  view.expandAll();
  view.resize(420, 320);
  view.header()->resizeSection(0, 240);
  return view.grab();
}

QPixmap InfoPage() {
  qv::ClientSetupData settings(nullptr, QuietOptions());
  QTextEdit edit;
  edit.resize(420, 300);
  qv::QtRichTextSink page(edit);
  settings.WriteInformationPage(page);
  const QPixmap picture = edit.grab();
  settings.Shutdown(true);
  return picture;
}

// A model with a device that has two events of "Disk C", one without
// events, and a user.
std::unique_ptr<qv::EngineData> MonitorModel() {
  auto model = std::make_unique<qv::EngineData>();
  for (const auto& [id, name] : {std::pair<int16_t, const char*>{2, "Ping"}, {1, "Disk C"}}) {
    auto m = std::make_unique<qv::MonitorObject>();
    m->Image().id = id;
    m->Image().kind = id == 1 ? qv::kMonitorKindDiskMemory : qv::kMonitorKindPort;
    m->SetName(name);
    model->InsertMonitorAtHead(std::move(m));
  }
  const auto add = [&model](uint8_t type, uint32_t id, const char* name, std::vector<int16_t> monitors) {
    auto node = std::make_unique<qv::DynamicData>(type);
    node->recordId = id;
    node->SetName(name);
    node->basic.domainId = 1;
    node->optionsA |= qv::kDdOptionMonitors;
    node->flags &= ~qv::kDdInheritMonitors;
    for (size_t i = 0; i < monitors.size(); ++i) node->monitorIds[i] = monitors[i];
    return model->AppendNode(std::move(node));
  };
  add(1, 1, "pc1", {1, 2})->basic.openEvents = 2;
  add(3, 2, "srv-02", {2});
  for (int i = 0; i < 2; ++i) {
    model->Events().push_back(std::make_unique<qv::EventObject>(1, 1, false, qv::kMonitorKindDiskMemory));
  }
  return model;
}

QPixmap MonitorPage(bool matrix) {
  auto model = MonitorModel();
  qv::MainWindowLists lists;
  if (!matrix) lists.ToggleView(*model, {}, 520);
  lists.FillMonitors(*model, {}, 520);
  qv::RowTreeView view;
  view.SetRowModel(&lists.MonitorModel());
  const std::vector<int> widths = lists.MonitorColumnWidths();
  for (size_t i = 0; i < widths.size(); ++i) view.header()->resizeSection(static_cast<int>(i), widths[i]);
  view.expandAll();
  view.resize(520, 260);
  return view.grab();
}

QPixmap MonitorsMatrix() { return MonitorPage(true); }
QPixmap MonitorsList() { return MonitorPage(false); }

QPixmap EventsByDevice() {
  auto model = MonitorModel();
  qv::NewsList feed;
  const uint32_t day = qv::TimeTag::Pack(*qv::DateTime::FromCivil({2026, 5, 3, 9, 30}));
  feed.SetLatestScan(day + 10);
  feed.windowStart = day - 3000;
  feed.complete = true;
  const struct {
    const char* text;
    int32_t kind;
    const char* name;
  } entries[] = {{"Disk C below 10%", 10, "pc1"}, {"Online again", 9, "srv-02"}, {"Scan completed", 1, ""},
                 {"Disk C below 5%", 10, "pc1"}};
  int32_t number = 0;
  for (const auto& e : entries) {
    qv::NewsEntry entry(e.text, day, ++number, e.kind);
    entry.name = e.name;
    feed.entries.push_back(entry);
  }
  qv::MainWindowLists lists;
  qv::EventListFilter filter;
  filter.order = qv::kEventOrderDevice;
  lists.FillEvents(feed, model.get(), filter);
  qv::RowTreeView view;
  view.SetRowModel(&lists.EventModel());
  view.expandAll();
  view.header()->resizeSection(0, 160);
  view.header()->resizeSection(1, 150);
  view.resize(560, 240);
  return view.grab();
}

QPixmap GraphWindowScenario() {
  static qv::ConsoleServices services;
  qv::TovaOrder record;
  qv::TovaActiveEditor entry;
  entry.group = 3;
  entry.record = &record;
  qv::TGraphUI window(entry, services, {});
  const char* names[] = {"CPU load", "Memory", "Disk"};
  for (int s = 0; s < 3; ++s) {
    auto g = std::make_shared<qv::GraphEngine>();
    g->SetName(names[s]);
    for (int i = 0; i < 40; ++i) g->AddPoint(46000 + i / 4.0, 20 + 15 * s + 10 * std::sin(i / (3.0 + s)));
    g->SetPointRange(0, 0);
    g->SetVisible(true);
    g->SetTimeFormatKind(qv::GraphEngine::kFormatDate);
    const auto data = reinterpret_cast<qv::OrderValue>(g.get());
    window.HandleOrder({3, 2, data, 0, g});
  }
  window.resize(qv::TGraphUI::kWidth, qv::TGraphUI::kHeight);
  window.show();
  QCoreApplication::processEvents();
  const QPixmap picture = window.grab();
  window.hide();
  return picture;
}

// ---- batch-status ----

QPixmap BatchStatus() {
  static qv::BatchQuery job;
  job.Targets = {"srv-mail", "srv-files", "pc-anna"};
  job.QueryText = u"SELECT Name FROM Win32_Service";
  auto* window = new qv::ConsoleMainWindow(QuietOptions());
  window->OrderTimer().stop();
  window->Core().MainRecord().Post(qv::BatchControl::kGroup, qv::kJobWql, 0, reinterpret_cast<qv::OrderValue>(&job));
  window->Tick();
  auto caption = std::make_shared<std::string>("Monitor | Network search");
  window->Core().MainRecord().Post(qv::BatchControl::kGroup, qv::BatchControl::kStatusWindowOrder, job.JobNumber,
                                   reinterpret_cast<qv::OrderValue>(caption->c_str()), caption);
  window->Tick();
  qv::TWMI_Status* status = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<qv::TWMI_Status*>(widget)) status = found;
  }
  QPixmap picture;
  if (status != nullptr) {
    // Part way through: one finished, one running, one failed with a WMI code.
    job.TargetStates = {99, 20, -2147217392};
    job.TargetsDone = 2;
    job.ThreadsRunning = 1;
    status->Model().Abort();  // "Abort" pressed: the caption says so
    status->RefreshStatus(0);
    // Posted events only: the engine's timer must not start the job's workers.
    QCoreApplication::sendPostedEvents();
    picture = status->grab();
  }
  window->Exit();
  delete window;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return picture;
}

// ---- main-service-page ----

// A database as the engine writes it: two devices and a user, three scans of
// history a day apart (scan times 40, 41, 42 seconds).
bool WriteServicePageDatabase(const std::string& path) {
  qv::YDB_DataBaseEngine engine;
  if (qv::CreateStandardDatabase(engine, path, {}) <= 0) return false;
  qv::EngineDataStore store;
  store.SetDefaults();
  const auto at = [](int day) { return *qv::DateTime::FromCivil({2026, 5, day, 9, 30}); };
  uint32_t id = 0;
  for (const auto& [name, type] : {std::pair<const char*, uint8_t>{"Server01", 3}, {"pc2", 1}, {"anna", 0}}) {
    qv::DynamicData node(type);
    node.recordId = node.basic.recordId = ++id;
    node.basic.domainId = 0xFFFF;
    node.SetName(name);
    if (engine.InsertRecord(qv::kYdbTableDynamicData, &node.Image(), qv::kDynamicDataSize) <= 0) return false;
  }
  uint64_t previous = 0;
  uint32_t previousWords = 0;
  for (int day = 1; day <= 3; ++day) {
    qv::ScanHistoryRecord scan;
    scan.scanTime = qv::TimeTag::Pack(at(day));
    scan.devices = static_cast<uint32_t>(9 + day);
    scan.users = static_cast<uint32_t>(3 + day);
    scan.scanSeconds = static_cast<uint32_t>(39 + day);
    scan.previousLocator = previous;
    scan.previousSize = previousWords;
    std::vector<uint8_t> bytes = scan.Encode();
    const int64_t locator = engine.InsertRecord(qv::kYdbTableInformation, bytes.data(), bytes.size());
    if (locator <= 0) return false;
    previous = static_cast<uint64_t>(locator);
    previousWords = scan.SizeInWords();
  }
  store.scanHistoryLocator = previous;
  store.scanHistoryWords = previousWords;
  store.scansPerformed = 3;
  store.engineOptions &= ~qv::kEngineOptionWriteAccessDeny;  // this console may commit
  store.lastScanEngine = at(3).Value() - 18.0 / (24 * 60);
  store.lastScan = at(3).Value();
  store.lastScanTimeTag = qv::TimeTag::Pack(at(3));
  store.idleMinutes = 60;
  const auto block = store.Bytes();
  if (engine.WriteHeaderBlock(block.data(), block.size()) <= 0) return false;
  return engine.Close(false) > 0;
}

// Ticks the main window (its order timer stopped) until `done` holds or
// 10 s pass.
void TickUntil(qv::TQuorvantis& window, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < end) {
    window.Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Mounts the database file on the window's own mount thread, ticks until the
// window took it over and once more for its views.
void MountAndTakeOver(qv::TQuorvantis& window, const std::string& path) {
  window.OrderTimer().stop();
  bool mounted = false;
  window.takeOverLine = [&mounted](const std::string&) { mounted = true; };
  window.MountDatabaseFile(path);
  TickUntil(window, [&mounted] { return mounted; });
  window.takeOverLine = nullptr;
  window.Tick();
}

// Shows the window, draws it and lets it exit.
QPixmap GrabAndExit(qv::TQuorvantis& window) {
  window.show();
  QCoreApplication::processEvents();
  const QPixmap picture = window.grab();
  window.hide();
  window.Exit();
  return picture;
}

QPixmap MainServicePage() {
  const std::string path = (qv::DataFolder() / "service-page.ydb").string();
  std::filesystem::remove(path);  // the writer creates a new file only
  if (!WriteServicePageDatabase(path)) return {};
  static qv::ConsoleServices services;  // no desktop services: nothing leaves the process
  auto window = std::make_unique<qv::TQuorvantis>(QuietOptions(), &services, QSize(1280, 1024));
  window->OrderTimer().stop();
  window->MountDatabaseFile(path);
  TickUntil(*window, [&window] { return !window->NavigationParts().ScanTimePane().Graphs().Empty(); });
  window->Navigation().setCurrentIndex(qv::NavigationPages::kServicePage);
  window->resize(800, 600);
  return GrabAndExit(*window);
}

// "main-dashboard": the main window's dashboard over a database with events,
// a notification, task deadlines and an offline device (the mount tests'
// events fixture), written by the engine's writer and mounted by the
// window's own mount thread.
QPixmap MainDashboard() {
  const std::filesystem::path path = qv::DataFolder() / "main-dashboard.ydb";
  std::error_code ignored;
  std::filesystem::remove(path, ignored);  // left by an earlier run; the writer makes a new file
  qv::test::DatabaseBuilder builder;
  const auto day = [](int d) { return qv::TimeTag::Pack(*qv::DateTime::FromCivil({2026, 12, d, 8, 0})); };
  const uint32_t scan = day(14);
  builder.settings.scansPerformed = 12;
  builder.settings.lastScanTimeTag = scan;
  builder.settings.eventsScanTimeTag = scan;
  const struct {
    uint32_t id;
    const char* name;
    uint8_t type;
    uint16_t ping;
  } nodes[] = {{1, "Server01", 3, 4}, {2, "Server02", 3, 9}, {3, "pc-reception", 1, 12}, {4, "pc-lab", 1, 0x8000},
               {5, "printer7", 12, 2}, {8, "anna", 0, 0}, {9, "bert", 0, 0}};
  for (const auto& n : nodes) {
    qv::DynamicData node = qv::test::MakeNode(n.id, n.name, n.type, n.type == 0 ? 0xFFFE : 0xFFFF);
    node.basic.pingResult = n.ping;
    if (n.type == 0) node.lastSeen = qv::TimeTag::FromRaw(scan);
    if (n.id == 2 || n.id == 8) node.taskDeadline = qv::TimeTag::FromRaw(day(16 + static_cast<int>(n.id)));
    if (n.id == 8) node.taskUserId = 9;
    builder.AddNode(node);
  }
  for (const auto& [id, severity, name] : {std::tuple{1, 30, "Disk C"}, {2, 70, "SNMP uptime"}}) {
    qv::MonitorObject monitor;
    monitor.Image().id = static_cast<uint16_t>(id);
    monitor.Image().kind = 3;
    monitor.Image().severity = static_cast<uint8_t>(severity);
    monitor.SetName(name);
    builder.AddMonitor(monitor);
  }
  const std::vector<std::string> texts = {"Disk C below 10%", "Uptime reset", "Printer toner low"};
  builder.eventsRecord = qv::test::EventsRecord(texts, day(11));
  // The third entry becomes a notification (kind 191, flag bit 3).
  const size_t third = 16 + 36 + texts[0].size() + 36 + texts[1].size();
  builder.eventsRecord[third + 12] = 191;
  builder.eventsRecord[third + 16] |= 1u << 3;
  if (builder.Write(path) != 1) return QPixmap();

  // No desktop services: no message box, tray icon or alert shows.
  static qv::ConsoleServices none;
  auto window = std::make_unique<qv::TQuorvantis>(QuietOptions(), &none, QSize(1280, 1024));
  MountAndTakeOver(*window, path.string());
  window->MasterPanel().setCurrentIndex(0);
  window->resize(960, 640);
  return GrabAndExit(*window);
}

// "main-devices-filtered": the main window on its device page with a small
// mounted database and "srv" typed in the device filter: the device list on
// the active filter's colour and the status bar's "Filter" in red.
QPixmap MainDevicesFiltered() {
  const std::filesystem::path folder = qv::DataFolder() / "snapshot-devices-filtered";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);  // an earlier run's file: the writer creates new files only
  std::filesystem::create_directories(folder);
  const std::string database = (folder / "Net.ydb").string();
  qv::test::DatabaseBuilder builder;
  builder.settings.scansPerformed = 1;
  builder.settings.lastScanTimeTag = qv::TimeTag::Pack(qv::DateTime::Now());
  const char* names[] = {"srv-mail", "srv-files", "pc-anna", "pc-bob", "srv-web"};
  for (uint32_t id = 1; id <= 5; ++id) {
    builder.AddNode(qv::test::MakeNode(id, names[id - 1], names[id - 1][0] == 's' ? 3 : 1, 0xFFFF));
  }
  builder.AddNode(qv::test::MakeNode(6, "anna", 0, 0xFFFE));
  if (builder.Write(database) != 1) return {};
  {
    qv::Registry key;
    if (key.OpenKey("\\Software\\KX Software\\Quorvantis Pro", true)) {
      key.WriteInteger("EnableSetupWizard", 0);
      key.WriteInteger("AutoMount", 0);
      key.WriteInteger("Main_SetSize", 0);
      key.WriteInteger("Main_Index", 0);
    }
  }
  qv::TQuorvantis window(QuietOptions(), nullptr, QSize(1280, 1024));
  MountAndTakeOver(window, database);
  window.MasterPanel().setCurrentIndex(1);
  // Typed before the filter page shows: showing it applies the text at once.
  window.Filters().DeviceFilter().setText("srv");
  window.Navigation().setCurrentIndex(5);
  window.show();
  QCoreApplication::processEvents();
  const QPixmap picture = window.grab();
  window.close();
  std::filesystem::remove_all(folder, ignored);
  return picture;
}

const std::map<std::string, std::function<QPixmap()>>& Scenarios() {
  static const std::map<std::string, std::function<QPixmap()>> scenarios = {
      {"info-page", InfoPage},
      {"row-tree", RowTreeScenario},
      {"window-menu", WindowMenu},
      {"monitors-matrix", MonitorsMatrix},
      {"monitors-list", MonitorsList},
      {"events-by-device", EventsByDevice},
      {"graph-window", GraphWindowScenario},
      {"appearance", [] { return qv::test::AppearanceSnapshot(); }},
      {"device-list-1000", qv::test::DeviceListSnapshot},
      {"dashboard-texts", qv::test::DashboardTextsSnapshot},
      {"target-tree", qv::test::TargetTreeSnapshot},
      {"main-service-page", MainServicePage},
      {"main-dashboard", MainDashboard},
      {"main-devices-filtered", MainDevicesFiltered},
      {"batch-status", BatchStatus},
      {"device-overview", [] { return qv::test::DeviceWindowSnapshot(qv::test::DeviceSnapshotPage::kOverview); }},
      {"device-details", [] { return qv::test::DeviceWindowSnapshot(qv::test::DeviceSnapshotPage::kDetails); }},
      {"device-timeline", [] { return qv::test::DeviceWindowSnapshot(qv::test::DeviceSnapshotPage::kTimeline); }},
      {"device-timeline-differential",
       [] { return qv::test::DeviceWindowSnapshot(qv::test::DeviceSnapshotPage::kTimelineDifferential); }},
      {"device-audit", [] { return qv::test::DeviceWindowSnapshot(qv::test::DeviceSnapshotPage::kAudit); }},
      {"device-settings", [] { return qv::test::DeviceWindowSnapshot(qv::test::DeviceSnapshotPage::kSettings); }},
      {"device-monitoring", [] { return qv::test::DeviceWindowSnapshot(qv::test::DeviceSnapshotPage::kMonitoring); }},
      {"device-advanced", [] { return qv::test::DeviceWindowSnapshot(qv::test::DeviceSnapshotPage::kAdvanced); }},
      {"device-management", [] { return qv::test::DeviceWindowSnapshot(qv::test::DeviceSnapshotPage::kManagement); }},
      {"device-graphs", [] { return qv::test::DeviceWindowSnapshot(qv::test::DeviceSnapshotPage::kGraphs); }},
      {"device-notes", [] { return qv::test::DeviceWindowSnapshot(qv::test::DeviceSnapshotPage::kNotes); }},
      {"device-deadline", [] { return qv::test::DeviceWindowSnapshot(qv::test::DeviceSnapshotPage::kDeadline); }},
      {"device-monitors", [] { return qv::test::DeviceWindowSnapshot(qv::test::DeviceSnapshotPage::kMonitors); }},
      {"device-notifications",
       [] { return qv::test::DeviceWindowSnapshot(qv::test::DeviceSnapshotPage::kNotifications); }},
      {"analysis-uptime", [] { return qv::test::AnalysisWindowSnapshot(qv::test::AnalysisSnapshot::kUptime); }},
      {"analysis-filter", [] { return qv::test::AnalysisWindowSnapshot(qv::test::AnalysisSnapshot::kFilter); }},
      {"detail-list", qv::test::DetailListSnapshot},
      {"notifications-overview",
       [] { return qv::test::ToolWindowSnapshot(qv::test::ToolSnapshot::kNotificationsOverview); }},
      {"notifications-setup", [] { return qv::test::ToolWindowSnapshot(qv::test::ToolSnapshot::kNotificationsSetup); }},
      {"tcp-port-editor", [] { return qv::test::ToolWindowSnapshot(qv::test::ToolSnapshot::kTcpPortEditor); }},
      {"smtp-test", [] { return qv::test::ToolWindowSnapshot(qv::test::ToolSnapshot::kSmtpTest); }},
      {"counter-dialog", [] { return qv::test::ToolWindowSnapshot(qv::test::ToolSnapshot::kCounterDialog); }},
      {"net-tools-wol", [] { return qv::test::ToolWindowSnapshot(qv::test::ToolSnapshot::kNetToolsWol); }},
      {"ping-passes", [] { return qv::test::ToolWindowSnapshot(qv::test::ToolSnapshot::kPingPasses); }},
      {"port-scan", [] { return qv::test::ToolWindowSnapshot(qv::test::ToolSnapshot::kPortScan); }},
      {"snmp-browser", [] { return qv::test::ToolWindowSnapshot(qv::test::ToolSnapshot::kSnmpBrowser); }},
      {"wmi-browser", [] { return qv::test::ToolWindowSnapshot(qv::test::ToolSnapshot::kWmiBrowser); }},
      {"connect-as", [] { return qv::test::ToolWindowSnapshot(qv::test::ToolSnapshot::kConnectAs); }},
      {"find-services",
       [] { return qv::test::NetworkSearchWindowSnapshot(qv::test::NetworkSearchSnapshot::kServices); }},
      {"find-files", [] { return qv::test::NetworkSearchWindowSnapshot(qv::test::NetworkSearchSnapshot::kFiles); }},
      {"select-data-startup",
       [] { return qv::test::NetworkSearchWindowSnapshot(qv::test::NetworkSearchSnapshot::kSelectDataStartup); }},
      {"select-data-copy",
       [] { return qv::test::NetworkSearchWindowSnapshot(qv::test::NetworkSearchSnapshot::kSelectDataCopy); }},
      {"user-overview", [] { return qv::test::UserWindowSnapshot(qv::test::UserSnapshotPage::kOverview); }},
      {"user-usage", [] { return qv::test::UserWindowSnapshot(qv::test::UserSnapshotPage::kUsage); }},
      {"user-tracking", [] { return qv::test::UserWindowSnapshot(qv::test::UserSnapshotPage::kTracking); }},
      {"user-account", [] { return qv::test::UserWindowSnapshot(qv::test::UserSnapshotPage::kAccount); }},
      {"user-settings", [] { return qv::test::UserWindowSnapshot(qv::test::UserSnapshotPage::kSettings); }},
      {"user-deadline", [] { return qv::test::UserWindowSnapshot(qv::test::UserSnapshotPage::kDeadline); }},
      {"user-monitors", [] { return qv::test::UserWindowSnapshot(qv::test::UserSnapshotPage::kMonitors); }},
      {"merge-dialog", [] { return qv::test::UserWindowSnapshot(qv::test::UserSnapshotPage::kMerge); }},
      {"domains-window", [] { return qv::test::DomainWindowSnapshot(qv::test::DomainSnapshotPage::kOverview); }},
      {"domains-members", [] { return qv::test::DomainWindowSnapshot(qv::test::DomainSnapshotPage::kMembers); }},
      {"domains-audit", [] { return qv::test::DomainWindowSnapshot(qv::test::DomainSnapshotPage::kAudit); }},
      {"monitor-editor-overview", [] { return qv::test::MonitorEditorSnapshot(qv::test::MonitorSnapshot::kOverview); }},
      {"monitor-wizard-ports", [] { return qv::test::MonitorEditorSnapshot(qv::test::MonitorSnapshot::kPorts); }},
      {"monitor-wizard-query", [] { return qv::test::MonitorEditorSnapshot(qv::test::MonitorSnapshot::kQuery); }},
      {"monitor-wizard-targets", [] { return qv::test::MonitorEditorSnapshot(qv::test::MonitorSnapshot::kTargets); }},
      {"select-responses",
       [] { return qv::test::MonitorEditorSnapshot(qv::test::MonitorSnapshot::kSelectResponses); }},
      {"monitor-test-result", [] { return qv::test::MonitorEditorSnapshot(qv::test::MonitorSnapshot::kTestResult); }},
      {"response-editor-email",
       [] { return qv::test::ResponseEditorSnapshot(qv::test::ResponseSnapshot::kEmail); }},
      {"response-editor-process",
       [] { return qv::test::ResponseEditorSnapshot(qv::test::ResponseSnapshot::kProcess); }},
      {"domain-report-reports",
       [] { return qv::test::DomainReportWindowSnapshot(qv::test::DomainReportSnapshot::kReports); }},
      {"domain-report-filters",
       [] { return qv::test::DomainReportWindowSnapshot(qv::test::DomainReportSnapshot::kFilters); }},
      {"device-list-editor", qv::test::DeviceListEditorSnapshot},
      {"tracker", qv::test::TrackerSnapshot},
      {"settings-behavior", [] { return qv::test::SettingsWindowSnapshot(1); }},
      {"settings-interface", [] { return qv::test::SettingsWindowSnapshot(2); }},
      {"settings-location", [] { return qv::test::SettingsWindowSnapshot(203); }},
      {"settings-engine", [] { return qv::test::SettingsWindowSnapshot(301); }},
      {"settings-advanced", [] { return qv::test::SettingsWindowSnapshot(303); }},
      {"settings-log", [] { return qv::test::SettingsWindowSnapshot(307); }},
      {"settings-discovery", [] { return qv::test::SettingsWindowSnapshot(309); }},
      {"settings-restricted", [] { return qv::test::SettingsWindowSnapshot(309, true); }},
      {"settings-security", [] { return qv::test::SecurityPagesSnapshot("settings-security"); }},
      {"login-editor", [] { return qv::test::SecurityPagesSnapshot("login-editor"); }},
      {"login-test", [] { return qv::test::SecurityPagesSnapshot("login-test"); }},
      {"settings-access", [] { return qv::test::SecurityPagesSnapshot("settings-access"); }},
      {"settings-ignore", [] { return qv::test::SecurityPagesSnapshot("settings-ignore"); }},
      {"settings-mail", [] { return qv::test::SecurityPagesSnapshot("settings-mail"); }},
      {"settings-about", [] { return qv::test::SecurityPagesSnapshot("settings-about"); }},
      {"settings-online", [] { return qv::test::SecurityPagesSnapshot("settings-online"); }},
      {"settings-service-page", [] { return qv::test::SettingsWindowSnapshot(302); }},
      {"settings-fields", [] { return qv::test::SettingsWindowSnapshot(6); }},
      {"settings-information", [] { return qv::test::SettingsWindowSnapshot(200); }},
      {"setup-wizard-welcome",
       [] { return qv::test::SetupWizardSnapshotOf(qv::test::SetupWizardSnapshot::kWelcome); }},
      {"setup-wizard-account",
       [] { return qv::test::SetupWizardSnapshotOf(qv::test::SetupWizardSnapshot::kAccount); }},
      {"setup-wizard-client",
       [] { return qv::test::SetupWizardSnapshotOf(qv::test::SetupWizardSnapshot::kClient); }},
      {"setup-wizard-finish", [] { return qv::test::SetupWizardSnapshotOf(qv::test::SetupWizardSnapshot::kFinish); }}};
  return scenarios;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const auto& [name, draw] : Scenarios()) std::cout << name << "\n";
    return 0;
  }
  if (argc != 3 || Scenarios().count(argv[1]) == 0) {
    std::cerr << "usage: console_snapshot SCENARIO OUT.png | --list\n";
    return 2;
  }
  QApplication application(argc, argv);
  qv::EnsureDataFolder();
  // A main window offers the set-up wizard, a modal dialog, on its first
  // run when the mount has not come in by then (a busy machine): no picture
  // would ever be taken. The scenarios show the windows, not the offer.
  {
    qv::Registry key;
    if (key.OpenKey("\\Software\\KX Software\\Quorvantis Pro", true)) key.WriteInteger("EnableSetupWizard", 0);
  }
  const QPixmap picture = Scenarios().at(argv[1])();
  if (!picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::cerr << "console_snapshot: cannot write " << argv[2] << "\n";
    return 1;
  }
  std::cout << "scenario=" << argv[1] << " png=" << argv[2] << " width=" << picture.width()
            << " height=" << picture.height() << "\n";
  return 0;
}
