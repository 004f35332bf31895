// A list's pop-up menu acts on the row the user right-clicked, in every
// window: the right-click arrives as the desktop sends it (a press through
// the window, then the context-menu request) on a row that is not the
// current one, the pop-up's item is chosen with the keyboard as a user
// does, and the item must act on that row. Every list of every window kind
// that has a pop-up menu has it through RowPopUp. Opened by the Menu key
// after the arrow keys moved the current row, the pop-up acts on the row
// the keys chose.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "console/domains/qt/domain_window.h"
#include "console/editors/qt/monitor_editor_window.h"
#include "console/framework/qt/row_pop_up.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/information/device_pages.h"
#include "console/information/qt/device_info_window.h"
#include "console/main_window/qt/list_pages.h"
#include "console/tools/qt/port_editor.h"
#include "tests/console/main_window/qt/main_window_fixture.h"
#include "tests/support/qt/pop_up_keys.h"

namespace qv {
namespace {

// The first row (column 0) of `view` whose text is `caption`.
QModelIndex RowOf(const QAbstractItemView& view, const QString& caption) {
  const QModelIndexList found = view.model()->match(view.model()->index(0, 0), Qt::DisplayRole, caption, 1,
                                                    Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? QModelIndex() : found.front();
}

// Right-clicks `row` of `view` through its desktop window and chooses the
// pop-up item at `path` (a submenu's caption, then its item) with the
// keyboard, as a user does: the item runs once its menu has closed.
void RightClickAndChoose(QAbstractItemView& view, const QModelIndex& row, const std::vector<QString>& path) {
  ASSERT_TRUE(row.isValid());
  view.scrollTo(row);
  QWidget& window = *view.window();
  const QPoint at = view.viewport()->mapTo(&window, view.visualRect(row).center());
  EXPECT_EQ(test::ChooseFromPopUp([&] { QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, at); }, path),
            "");
}

class RightClickRowsTest : public test::MainWindowFixture {
 protected:
  RightClickRowsTest() : MainWindowFixture("right-click-rows-test") {
    programFinder = [](const std::string&) { return true; };
  }

  std::unique_ptr<TQuorvantis> Mounted() {
    auto window = MountedWithRecordsOfEveryKind();
    window->show();
    return window;
  }
  // Triggers the main window's menu item and answers the one window of
  // `group` it opened.
  template <typename Window>
  Window* OpenFromMenu(TQuorvantis& window, const char* item, int32_t group) {
    auto* action = window.findChild<QAction*>(QString::fromLatin1(item));
    EXPECT_NE(action, nullptr) << item;
    if (action == nullptr) return nullptr;
    action->trigger();
    window.Tick();
    window.Tick();
    const std::vector<Window*> open = OpenWindowsOf<Window>(window, group);
    EXPECT_EQ(open.size(), 1u) << item;
    return open.empty() ? nullptr : open.front();
  }
  // The question the last box asked ("" when none was asked).
  std::string LastQuestion() const {
    return services.messages.shown.empty() ? std::string() : services.messages.shown.back().text;
  }

  // The lists of the windows, each with the row `current` made current as
  // a click makes it; null when the window or the row is missing.
  QAbstractItemView* DeviceList(TQuorvantis& window, const QString& current) {
    window.MasterPanel().setCurrentIndex(1);
    RowTreeView* list = window.Lists().View(ListPages::kDevices);
    list->setCurrentIndex(RowOf(*list, current));
    return list;
  }
  QAbstractItemView* DomainList(TQuorvantis& window, const QString& current) {
    auto* domains = OpenFromMenu<TDomainGUI>(window, "Domains1", 17);
    if (domains == nullptr) return nullptr;
    domains->DomView().setCurrentIndex(RowOf(domains->DomView(), current));
    return &domains->DomView();
  }
  QAbstractItemView* PortList(TQuorvantis& window, std::uint32_t current) {
    auto* ports = OpenFromMenu<TTCPPortEditor>(window, "TCPPortlisteditor1", 21);
    if (ports == nullptr || !ports->SelectPort(current)) return nullptr;
    return &ports->List();
  }
  // What the items acted on: the device window opened for `name`; the
  // question asked about `name` (the port editor's begins with it).
  void ExpectDeviceWindowOf(TQuorvantis& window, const std::string& name) {
    window.Tick();
    const std::vector<TDeviceInfo*> open = OpenWindowsOf<TDeviceInfo>(window, 1);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->windowTitle().toStdString(), name);
  }
  void ExpectAskedAbout(const std::string& name, bool first = false) {
    const std::string asked = LastQuestion();
    EXPECT_TRUE(first ? asked.rfind(name, 0) == 0 : asked.find(name) != std::string::npos) << asked;
  }
  // Closes every window the case opened.
  void CloseWindows(TQuorvantis& window) {
    for (TovaActiveEditor* entry : window.Core().OpenWindows()) {
      if (auto* open = dynamic_cast<TovaWindowBase*>(entry->window)) open->close();
    }
    window.Tick();
    window.Tick();
  }
};

// The monitor editor's Edit, Copy and Delete act on the monitor
// right-clicked, not on the one clicked last with the left button.
TEST_F(RightClickRowsTest, TheMonitorEditorsItemsActOnTheMonitorRightClicked) {
  const auto window = Mounted();
  const struct {
    const char* item;
    const char* name;  // in the wizard's name box; none for Delete
  } items[] = {{"Edit", "Web ping"}, {"Copy", "Copy of Web ping"}, {"Delete", nullptr}};
  for (const auto& c : items) {
    SCOPED_TRACE(c.item);
    auto* editor = OpenFromMenu<TMonitorEditor>(*window, "Monitors1", 12);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->SelectMonitor(3)) << "\"Mail ping\" chosen with the left button";
    RowTreeView& tree = editor->MonitorTreeView();
    services.messages.answers = {MessageResult::kYes};
    RightClickAndChoose(tree, RowOf(tree, QStringLiteral("Web ping")), {QString::fromLatin1(c.item)});
    if (c.name != nullptr) {
      QWidget* page = editor->Pages().currentWidget();
      ASSERT_EQ(page->objectName(), "Name");
      EXPECT_EQ(page->findChild<QLineEdit*>("Name_Name")->text().toStdString(), c.name);
      editor->CancelClick();
    } else {
      const EngineData& model = *window->Setup().Model();
      EXPECT_EQ(model.FindMonitorByName("Web ping", false, false, true), nullptr) << "the monitor right-clicked";
      EXPECT_NE(model.FindMonitorByName("Mail ping", false, false, true), nullptr) << "not the one left-clicked";
    }
    editor->close();
    window->Tick();
    window->Tick();
  }
}

// A representative of every other window: the item acts on the row
// right-clicked while another row is the current one.
TEST_F(RightClickRowsTest, EveryWindowsPopUpActsOnTheRowRightClicked) {
  const auto window = Mounted();
  const struct {
    const char* what;
    std::function<QAbstractItemView*()> open;  // the list, with another row current
    QString row;
    std::vector<QString> item;
    std::function<void()> check;
  } cases[] = {
      {"the main window's device list", [&] { return DeviceList(*window, QStringLiteral("pc-01")); },
       QStringLiteral("srv-01"), {QStringLiteral("More information")}, [&] { ExpectDeviceWindowOf(*window, "srv-01"); }},
      {"the device window's details",
       [&]() -> QAbstractItemView* {
         window->Core().MainRecord().Post(1, 1, 2, 0);
         window->Tick();
         const std::vector<TDeviceInfo*> open = OpenWindowsOf<TDeviceInfo>(*window, 1);
         if (open.size() != 1u || !open[0]->SelectPage(kDevicePageDetails)) return nullptr;
         auto* list = open[0]->findChild<QAbstractItemView*>(QStringLiteral("DeviceNumbers"));
         list->setCurrentIndex(list->model()->index(0, 0));
         return list;
       },
       QString(),  // the last row
       {QStringLiteral("Copy key")},
       [&] {
         const std::vector<TDeviceInfo*> open = OpenWindowsOf<TDeviceInfo>(*window, 1);
         ASSERT_EQ(open.size(), 1u);
         const auto* list = open[0]->findChild<QAbstractItemView*>(QStringLiteral("DeviceNumbers"));
         EXPECT_EQ(services.clipboard.text, list->currentIndex().siblingAtColumn(0).data().toString().toStdString());
         EXPECT_NE(list->currentIndex().row(), 0);
       }},
      {"the domains window", [&] { return DomainList(*window, QStringLiteral("lab")); }, QStringLiteral("shop"),
       {QStringLiteral("Options"), QStringLiteral("Delete")}, [&] { ExpectAskedAbout("shop"); }},
      {"the TCP port editor", [&] { return PortList(*window, 80); }, QStringLiteral("443"),
       {QStringLiteral("Delete port")}, [&] { ExpectAskedAbout("443 (https)", true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QAbstractItemView* list = c.open();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(RowPopUp::Of(*list), nullptr) << "the list's pop-up goes through the helper";
    list->window()->activateWindow();
    const QModelIndex row =
        c.row.isEmpty() ? list->model()->index(list->model()->rowCount() - 1, 0) : RowOf(*list, c.row);
    ASSERT_NE(list->currentIndex().siblingAtColumn(0), row) << "another row is current";
    services.messages.answers = {MessageResult::kNo};
    RightClickAndChoose(*list, row, c.item);
    c.check();
    CloseWindows(*window);
  }
}

// The keys choose the row: a row clicked, then the arrow keys, then the
// Menu key; the pop-up's item acts on the row the keys moved to, in a list
// of every kind: one that keeps its own note of the chosen row (the
// monitor editor), several-row lists whose menu reads the selection (the
// device list, Ctrl and the arrows moving the current row alone), lists
// whose menu reads the current row (the domains window, the port editor).
TEST_F(RightClickRowsTest, ThePopUpActsOnTheRowTheKeysChose) {
  const auto window = Mounted();
  const struct {
    const char* what;
    std::function<QAbstractItemView*()> open;  // the list, a row chosen as a click chooses it
    Qt::KeyboardModifiers modifiers;           // with Down
    QString chosen;                            // the row the keys move to
    std::vector<QString> item;
    std::function<void()> check;
  } cases[] = {
      {"the monitor editor",
       [&]() -> QAbstractItemView* {
         auto* editor = OpenFromMenu<TMonitorEditor>(*window, "Monitors1", 12);
         if (editor == nullptr || !editor->SelectMonitor(3)) return nullptr;  // "Mail ping"
         return &editor->MonitorTreeView();
       },
       Qt::NoModifier,
       QStringLiteral("Web ping"),
       {QStringLiteral("Delete")},
       [&] {
         ExpectAskedAbout("Web ping");
         EXPECT_EQ(LastQuestion().find("Mail ping"), std::string::npos) << LastQuestion();
       }},
      {"the main window's device list", [&] { return DeviceList(*window, QStringLiteral("pc-01")); },
       Qt::ControlModifier, QStringLiteral("srv-01"), {QStringLiteral("More information")},
       [&] { ExpectDeviceWindowOf(*window, "srv-01"); }},
      {"the domains window", [&] { return DomainList(*window, QStringLiteral("lab")); }, Qt::NoModifier,
       QStringLiteral("shop"), {QStringLiteral("Options"), QStringLiteral("Delete")},
       [&] { ExpectAskedAbout("shop"); }},
      {"the TCP port editor", [&] { return PortList(*window, 80); }, Qt::NoModifier, QStringLiteral("443"),
       {QStringLiteral("Delete port")}, [&] { ExpectAskedAbout("443 (https)", true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QAbstractItemView* list = c.open();
    ASSERT_NE(list, nullptr);
    list->window()->activateWindow();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down, c.modifiers);
    ASSERT_EQ(list->currentIndex().siblingAtColumn(0).data().toString(), c.chosen);
    services.messages.answers = {MessageResult::kNo};
    EXPECT_EQ(test::ChooseFromPopUp([&] { test::PressMenuKey(*list); }, c.item), "");
    c.check();
    CloseWindows(*window);
  }
}

// Every list that has a pop-up menu in every window kind, as a user
// reaches it, has it through the helper.
TEST_F(RightClickRowsTest, EveryListWithAPopUpMenuChoosesItsRowFirst) {
  const auto window = MountedForEveryWindow();
  std::vector<std::string> faults;
  const auto check = [&faults](QWidget& root, const std::string& where) {
    for (QAbstractItemView* view : root.findChildren<QAbstractItemView*>()) {
      const Qt::ContextMenuPolicy policy = view->contextMenuPolicy();
      if ((policy == Qt::CustomContextMenu || policy == Qt::ActionsContextMenu) && RowPopUp::Of(*view) == nullptr) {
        faults.push_back(where + ": " + view->objectName().toStdString());
      }
    }
  };
  check(*window, "main window");
  const std::set<int32_t> reached = VisitEveryWindowKind(*window, 2, 4, [&](TovaWindowBase& open, const TovaActiveEditor& entry) {
    check(open, "kind " + std::to_string(entry.group));
  });
  EXPECT_GE(reached.size(), 15u);
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}

// Shift+F10 opens the same pop-up as the Menu key, over the current row,
// in every list that has one in every window kind: a list with a custom
// menu hears the request at the current row's place; a list that shows its
// actions shows them. The selection stays as it was.
TEST_F(RightClickRowsTest, ShiftF10OpensThePopUpOnTheCurrentRowEverywhere) {
  const auto window = MountedForEveryWindow();
  std::vector<std::string> faults;
  int tried = 0;
  const auto check = [&](QWidget& root, const std::string& where) {
    for (QAbstractItemView* view : root.findChildren<QAbstractItemView*>()) {
      const Qt::ContextMenuPolicy policy = view->contextMenuPolicy();
      if (policy != Qt::CustomContextMenu && policy != Qt::ActionsContextMenu) continue;
      if (!view->isVisible() || view->model() == nullptr || view->model()->rowCount() == 0) continue;
      const std::string name = where + ": " + view->objectName().toStdString();
      const QModelIndex current = view->model()->index(view->model()->rowCount() - 1, 0);
      view->setCurrentIndex(current);
      const QModelIndexList selected = view->selectionModel() ? view->selectionModel()->selectedIndexes()
                                                              : QModelIndexList();
      QModelIndex requested;
      bool heard = false;
      const QMetaObject::Connection heardRequest =
          QObject::connect(view, &QWidget::customContextMenuRequested, view, [&](const QPoint& at) {
            heard = true;
            requested = view->indexAt(at);
          });
      bool opened = false;
      QTimer close;
      close.setInterval(5);
      QObject::connect(&close, &QTimer::timeout, [&opened] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
          opened = opened || !menu->actions().isEmpty();
          menu->close();
        }
      });
      close.start();
      QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
      QApplication::processEvents();
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        opened = opened || !menu->actions().isEmpty();
        menu->close();
      }
      close.stop();
      QObject::disconnect(heardRequest);
      ++tried;
      if (policy == Qt::CustomContextMenu && !heard) {
        faults.push_back(name + ": no request");
      } else if (policy == Qt::CustomContextMenu && requested.siblingAtColumn(0) != current.siblingAtColumn(0)) {
        faults.push_back(name + ": the request is not at the current row");
      } else if (policy == Qt::ActionsContextMenu && !opened) {
        faults.push_back(name + ": no menu");
      }
      if (view->selectionModel() && view->selectionModel()->selectedIndexes() != selected) {
        faults.push_back(name + ": the selection changed");
      }
    }
  };
  check(*window, "main window");
  VisitEveryWindowKind(*window, 2, 4, [&](TovaWindowBase& open, const TovaActiveEditor& entry) {
    check(open, "kind " + std::to_string(entry.group));
  });
  EXPECT_GE(tried, 8);
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}

}  // namespace
}  // namespace qv
