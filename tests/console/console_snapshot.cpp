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
// series), "main-devices-filtered" (the main window's device page with
// "srv" typed in the device filter).
#include <QApplication>
#include <QCoreApplication>
#include <QMenuBar>
#include <QPainter>
#include <QTextEdit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <cstdlib>
#include <memory>
#include <vector>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "console/framework/client_setup_data.h"
#include "console/framework/qt/console_main_window.h"
#include "console/framework/qt/leak_suppressions.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "common/model/engine_data.h"
#include "common/mount/news_list.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "console/information/graph_pane.h"
#include "console/information/graph_window.h"
#include "console/main_window/qt/filter_pane.h"
#include "console/main_window/qt/main_window_lists.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "platform/date_time.h"
#include "platform/data_folder.h"
#include "common/base/time_tag.h"
#include "platform/registry.h"
#include "tests/mount/mount_fixture.h"
#include "tests/console/lists/snapshots/list_snapshots.h"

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

// "main-devices-filtered": the main window on its device page with a small
// mounted database and "srv" typed in the device filter: the device list on
// the active filter's colour and the status bar's "Filter" in red.
QPixmap MainDevicesFiltered() {
  const std::filesystem::path folder = qv::DataFolder() / "snapshot-devices-filtered";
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
  window.OrderTimer().stop();
  bool mounted = false;
  window.takeOverLine = [&mounted](const std::string&) { mounted = true; };
  window.MountDatabaseFile(database);
  for (int tick = 0; tick < 5000 && !mounted; ++tick) {
    window.Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  window.Tick();
  window.MasterPanel().setCurrentIndex(1);
  window.Navigation().setCurrentIndex(5);
  window.Filters().DeviceFilter().setText("srv");
  window.show();
  QCoreApplication::processEvents();
  const QPixmap picture = window.grab();
  window.close();
  std::error_code ignored;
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
      {"main-devices-filtered", MainDevicesFiltered}};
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
  const QPixmap picture = Scenarios().at(argv[1])();
  if (!picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::cerr << "console_snapshot: cannot write " << argv[2] << "\n";
    return 1;
  }
  std::cout << "scenario=" << argv[1] << " png=" << argv[2] << " width=" << picture.width()
            << " height=" << picture.height() << "\n";
  return 0;
}
