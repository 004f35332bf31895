// Texts from outside (device descriptions, user, domain, device-list,
// monitor and response names: what a machine or the directory answers)
// show as the characters they hold in every window. Every window kind is
// opened as a user opens it on records whose texts hold markup, each of its
// pages and each row of its lists is shown, and every visible label,
// tooltip, text view and window title is read back as the user sees it.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/records/domain_work_group.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "tests/console/device_lists/saved_list.h"
#include "tests/console/main_window/qt/main_window_fixture.h"
#include "tests/support/qt/layout_check.h"

namespace qv {
namespace {

// The outside text of every record. Read as rich text it shows "q7xz" and
// an image; escaped twice it shows entities.
constexpr const char* kMarkup = "q7<b>x</b>z<img src=q>";
const QString kRendered = QStringLiteral("q7xz");
const QString kEntity = QStringLiteral("&lt;");

class OutsideTextTest : public test::MainWindowFixture {
 protected:
  OutsideTextTest() : MainWindowFixture("outside-text-test") {
    programFinder = [](const std::string&) { return true; };
  }

  auto Mounted() {
    test::DatabaseBuilder builder;
    builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
    builder.AddDomain(DomainWorkGroup(kMarkup, 5, nullptr));
    AddScannedServers(builder, 1, [](DynamicData& pc) {
      pc.basic.domainId = 5;
      pc.SetDescription(kMarkup);
    });
    DynamicData user = test::MakeNode(4, kMarkup, 0, 0xFFFE);
    user.SetDescription(kMarkup);
    builder.AddNode(user);
    AddDiskMonitorEvent(builder, 1);
    MonitorObject monitor;
    monitor.Image().id = 2;
    monitor.Image().kind = kMonitorKindDiskMemory;
    monitor.SetName(kMarkup);
    builder.settings.highestMonitorId = 2;
    builder.settings.highestResponseId = 1;
    builder.AddMonitor(monitor);
    ResponseObject response;
    response.Image().id = 1;
    response.Image().kind = kResponseKindMail;
    response.SetName(kMarkup);
    builder.AddResponse(response);
    EXPECT_EQ(test::SaveXmlList(home.Path().string(), kMarkup, "Lab", kMarkup, 1, {{"pc-01", kMarkup}}), 1);
    auto window = MountedWindow(builder);
    // Changes allowed: every editor's wizard opens.
    AllowChanges(*window);
    return window;
  }

  // What the user reads of `text` where Qt reads rich text as `rich` says.
  static QString Shown(const QString& text, bool rich) {
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
  }

  // One window's walk: the faults found (what shows which text, with the
  // first place it showed so) and the lists whose rows were clicked.
  struct Walk {
    std::string window;
    std::map<std::string, std::string> faults;
    std::set<const QAbstractItemView*> clicked;
  };

  // Each visible text of `top` that lost the markup's characters or shows
  // entities.
  static void CollectFaults(QWidget& top, const std::string& where, Walk& walk) {
    const auto check = [&](const QWidget& widget, const char* what, const QString& shown) {
      if (!shown.contains(kRendered) && !shown.contains(kEntity)) return;
      const std::string fault = walk.window + ", " + what + " " + widget.objectName().toStdString() + " (" +
                                widget.metaObject()->className() + "): \"" + shown.toStdString() + "\"";
      walk.faults.emplace(fault, where);
    };
    check(top, "title", top.windowTitle());
    QList<QWidget*> widgets = top.findChildren<QWidget*>();
    widgets.prepend(&top);
    for (QWidget* widget : widgets) {
      if (!widget->isVisible()) continue;
      if (!widget->toolTip().isEmpty()) {
        check(*widget, "tooltip", Shown(widget->toolTip(), Qt::mightBeRichText(widget->toolTip())));
      }
      if (auto* label = qobject_cast<QLabel*>(widget)) {
        const bool rich = label->textFormat() == Qt::RichText || label->textFormat() == Qt::MarkdownText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        check(*label, "label", Shown(label->text(), rich));
      } else if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
        check(*edit, "text", edit->toPlainText());
      } else if (auto* bar = qobject_cast<QStatusBar*>(widget)) {
        check(*bar, "status", bar->currentMessage());
      }
    }
  }

  // The rows below `parent`, depth first, at most 24. Persistent: a click
  // may rebuild the list, which leaves the rows not yet clicked invalid
  // rather than dangling.
  static void Rows(const QAbstractItemModel& model, const QModelIndex& parent,
                   std::vector<QPersistentModelIndex>& rows) {
    for (int row = 0; row < model.rowCount(parent) && rows.size() < 24; ++row) {
      const QModelIndex child = model.index(row, 0, parent);
      rows.emplace_back(child);
      Rows(model, child, rows);
    }
  }
  // Clicks `row` of `view` as a user does.
  static void Click(QAbstractItemView& view, const QModelIndex& row) {
    view.scrollTo(row);
    const QRect rect = view.visualRect(row);
    if (rect.isEmpty()) return;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
  }
  // Clicks each row of every visible list of `top` not clicked before (the
  // first 24 of each) and collects the faults after each.
  static void ClickEveryRow(QWidget& top, const std::string& where, Walk& walk) {
    for (QAbstractItemView* view : top.findChildren<QAbstractItemView*>()) {
      if (!view->isVisible() || view->model() == nullptr || !walk.clicked.insert(view).second) continue;
      std::vector<QPersistentModelIndex> rows;
      Rows(*view->model(), QModelIndex(), rows);
      for (const QPersistentModelIndex& row : rows) {
        if (!row.isValid()) continue;
        if (!view->isVisible()) break;
        Click(*view, row);
        CollectFaults(top, where + ", row \"" + row.data().toString().toStdString() + "\"", walk);
      }
    }
  }
  // Every page of `top`, and the rows of its lists on each.
  static void CheckEverything(QWidget& top, Walk& walk, const std::string& prefix = "") {
    test::VisitEveryPage(top, [&](const std::string& page) {
      CollectFaults(top, prefix + page, walk);
      ClickEveryRow(top, prefix + page, walk);
    });
  }
  // The monitor and response editors show a record's name once its wizard
  // starts: a click on the record, then "Edit". Answers whether it started.
  static bool EditTheRecord(QWidget& editor, Walk& walk) {
    for (QAbstractItemView* view : editor.findChildren<QAbstractItemView*>()) {
      if (!view->isVisible() || view->model() == nullptr) continue;
      std::vector<QPersistentModelIndex> rows;
      Rows(*view->model(), QModelIndex(), rows);
      for (const QPersistentModelIndex& row : rows) {
        if (!row.isValid()) continue;
        if (row.data().toString() != QString::fromUtf8(kMarkup)) continue;
        Click(*view, row);
        for (QPushButton* button : editor.findChildren<QPushButton*>()) {
          if (button->text() != QStringLiteral("Edit") || !button->isVisible() || !button->isEnabled()) continue;
          button->click();
          walk.clicked.clear();
          CheckEverything(editor, walk, "editing, ");
          return true;
        }
      }
    }
    return false;
  }
};

TEST_F(OutsideTextTest, EveryWindowShowsOutsideTextsAsTheyAre) {
  const auto window = Mounted();
  window->show();
  std::vector<Walk> walks(1);
  walks[0].window = "main window";
  CheckEverything(*window, walks[0]);

  std::set<int32_t> edited;
  VisitEveryWindowKind(*window, 1, 4, [&](TovaWindowBase& open, const TovaActiveEditor& entry) {
    Walk& walk = walks.emplace_back();
    walk.window = "kind " + std::to_string(entry.group) + " " + entry.displayName;
    CheckEverything(open, walk);
    if ((entry.group == 12 || entry.group == 13) && EditTheRecord(open, walk)) edited.insert(entry.group);
  });
  EXPECT_EQ(edited, (std::set<int32_t>{12, 13}));

  std::size_t count = 0;
  std::string all;
  for (const Walk& walk : walks) {
    for (const auto& [fault, where] : walk.faults) all += fault + " (first " + where + ")\n";
    count += walk.faults.size();
  }
  EXPECT_EQ(count, 0U) << "texts shown as markup:\n" << all;
}

}  // namespace
}  // namespace qv
