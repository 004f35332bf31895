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
#include "console/framework/kept_file_opener.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/limited_edits.h"
#include "console/information/device_pages.h"
#include "console/information/qt/user_account_page.h"
#include "console/information/qt/user_overview_page.h"
#include "console/information/qt/merge_control.h"
#include "console/information/qt/user_page.h"
#include "console/information/qt/user_settings_pages.h"
#include "console/information/qt/user_timeline_page.h"
#include "console/information/user_pages.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/qt/selection_widgets.h"

namespace qv {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

WindowFactory TUserInformation::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return [&services, &settings](TovaActiveEditor& entry) -> TovaWindow* {
    return new TUserInformation(entry, services, settings);
  };
}

TUserInformation::TUserInformation(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : InformationWindow(entry, services, settings, UserIndex(RestrictsNotesPage(*settings.Model())), "PrefPanes",
                        "UserPanel", kUserPageTaskDeadline),
      information_(settings),
      commits_(information_, services.messages),
      editing_(information_, commits_),
      lookup_(LibraryDirectoryLookup()) {
  setObjectName(QStringLiteral("UserInformation"));
  // A change asked about goes out only while the window is still open.
  commits_.SetWindowClosed([this] { return Status() < 0; });
  setWindowTitle(QStringLiteral("User information"));
  mergeChooser_ = [this](uint32_t id) -> std::optional<uint32_t> {
    const std::optional<int32_t> target =
        MergeDialogChooser(this, information_.Model(), Services().messages, false)(static_cast<int32_t>(id));
    if (!target) return std::nullopt;
    return static_cast<uint32_t>(*target);
  };
  connect(&ApplyButton(), &QPushButton::clicked, this, [this] { ApplyChangesClick(); });
  BuildMenus();
  BuildPages();
  FinishIndex();
}

TUserInformation::~TUserInformation() = default;

void TUserInformation::BuildMenus() {
  QMenuBar* bar = &MenuBar();
  QMenu* user = bar->addMenu(QStringLiteral("User"));
  eventLogAction_ = user->addAction(QStringLiteral("Event log"));
  eventLogAction_->setObjectName(QStringLiteral("Eventlog1"));
  connect(eventLogAction_, &QAction::triggered, this, [this] { ViewEventLog(); });
  mailAction_ = user->addAction(QStringLiteral("Send mail"));
  mailAction_->setObjectName(QStringLiteral("SendMail1"));
  // Offered once a user with an address is shown (ApplyMenus).
  mailAction_->setVisible(false);
  connect(mailAction_, &QAction::triggered, this, [this] { RunTool(UserTool::kSendMail); });
  QAction* domain = user->addAction(QStringLiteral("Domain information"));
  domain->setObjectName(QStringLiteral("Domaininformation1"));
  connect(domain, &QAction::triggered, this, [this] { RunTool(UserTool::kDomainInformation); });
  user->addSeparator();
  lockAction_ = user->addAction(QStringLiteral("Lock to domain"));
  lockAction_->setObjectName(QStringLiteral("Locktodomain1"));
  lockAction_->setCheckable(true);
  connect(lockAction_, &QAction::triggered, this, [this](bool checked) { LockToDomainClick(checked); });
  domainMenu_ = user->addMenu(QStringLiteral("Change domain"));
  domainMenu_->setObjectName(QStringLiteral("Changedomain1"));
  mergeAction_ = user->addAction(QStringLiteral("Merge"));
  mergeAction_->setObjectName(QStringLiteral("Merge1"));
  connect(mergeAction_, &QAction::triggered, this, [this] { MergeClick(); });
  deleteAction_ = user->addAction(QStringLiteral("Delete"));
  deleteAction_->setObjectName(QStringLiteral("Delete1"));
  connect(deleteAction_, &QAction::triggered, this, [this] { DeleteClick(); });
  // Enabled by ApplyMenus, once a user is shown and changes are allowed.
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
  help->setShortcut(Qt::Key_F1);
  connect(help, &QAction::triggered, this, [this] { OpenHelp(kHelpPage); });
}

void TUserInformation::BuildPages() {
  for (const InformationPage& entry : UserPages(information_.HidesNotes())) {
    UserPage* page = nullptr;
    switch (entry.tag) {
      case kUserPageOverview: page = new UserOverviewPage(*this, &Pages()); break;
      case kUserPageUsage: page = new UserUsagePage(*this, &Pages()); break;
      case kUserPageTracking: page = new UserTrackingPage(*this, &Pages()); break;
      case kUserPageDetails: page = new UserAccountPage(*this, &Pages()); break;
      case kUserPageNotifications: page = new UserNotificationsPage(*this, &Pages()); break;
      case kUserPageSettings: page = new UserFormPage(*this, &Pages(), kUserPageSettings); break;
      case kUserPageTaskDeadline: page = new UserFormPage(*this, &Pages(), kUserPageTaskDeadline); break;
      case kUserPageNotes: page = new UserNotesPage(*this, &Pages()); break;
      case kUserPageMonitors: page = new UserMonitorsPage(*this, &Pages()); break;
      default: page = new UserPage(*this, &Pages()); break;
    }
    page->setObjectName(Q(entry.caption));
    AddPage(entry.tag, page);
    pageList_.push_back(page);
  }
}

UserPage* TUserInformation::Page(int32_t tag) const { return static_cast<UserPage*>(PageWidget(tag)); }

std::optional<InformationWindow::CopyTarget> TUserInformation::CopyTargetOf(int tag) {
  if (!information_.Loaded()) return std::nullopt;
  return CopyTarget{DeviceCopyChoiceOfTag(tag, ActivePageTag() == kUserPageOverview), information_.DisplayName(),
                    UserCopyTitle(windowTitle().toStdString()), kUserCopyFile, CopyWindow::kUser};
}

void TUserInformation::PageChosen(const InformationIndexNode& node) {
  // Only a shown user is edited: a window that never showed one holds no
  // count.
  SetBusy(node.editable && information_.Loaded());
  ApplyButton().setVisible(UserPageHasApply(node.tag) && !information_.ChangesDenied());
  ApplyButton().setEnabled(!information_.ChangesDenied());
  if (information_.Loaded() && !loading_) pageList_[static_cast<std::size_t>(node.pageIndex)]->ShowPage();
}

int32_t TUserInformation::HandleOwnOrder(const TovaOrderItem& order) {
  // Any other command is taken and ignored: declined, it would make the
  // registry open another window that never shows.
  if (order.command < 1 || order.command > 4) return 1;
  const auto id = static_cast<uint32_t>(order.data);
  const DynamicData* asked = information_.Model().FindNode(nullptr, id, true);
  return TakeRecordOrder(
      information_.User().recordId, id, asked != nullptr ? asked->Name() : std::string(), UserCommandPage(order.command),
      [this, id] { return information_.Load(id); }, [this, &order] { ShowUser(order.command); });
}

void TUserInformation::ShowUser(int32_t command) {
  loading_ = true;
  SelectPage(UserCommandPage(command));
  show();
  loading_ = false;
  // The editable page selected while loading holds its count now.
  if (const InformationIndexNode* node = Index().PageNode(ActivePageIndex())) {
    SetBusy(node->editable && information_.Loaded());
  }
  Refresh(true);
}

void TUserInformation::OnDataChanged(const TovaOrderItem&) {
  if (!information_.Loaded()) return;
  if (KeepsRecordOfReplacedDatabase()) {
    // The user of the database read before stays shown, its changes
    // refused: its menus say so.
    ApplyMenus();
    return;
  }
  if (!information_.Reload()) {
    SetStatus(-1);  // merged or deleted by another console
    return;
  }
  FollowForm();
  Refresh(false);
}

void TUserInformation::Refresh(bool full) {
  const DynamicData& user = information_.User();
  ShowConsoleImage(*this, user.ImageIndex(false));
  setWindowTitle(Q(user.Name()));
  Panel(0).setText(Q(information_.DisplayName()));
  if (full) {
    timelineDevices_ = 0;
    information_.LoadDevices();
    LoadForm();
    ApplyMenus();
  }
  for (UserPage* page : pageList_) page->Refreshed(full);
  ShowDeadline(user);
  // A full refresh dropped what the pages built: the active one builds
  // again (the same page with another user included).
  const int active = ActivePageIndex();
  if (full || active != lastShownPage_) pageList_[static_cast<std::size_t>(active)]->ShowPage();
  lastShownPage_ = active;
}

void TUserInformation::ApplyMenus() {
  const UserMenus menus = information_.BuildMenus();
  eventFile_ = menus.eventFile;
  eventLogAction_->setEnabled(menus.eventFileExists);
  lockAction_->setChecked(menus.lockedToDomain);
  const bool denied = menus.changesDenied || HoldsReplacedRecord();
  for (QAction* action : {lockAction_, mergeAction_, deleteAction_}) action->setEnabled(!denied);
  domainMenu_->setEnabled(!denied);
  directoryAction_->setVisible(menus.directoryConsoleShown);
  mailAction_->setVisible(menus.mailShown);
  directoryAction_->setEnabled(menus.directoryConsoleEnabled);
  // Changes denied: the items have no handler.
  std::function<void(uint16_t)> change;
  if (!denied) change = [this](uint16_t id) { DomainListClick(id); };
  FillDomainMenu(*domainMenu_, information_.Model().FirstDomain(), false, true,
                 static_cast<int16_t>(information_.User().basic.domainId), change);
  deviceMenu_->clear();
  for (const UsedDevice& device : information_.Devices()) {
    QAction* action = deviceMenu_->addAction(MenuText(device.MenuCaption()));
    action->setData(device.id);
    ShowConsoleImage(*action, device.image);
    connect(action, &QAction::triggered, this, [this, id = device.id] { RunTool(UserTool::kDeviceInformation, id); });
  }
  deviceMenu_->setEnabled(!information_.Devices().empty());
}

void TUserInformation::LoadForm() { editing_.Load(form_); }

void TUserInformation::FollowForm() {
  if (!editing_.Follow(form_)) return;
  const auto active = static_cast<std::size_t>(ActivePageIndex());
  if (active >= pageList_.size()) return;
  if (auto* page = dynamic_cast<UserFormPage*>(pageList_[active])) page->ShowPage();
}

bool TUserInformation::HasUnappliedChanges() const {
  const UserSettingsForm* filled = editing_.Filled();
  if (!information_.Loaded() || (information_.ChangesDenied() && !HoldsReplacedRecord())) return false;
  // A number typed that is no value never reaches the form; it is a change
  // all the same, which a close or another record would drop. What the user
  // typed for a record of a replaced database cannot be applied, but is his:
  // it is not dropped unasked either.
  return (filled != nullptr && !(form_ == *filled)) || TypedNumbersStand();
}

void TUserInformation::ApplyChangesClick() {
  if (RefuseChange()) return;
  if (!TakeNumbers(*this)) return;  // every number of the pages, read whole
  const UserApplyOutcome outcome = editing_.Apply(form_);
  if (!outcome.applied) return;
  if (!outcome.mailRefusal.empty()) {
    // Nothing was sent; the page keeps the address as typed.
    SetStatusPanel(outcome.status);
    if (Services().messages != nullptr) {
      Services().messages->Show(outcome.status, windowTitle().toStdString(), MessageButtons::kOk, MessageIcon::kWarning);
    }
    return;
  }
  if (outcome.loginsChanged) Post(0, 19, 0, 0);
  if (outcome.written) {
    // A note that was not saved stays in the editor, still changed.
    ReloadKeepingNote(form_, outcome.noteSaved, [this] { LoadForm(); });
    Refresh(false);
  }
  ShowDeadlineState();
  SetStatusPanel(outcome.status);
}

void TUserInformation::AfterEdit(NodeEditResult result) {
  AfterNodeEdit(
      result, commits_,
      [this] {
        // What the user typed and has not applied stays on the pages.
        FollowForm();
        Refresh(false);
      },
      [this] { ApplyMenus(); });
}

void TUserInformation::DomainListClick(uint16_t domainId) {
  if (!information_.Loaded() || RefuseChange()) return;
  const NodeEditResult result = editing_.ChangeDomain(static_cast<int16_t>(domainId));
  // A declined question keeps the window as it is; the menu follows the record.
  if (result == NodeEditResult::kNothing) {
    ApplyMenus();
    return;
  }
  AfterEdit(result);
}

void TUserInformation::LockToDomainClick(bool locked) {
  if (!information_.Loaded() || RefuseChange()) return;
  AfterEdit(editing_.LockToDomain(locked));
}

void TUserInformation::DeleteClick() {
  if (!information_.Loaded() || RefuseChange()) return;
  AfterEdit(editing_.Delete());
}

void TUserInformation::MergeClick() {
  if (!information_.Loaded() || RefuseChange()) return;
  AfterEdit(editing_.Merge(mergeChooser_));
}

bool TUserInformation::Confirm(const std::string& question) {
  if (Services().messages == nullptr) return false;
  return Services().messages->Show(question, windowTitle().toStdString(), MessageButtons::kYesNo,
                                   MessageIcon::kQuestion) == MessageResult::kYes;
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
  // The event file is handed over only as it lies in the record's folder.
  if (!eventFile_.empty()) {
    OpenKeptFile(Services().shell, Services().messages, Settings().DatabaseScriptPathOrDefault(), eventFile_);
  }
}

}  // namespace qv
