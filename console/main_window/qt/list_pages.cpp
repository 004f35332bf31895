#include "console/main_window/qt/list_pages.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/model/engine_data.h"
#include "common/mount/news_list.h"
#include "common/records/dynamic_data.h"
#include "console/framework/console_tools.h"
#include "console/framework/qt/row_pop_up.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/row_tree.h"
#include "console/framework/tree_node_helpers.h"
#include "console/lists/client_list_settings.h"
#include "console/lists/list_kinds.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/v_list_view_handler.h"
#include "console/main_window/filter_rules.h"
#include "console/main_window/list_copies.h"
#include "console/main_window/main_window_controls.h"
#include "console/main_window/popup_commands.h"
#include "console/main_window/qt/dashboard_page.h"
#include "console/main_window/qt/filter_pane.h"
#include "console/main_window/qt/main_window_copies.h"
#include "console/main_window/qt/main_window_lists.h"
#include "console/main_window/qt/main_window_popup.h"
#include "console/main_window/qt/quorvantis_main_window.h"

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;

// Row flags: the row's record is a device or user.
constexpr uint16_t kRowIsNode = 1u << 5;

// The list kinds the view handler binds (list_kinds.h).
constexpr int kStatusListKind = 1;
constexpr int kPlaceholderKind = 1;  // plain captions, flag paint
constexpr int kEventListKind = 5;

// The kind masks of the device and user list fills.
constexpr int kDeviceKinds = 3;
constexpr int kUserKinds = 1;

// The navigation pane's pages this part writes on.
constexpr int kNavigationMonitors = 2;

constexpr const char* kListNames[ListPages::kListCount] = {"ComputerList", "UserList", "MonitorList",
                                                           "InformationList", "StatusList"};

struct Placeholder {
  const char* information;
  std::vector<const char*> tips;
};

const Placeholder& PlaceholderOf(int list) {
  static const Placeholder devices{
      "Here, Quorvantis Server Monitoring will show device and device information once a database has been mounted",
      {"The fields that are shown can be customized. Press F6, and select 'Field chooser'",
       "Right click on a device, and an option menu will be shown",
       "Click on a column and statistics for the entire column will be shown in the status line",
       "If you need to monitor devices that are not found by the Windows Discovery, press F6, select 'Device lists' "
       "and enter the device name."}};
  static const Placeholder users{
      "Here, Quorvantis Server Monitoring will show users and user information once a database has been mounted",
      {"To view more information about Active Directory users; double click on a user and select 'Account' -> "
       "'Information'"}};
  return list == ListPages::kDevices ? devices : users;
}

FilterPane::List FilterListOf(int list) {
  switch (list) {
    case ListPages::kDevices: return FilterPane::kComputerList;
    case ListPages::kUsers: return FilterPane::kUserList;
    case ListPages::kMonitors: return FilterPane::kMonitorList;
    case ListPages::kEvents: return FilterPane::kInformationList;
    default: return FilterPane::kNoList;
  }
}

MainPage MainPageOf(int page) {
  switch (page) {
    case 1: return MainPage::kDevices;
    case 2: return MainPage::kUsers;
    case 3: return MainPage::kMonitors;
    case 4: return MainPage::kEvents;
    default: return MainPage::kDashboard;
  }
}

// The selected rows of a view in list order (depth first, as shown).
std::vector<QModelIndex> SelectedInListOrder(const QAbstractItemView& view) {
  const QItemSelectionModel* selection = view.selectionModel();
  if (selection == nullptr) return {};
  std::vector<std::pair<std::vector<int>, QModelIndex>> keyed;
  for (const QModelIndex& index : selection->selectedRows(0)) {
    std::vector<int> path;
    for (QModelIndex at = index; at.isValid(); at = at.parent()) path.push_back(at.row());
    std::reverse(path.begin(), path.end());
    keyed.emplace_back(std::move(path), index);
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<QModelIndex> rows;
  rows.reserve(keyed.size());
  for (auto& [path, index] : keyed) rows.push_back(index);
  return rows;
}

// The pop-up's list commands that answer their keys in a list: the key
// prepares the pop-up for the selection and runs the item when it shows.
struct CommandKey {
  int key;
  PopUpItem item;
};
constexpr CommandKey kCommandKeys[] = {{Qt::Key_P, kPopPing},
                                       {Qt::Key_E, kPopSendMessage},
                                       {Qt::Key_H, kPopShutdown},
                                       {Qt::Key_W, kPopWakeOnLan},
                                       {Qt::Key_M, kPopSendMail}};

}  // namespace

// Passes the events of the lists and of the status bar to the part.
class ListPages::EventFilter : public QObject {
 public:
  explicit EventFilter(ListPages& pages) : pages_(pages) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease && watched == pages_.window_.statusBar() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      pages_.StatusBarClick();
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      for (int list = 0; list < kListCount; ++list) {
        if (watched == pages_.View(list)) return pages_.EnterKey(list);
      }
      return false;
    }
    if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier) {
      for (int list = 0; list < kListCount; ++list) {
        if (watched == pages_.View(list)) return pages_.DomainKey(list);
      }
      return false;
    }
    if (key->modifiers() != Qt::ControlModifier) return false;
    for (const CommandKey& command : kCommandKeys) {
      if (command.key == key->key()) return pages_.RunCommandKey(command.item);
    }
    return false;
  }

 private:
  ListPages& pages_;
};

// A device or user list: its rows, its model and the binding that gives
// the model the view handler's texts and paint.
struct ListPages::RecordList {
  RowTree tree;
  RowTreeModel model{tree};
  std::unique_ptr<ListViewBinding> binding;
  std::vector<ListColumn> columns;
  bool placeholder = false;
  int grouping = -1;  // the grouping mode of the last fill
};

ListPages::ListPages(TQuorvantis& window, QTabWidget& masterPanel, QTabWidget& navigation)
    : window_(window),
      masterPanel_(masterPanel),
      listSettings_(std::make_unique<ClientListSettings>(window.Setup())),
      handler_(std::make_unique<VListViewHandler>(&window.Core().MainRecord(), listSettings_.get())),
      lists_(std::make_unique<MainWindowLists>()),
      popUp_(std::make_unique<MainWindowPopUp>()),
      popUpState_(std::make_unique<PopUpState>()) {
  BuildDeviceAndUserList(kDevices, *masterPanel.widget(1));
  BuildDeviceAndUserList(kUsers, *masterPanel.widget(2));
  BuildMonitorPage(*masterPanel.widget(3));
  BuildEventPage(*masterPanel.widget(4));
  BuildStatusList(*navigation.widget(kNavigationMonitors));
  events_ = std::make_unique<EventFilter>(*this);
  for (int list = 0; list < kListCount; ++list) WireList(list);
  window.statusBar()->installEventFilter(events_.get());

  popUp_->onCommand = [this](int32_t tag, const std::string& caption) { RunCommand(tag, caption); };
  popUp_->onMenuOrder = [this](int32_t tag) { RunMenuOrder(tag); };
  popUp_->onDeviceInformation = [this](int32_t tag) {
    if (const auto order = DeviceInformationOrder(tag, *window_.Setup().Model())) {
      window_.Core().MainRecord().Post(order->group, order->command, order->data, order->extra);
    }
  };
  popUp_->onMoreInformation = [this] {
    const int list = CurrentListId();
    if (list != kDevices && list != kUsers) return;
    const std::vector<QModelIndex> rows = SelectedInListOrder(*views_[static_cast<size_t>(list)]);
    handler_->OpenInformation(rows.empty() ? nullptr : Tree(list)->Row(Model(list)->RowOf(rows.front())));
  };
  popUp_->onExpand = [this] { ExpandCurrent(true); };
  popUp_->onCollapse = [this] { ExpandCurrent(false); };
  popUp_->onCopyClipboard = [this] { CopyToClipboard(); };
  popUp_->onCopyHtml = [this] { CopyAsHtml(); };
}

ListPages::~ListPages() {
  window_.statusBar()->removeEventFilter(events_.get());
  // The views go before the models and trees they show.
  for (RowTreeView*& view : views_) {
    delete view;
    view = nullptr;
  }
}

// ---- building ----

void ListPages::BuildDeviceAndUserList(int list, QWidget& page) {
  auto records = std::make_unique<RecordList>();
  records->binding = std::make_unique<ListViewBinding>(records->model, *handler_, kRecordListKind);
  auto* layout = new QVBoxLayout(&page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new RowTreeView(&page);
  view->setObjectName(QString::fromUtf8(kListNames[list]));
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->SetRowModel(&records->model);
  records->binding->AttachView(*view);
  layout->addWidget(view);
  views_[static_cast<size_t>(list)] = view;
  records_[static_cast<size_t>(list)] = std::move(records);
  ApplyRecordColumns(list);
}

void ListPages::BuildMonitorPage(QWidget& page) {
  auto* layout = new QVBoxLayout(&page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  monitorView_ = new QPushButton(QString::fromStdString(lists_->ViewButtonCaption()), &page);
  monitorView_->setObjectName(QStringLiteral("MonitorView"));
  QObject::connect(monitorView_, &QPushButton::clicked, [this] { ToggleMonitorView(); });
  bar->addWidget(monitorView_);
  bar->addStretch(1);
  bar->addWidget(new QLabel(QStringLiteral("Create:"), &page));
  const auto wizard = [this, &page, bar](const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromUtf8(caption), &page);
    button->setObjectName(QString::fromUtf8(name));
    const std::string control = name;
    QObject::connect(button, &QPushButton::clicked, [this, control] {
      for (const MainWindowControl& c : MainWindowControls()) {
        if (control != c.name) continue;
        CreateMenuOrderFast(window_.Core().MainRecord(), c, false, window_.Setup().webMain);
        return;
      }
    });
    bar->addWidget(button);
    return button;
  };
  monitorWizard_ = wizard("MonWiz", "Monitors");
  responseWizard_ = wizard("ResWiz", "Responses");
  layout->addLayout(bar);

  auto* view = new RowTreeView(&page);
  view->setObjectName(QString::fromUtf8(kListNames[kMonitors]));
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->SetRowModel(&lists_->MonitorModel());
  // The fill's own roles give the texts and the matrix's error cells; the
  // rows' flags give the backgrounds.
  RowTree& tree = lists_->MonitorTree();
  lists_->MonitorModel().SetRoleFunction(Qt::BackgroundRole, [&tree](RowId row, int) -> QVariant {
    const TreeRowRecord* record = tree.Row(row);
    if (record == nullptr) return {};
    static const ListAppearance appearance;
    const std::optional<QColor> colour =
        ListViewBinding::Background(VListViewHandler::PaintCellBackground(record->flags), appearance);
    return colour ? QVariant(QBrush(*colour, Qt::SolidPattern)) : QVariant();
  });
  layout->addWidget(view);
  views_[kMonitors] = view;
}

void ListPages::BuildEventPage(QWidget& page) {
  auto* layout = new QVBoxLayout(&page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new RowTreeView(&page);
  view->setObjectName(QString::fromUtf8(kListNames[kEvents]));
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  eventBinding_ = std::make_unique<ListViewBinding>(lists_->EventModel(), *handler_, kEventListKind);
  view->SetRowModel(&lists_->EventModel());
  const int widths[] = {160, 150, 241};
  for (int column = 0; column < 3; ++column) view->header()->resizeSection(column, widths[column]);
  layout->addWidget(view);
  views_[kEvents] = view;
}

void ListPages::BuildStatusList(QWidget& page) {
  auto* layout = new QVBoxLayout(&page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new RowTreeView(&page);
  view->setObjectName(QString::fromUtf8(kListNames[kStatus]));
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  statusBinding_ = std::make_unique<ListViewBinding>(lists_->SummaryModel(), *handler_, kStatusListKind);
  view->SetRowModel(&lists_->SummaryModel());
  layout->addWidget(view);
  views_[kStatus] = view;
}

void ListPages::WireList(int list) {
  RowTreeView* view = views_[static_cast<size_t>(list)];
  QObject::connect(view, &RowTreeView::copyRequested, [this, list] { CopyFocusedCell(list); });
  if (list == kStatus) {
    // The summary answers a double click as the dashboard's tree does.
    QObject::connect(view, &QAbstractItemView::doubleClicked, [this] { StatusDoubleClick(); });
    return;
  }
  view->installEventFilter(events_.get());
  RowPopUp::Attach(*view, Qt::CustomContextMenu);
  QObject::connect(view, &QWidget::customContextMenuRequested, [this, view](const QPoint& at) {
    ShowPopUp(view->viewport()->mapToGlobal(at));
  });
  QObject::connect(view, &QAbstractItemView::doubleClicked, [this, list] { DoubleClick(list); });
}

void ListPages::ApplyRecordColumns(int list) {
  RecordList& records = *records_[static_cast<size_t>(list)];
  RowTreeView& view = *views_[static_cast<size_t>(list)];
  FieldChooserMainControl& choosers = window_.Setup().Choosers();
  const QFontMetrics metrics(view.font());
  records.columns = ChooserColumns(list == kDevices ? choosers.devices : choosers.users, [&metrics](const std::string& text) {
    return metrics.horizontalAdvance(QString::fromStdString(text));
  });
  // Without a chooser file the list still shows its names.
  if (records.columns.empty()) records.columns.push_back({"Name", 180, 0});
  records.binding->SetupColumns(view, records.columns);
  // The rows went with the old columns; the next refresh fills anew.
  records.binding->SetKind(kRecordListKind);
  records.placeholder = false;
  records.grouping = -1;
}

// ---- the lists ----

RowTreeView* ListPages::View(int list) const {
  return list >= 0 && list < kListCount ? views_[static_cast<size_t>(list)] : nullptr;
}

RowTreeModel* ListPages::Model(int list) const {
  switch (list) {
    case kDevices:
    case kUsers: return &records_[static_cast<size_t>(list)]->model;
    case kMonitors: return &lists_->MonitorModel();
    case kEvents: return &lists_->EventModel();
    case kStatus: return &lists_->SummaryModel();
    default: return nullptr;
  }
}

RowTree* ListPages::Tree(int list) const {
  RowTreeModel* model = Model(list);
  return model != nullptr ? &model->Tree() : nullptr;
}

ListViewBinding* ListPages::Binding(int list) const {
  return list == kDevices || list == kUsers ? records_[static_cast<size_t>(list)]->binding.get() : nullptr;
}

const std::vector<ListColumn>& ListPages::Columns(int list) const {
  static const std::vector<ListColumn> none;
  return list == kDevices || list == kUsers ? records_[static_cast<size_t>(list)]->columns : none;
}

int ListPages::ListOfPage(int page) { return static_cast<int>(FilterListOfPage(page)); }

int ListPages::CurrentListId() const { return ListOfPage(masterPanel_.currentIndex()); }

bool ListPages::ShowsPlaceholder(int list) const {
  return (list == kDevices || list == kUsers) && records_[static_cast<size_t>(list)]->placeholder;
}

// ---- fills ----

void ListPages::RefreshDeviceAndUserLists() {
  ClientSetupData& settings = window_.Setup();
  // Without a database, during the initial scan and before the first scan
  // both lists explain themselves instead. (The "Domains" page's caption is
  // the navigation pages', written with the domain overview.)
  if (ShowsPlaceholders()) {
    ShowPlaceholder(kDevices);
    ShowPlaceholder(kUsers);
  } else {
    FillRecordList(kDevices);
    FillRecordList(kUsers);
  }
  settings.refreshNodes = false;
}

bool ListPages::ShowsPlaceholders() {
  ClientSetupData& settings = window_.Setup();
  return !settings.IsMounted() || settings.IsInitialScan() || settings.Model()->store.scansPerformed == 0;
}

void ListPages::FillFilteredList(int list) {
  if ((list != kDevices && list != kUsers) || ShowsPlaceholders()) return;
  FillRecordList(list, true);
}

void ListPages::FillRecordList(int list, bool typed) {
  RecordList& records = *records_[static_cast<size_t>(list)];
  ClientSetupData& settings = window_.Setup();
  EngineData& model = *settings.Model();
  DynamicData* chain = list == kDevices ? model.FirstDevice() : model.FirstUser();
  if (records.placeholder) RestoreRecordList(list);
  if (chain == nullptr) {
    records.tree.Clear();
    return;
  }
  const FilterPane::Texts texts = window_.Filters().TextsOf(FilterListOf(list));
  handler_->domainFilter = texts.domain;
  handler_->deviceFilter = texts.device;
  handler_->userFilter = texts.user;
  // Heads of another grouping never mix with the new ones.
  const int grouping = list == kDevices ? settings.groupingDevice : settings.groupingUser;
  if (grouping != records.grouping) {
    records.tree.Clear();
    records.grouping = grouping;
  }
  const int32_t mask = list == kDevices ? settings.showComputerMask : settings.showUserMask;
  const int kinds = list == kDevices ? kDeviceKinds : kUserKinds;
  if (typed) {
    handler_->RefilterRecordList(records.tree, chain, kinds, static_cast<uint32_t>(mask), records.binding->CurrentSort());
  } else {
    handler_->FillRecordList(records.tree, chain, kinds, static_cast<uint32_t>(mask), records.binding->CurrentSort());
  }
  // While the filter hides rows the page's status says what it shows; the
  // dashboard's counts are the database's.
  const bool filtered = FilteredListColour(mask, texts.Empty(), settings.filterIgnoresObsolete,
                                           settings.filterActiveColor) != kUnfilteredColour;
  std::string& status = window_.PageStatus()[static_cast<size_t>(list) + 1];
  if (filtered) {
    status = FilterStatusText(list == kDevices, CountShownRecords(records.tree));
  } else if (const std::optional<DashboardCounts>& counts = window_.Dashboard().LastCounts()) {
    status = list == kDevices ? DevicesStatusText(*counts) : UsersStatusText(*counts);
  }
}

void ListPages::ShowPlaceholder(int list) {
  RecordList& records = *records_[static_cast<size_t>(list)];
  if (!records.placeholder) {
    records.tree.Clear();
    records.binding->SetKind(kPlaceholderKind);
    records.placeholder = true;
    records.grouping = -1;
  }
  // A refill of the same rows keeps them (and their expansion) in place.
  const Placeholder& text = PlaceholderOf(list);
  RowTree& tree = records.tree;
  tree.HoldUpdates(true);
  tree.Clear();
  const RowId information = AddTreeNode(tree, nullptr, TreeRowTree::kNoRow, "Information", "", 1, 6, nullptr);
  AddTreeNode(tree, nullptr, information, text.information, "", 0, -1, nullptr);
  const RowId tips = AddTreeNode(tree, nullptr, TreeRowTree::kNoRow, "Tips", "", 1, 24, nullptr);
  for (const char* tip : text.tips) AddTreeNode(tree, nullptr, tips, tip, "", 0, -1, nullptr);
  tree.HoldUpdates(false);
  tree.FullExpand(TreeRowTree::kNoRow);
  // The explanations are sentences: each row spans the whole width.
  RowTreeView& view = *views_[static_cast<size_t>(list)];
  const std::function<void(const QModelIndex&)> span = [&](const QModelIndex& parent) {
    for (int row = 0; row < records.model.rowCount(parent); ++row) {
      view.setFirstColumnSpanned(row, parent, true);
      span(records.model.index(row, 0, parent));
    }
  };
  span(QModelIndex());
}

void ListPages::RestoreRecordList(int list) {
  RecordList& records = *records_[static_cast<size_t>(list)];
  records.tree.Clear();
  records.binding->SetKind(kRecordListKind);
  records.placeholder = false;
  records.grouping = -1;
}

void ListPages::FillMonitorList() {
  ClientSetupData& settings = window_.Setup();
  const FilterPane::Texts texts = window_.Filters().TextsOf(FilterPane::kMonitorList);
  const MonitorListFilter filter{static_cast<uint32_t>(settings.monitorMask), texts.domain, texts.device, texts.user};
  lists_->FillMonitors(*settings.Model(), filter, views_[kMonitors]->width());
  const std::vector<int> widths = lists_->MonitorColumnWidths();
  for (size_t column = 0; column < widths.size(); ++column) {
    views_[kMonitors]->header()->resizeSection(static_cast<int>(column), widths[column]);
  }
  // Only the list view counts its monitors; the matrix leaves the text.
  if (!lists_->MatrixView()) window_.PageStatus()[3] = lists_->LastMonitorFill().status;
  settings.refreshMonitors = false;
}

void ListPages::ToggleMonitorView() {
  ClientSetupData& settings = window_.Setup();
  const FilterPane::Texts texts = window_.Filters().TextsOf(FilterPane::kMonitorList);
  const MonitorListFilter filter{static_cast<uint32_t>(settings.monitorMask), texts.domain, texts.device, texts.user};
  lists_->ToggleView(*settings.Model(), filter, views_[kMonitors]->width());
  monitorView_->setText(QString::fromStdString(lists_->ViewButtonCaption()));
  FillMonitorList();
}

void ListPages::FillInformationList() {
  ClientSetupData& settings = window_.Setup();
  const std::shared_ptr<NewsList> feed = settings.Mount().Feed();
  if (!feed) return;
  const FilterPane::Texts texts = window_.Filters().TextsOf(FilterPane::kInformationList);
  const EventListFilter filter{settings.sortInformation, settings.informationMask, texts.domain, texts.device,
                               texts.user};
  // A busy feed (the mount thread loading it) keeps the request for the
  // next refresh.
  const double mountTime = settings.Mount().LastCollectedMountTime();
  if (!lists_->FillEvents(*feed, settings.IsMounted() ? settings.Model() : nullptr, filter)) {
    // Rows found in an earlier mount point at records that are gone.
    if (mountTime != eventsMountTime_) lists_->EventTree().Clear();
    return;
  }
  eventsMountTime_ = mountTime;
  // A group's head (a date, a kind, a device) is read across the row: in
  // the first column alone, heads of one day all read alike.
  RowTreeView& view = *views_[kEvents];
  const QAbstractItemModel* rows = view.model();
  for (int row = 0; rows != nullptr && row < rows->rowCount(); ++row) {
    const bool head = rows->hasChildren(rows->index(row, 0));
    if (view.isFirstColumnSpanned(row, QModelIndex()) != head) view.setFirstColumnSpanned(row, QModelIndex(), head);
  }
  window_.PageStatus()[4] = lists_->LastEventFill().status;
  settings.refreshInformation = false;
}

void ListPages::ClearInformationList() {
  lists_->EventTree().Clear();
  window_.PageStatus()[4].clear();
}

void ListPages::ClearLists() {
  for (int list : {kDevices, kUsers}) {
    if (records_[static_cast<size_t>(list)]->placeholder) continue;
    records_[static_cast<size_t>(list)]->tree.Clear();
    records_[static_cast<size_t>(list)]->grouping = -1;
  }
  lists_->MonitorTree().Clear();
  lists_->SummaryTree().Clear();
  ClearInformationList();
  window_.Setup().refreshNodes = true;
}

void ListPages::RebuildColumns(bool devices, bool users) {
  if (devices) ApplyRecordColumns(kDevices);
  if (users) ApplyRecordColumns(kUsers);
  window_.Setup().refreshNodes = true;
}

// ---- pop-up and commands ----

const PopUpState& ListPages::PreparePopUp() {
  ClientSetupData& settings = window_.Setup();
  const int list = CurrentListId();
  PopUpContext context;
  context.page = MainPageOf(masterPanel_.currentIndex());
  context.hasList = list >= 0;
  context.connectMax = settings.connectMax;
  context.rdpClient = false;
  for (const ToolMenuItem& item : ExternalToolMenu(settings.toolCommands, [this](const std::string& program) {
         return window_.ProgramFound(program);
       })) {
    if (item.tag == kRemoteSessionTool) context.rdpClient = item.shown;
  }
  context.linkedIds = [&settings](const DynamicData& user) {
    std::vector<uint32_t> ids;
    settings.ReadLinkedIds(user, ids);
    return ids;
  };
  std::vector<PopUpRow> rows;
  if (list >= 0) {
    const bool records = list == kDevices || list == kUsers;
    for (const QModelIndex& index : SelectedInListOrder(*views_[static_cast<size_t>(list)])) {
      const TreeRowRecord* row = Tree(list)->Row(Model(list)->RowOf(index));
      rows.push_back({records && row != nullptr ? static_cast<const DynamicData*>(row->record) : nullptr});
    }
  }
  *popUpState_ = qv::PreparePopUp(context, rows, *settings.Model());
  popUp_->Apply(*popUpState_);
  if (QMenu* filter = popUp_->Item(kPopFilter)->menu()) {
    filter->clear();
    if (list >= 0) window_.Filters().FillFilterMenu(*filter);
  }
  return *popUpState_;
}

void ListPages::ShowPopUp(const QPoint& globalPosition) {
  if (CurrentListId() < 0) return;
  PreparePopUp();
  popUp_->Menu().popup(globalPosition);
}

bool ListPages::EnterKey(int list) {
  const std::vector<QModelIndex> rows = SelectedInListOrder(*views_[static_cast<size_t>(list)]);
  const TreeRowRecord* row = rows.empty() ? nullptr : Tree(list)->Row(Model(list)->RowOf(rows.front()));
  // In the monitor and event lists a row's record may be a monitor or an
  // event: only rows marked as a device's or user's open a window.
  if (row != nullptr && list != kDevices && list != kUsers && (row->flags & kRowIsNode) == 0) return false;
  return handler_->OpenInformation(row);
}

bool ListPages::DomainKey(int list) {
  const std::vector<QModelIndex> rows = SelectedInListOrder(*views_[static_cast<size_t>(list)]);
  const TreeRowRecord* row = rows.empty() ? nullptr : Tree(list)->Row(Model(list)->RowOf(rows.front()));
  if (row == nullptr || row->record == nullptr) return false;
  if (list != kDevices && list != kUsers && (row->flags & kRowIsNode) == 0) return false;
  // "Press F4 for domain information": the selected record's domain.
  const auto* node = static_cast<const DynamicData*>(row->record);
  window_.Core().MainRecord().Post(17, 1, static_cast<OrderValue>(node->basic.domainId), 0);
  return true;
}

bool ListPages::RunCommandKey(int item) {
  if (CurrentListId() < 0) return false;
  PreparePopUp();
  QAction* action = popUp_->Item(item);
  if (!action->isVisible()) return false;
  action->trigger();
  return true;
}

void ListPages::StatusBarClick() {
  const std::string text = StatusClipboardText(CurrentStatusMessage());
  if (ClipboardService* clipboard = window_.Services().clipboard) clipboard->SetText(text);
  window_.SetStatusText("Clipboard: " + text, false);
}

void ListPages::RunCommand(int32_t tag, const std::string& caption) {
  PostPopUpOrders(window_.Core().MainRecord(),
                  PopUpCommandOrders(tag, caption, popUpState_->selectedIds, *window_.Setup().Model()));
}

void ListPages::RunMenuOrder(int32_t tag) {
  // "Date range": the event feed's window moves to the last 14 or 30 days.
  if (tag == 14 || tag == 30) {
    if (showFilterDays) showFilterDays(tag);
    return;
  }
  MainWindowControl control{tag, "", "", ""};
  for (const MainWindowControl& c : MainWindowControls()) {
    if (c.tag == tag) {
      control = c;
      break;
    }
  }
  CreateMenuOrderFast(window_.Core().MainRecord(), control, masterPanel_.currentIndex() == 1,
                      window_.Setup().webMain);
}

void ListPages::ExpandCurrent(bool expand) {
  const int list = CurrentListId();
  if (list < 0) return;
  if (expand) {
    views_[static_cast<size_t>(list)]->expandAll();
  } else {
    views_[static_cast<size_t>(list)]->collapseAll();
  }
}

void ListPages::DoubleClick(int list) {
  const std::vector<QModelIndex> rows = SelectedInListOrder(*views_[static_cast<size_t>(list)]);
  const TreeRowRecord* row = rows.empty() ? nullptr : Tree(list)->Row(Model(list)->RowOf(rows.front()));
  if (list == kDevices || list == kUsers) {
    handler_->OpenInformation(row);
    return;
  }
  if (row == nullptr) return;
  if (const auto order = MonitorRowOrder(row->flags, row->record, *window_.Setup().Model())) {
    window_.Core().MainRecord().Post(order->group, order->command, order->data, order->extra);
  }
}

void ListPages::StatusDoubleClick() {
  const std::vector<QModelIndex> rows = SelectedInListOrder(*views_[kStatus]);
  if (rows.empty()) return;
  const RowTree& tree = lists_->SummaryTree();
  const RowId row = lists_->SummaryModel().RowOf(rows.front());
  const TreeRowRecord* record = tree.Row(row);
  if (record == nullptr) return;
  std::optional<std::string> parentCaption;
  if (const RowId parent = tree.Parent(row); parent != TreeRowTree::kNoRow) {
    const TreeRowRecord* parentRecord = tree.Row(parent);
    if (parentRecord == nullptr) return;
    parentCaption = parentRecord->caption;
  }
  window_.Dashboard().DoubleClick(record->caption, parentCaption, record->id, true);
}

// ---- copies ----

std::vector<std::string> ListPages::Headers(int list) const {
  const RowTreeModel& model = *Model(list);
  std::vector<std::string> headers;
  for (const QString& header : model.Headers()) headers.push_back(header.toStdString());
  return headers;
}

RowTextFunction ListPages::ShownTexts(int list) const {
  const RowTreeModel* model = Model(list);
  return [model](RowId row, int column) {
    return model->data(model->IndexOf(row, column), Qt::DisplayRole).toString().toStdString();
  };
}

std::string ListPages::CurrentStatusMessage() const {
  const std::string status = window_.StatusText();
  const size_t bar = status.find('|');
  if (bar == std::string::npos || status.find("| ") == std::string::npos) return {};
  return status.substr(bar + 1);
}

std::string ListPages::PageCaption() const { return masterPanel_.tabText(masterPanel_.currentIndex()).toStdString(); }

void ListPages::CopyToClipboard() {
  const int list = CurrentListId();
  if (list < 0) return;
  CopyListToClipboard(window_.Services(), *Tree(list), Headers(list), PageCaption(), CurrentStatusMessage(),
                      ShownTexts(list));
}

void ListPages::CopyAsHtml() {
  const int list = CurrentListId();
  if (list < 0) return;
  CopyListAsHtml(window_.Services(), MainPageOf(masterPanel_.currentIndex()), *Tree(list), Headers(list),
                 window_.windowTitle().toStdString(), PageCaption(), ShownTexts(list));
}

void ListPages::CopyFocusedCell(int list) {
  RowTreeView* view = View(list);
  ClipboardService* clipboard = window_.Services().clipboard;
  if (view == nullptr || clipboard == nullptr) return;
  const QModelIndex focused = view->currentIndex();
  const TreeRowRecord* row = Tree(list)->Row(Model(list)->RowOf(focused));
  const int column = focused.isValid() ? focused.column() : -1;
  std::string text;
  if (list == kDevices || list == kUsers) {
    const RecordList& records = *records_[static_cast<size_t>(list)];
    const uint32_t tag =
        column >= 0 && static_cast<size_t>(column) < records.columns.size() ? records.columns[static_cast<size_t>(column)].tag : 0;
    text = records.placeholder ? VListViewHandler::FocusedCellText(row, column)
                               : handler_->CopyRecordCell(row, column, tag);
  } else if (list == kMonitors) {
    // The matrix's monitor cells are computed, not kept in the rows.
    text = view->FocusedCellText().toStdString();
  } else {
    text = VListViewHandler::FocusedCellText(row, column);
  }
  if (!text.empty()) clipboard->SetText(text);
}

}  // namespace qv
