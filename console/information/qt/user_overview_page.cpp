#include "console/information/qt/user_overview_page.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "console/framework/client_setup_data.h"
#include "console/framework/qt/console_images.h"
#include "console/information/device_copy.h"
#include "console/information/qt/device_list_setup.h"
#include "console/information/qt/user_info_window.h"
#include "console/information/user_overview.h"
#include "console/information/user_pages.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {

namespace {

constexpr const char* kCopyLabels[] = {"UserName", "LoginName", "Info_Domain", "ErrorInfo", "Info_UpPro"};

}  // namespace

UserOverviewPage::UserOverviewPage(TUserInformation& window, QWidget* parent) : UserPage(window, parent) {
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(controls_.AddTitle(*this, "UserName"));

  auto* grid = new QGridLayout();
  int row = 0;
  const auto line = [&](const char* caption, QToolButton* icon, QLabel* value) {
    OverviewControls::AddLine(*grid, *this, row, caption, icon, value);
  };
  line("Log-on name", nullptr, controls_.AddLabel(*this, "LoginName"));
  line("Domain", controls_.AddIcon(*this, "DomainIcon", 0, "Domain information"), controls_.AddLabel(*this, "Info_Domain"));
  line("Events", controls_.AddIcon(*this, "iMonitor", 7, "Monitors"), controls_.AddLabel(*this, "EventInfo"));
  line("Notifications", controls_.AddIcon(*this, "iNotify", 40, "Notifications"), controls_.AddLabel(*this, "NotificationInfo"));
  line("Availability", controls_.AddIcon(*this, "UserUp", 0, ""), controls_.AddLabel(*this, "Info_UpPro"));
  grid->setColumnStretch(2, 1);
  outer->addLayout(grid);
  QLabel* error = controls_.AddLabel(*this, "ErrorInfo");
  QPalette red = error->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  error->setPalette(red);
  outer->addWidget(error);

  view_ = new RowTreeView(this);
  view_->setObjectName(QStringLiteral("DeviceNumbers"));
  binding_ = SetUpDeviceList(window, *view_, model_, {"Key", "Value"}, {220, 300}, false);
  view_->setTextElideMode(Qt::ElideMiddle);
  pop_ = new QMenu(this);
  pop_->setObjectName(QStringLiteral("OverviewPop"));
  SetUpListPop(window, *view_, *pop_, "StopHere", kCopyDetails);
  window.RegisterCopyList(kCopyDetails, &tree_, UserCopyHeaders(kCopyDetails));
  outer->addWidget(view_, 1);

  for (const char* label : kCopyLabels) controls_.Label(label)->installEventFilter(this);
  controls_.Label("EventInfo")->installEventFilter(this);
  controls_.Label("NotificationInfo")->installEventFilter(this);
  connect(controls_.Icon("DomainIcon"), &QToolButton::clicked, this,
          [this] { Window().RunTool(UserTool::kDomainInformation); });
  connect(controls_.Icon("iMonitor"), &QToolButton::clicked, this, [this] { Window().SelectPage(kUserPageMonitors); });
  connect(controls_.Icon("iNotify"), &QToolButton::clicked, this, [this] { Window().SelectPage(kUserPageNotifications); });
}

UserOverviewPage::~UserOverviewPage() = default;

bool UserOverviewPage::eventFilter(QObject* watched, QEvent* event) {
  const bool taken = controls_.LabelClick(
      watched, *event,
      [this](bool notifications) { Window().SelectPage(notifications ? kUserPageNotifications : kUserPageMonitors); },
      [this](const std::string& text) {
        if (Window().Services().clipboard != nullptr) Window().Services().clipboard->SetText(text);
        Window().SetStatusPanel("The clipboard is now: '" + text + "'");
      });
  return taken || UserPage::eventFilter(watched, event);
}

void UserOverviewPage::Refreshed(bool) {
  // Labels and rows come from the copy: a light refresh shows its changes.
  tree_.Clear();
}

void UserOverviewPage::ShowPage() {
  UserInformation& information = Window().Information();
  if (!information.Loaded()) return;
  const DynamicData& user = information.User();
  const UserOverview overview = UserOverviewOf(user, information.Model(), information.Domain());
  for (const OverviewLabel& value : overview.labels) controls_.Show(value);
  ShowConsoleImage(*controls_.Icon("DomainIcon"), overview.domainImage);
  ShowConsoleImage(*controls_.Icon("DeviceTypeIcon"), overview.userImage);
  ShowConsoleImage(*controls_.Icon("UserUp"), overview.statusImage);
  tree_.HoldUpdates(true);
  tree_.Clear();
  UserOverviewFacts facts;
  facts.timelineDevices = Window().TimelineDevices();
  facts.folder = DeviceFolderFactsOf(information.Folder());
  FillUserOverviewTree(tree_, user, information.Model(), facts, DateTime::Now());
  tree_.HoldUpdates(false);
  view_->expandAll();
  status_ = overview.statusText;
  Window().SetStatusPanel(status_);
}

UserNotificationsPage::UserNotificationsPage(TUserInformation& window, QWidget* parent) : UserPage(window, parent) {
  auto* layout = new QVBoxLayout(this);
  view_ = new RowTreeView(this);
  view_->setObjectName(QStringLiteral("NotificationList"));
  binding_ = SetUpDeviceList(window, *view_, model_, {"Source", "Notification"}, {180, 420}, true);
  pop_ = new QMenu(this);
  pop_->setObjectName(QStringLiteral("NotificationPop"));
  SetUpListPop(window, *view_, *pop_, "StopHere", kCopyNotifications);
  window.RegisterCopyList(kCopyNotifications, &tree_, UserCopyHeaders(kCopyNotifications));
  layout->addWidget(view_);
}

UserNotificationsPage::~UserNotificationsPage() = default;

void UserNotificationsPage::Refreshed(bool full) {
  if (!full) return;  // a data change keeps the rows
  tree_.Clear();
  built_ = false;
}

void UserNotificationsPage::ShowPage() {
  UserInformation& information = Window().Information();
  if (!built_ && information.Loaded()) {
    tree_.HoldUpdates(true);
    tree_.Clear();
    rows_ = FillUserNotifications(tree_, information.User(), information.Model());
    tree_.HoldUpdates(false);
    built_ = true;
    ++builds_;
  }
  Window().SetStatusPanel(NotificationCountText(rows_));
}

}  // namespace qv
