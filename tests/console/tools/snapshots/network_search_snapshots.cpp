#include "tests/console/tools/snapshots/network_search_snapshots.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/connectors/batch_control.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/tova_core.h"
#include "console/tools/qt/data_finder.h"
#include "console/tools/qt/select_data_dialog.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/wmi_fixtures.h"

namespace qv::test {

namespace {

// The headless engine's timer: the loop ticks while it is on.
struct LoopTimer : BatchTimer {
  bool on = false;
  void Start() override { on = true; }
  void Stop() override { on = false; }
};

QPixmap Grab(QWidget& window) {
  window.show();
  QCoreApplication::processEvents();
  return window.grab();
}

// Runs the window's search: its orders to the batch engine go to an engine
// of this scenario, ticked until it has nothing left, then one poll merges.
void RunSearch(TDataFinder& window, TovaOrder& record) {
  window.SearchButton().click();
  LoopTimer timer;
  BatchControl::Seams seams;
  seams.timer = &timer;
#ifdef QV_PERNSOLL_PATH
  seams.workers.library.fileName = QV_PERNSOLL_PATH;
#endif
  BatchControl engine(seams);
  for (const TovaOrderItem& order : record.TakeOrders()) {
    if (order.group == TovaCore::kBatchGroup) engine.HandleOrder({order.group, order.command, order.data, order.extra});
  }
  while (timer.on) {
    std::this_thread::sleep_for(std::chrono::milliseconds(BatchControl::kTickMs));
    engine.Tick();
  }
  window.CheckSearch();
}

}  // namespace

QPixmap NetworkSearchWindowSnapshot(NetworkSearchSnapshot which) {
  static RecordingServices services;  // nothing leaves the process
  static ConsoleServices bundle = services.Bundle();
  if (which == NetworkSearchSnapshot::kSelectDataStartup) {
    TSelectData dialog(bundle.files, 5);
    return Grab(dialog);
  }
  if (which == NetworkSearchSnapshot::kSelectDataCopy) {
    TSelectData dialog(bundle.files, 1);
    dialog.Source().setText(QStringLiteral("\\\\finder\\c$\\data\\report.txt"));
    services.files.folderAnswer = "/home/admin/copies";
    dialog.ButtonBrowseClick();
    return Grab(dialog);
  }
  ::setenv("QUORVANTIS_WMI_RECORDED", RecordedMachinesFixture().string().c_str(), 1);
  ClientSetupOptions options;
  options.servicePolling = false;
  ClientSetupData settings(nullptr, options);
  TovaOrder record;
  TovaActiveEditor entry;
  entry.group = 8;
  entry.record = &record;
  TDataFinder window(entry, bundle, settings);
  const bool files = which == NetworkSearchSnapshot::kFiles;
  window.HandleOrder({8, files ? 1 : 5, 0, 0});
  if (files) window.Field("PathBox").setCurrentText(QStringLiteral("\\data\\"));
  window.DeviceFilter().setCurrentText(QStringLiteral("finder"));
  RunSearch(window, record);
  window.List().expandAll();
  QPixmap picture = Grab(window);
  settings.Shutdown(true);
  return picture;
}

}  // namespace qv::test
