#include "tests/console/reports/snapshots/analysis_snapshots.h"

#include <QAction>
#include <QCoreApplication>

#include <string>

#include "common/records/engine_data_store.h"
#include "console/framework/tova_core.h"
#include "console/information/qt/details_window.h"
#include "console/reports/qt/analysis_window.h"
#include "tests/console/lists/list_fixture.h"

namespace qv::test {

namespace {

// Six devices, one per uptime band, in three domains.
void FillModel(FakeListSettings& lists) {
  lists.model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  lists.AddDomain("lab", 1);
  lists.AddDomain("office", 2, kDwgUserDefined);
  lists.AddDomain("corp", 3, kDwgDirectoryEnabled);
  const struct {
    const char* name;
    std::int16_t domain;
    std::uint32_t up;  // of 10000 seconds
  } devices[] = {{"lab-build", 1, 0},      {"lab-test", 1, 100},    {"office-pc", 2, 5000},
                 {"office-print", 2, 9500}, {"corp-mail", 3, 9950}, {"corp-dc", 3, 9995}};
  std::uint32_t id = 1;
  for (const auto& d : devices) {
    DynamicData* node = lists.AddNode(id == 6 ? 3 : 1, id, d.name, d.domain);
    node->secondsOnline = d.up;
    node->secondsOffline = 10000 - d.up;
    ++id;
  }
  lists.model.RebuildNodeIndex();
}

QPixmap Grab(QWidget& window) {
  window.show();
  QCoreApplication::processEvents();
  QPixmap picture = window.grab();
  window.hide();
  return picture;
}

}  // namespace

QPixmap AnalysisWindowSnapshot(AnalysisSnapshot scenario) {
  static ConsoleServices services;  // nothing leaves the process
  FakeListSettings lists;
  FillModel(lists);
  TovaOrder record;
  TovaActiveEditor entry;
  entry.group = 6;
  entry.record = &record;
  entry.displayName = "Data analysis";
  TAnalysisUI window(entry, services, lists);
  window.HandleOrder({6, kReportDeviceUptime, 0, 0});
  if (scenario == AnalysisSnapshot::kFilter) {
    window.Pages().setCurrentIndex(1);
    for (QAction* action : window.DomainMenu().actions()) {
      if (action->iconText() == "lab" || action->iconText() == "corp") action->trigger();
    }
  }
  QPixmap picture = Grab(window);
  record.TakeOrders();
  return picture;
}

QPixmap DetailListSnapshot() {
  static ConsoleServices services;
  TovaOrder record;
  TovaActiveEditor entry;
  entry.group = kDetailsGroup;
  entry.record = &record;
  entry.displayName = "Detail list";
  int cacheSize = 100;
  TDetails window(entry, services, {[&] { return cacheSize; }, [&](int count) { cacheSize = count; }});
  const auto when = DateTime::FromCivil({2026, 3, 15, 9, 30, 0, 0})->Value();
  const char* const items[][2] = {
      {"Scan of lab-build", "<h3>lab-build</h3><p>Ping answered in <b>2 ms</b>.</p>"},
      {"Audit of office-pc", "<h3>office-pc</h3><ul><li>16 GB memory</li><li>512 GB disk</li></ul>"},
      {"Login check of corp-dc",
       "<h3>corp-dc</h3><p>Login <b>svc-audit</b> accepted over WMI.</p>"
       "<p style=\"color: green\">All checks passed.</p>"}};
  for (int i = 0; i < 3; ++i) {
    TovaOrder order;
    PostDetailedInformation(order, items[i][0], std::string(items[i][1]), DateTime(when + i * 65.0 / 86400));
    for (const TovaOrderItem& item : order.TakeOrders()) window.HandleOrder(item);
  }
  QPixmap picture = Grab(window);
  record.TakeOrders();
  return picture;
}

}  // namespace qv::test
