#include "console/information/qt/user_info_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "console/framework/client_setup_data.h"
#include "console/information/qt/user_account_page.h"
#include "console/information/qt/user_overview_page.h"
#include "console/information/qt/user_page.h"
#include "console/information/qt/user_timeline_page.h"
#include "console/information/user_pages.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/qt/selection_widgets.h"

namespace qv {

namespace {

constexpr int kIndexWidth = 170;
// List kind 1: caption texts, node fonts, rows compared (the lists' table).
constexpr int kIndexListKind = 1;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Captions are shown as they are: no "&" becomes a hot key.
QString MenuText(const std::string& text) {
  QString caption = Q(text);
  caption.replace(QLatin1Char('&'), QLatin1String("&&"));
  return caption;
}

}  // namespace

WindowFactory TUserInformation::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return [&services, &settings](TovaActiveEditor& entry) -> TovaWindow* {
    return new TUserInformation(entry, services, settings);
  };
}

TUserInformation::TUserInformation(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : TovaWindowBase(entry, services),
      settings_(settings),
      listSettings_(settings),
      handler_(entry.record, &listSettings_),
      information_(settings),
      lookup_(LibraryDirectoryLookup()),
      index_(UserIndex(information_.HidesNotes())) {
  setObjectName(QStringLiteral("UserInformation"));
  setWindowTitle(QStringLiteral("User information"));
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
  pages_->setObjectName(QStringLiteral("PrefPanes"));
  middle->addWidget(indexView_);
  middle->addWidget(pages_, 1);
  outer->addLayout(middle, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  applyButton_ = new QPushButton(QStringLiteral("Apply"), this);
  applyButton_->setObjectName(QStringLiteral("Apply"));
  applyButton_->setVisible(false);
  applyButton_->setEnabled(false);  // the settings are committed elsewhere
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
  pages_->setCurrentIndex(0);
}

TUserInformation::~TUserInformation() = default;

void TUserInformation::BuildStatusBar(QWidget& bar) {
  auto* layout = new QHBoxLayout(&bar);
  layout->setContentsMargins(0, 2, 0, 2);
  panels_[0] = new QLabel(&bar);
  panels_[0]->setObjectName(QStringLiteral("UserPanel"));
  panels_[0]->setMinimumWidth(150);
  auto* deadline = new QToolButton(&bar);
  deadline->setObjectName(QStringLiteral("Taskdeadline"));
  deadline->setAutoRaise(true);
  deadline->setText(QString::fromLatin1(kNoDeadline));
  connect(deadline, &QToolButton::clicked, this, [this] { SelectPage(kUserPageTaskDeadline); });
  panels_[1] = new QLabel(QString::fromLatin1(kNoDeadline), &bar);
  panels_[1]->setVisible(false);  // the button shows the text; the label keeps it for StatusText
  panels_[2] = new QLabel(&bar);
  panels_[2]->setObjectName(QStringLiteral("StatusText"));
  layout->addWidget(panels_[0]);
  layout->addWidget(deadline);
  layout->addWidget(panels_[2], 1);
}

void TUserInformation::BuildMenus() {
  auto* bar = qobject_cast<QMenuBar*>(layout()->menuBar());
  QMenu* user = bar->addMenu(QStringLiteral("User"));
  eventLogAction_ = user->addAction(QStringLiteral("Event log"));
  eventLogAction_->setObjectName(QStringLiteral("Eventlog1"));
  connect(eventLogAction_, &QAction::triggered, this, [this] { ViewEventLog(); });
  QAction* mail = user->addAction(QStringLiteral("Send mail"));
  mail->setObjectName(QStringLiteral("SendMail1"));
  connect(mail, &QAction::triggered, this, [this] { RunTool(UserTool::kSendMail); });
  QAction* domain = user->addAction(QStringLiteral("Domain information"));
  domain->setObjectName(QStringLiteral("Domaininformation1"));
  connect(domain, &QAction::triggered, this, [this] { RunTool(UserTool::kDomainInformation); });
  user->addSeparator();
  // The user's own changes (domain, lock, merge, delete) are committed by
  // the user commits; the items show the user's state.
  lockAction_ = user->addAction(QStringLiteral("Lock to domain"));
  lockAction_->setObjectName(QStringLiteral("Locktodomain1"));
  lockAction_->setCheckable(true);
  domainMenu_ = user->addMenu(QStringLiteral("Change domain"));
  domainMenu_->setObjectName(QStringLiteral("Changedomain1"));
  mergeAction_ = user->addAction(QStringLiteral("Merge"));
  mergeAction_->setObjectName(QStringLiteral("Merge1"));
  deleteAction_ = user->addAction(QStringLiteral("Delete"));
  deleteAction_->setObjectName(QStringLiteral("Delete1"));
  for (QAction* action : {lockAction_, mergeAction_, deleteAction_}) action->setEnabled(false);
  domainMenu_->setEnabled(false);
  user->addSeparator();
  QAction* close = user->addAction(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("Close1"));
  connect(close, &QAction::triggered, this, [this] { this->close(); });

  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  deviceMenu_ = options->addMenu(QStringLiteral("Device information"));
  deviceMenu_->setObjectName(QStringLiteral("Deviceinformation1"));
  directoryAction_ = options->addAction(QStringLiteral("Active Directory Users and Computers"));
  directoryAction_->setObjectName(QStringLiteral("ActiveDirectoryandUsers1"));
  directoryAction_->setVisible(false);
  connect(directoryAction_, &QAction::triggered, this, [this] { RunTool(UserTool::kDirectoryConsole); });

  QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
  QAction* monitors = tools->addAction(QStringLiteral("Monitor wizard"));
  monitors->setObjectName(QStringLiteral("Monitorwizard1"));
  connect(monitors, &QAction::triggered, this, [this] { RunTool(UserTool::kMonitorWizard); });
  QAction* responses = tools->addAction(QStringLiteral("Response wizard"));
  responses->setObjectName(QStringLiteral("Responsewizard1"));
  connect(responses, &QAction::triggered, this, [this] { RunTool(UserTool::kResponseWizard); });

  QMenu* window = bar->addMenu(QStringLiteral("Window"));
  window->addAction(StickAction());
  QAction* help = window->addAction(QStringLiteral("Help"));
  help->setObjectName(QStringLiteral("Help2"));
  connect(help, &QAction::triggered, this, [this] { OpenHelp(kHelpPage); });
}

void TUserInformation::BuildPages() {
  for (const InformationPage& entry : UserPages(information_.HidesNotes())) {
    UserPage* page = nullptr;
    switch (entry.tag) {
      case kUserPageOverview: page = new UserOverviewPage(*this, pages_); break;
      case kUserPageUsage: page = new UserUsagePage(*this, pages_); break;
      case kUserPageTracking: page = new UserTrackingPage(*this, pages_); break;
      case kUserPageDetails: page = new UserAccountPage(*this, pages_); break;
      case kUserPageNotifications: page = new UserNotificationsPage(*this, pages_); break;
      default: page = new UserPage(*this, pages_); break;
    }
    page->setObjectName(Q(entry.caption));
    pages_->addWidget(page);
    pageTable_.push_back({entry.tag, page});
  }
}

void TUserInformation::BuildIndexList() {
  indexBinding_ = std::make_unique<ListViewBinding>(indexModel_, handler_, kIndexListKind);
  indexView_->SetRowModel(&indexModel_);
  index_.Fill(indexTree_);
  indexView_->expandAll();
  connect(indexView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (!selectingPage_) IndexListChange(indexModel_.RowOf(current));
          });
}

bool TUserInformation::SelectPage(int32_t tag) {
  const std::vector<InformationIndexNode>& nodes = index_.Nodes();
  // The index rows were appended in node order.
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

int32_t TUserInformation::ActivePageTag() const {
  const int index = pages_->currentIndex();
  return index >= 0 && static_cast<std::size_t>(index) < pageTable_.size() ? pageTable_[static_cast<std::size_t>(index)].tag
                                                                            : 0;
}

UserPage* TUserInformation::Page(int32_t tag) const {
  for (const PageEntry& entry : pageTable_) {
    if (entry.tag == tag) return entry.page;
  }
  return nullptr;
}

void TUserInformation::IndexListChange(TreeRowTree::RowId row) {
  const int32_t pageIndex = InformationIndex::PageIndexOfRow(indexTree_, row);
  const InformationIndexNode* node = index_.PageNode(pageIndex);
  if (node == nullptr) return;
  pages_->setCurrentIndex(pageIndex);
  // Only a shown user is edited: a window that never showed one holds no
  // count.
  SetBusy(node->editable && information_.Loaded());
  applyButton_->setVisible(UserPageHasApply(node->tag) && !information_.ChangesDenied());
  if (information_.Loaded() && !loading_) pageTable_[static_cast<std::size_t>(pageIndex)].page->ShowPage();
}

int32_t TUserInformation::HandleOwnOrder(const TovaOrderItem& order) {
  // Any other command is taken and ignored: declined, it would make the
  // registry open another window that never shows.
  if (order.command < 1 || order.command > 4) return 1;
  if (!information_.Load(static_cast<uint32_t>(order.data))) {
    SetStatus(-1);
    return 0;
  }
  ShowUser(order.command);
  return 1;
}

void TUserInformation::ShowUser(int32_t command) {
  loading_ = true;
  SelectPage(UserCommandPage(command));
  show();
  loading_ = false;
  // The editable page selected while loading holds its count now.
  if (const InformationIndexNode* node = index_.PageNode(ActivePageIndex())) {
    SetBusy(node->editable && information_.Loaded());
  }
  Refresh(true);
}

void TUserInformation::OnDataChanged(const TovaOrderItem&) {
  if (!information_.Loaded()) return;
  if (!information_.Reload()) {
    SetStatus(-1);  // merged or deleted by another console
    return;
  }
  Refresh(false);
}

void TUserInformation::Refresh(bool full) {
  const DynamicData& user = information_.User();
  setProperty("imageIndex", user.ImageIndex(false));
  setWindowTitle(Q(user.Name()));
  panels_[0]->setText(Q(information_.DisplayName()));
  if (full) {
    timelineDevices_ = 0;
    information_.LoadDevices();
    ApplyMenus();
  }
  for (const PageEntry& entry : pageTable_) entry.page->Refreshed(full);
  auto* deadline = findChild<QToolButton*>(QStringLiteral("Taskdeadline"));
  const std::string deadlineText = user.taskDeadline.IsSet() ? user.taskDeadline.DateText() : kNoDeadline;
  panels_[1]->setText(Q(deadlineText));
  deadline->setText(Q(deadlineText));
  // A full refresh dropped what the pages built: the active one builds
  // again (the same page with another user included).
  const int active = ActivePageIndex();
  if (full || active != lastShownPage_) pageTable_[static_cast<std::size_t>(active)].page->ShowPage();
  lastShownPage_ = active;
}

void TUserInformation::ApplyMenus() {
  const UserMenus menus = information_.BuildMenus();
  eventFile_ = menus.eventFile;
  eventLogAction_->setEnabled(menus.eventFileExists);
  lockAction_->setChecked(menus.lockedToDomain);
  directoryAction_->setVisible(menus.directoryConsoleShown);
  directoryAction_->setEnabled(menus.directoryConsoleEnabled);
  FillDomainMenu(*domainMenu_, information_.Model().FirstDomain(), false, true,
                 static_cast<int16_t>(information_.User().basic.domainId), std::function<void(uint16_t)>());
  deviceMenu_->clear();
  for (const UsedDevice& device : information_.Devices()) {
    QAction* action = deviceMenu_->addAction(MenuText(device.MenuCaption()));
    action->setData(device.id);
    action->setProperty("imageIndex", device.image);
    connect(action, &QAction::triggered, this, [this, id = device.id] { RunTool(UserTool::kDeviceInformation, id); });
  }
  deviceMenu_->setEnabled(!information_.Devices().empty());
}

std::string TUserInformation::StatusText(int panel) const {
  if (panel < 0 || panel > 2) return {};
  return panels_[static_cast<std::size_t>(panel)]->text().toStdString();
}

void TUserInformation::SetStatusPanel(const std::string& text) { panels_[2]->setText(Q(text)); }

void TUserInformation::KeepSelectedTexts(const std::string& key, const std::string& value) {
  selectedKey_ = key;
  selectedValue_ = value;
}

void TUserInformation::ValueToClipBoard(int which) {
  if (Services().clipboard == nullptr) return;
  Services().clipboard->SetText(which == 0 ? selectedKey_ : selectedValue_);
}

bool TUserInformation::Confirm(const std::string& question) {
  if (Services().messages == nullptr) return false;
  const bool yes = Services().messages->Show(question, windowTitle().toStdString(), MessageButtons::kYesNo,
                                             MessageIcon::kQuestion) == MessageResult::kYes;
  if (!yes) StayOpenOnce();
  return yes;
}

void TUserInformation::RunTool(UserTool tool, uint32_t deviceId) {
  if (!information_.Loaded()) return;
  const std::optional<DeviceToolOrder> order = information_.ToolOrder(tool, deviceId);
  if (!order) return;
  const TovaOrderItem& o = order->order;
  if (order->replace) {
    Replace(o.group, o.command, o.data, o.extra, o.payload);
  } else {
    Post(o.group, o.command, o.data, o.extra, o.payload);
  }
}

void TUserInformation::ViewEventLog() {
  if (!eventFile_.empty() && Services().shell != nullptr) Services().shell->Open(eventFile_);
}

}  // namespace qv
