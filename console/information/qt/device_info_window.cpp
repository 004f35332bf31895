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

#include "common/model/engine_data.h"
#include "common/records/audit_information.h"
#include "common/records/domain_work_group.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/kept_file_opener.h"
#include "console/framework/console_services.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/limited_edits.h"
#include "common/base/fixed_text.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/information/device_copy.h"
#include "console/information/device_pages.h"
#include "console/information/qt/device_audit_page.h"
#include "console/information/qt/device_details_page.h"
#include "console/information/qt/device_form_page.h"
#include "console/information/qt/device_graphs_page.h"
#include "console/information/qt/device_monitors_page.h"
#include "console/information/qt/device_notes_page.h"
#include "console/information/qt/device_overview_page.h"
#include "console/information/qt/device_page.h"
#include "console/information/qt/device_timeline_page.h"
#include "console/information/qt/merge_control.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/qt/selection_widgets.h"
#include "console/lists/record_audit_facts.h"

namespace qv {

namespace {

// The order in which a loaded device fills the pages that keep controls.
constexpr int32_t kLoadOrder[] = {kDevicePageSettings,      kDevicePageMonitoring, kDevicePageAdvanced,
                                  kDevicePageTaskDeadline,  kDevicePageNotes,      kDevicePageOverview,
                                  kDevicePageManagement};

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

WindowFactory TDeviceInfo::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return [&services, &settings](TovaActiveEditor& entry) -> TovaWindow* {
    return new TDeviceInfo(entry, services, settings);
  };
}

TDeviceInfo::TDeviceInfo(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : InformationWindow(entry, services, settings, DeviceIndex(RestrictsNotesPage(*settings.Model())), "PageControl",
                        "Info_UpPro", kDevicePageTaskDeadline),
      information_(settings),
      commits_(information_, services.messages),
      editing_(information_, commits_) {
  setObjectName(QStringLiteral("DeviceInfo"));
  // A change asked about goes out only while the window is still open.
  commits_.SetWindowClosed([this] { return Status() < 0; });
  setWindowTitle(QStringLiteral("Device information"));
  deviceUp_ = PlainLabel(Panel(0).parentWidget());
  deviceUp_->setObjectName(QStringLiteral("DeviceUp"));
  deviceUp_->setFixedWidth(18);
  StatusLayout().insertWidget(0, deviceUp_);
  connect(&ApplyButton(), &QPushButton::clicked, this, [this] { ApplyClick(); });

  BuildMenus();
  BuildPages();
  FinishIndex();
  const bool denied = information_.ChangesDenied();
  typeMenu_->setEnabled(!denied);
  mergeAction_->setEnabled(!denied);
  mergeChooser_ = [this](uint32_t id) -> std::optional<uint32_t> {
    const std::optional<int32_t> target =
        MergeDialogChooser(this, information_.Model(), Services().messages, false)(static_cast<int32_t>(id));
    if (!target) return std::nullopt;
    return static_cast<uint32_t>(*target);
  };
  deleteAction_->setEnabled(!denied);
}

TDeviceInfo::~TDeviceInfo() = default;

void TDeviceInfo::BuildMenus() {
  QMenuBar* bar = &MenuBar();
  QMenu* device = bar->addMenu(QStringLiteral("Device"));
  remoteDesktopAction_ = device->addAction(QStringLiteral("Remote Desktop"));
  remoteDesktopAction_->setObjectName(QStringLiteral("RemoteDesktop1"));
  // Offered where the client's program is found (ApplyMenus).
  remoteDesktopAction_->setVisible(false);
  connect(remoteDesktopAction_, &QAction::triggered, this, [this] { RunTool(DeviceTool::kRemoteDesktop); });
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
  connect(mergeAction_, &QAction::triggered, this, [this] { MergeClick(); });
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
  help->setShortcut(Qt::Key_F1);
  connect(help, &QAction::triggered, this, [this] { OpenHelp(kHelpPage); });
}

void TDeviceInfo::BuildPages() {
  const std::vector<InformationPage> pages = DevicePages(information_.HidesNotes());
  for (const InformationPage& entry : pages) {
    DevicePage* page = nullptr;
    switch (entry.tag) {
      case kDevicePageOverview: page = new DeviceOverviewPage(*this, &Pages()); break;
      case kDevicePageDetails: page = new DeviceDetailsPage(*this, &Pages()); break;
      case kDevicePageUsage: page = new DeviceTimelinePage(*this, &Pages()); break;
      case kDevicePageAudit: page = new DeviceAuditPage(*this, &Pages()); break;
      case kDevicePageSettings:
      case kDevicePageMonitoring:
      case kDevicePageAdvanced:
      case kDevicePageTaskDeadline:
      case kDevicePageManagement: page = new DeviceFormPage(*this, &Pages(), entry.tag); break;
      case kDevicePageNotes: page = new DeviceNotesPage(*this, &Pages()); break;
      case kDevicePageGraphs: page = new DeviceGraphsPage(*this, &Pages()); break;
      case kDevicePageMonitors: page = new DeviceMonitorsPage(*this, &Pages(), false); break;
      case kDevicePageNotifications: page = new DeviceMonitorsPage(*this, &Pages(), true); break;
      default: page = new DevicePage(*this, &Pages()); break;
    }
    page->setObjectName(Q(entry.caption));
    AddPage(entry.tag, page);
    pageList_.push_back(page);
  }
}

DevicePage* TDeviceInfo::Page(int32_t tag) const { return static_cast<DevicePage*>(PageWidget(tag)); }

void TDeviceInfo::PageChosen(const InformationIndexNode& node) {
  SetEditing(node.editable);
  ApplyButton().setVisible(DevicePageHasApply(node.tag) && !information_.ChangesDenied());
  if (information_.Loaded() && !loading_) pageList_[static_cast<std::size_t>(node.pageIndex)]->ShowPage();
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
    case 4: {
      const auto id = static_cast<uint32_t>(order.data);
      const DynamicData* asked = information_.Model().FindNode(nullptr, id, false);
      return TakeRecordOrder(
          information_.Device().recordId, id, asked != nullptr ? asked->Name() : std::string(),
          DeviceCommandPage(order.command), [this, id] { return information_.Load(id); },
          [this, &order] { ShowDevice(order.command); });
    }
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
  LoadForm();
  SelectPage(DeviceCommandPage(command));
  show();
  for (const int32_t tag : kLoadOrder) {
    if (DevicePage* page = Page(tag)) page->Loaded();
  }
  loading_ = false;
  // The editable page selected while loading holds its count now.
  if (const InformationIndexNode* node = Index().PageNode(ActivePageIndex())) SetEditing(node->editable);
  RefreshDevice(false, false);
}

void TDeviceInfo::OnDataChanged(const TovaOrderItem&) {
  if (!information_.Loaded()) return;
  if (KeepsRecordOfReplacedDatabase()) {
    // The device of the database read before stays shown, its changes
    // refused: its menus say so.
    ApplyMenus();
    return;
  }
  const std::optional<bool> unchanged = information_.Reload();
  if (!unchanged) {
    SetStatus(-1);  // deleted or merged by another console
    return;
  }
  FollowForm();
  RefreshDevice(true, *unchanged);
}

void TDeviceInfo::RefreshDevice(bool keepDates, bool unchanged) {
  const DynamicData& device = information_.Device();
  if (!unchanged) {
    for (DevicePage* page : pageList_) page->Changed();
  }
  // The window's icon is the device's image without its user.
  DynamicData plain(device);
  plain.basic.loggedOnUserId = 0;
  ShowConsoleImage(*this, plain.ImageIndex(false));
  typeImage_ = 0;
  Handler().NodeStatusText(device, nullptr, &typeImage_, nullptr);
  setWindowTitle(Q(device.Name()));

  information_.ClearDetectedUsers();
  information_.AddDetectedUser(device.basic.loggedOnUserId);
  AddDetectedUsers({});
  if (!keepDates || !unchanged) ApplyMenus();
  information_.FillAddressFromAudit();
  if (!keepDates) {
    for (DevicePage* page : pageList_) page->DatesReset();
  }
  ShowDeadline(device);
  const int active = ActivePageIndex();
  if (active != rememberedPage_ || !unchanged) pageList_[static_cast<std::size_t>(active)]->ShowPage();
  rememberedPage_ = active;
}

void TDeviceInfo::ApplyMenus() {
  const DeviceMenus menus = information_.BuildMenus();
  eventFile_ = menus.eventFile;
  eventLogAction_->setEnabled(menus.eventFileExists);
  remoteDesktopAction_->setVisible(menus.remoteDesktopShown);
  const bool denied = menus.changesDenied || HoldsReplacedRecord();
  lockAction_->setChecked(menus.lockedToDomain);
  lockAction_->setEnabled(!denied);
  mergeAction_->setEnabled(!denied);
  deleteAction_->setEnabled(!denied);
  typeMenu_->setEnabled(!denied);
  FillDomainMenu(*domainMenu_, information_.Model().FirstDomain(), true, false,
                 static_cast<int16_t>(information_.Device().basic.domainId),
                 denied ? std::function<void(uint16_t)>() : [this](uint16_t id) { DomainListClick(id); });
  typeMenu_->clear();
  for (const DeviceTypeItem& item : menus.types) {
    QAction* action = typeMenu_->addAction(MenuText(item.caption));
    action->setData(item.type);
    ShowConsoleImage(*action, item.image);
    action->setCheckable(true);
    action->setChecked(item.checked);
    action->setEnabled(!denied);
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

std::optional<InformationWindow::CopyTarget> TDeviceInfo::CopyTargetOf(int tag) {
  if (!information_.Loaded()) return std::nullopt;
  return CopyTarget{DeviceCopyChoiceOfTag(tag, ActivePageTag() == kDevicePageDetails),
                    Utf16ToUtf8(information_.Device().DisplayName(1)), DeviceCopyTitle(windowTitle().toStdString()),
                    kDeviceCopyFile};
}

void TDeviceInfo::LoadForm() { editing_.Load(form_); }

void TDeviceInfo::FollowForm() {
  if (!editing_.Follow(form_)) return;
  const auto active = static_cast<std::size_t>(ActivePageIndex());
  if (active >= pageList_.size()) return;
  if (auto* page = dynamic_cast<DeviceFormPage*>(pageList_[active])) page->ShowPage();
}

bool TDeviceInfo::HasUnappliedChanges() const {
  const DeviceSettingsForm* filled = editing_.Filled();
  if (!information_.Loaded() || (information_.ChangesDenied() && !HoldsReplacedRecord())) return false;
  // A number typed that is no value never reaches the form; it is a change
  // all the same, which a close or another record would drop. What the user
  // typed for a record of a replaced database cannot be applied, but is his:
  // it is not dropped unasked either.
  return (filled != nullptr && !(form_ == *filled)) || TypedNumbersStand();
}

void TDeviceInfo::ApplyClick() {
  if (RefuseChange()) return;
  if (!TakeNumbers(*this)) return;  // every number of the pages, read whole
  const DeviceApplyOutcome outcome = editing_.Apply(form_);
  if (!outcome.applied) return;
  if (!outcome.refusal.empty()) {
    // Nothing was changed or sent; the pages keep what the user set.
    SetStatusPanel(outcome.status);
    if (Services().messages != nullptr) {
      Services().messages->Show(outcome.refusal, windowTitle().toStdString(), MessageButtons::kOk, MessageIcon::kWarning);
    }
    return;
  }
  if (outcome.written) {
    // A note that was not saved stays in the editor, still changed.
    ReloadKeepingNote(form_, outcome.noteSaved, [this] { LoadForm(); });
    RefreshDevice(true, false);
  }
  SetStatusPanel(outcome.status);
}

void TDeviceInfo::AfterEdit(NodeEditResult result) {
  AfterNodeEdit(
      result, commits_,
      [this] {
        // What the user typed and has not applied stays on the pages.
        FollowForm();
        RefreshDevice(true, false);
      },
      [this] { ApplyMenus(); });
}

void TDeviceInfo::ChangeDeviceType(int type, const std::string& typeName) {
  if (!information_.Loaded() || RefuseChange()) return;
  AfterEdit(commits_.ChangeDeviceType(type, typeName));
}

void TDeviceInfo::DomainListClick(uint16_t domainId) {
  if (!information_.Loaded() || RefuseChange()) return;
  AfterEdit(commits_.ChangeDomain(static_cast<int16_t>(domainId)));
}

void TDeviceInfo::LockToDomainClick(bool locked) {
  if (!information_.Loaded() || RefuseChange()) return;
  AfterEdit(commits_.LockToDomain(locked));
}

void TDeviceInfo::MergeClick() {
  if (!information_.Loaded() || RefuseChange()) return;
  AfterEdit(commits_.Merge(mergeChooser_));
}

void TDeviceInfo::DeleteDeviceClick() {
  if (!information_.Loaded() || RefuseChange()) return;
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

void TDeviceInfo::SetUptime(const std::string& text, int statusImage) {
  Panel(0).setText(Q(text));
  ShowConsoleImage(*deviceUp_, statusImage);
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
  // The event file is handed over only as it lies in the record's folder.
  if (!eventFile_.empty()) {
    OpenKeptFile(Services().shell, Services().messages, Settings().DatabaseScriptPathOrDefault(), eventFile_);
  }
}

}  // namespace qv
