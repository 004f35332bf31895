#include "console/information/qt/device_list_setup.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QDateEdit>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QTreeView>

#include "common/model/engine_data.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/date_picker_setup.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/row_pop_up.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/information/device_copy.h"
#include "console/information/qt/date_menu_actions.h"
#include "console/information/qt/information_list_host.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {

namespace {

// List kinds of the lists' table: 1 compares rows, 3 has no comparison.
constexpr int kSortedListKind = 1;
constexpr int kUnsortedListKind = 3;

}  // namespace

std::unique_ptr<ListViewBinding> SetUpDeviceList(InformationListHost& window, RowTreeView& view, RowTreeModel& model,
                                                 const QStringList& headers, const std::vector<int>& widths,
                                                 bool sorted) {
  auto binding = std::make_unique<ListViewBinding>(model, window.Handler(), sorted ? kSortedListKind : kUnsortedListKind);
  model.SetHeaders(headers);
  view.SetRowModel(&model);
  view.SetHeaderSorting(sorted);
  view.setSelectionMode(QAbstractItemView::SingleSelection);
  for (std::size_t i = 0; i < widths.size(); ++i) view.header()->resizeSection(static_cast<int>(i), widths[i]);
  QObject::connect(view.selectionModel(), &QItemSelectionModel::currentChanged, &view,
                   [&window, &model](const QModelIndex& current) {
                     // No row (a right-click below the rows): "Copy key" and
                     // "Copy value" copy nothing rather than an earlier row.
                     const TreeRowRecord* row = model.Tree().Row(model.RowOf(current));
                     if (row != nullptr) {
                       window.KeepSelectedTexts(row->caption, row->secondText);
                     } else if (!current.isValid()) {
                       window.KeepSelectedTexts({}, {});
                     }
                   });
  return binding;
}

QAction* SetUpListPop(InformationListHost& window, RowTreeView& view, QMenu& pop, const char* separatorName,
                      int copyTable) {
  QAction* separator = pop.addSeparator();
  separator->setObjectName(QString::fromLatin1(separatorName));
  QObject::connect(pop.addAction(QStringLiteral("Copy key")), &QAction::triggered, &view,
                   [&window] { window.ValueToClipBoard(0); });
  QObject::connect(pop.addAction(QStringLiteral("Copy value")), &QAction::triggered, &view,
                   [&window] { window.ValueToClipBoard(1); });
  QMenu* table = pop.addMenu(QStringLiteral("Copy table"));
  table->setObjectName(QStringLiteral("CopyTable"));
  table->setEnabled(copyTable >= 0);
  if (copyTable >= 0) {
    // Tag 100 + table: text on the clipboard; Tag table: an HTML page.
    for (const int tag : {100 + copyTable, copyTable}) {
      QAction* item = table->addAction(tag >= 100 ? QStringLiteral("Clipboard") : QStringLiteral("HTML"));
      item->setData(tag);
      QObject::connect(item, &QAction::triggered, &view, [&window, tag] { window.CopyToHtmlTxt(tag); });
    }
  }
  pop.addSeparator();
  QObject::connect(pop.addAction(QStringLiteral("Collapse")), &QAction::triggered, &view, &QTreeView::collapseAll);
  QObject::connect(pop.addAction(QStringLiteral("Expand")), &QAction::triggered, &view, &QTreeView::expandAll);
  RowPopUp::Attach(view, Qt::CustomContextMenu);
  QObject::connect(&view, &QWidget::customContextMenuRequested, &pop,
                   [&view, &pop](const QPoint& at) { pop.popup(view.viewport()->mapToGlobal(at)); });
  return separator;
}

void ShowListDates(QMenu& pop, QAction& separator, const DateMenu& dates, RowTreeView& view, RowTreeModel& model) {
  FillDateActions(pop, separator, dates, [&view, &model](int64_t node) {
    const QModelIndex index = model.IndexOf(node);
    view.setCurrentIndex(index);
    view.scrollTo(index);
  });
}

QGridLayout* SetUpDateFilter(QGroupBox& options, QDateEdit*& from, QDateEdit*& to, QCheckBox*& now) {
  auto* grid = new QGridLayout(&options);
  from = new QDateEdit(&options);
  from->setObjectName(QStringLiteral("TimeLineFrom"));
  from->setCalendarPopup(true);
  to = new QDateEdit(&options);
  to->setObjectName(QStringLiteral("TimeLineTo"));
  to->setCalendarPopup(true);
  now = new QCheckBox(QStringLiteral("Now"), &options);
  now->setObjectName(QStringLiteral("DateToNow"));
  now->setChecked(true);
  to->setEnabled(false);
  grid->addWidget(new QLabel(QStringLiteral("From"), &options), 0, 0);
  grid->addWidget(from, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("To"), &options), 0, 2);
  grid->addWidget(to, 0, 3);
  grid->addWidget(now, 0, 4);
  return grid;
}

TimeTag PickedDate(const QDateEdit& edit) {
  return TimeTag::FromRaw(TimeTag::Pack(QtDatePicker::FromQDate(edit.date())));
}

void CopyFilterDates(InformationListHost& window, const QDateEdit& from, const QDateEdit& to, bool toNow,
                     DeviceCopyRequest& request) {
  request.fromDate = PickedDate(from).DateText();
  request.toDate = toNow ? window.Now().DateText().value_or("") : PickedDate(to).DateText();
}

bool CalendarDropped(const QDateEdit& edit) {
  return edit.calendarWidget() != nullptr && edit.calendarWidget()->isVisible();
}

void ResetDatePickers(InformationListHost& window, QDateEdit& from, QDateEdit& to, QWidget& options) {
  const EngineData& model = *window.Settings().Model();
  const DateTime first(model.store.firstScan);
  const DateTime last(model.store.lastScan);
  const bool weeks = window.Settings().weekNumbers;
  const QSignalBlocker quietFrom(&from);
  const QSignalBlocker quietTo(&to);
  QtDatePicker fromPicker(from);
  QtDatePicker toPicker(to);
  SetupDatePicker(fromPicker, weeks, first, DateTime(last.Value() - 1 - window.Settings().timelineDays), last);
  SetupDatePicker(toPicker, weeks, first, last, last);
  options.setToolTip(from.toolTip());
}

}  // namespace qv
