// The main window's lists over a re-mount (what the set-up wizard does when
// it applies): every row model the window's views show is watched by Qt's
// model tester, and no model change may be signalled wrongly, neither to
// the tester nor to Qt's own checks of the persistent indexes.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QtMessageHandler>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/qt/row_tree_model.h"
#include "console/main_window/qt/list_pages.h"
#include "tests/console/main_window/qt/main_window_fixture.h"

namespace qv {
namespace {

std::vector<std::string>* remountModelWarnings = nullptr;

void RemountModelMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtDebugMsg && type != QtInfoMsg && remountModelWarnings != nullptr) {
    remountModelWarnings->push_back(message.toStdString());
  }
}

class RemountModelsTest : public test::MainWindowFixture {
 protected:
  RemountModelsTest() : MainWindowFixture("remount-models-test") {}

  // A database of `devices` devices and two users, each device watched by
  // the disk monitor with one open event on the last; none at all is a
  // database before its first scan (what the set-up wizard mounts).
  void WriteDatabase(int devices) {
    test::DatabaseBuilder builder;
    builder.settings.scansPerformed = devices == 0 ? 0 : 1;
    builder.settings.lastScanTimeTag = TimeTag::Pack(DateTime::Now());
    builder.settings.eventsScanTimeTag = builder.settings.lastScanTimeTag;
    for (int i = 1; i <= devices; ++i) {
      DynamicData device = test::MakeNode(static_cast<uint32_t>(i), "pc-" + std::to_string(i), i % 2 == 0 ? 3 : 1,
                                          0xFFFF);
      WatchByDiskMonitor(device);
      builder.AddNode(device);
    }
    if (devices > 0) {
      builder.AddNode(test::MakeNode(100, "anna", 0, 0xFFFE));
      builder.AddNode(test::MakeNode(101, "bert", 0, 0xFFFE));
      AddDiskMonitorEvent(builder, static_cast<uint32_t>(devices));
    }
    ASSERT_EQ(builder.Write(Db()), 1);
  }
  // The next database is written beside the mounted one and made the
  // default; the window unmounts and mounts the default database.
  void Remount(TQuorvantis& window) {
    Write("Defaultdatabase", Db());
    window.Core().MainRecord().Post(0, 7, 0, 0);
    window.Tick();
    window.Tick();
    lines.clear();
    window.Core().MainRecord().Post(0, 8, 0, 0);
    ASSERT_TRUE(TickUntilMounted(window)) << "the database did not mount again";
    window.Tick();
    window.Tick();
  }
};

TEST_F(RemountModelsTest, ListsSignalEveryChangeRightlyAcrossRemounts) {
  WriteDatabase(6);
  Write("Defaultdatabase", Db());
  auto window = Make();
  window->show();
  MountDefault(*window);
  window->Tick();

  std::vector<std::string> warnings;
  remountModelWarnings = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler(RemountModelMessages);
  std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
  for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
    if (auto* model = qobject_cast<RowTreeModel*>(view->model())) {
      testers.push_back(std::make_unique<QAbstractItemModelTester>(
          model, QAbstractItemModelTester::FailureReportingMode::Warning));
      // Persistent indexes on the rows, as a selection and a current row
      // keep them.
      if (model->rowCount() > 0) {
        view->setCurrentIndex(model->index(model->rowCount() - 1, 0));
        view->selectAll();
      }
    }
  }
  ASSERT_FALSE(testers.empty());
  // The same database again, then one with fewer devices, one before its
  // first scan, then more: the refilled lists merge into the rows they hold.
  for (const int devices : {6, 3, 0, 8}) {
    database = "Net" + std::to_string(devices) + ".ydb";
    WriteDatabase(devices);
    Remount(*window);
    // Every page shown, so that each list fills.
    for (int page = 0; page < window->MasterPanel().count(); ++page) {
      window->MasterPanel().setCurrentIndex(page);
      window->Tick();
    }
  }
  qInstallMessageHandler(previous);
  remountModelWarnings = nullptr;
  std::string all;
  for (const std::string& warning : warnings) all += warning + "\n";
  EXPECT_TRUE(warnings.empty()) << all;
}

}  // namespace
}  // namespace qv
