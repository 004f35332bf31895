#include "console/information/qt/device_info_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/model/engine_data.h"
#include "common/records/audit_information.h"
#include "common/records/domain_work_group.h"
#include "console/framework/client_setup_data.h"
#include "console/information/device_copy.h"
#include "console/information/device_pages.h"
#include "common/base/fixed_text.h"
#include "common/presentation/html_engine.h"
#include "console/information/qt/device_audit_page.h"
#include "console/information/qt/device_details_page.h"
#include "console/information/qt/device_form_page.h"
#include "console/information/qt/device_monitors_page.h"
#include "console/information/qt/device_graphs_page.h"
#include "console/information/qt/device_notes_page.h"
#include "console/information/qt/device_overview_page.h"
#include "console/information/qt/device_page.h"
#include "console/information/qt/device_timeline_page.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/qt/selection_widgets.h"
#include "console/lists/record_audit_facts.h"

namespace qv {

namespace {

constexpr int kIndexWidth = 170;
// List kind 1: caption texts, node fonts, rows compared (the lists' table).
constexpr int kIndexListKind = 1;
// The order in which a loaded device fills the pages that keep controls.
constexpr int32_t kLoadOrder[] = {kDevicePageSettings,      kDevicePageMonitoring, kDevicePageAdvanced,
                                  kDevicePageTaskDeadline,  kDevicePageNotes,      kDevicePageOverview,
                                  kDevicePageManagement};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Captions are shown as they are: no "&" becomes a hot key.
QString MenuText(const std::string& text) {
  QString caption = Q(text);
  caption.replace(QLatin1Char('&'), QLatin1String("&&"));
  return caption;
}

}  // namespace

WindowFactory TDeviceInfo::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return [&services, &settings](TovaActiveEditor& entry) -> TovaWindow* {
    return new TDeviceInfo(entry, services, settings);
  };
}

TDeviceInfo::TDeviceInfo(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : TovaWindowBase(entry, services),
      settings_(settings),
      listSettings_(settings),
      handler_(entry.record, &listSettings_),
      information_(settings),
      commits_(information_, services.messages),
      editing_(information_, commits_),
      index_(DeviceIndex(information_.HidesNotes())) {
  setObjectName(QStringLiteral("DeviceInfo"));
  setWindowTitle(QStringLiteral("Device information"));
  resize(kWidth, kHeight);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kWidth / 2, kHeight / 2));
  }
  SetEscapeCloses(true);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 0);
  outer->setSpacing(4);
  outer->setMenuBar(new QMenuBar(this));
  auto* middle = new QHBoxLayout();
  indexView_ = new RowTreeView(this);
  indexView_->setObjectName(QStringLiteral("IndexList"));
  indexView_->setFixedWidth(kIndexWidth);
  indexView_->setHeaderHidden(true);
  indexView_->SetHeaderSorting(false);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl"));
  middle->addWidget(indexView_);
  middle->addWidget(pages_, 1);
  outer->addLayout(middle, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  applyButton_ = new QPushButton(QStringLiteral("Apply"), this);
  applyButton_->setObjectName(QStringLiteral("Apply"));
  applyButton_->setVisible(false);
  applyButton_->setToolTip(QStringLiteral("No settings will be saved unless 'Apply' has been pressed"));
  connect(applyButton_, &QPushButton::clicked, this, [this] { ApplyClick(); });
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("CloseButton"));
  connect(close, &QPushButton::clicked, this, [this] { this->close(); });
  buttons->addWidget(applyButton_);
  buttons->addWidget(close);
  outer->addLayout(buttons);

  auto* statusBar = new QWidget(this);
  statusBar->setObjectName(QStringLiteral("DeviceStatus"));
  BuildStatusBar(*statusBar);
  outer->addWidget(statusBar);

  BuildMenus();
  BuildPages();
  BuildIndexList();
  const bool denied = information_.ChangesDenied();
  typeMenu_->setEnabled(!denied);
  // The merge dialog is not part of the console yet: "Merge" waits for it.
  mergeAction_->setEnabled(false);
  deleteAction_->setEnabled(!denied);
  pages_->setCurrentIndex(0);
}

TDeviceInfo::~TDeviceInfo() = default;

void TDeviceInfo::BuildStatusBar(QWidget& bar) {
  auto* layout = new QHBoxLayout(&bar);
  layout->setContentsMargins(0, 2, 0, 2);
  deviceUp_ = new QLabel(&bar);
  deviceUp_->setObjectName(QStringLiteral("DeviceUp"));
  deviceUp_->setFixedWidth(12);
  panels_[0] = new QLabel(&bar);
  panels_[0]->setObjectName(QStringLiteral("Info_UpPro"));
  panels_[0]->setMinimumWidth(150);
  auto* deadline = new QToolButton(&bar);
  deadline->setObjectName(QStringLiteral("Taskdeadline"));
  deadline->setAutoRaise(true);
  deadline->setText(QString::fromLatin1(kNoDeadline));
  connect(deadline, &QToolButton::clicked, this, [this] { SelectPage(kDevicePageTaskDeadline); });
  panels_[1] = new QLabel(QString::fromLatin1(kNoDeadline), &bar);
  panels_[1]->setVisible(false);  // the button shows the text; the label keeps it for StatusText
  panels_[2] = new QLabel(&bar);
  panels_[2]->setObjectName(QStringLiteral("StatusText"));
  layout->addWidget(deviceUp_);
  layout->addWidget(panels_[0]);
  layout->addWidget(deadline);
  layout->addWidget(panels_[2], 1);
}

void TDeviceInfo::BuildMenus() {
  auto* bar = qobject_cast<QMenuBar*>(layout()->menuBar());
  QMenu* device = bar->addMenu(QStringLiteral("Device"));
  QAction* rdp = device->addAction(QStringLiteral("Remote Desktop"));
  rdp->setObjectName(QStringLiteral("RemoteDesktop1"));
  connect(rdp, &QAction::triggered, this, [this] { RunTool(DeviceTool::kRemoteDesktop); });
  exploreMenu_ = device->addMenu(QStringLiteral("Explore"));
  exploreMenu_->setObjectName(QStringLiteral("Explore"));
  eventLogAction_ = device->addAction(QStringLiteral("View event log"));
  eventLogAction_->setObjectName(QStringLiteral("Eventlog2"));
  connect(eventLogAction_, &QAction::triggered, this, [this] { ViewEventLog(); });
  device->addSeparator();
  usersMenu_ = device->addMenu(QStringLiteral("Detected users"));
  usersMenu_->setObjectName(QStringLiteral("Options1"));
  domainInformation_ = device->addAction(QStringLiteral("Domain information"));
  domainInformation_->setObjectName(QStringLiteral("Domaininformation1"));
  connect(domainInformation_, &QAction::triggered, this, [this] { RunTool(DeviceTool::kDomainInformation); });
  device->addSeparator();
  // The device's own changes (domain, type, lock, merge, delete) are
  // committed by the device commits; the items show the device's state.
  lockAction_ = device->addAction(QStringLiteral("Lock to domain"));
  lockAction_->setObjectName(QStringLiteral("Locktodomain1"));
  lockAction_->setCheckable(true);
  connect(lockAction_, &QAction::triggered, this, [this](bool checked) { LockToDomainClick(checked); });
  domainMenu_ = device->addMenu(QStringLiteral("Change domain"));
  domainMenu_->setObjectName(QStringLiteral("Changedomain1"));
  typeMenu_ = device->addMenu(QStringLiteral("Device type"));
  typeMenu_->setObjectName(QStringLiteral("Devicetype1"));
  mergeAction_ = device->addAction(QStringLiteral("Merge"));
  mergeAction_->setObjectName(QStringLiteral("Merge1"));
  deleteAction_ = device->addAction(QStringLiteral("Delete"));
  deleteAction_->setObjectName(QStringLiteral("DeleteDevice"));
  connect(deleteAction_, &QAction::triggered, this, [this] { DeleteDeviceClick(); });
  device->addSeparator();
  QAction* close = device->addAction(QStringLiteral("Close"));
  connect(close, &QAction::triggered, this, [this] { this->close(); });

  QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
  const struct {
    const char* caption;
    const char* name;
    DeviceTool tool;
  } items[] = {{"Ping", "Ping1", DeviceTool::kPing},
               {"Send message", "SendMessage1", DeviceTool::kSendMessage},
               {"Shutdown", "Shutdown1", DeviceTool::kShutdown},
               {"Wake-On-LAN", "WakeOnLAN1", DeviceTool::kWakeOnLan},
               {"Monitor wizard", "Monitors1", DeviceTool::kMonitorWizard},
               {"Response wizard", "Responses1", DeviceTool::kResponseWizard}};
  for (const auto& item : items) {
    if (item.tool == DeviceTool::kMonitorWizard) tools->addSeparator();
    QAction* action = tools->addAction(QString::fromLatin1(item.caption));
    action->setObjectName(QString::fromLatin1(item.name));
    connect(action, &QAction::triggered, this, [this, tool = item.tool] { RunTool(tool); });
  }

  QMenu* window = bar->addMenu(QStringLiteral("Window"));
  window->addAction(StickAction());
  QAction* help = window->addAction(QStringLiteral("Help"));
  help->setObjectName(QStringLiteral("Help2"));
  connect(help, &QAction::triggered, this, [this] { OpenHelp(kHelpPage); });
}

void TDeviceInfo::BuildPages() {
  const std::vector<InformationPage> pages = DevicePages(information_.HidesNotes());
  for (const InformationPage& entry : pages) {
    DevicePage* page = nullptr;
    switch (entry.tag) {
      case kDevicePageOverview: page = new DeviceOverviewPage(*this, pages_); break;
      case kDevicePageDetails: page = new DeviceDetailsPage(*this, pages_); break;
      case kDevicePageUsage: page = new DeviceTimelinePage(*this, pages_); break;
      case kDevicePageAudit: page = new DeviceAuditPage(*this, pages_); break;
      case kDevicePageSettings:
      case kDevicePageMonitoring:
      case kDevicePageAdvanced:
      case kDevicePageTaskDeadline:
      case kDevicePageManagement: page = new DeviceFormPage(*this, pages_, entry.tag); break;
      case kDevicePageNotes: page = new DeviceNotesPage(*this, pages_); break;
      case kDevicePageGraphs: page = new DeviceGraphsPage(*this, pages_); break;
      case kDevicePageMonitors: page = new DeviceMonitorsPage(*this, pages_, false); break;
      case kDevicePageNotifications: page = new DeviceMonitorsPage(*this, pages_, true); break;
      default: page = new DevicePage(*this, pages_); break;
    }
    page->setObjectName(Q(entry.caption));
    pages_->addWidget(page);
    pageTable_.push_back({entry.tag, page});
  }
}

void TDeviceInfo::BuildIndexList() {
  indexBinding_ = std::make_unique<ListViewBinding>(indexModel_, handler_, kIndexListKind);
  indexView_->SetRowModel(&indexModel_);
  index_.Fill(indexTree_);
  indexView_->expandAll();
  connect(indexView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (!selectingPage_) IndexListChange(indexModel_.RowOf(current));
          });
}

bool TDeviceInfo::SelectPage(int32_t tag) {
  const std::vector<InformationIndexNode>& nodes = index_.Nodes();
  // The index rows were appended in node order: the n-th row of a depth-first
  // walk is the n-th node.
  const std::vector<TreeRowTree::RowId> all = indexTree_.AllRows();
  for (std::size_t i = 0; i < nodes.size() && i < all.size(); ++i) {
    if (nodes[i].pageIndex < 0 || nodes[i].tag != tag) continue;
    {
      selectingPage_ = true;
      indexView_->setCurrentIndex(indexModel_.IndexOf(all[i]));
      selectingPage_ = false;
    }
    IndexListChange(all[i]);
    return true;
  }
  return false;
}

int32_t TDeviceInfo::ActivePageTag() const {
  const int index = pages_->currentIndex();
  return index >= 0 && static_cast<std::size_t>(index) < pageTable_.size() ? pageTable_[static_cast<std::size_t>(index)].tag
                                                                            : 0;
}

DevicePage* TDeviceInfo::Page(int32_t tag) const {
  for (const PageEntry& entry : pageTable_) {
    if (entry.tag == tag) return entry.page;
  }
  return nullptr;
}

void TDeviceInfo::IndexListChange(TreeRowTree::RowId row) {
  const int32_t pageIndex = InformationIndex::PageIndexOfRow(indexTree_, row);
  const InformationIndexNode* node = index_.PageNode(pageIndex);
  if (node == nullptr) return;
  pages_->setCurrentIndex(pageIndex);
  SetEditing(node->editable);
  applyButton_->setVisible(DevicePageHasApply(node->tag) && !information_.ChangesDenied());
  if (information_.Loaded() && !loading_) pageTable_[static_cast<std::size_t>(pageIndex)].page->ShowPage();
}

void TDeviceInfo::SetEditing(bool on) {
  // Only a shown device is edited: a window that never showed one holds no
  // count.
  SetBusy(on && information_.Loaded());
}

int32_t TDeviceInfo::HandleOwnOrder(const TovaOrderItem& order) {
  switch (order.command) {
    case 1:
    case 2:
    case 3:
    case 4:
      if (!information_.Load(static_cast<uint32_t>(order.data))) {
        SetStatus(-1);
        return 0;
      }
      ShowDevice(order.command);
      return 1;
    case 10:
      hide();
      return 1;
    case 11:
      show();
      return 1;
    default:
      return 1;
  }
}

void TDeviceInfo::ShowDevice(int32_t command) {
  loading_ = true;
  editing_.Load(form_);
  SelectPage(DeviceCommandPage(command));
  show();
  for (const int32_t tag : kLoadOrder) {
    if (DevicePage* page = Page(tag)) page->Loaded();
  }
  loading_ = false;
  // The editable page selected while loading holds its count now.
  if (const InformationIndexNode* node = index_.PageNode(ActivePageIndex())) SetEditing(node->editable);
  RefreshDevice(false, false);
}

void TDeviceInfo::OnDataChanged(const TovaOrderItem&) {
  if (!information_.Loaded()) return;
  const std::optional<bool> unchanged = information_.Reload();
  if (!unchanged) {
    SetStatus(-1);  // deleted or merged by another console
    return;
  }
  RefreshDevice(true, *unchanged);
}

void TDeviceInfo::RefreshDevice(bool keepDates, bool unchanged) {
  const DynamicData& device = information_.Device();
  if (!unchanged) {
    for (const PageEntry& entry : pageTable_) entry.page->Changed();
  }
  // The window's icon is the device's image without its user.
  DynamicData plain(device);
  plain.basic.loggedOnUserId = 0;
  setProperty("imageIndex", plain.ImageIndex(false));
  int typeImage = 0;
  handler_.NodeStatusText(device, nullptr, &typeImage, nullptr);
  setProperty("typeImageIndex", typeImage);
  setWindowTitle(Q(device.Name()));

  information_.ClearDetectedUsers();
  information_.AddDetectedUser(device.basic.loggedOnUserId);
  AddDetectedUsers({});
  if (!keepDates || !unchanged) ApplyMenus();
  information_.FillAddressFromAudit();
  if (!keepDates) {
    for (const PageEntry& entry : pageTable_) entry.page->DatesReset();
  }
  ShowDeadlineStatus();
  const int active = ActivePageIndex();
  if (active != rememberedPage_ || !unchanged) pageTable_[static_cast<std::size_t>(active)].page->ShowPage();
  rememberedPage_ = active;
}

void TDeviceInfo::ApplyMenus() {
  const DeviceMenus menus = information_.BuildMenus();
  eventFile_ = menus.eventFile;
  eventLogAction_->setEnabled(menus.eventFileExists);
  lockAction_->setChecked(menus.lockedToDomain);
  lockAction_->setEnabled(!menus.changesDenied);
  FillDomainMenu(*domainMenu_, information_.Model().FirstDomain(), true, false,
                 static_cast<int16_t>(information_.Device().basic.domainId),
                 menus.changesDenied ? std::function<void(uint16_t)>()
                                     : [this](uint16_t id) { DomainListClick(id); });
  typeMenu_->clear();
  for (const DeviceTypeItem& item : menus.types) {
    QAction* action = typeMenu_->addAction(MenuText(item.caption));
    action->setData(item.type);
    action->setProperty("imageIndex", item.image);
    action->setCheckable(true);
    action->setChecked(item.checked);
    action->setEnabled(!menus.changesDenied);
    connect(action, &QAction::triggered, this,
            [this, type = item.type, name = item.caption] { ChangeDeviceType(type, name); });
  }
  exploreMenu_->clear();
  for (const PopUpEntry& entry : menus.explore) {
    QMenu* sub = exploreMenu_->addMenu(MenuText(entry.caption));
    for (const PopUpEntry& share : entry.children) {
      if (share.separator) {
        sub->addSeparator();
        continue;
      }
      QAction* action = sub->addAction(MenuText(share.caption));
      action->setData(share.tag);
      connect(action, &QAction::triggered, this,
              [this, tag = share.tag, caption = Q(share.caption)] { ExploreShareClick(tag, caption); });
    }
  }
  exploreMenu_->setEnabled(!menus.explore.empty());
}

void TDeviceInfo::RegisterCopyList(int table, const RowTree* tree, std::vector<std::string> headers,
                                   std::function<void(DeviceCopyRequest&)> filters) {
  copyLists_.push_back({table, tree, std::move(headers), std::move(filters)});
}

bool TDeviceInfo::CopyToHtmlTxt(int tag) {
  const DeviceCopyChoice choice = DeviceCopyChoiceOfTag(tag, ActivePageTag() == kDevicePageDetails);
  const auto list = std::find_if(copyLists_.begin(), copyLists_.end(),
                                 [&choice](const CopyList& entry) { return entry.table == choice.table; });
  if (list == copyLists_.end() || !information_.Loaded()) return false;
  DeviceCopyRequest request;
  request.table = choice.table;
  request.displayName = Utf16ToUtf8(information_.Device().DisplayName(1));
  request.tree = list->tree;
  request.headers = list->headers;
  if (list->filters) list->filters(request);
  const std::string caption = windowTitle().toStdString();
  if (choice.clipboard) {
    HTMLEngine text;
    text.ClipboardMode = true;
    CopyAsText(DeviceCopyBody(text, request));
    return true;
  }
  return CopyAsHtml(kDeviceCopyFile, DeviceCopyTitle(caption),
                    [&request](HTMLEngine& html) { html.WriteLine(DeviceCopyBody(html, request), false); });
}

DateTime TDeviceInfo::Now() { return Services().clock != nullptr ? Services().clock->Now() : DateTime::Now(); }

void TDeviceInfo::ApplyClick() {
  const DeviceApplyOutcome outcome = editing_.Apply(form_);
  if (!outcome.applied) return;
  if (outcome.written) {
    // A note that was not saved stays in the editor, still changed.
    RtfDocument unsaved = std::move(form_.note);
    const bool keepNote = form_.noteChanged && !outcome.noteSaved;
    editing_.Load(form_);
    if (keepNote) {
      form_.note = std::move(unsaved);
      form_.noteChanged = true;
    }
    RefreshDevice(true, false);
  }
  SetStatusPanel(outcome.status);
}

void TDeviceInfo::AfterEdit(DeviceEditResult result) {
  switch (result) {
    case DeviceEditResult::kNothing:
      StayOpenOnce();
      break;
    case DeviceEditResult::kCommitted:
      editing_.Load(form_);
      RefreshDevice(true, false);
      break;
    case DeviceEditResult::kFailed:
      break;
    case DeviceEditResult::kClose:
      SetStatusPanel(commits_.StatusText());
      close();
      return;
  }
  ApplyMenus();
  if (!commits_.StatusText().empty()) SetStatusPanel(commits_.StatusText());
}

void TDeviceInfo::ChangeDeviceType(int type, const std::string& typeName) {
  if (!information_.Loaded() || information_.ChangesDenied()) return;
  AfterEdit(commits_.ChangeDeviceType(type, typeName));
}

void TDeviceInfo::DomainListClick(uint16_t domainId) {
  if (!information_.Loaded() || information_.ChangesDenied()) return;
  AfterEdit(commits_.ChangeDomain(static_cast<int16_t>(domainId)));
}

void TDeviceInfo::LockToDomainClick(bool locked) {
  if (!information_.Loaded() || information_.ChangesDenied()) return;
  AfterEdit(commits_.LockToDomain(locked));
}

void TDeviceInfo::DeleteDeviceClick() {
  if (!information_.Loaded() || information_.ChangesDenied()) return;
  AfterEdit(commits_.Delete());
}

void TDeviceInfo::AddDetectedUsers(const std::vector<uint32_t>& ids) {
  for (const uint32_t id : ids) information_.AddDetectedUser(id);
  usersMenu_->clear();
  for (const DetectedUser& user : information_.DetectedUsers()) {
    QAction* action = usersMenu_->addAction(MenuText(user.caption));
    action->setData(user.id);
    connect(action, &QAction::triggered, this, [this, id = user.id] { RunTool(DeviceTool::kDetectedUser, id); });
  }
  usersMenu_->setEnabled(!information_.DetectedUsers().empty());
}

void TDeviceInfo::ShowDeadlineStatus() {
  auto* button = findChild<QToolButton*>(QStringLiteral("Taskdeadline"));
  const DynamicData& device = information_.Device();
  QPalette palette = button->palette();
  if (device.taskDeadline.IsSet()) {
    const std::string text = device.taskDeadline.DateText();
    panels_[1]->setText(Q(text));
    button->setText(Q(text));
    button->setEnabled(true);
    // A deadline of today has not passed: days are compared, not moments.
    const bool passed = device.taskDeadline.Decode().DayNumber() < Now().DayNumber();
    palette.setColor(QPalette::ButtonText, passed ? Qt::red : QApplication::palette().buttonText().color());
  } else {
    panels_[1]->setText(QString::fromLatin1(kNoDeadline));
    button->setText(QString::fromLatin1(kNoDeadline));
    palette.setColor(QPalette::ButtonText, QApplication::palette().color(QPalette::Disabled, QPalette::Text));
  }
  button->setPalette(palette);
}

void TDeviceInfo::SetUptime(const std::string& text, int statusImage) {
  panels_[0]->setText(Q(text));
  deviceUp_->setProperty("imageIndex", statusImage);
  deviceUp_->setText(statusImage == 15 ? QStringLiteral("\u25CF") : QStringLiteral("\u25CB"));
}

std::string TDeviceInfo::StatusText(int panel) const {
  if (panel < 0 || panel > 2) return {};
  return panels_[static_cast<std::size_t>(panel)]->text().toStdString();
}

void TDeviceInfo::SetStatusPanel(const std::string& text) { panels_[2]->setText(Q(text)); }

void TDeviceInfo::KeepSelectedTexts(const std::string& key, const std::string& value) {
  selectedKey_ = key;
  selectedValue_ = value;
}

void TDeviceInfo::ValueToClipBoard(int which) {
  if (Services().clipboard == nullptr) return;
  Services().clipboard->SetText(which == 0 ? selectedKey_ : selectedValue_);
}

void TDeviceInfo::PostToolOrder(const DeviceToolOrder& order) {
  const TovaOrderItem& o = order.order;
  if (order.replace) {
    Replace(o.group, o.command, o.data, o.extra, o.payload);
  } else {
    Post(o.group, o.command, o.data, o.extra, o.payload);
  }
}

void TDeviceInfo::RunTool(DeviceTool tool, uint32_t userId) {
  if (!information_.Loaded()) return;
  if (const std::optional<DeviceToolOrder> order = information_.ToolOrder(tool, userId)) PostToolOrder(*order);
}

void TDeviceInfo::ExploreShareClick(int32_t tag, const QString& caption) {
  SetStatusPanel(information_.ExploreShare(tag, caption.toStdString(), Services().shell));
  exploreShown_ = std::chrono::steady_clock::now();
  explorePage_ = ActivePageIndex();
}

void TDeviceInfo::ShowHintInformation(const std::string& hint) {
  if (explorePage_ >= 0) {
    const bool recent = std::chrono::steady_clock::now() - exploreShown_ < std::chrono::seconds(10);
    if (recent && explorePage_ == ActivePageIndex()) return;
    explorePage_ = -1;
  }
  SetStatusPanel(hint);
}

void TDeviceInfo::ViewEventLog() {
  if (!eventFile_.empty() && Services().shell != nullptr) Services().shell->Open(eventFile_);
}

}  // namespace qv
