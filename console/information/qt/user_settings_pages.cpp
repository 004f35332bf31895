#include "console/information/qt/user_settings_pages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/presentation/monitor_rows.h"
#include "console/framework/qt/limited_edits.h"
#include "console/information/device_copy.h"
#include "console/information/qt/device_list_setup.h"
#include "console/information/qt/device_monitors_page.h"
#include "console/information/qt/device_selection_dialog.h"
#include "console/information/qt/user_info_window.h"
#include "console/information/user_pages.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {

UserFormPage::UserFormPage(TUserInformation& window, QWidget* parent, int kind)
    : UserPage(window, parent),
      layout_(new QFormLayout(this)),
      binder_(*this, *layout_, [this]() -> UserSettingsForm& { return Window().Form(); }, [this] { Refresh(); }) {
  if (kind == kUserPageSettings) {
    BuildSettings();
  } else {
    BuildDeadline();
  }
}

void UserFormPage::BuildSettings() {
  // Des_Auto and Des_Assign: one field, two radio buttons.
  auto* automatic = new QRadioButton(QStringLiteral("Automatic (Quorvantis will automatically fill the description)"), this);
  automatic->setObjectName(QStringLiteral("Des_Auto"));
  auto* assigned = new QRadioButton(QStringLiteral("User defined"), this);
  assigned->setObjectName(QStringLiteral("Des_Assign"));
  layout_->addRow(automatic);
  layout_->addRow(assigned);
  connect(automatic, &QRadioButton::toggled, this, [this](bool on) {
    if (binder_.Showing()) return;
    Window().Form().desAuto = on;
    Refresh();
  });
  binder_.OnShow([this, automatic, assigned] {
    automatic->setChecked(Window().Form().desAuto);
    assigned->setChecked(!Window().Form().desAuto);
  });
  QLineEdit* desText = binder_.Text("Des_Text", "Description", &UserSettingsForm::desText, 0);
  binder_.Spin("Login_Count", "Allowed simultaneous logins", &UserSettingsForm::loginCount, 0, kLoginCountMax);
  QCheckBox* directory = binder_.Check("DirectoryAccount", "Enable directory information lookup", &UserSettingsForm::directoryAccount);
  QCheckBox* local = binder_.Check("LocalAccount", "Collect account information", &UserSettingsForm::localAccount);
  binder_.Check("Monitor_Enable", "Enable monitors", &UserSettingsForm::monitorEnable);
  QCheckBox* monitorDomain = binder_.Check("Monitor_IsDomain", "Inherit domain monitors", &UserSettingsForm::monitorIsDomain);
  binder_.Check("Response_Enable", "Enable responses", &UserSettingsForm::responseEnable);
  QCheckBox* responseDomain = binder_.Check("Response_IsDomain", "Inherit domain responses", &UserSettingsForm::responseIsDomain);
  LimitToField(*binder_.Text("MailAddress", "Mail address", &UserSettingsForm::mailAddress, kMailAddressMax),
               kMailAddressMax);
  binder_.Check("IgnoreDevice", "Ignore user", &UserSettingsForm::ignoreDevice);
  binder_.Check("ObsoleteDevice", "Auto obsolete", &UserSettingsForm::obsoleteDevice);
  QSpinBox* days = binder_.Spin("ObsoleteDays", "Mark user obsolete (days after the last appearance on the network)",
                                &UserSettingsForm::obsoleteDays, kObsoleteDaysMin, kObsoleteDaysMax);
  auto* now = new QPushButton(QStringLiteral("Now"), this);
  now->setObjectName(QStringLiteral("ObsoleteNow"));
  now->setStyleSheet(QStringLiteral("color: blue;"));
  layout_->addRow(now);
  connect(now, &QPushButton::clicked, this, [this] {
    Window().Editing().ObsoleteNow(Window().Form(), Window().Now());
    ShowPage();
  });
  binder_.Check("AutoObsolete", "Mark the user as obsolete, when the user cannot be found in the directory.",
                &UserSettingsForm::autoObsolete);
  binder_.OnShow([this, desText, directory, local] {
    LimitToField(*desText, Window().Editing().DescriptionRoom(),
                 [this](std::u16string_view text) { return Window().Editing().DescriptionUse(text); },
                 FieldUnits::kUtf16Units);
    directory->setVisible(Window().Form().directoryAccountVisible);
    local->setVisible(Window().Form().localAccountVisible);
  });
  enable_.push_back([=, this](const UserSettingsEnabling& on) {
    for (QWidget* child : findChildren<QWidget*>()) child->setEnabled(on.pages);
    desText->setEnabled(on.desText);
    desText->setBackgroundRole(on.desText ? QPalette::Base : QPalette::Button);
    monitorDomain->setEnabled(on.monitorIsDomain);
    responseDomain->setEnabled(on.responseIsDomain);
    days->setEnabled(on.obsoletePanel);
    now->setEnabled(on.obsoletePanel);
  });
}

void UserFormPage::BuildDeadline() {
  const DeadlineControls controls = AddDeadlineControls(binder_);
  enable_.push_back([=, this](const UserSettingsEnabling& on) {
    // The copy's deadline follows the page; the status bar shows it.
    controls.Apply(on.pages, on.deadlineDate, Window().Editing().DeadlineChange(Window().Form(), Window().Now()));
    Window().ShowDeadlineState();
  });
}

void UserFormPage::Refresh() {
  const UserSettingsEnabling on = Window().Editing().Enabling(Window().Form());
  for (const auto& enable : enable_) enable(on);
}

UserNotesPage::UserNotesPage(TUserInformation& window, QWidget* parent) : UserPage(window, parent) {
  NoteHost host;
  host.form = [&window]() -> NodeForm& { return window.Form(); };
  host.record = [&window]() -> const DynamicData& { return window.Information().User(); };
  host.denied = [&window] { return window.Information().ChangesDenied(); };
  host.status = [&window](const std::string& text) { window.SetStatusPanel(text); };
  host.services = &window.Services();
  host.settings = &window.Settings();
  host.kind = "User Information";
  host.folder = "per-user folder";
  auto* layout = new QVBoxLayout(this);
  pane_ = new NotePane(std::move(host), this);
  layout->addWidget(pane_);
}

UserMonitorsPage::UserMonitorsPage(TUserInformation& window, QWidget* parent) : UserPage(window, parent) {
  auto* layout = new QVBoxLayout(this);
  view_ = new RowTreeView(this);
  view_->setObjectName(QStringLiteral("MonitorList"));
  binding_ = SetUpDeviceList(window, *view_, model_, {"Name", "Note"}, {220, 300}, true);
  pop_ = new QMenu(this);
  pop_->setObjectName(QStringLiteral("MonitorTrack"));
  SetUpListPop(window, *view_, *pop_, "StopHere", kCopyMonitors);
  window.RegisterCopyList(kCopyMonitors, &tree_, UserCopyHeaders(kCopyMonitors));
  layout->addWidget(view_, 1);
  const MonitorButtonRow row = AddMonitorButtonRow(*this, *layout, [this](bool responses) { EditMonitorClick(responses); });
  showPaused_ = row.showPaused;
  monitorButton_ = row.monitors;
  responseButton_ = row.responses;
  chooser_ = [this](const SelectionRequest& request) {
    UserInformation& information = Window().Information();
    return SelectionDialogChooser(&Window(), &information.Model(), &information.EditUser())(request);
  };
}

UserMonitorsPage::~UserMonitorsPage() = default;

void UserMonitorsPage::ShowPage() {
  UserInformation& information = Window().Information();
  if (!information.Loaded()) return;
  const bool canChoose = static_cast<bool>(chooser_) && !information.ChangesDenied();
  monitorButton_->setEnabled(canChoose);
  responseButton_->setEnabled(canChoose);
  tree_.HoldUpdates(true);
  tree_.Clear();
  std::string status;
  FillTargetMonitorNodes(tree_, TreeRowTree::kNoRow, TreeRowTree::kNoRow, information.Model(),
                         UserMonitorRows(showPaused_->isChecked()), status, information.Domain(), information.User());
  tree_.HoldUpdates(false);
  view_->expandAll();
  Window().SetStatusPanel(status);
}

void UserMonitorsPage::EditMonitorClick(bool responses) {
  if (Window().Information().ChangesDenied()) return;
  const NodeEditResult result = EditMonitors(Window().Commits(), responses, chooser_);
  // A pairing record that failed leaves the lists stored: the page shows
  // what is, and then why the choice failed.
  if (result != NodeEditResult::kNothing) ShowPage();
  if (result == NodeEditResult::kFailed) Window().SetStatusPanel(Window().Commits().StatusText());
}

}  // namespace qv
