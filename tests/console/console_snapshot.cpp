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
// console without a database).
#include <QApplication>
#include <QCoreApplication>
#include <QMenuBar>
#include <QPainter>
#include <QTextEdit>
#include <cstdlib>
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
#include "platform/data_folder.h"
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

const std::map<std::string, std::function<QPixmap()>>& Scenarios() {
  static const std::map<std::string, std::function<QPixmap()>> scenarios = {
      {"info-page", InfoPage}, {"row-tree", RowTreeScenario}, {"window-menu", WindowMenu},
      {"appearance", [] { return qv::test::AppearanceSnapshot(); }},
      {"device-list-1000", qv::test::DeviceListSnapshot},
      {"dashboard-texts", qv::test::DashboardTextsSnapshot},
      {"target-tree", qv::test::TargetTreeSnapshot}};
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
