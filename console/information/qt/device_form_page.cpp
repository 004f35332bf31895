#include "console/information/qt/device_form_page.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <algorithm>
#include <optional>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "common/records/audit_interval.h"
#include "common/records/dynamic_data.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/limited_edits.h"
#include "console/information/device_management.h"
#include "console/information/device_pages.h"
#include "console/information/device_settings.h"
#include "console/information/qt/device_info_window.h"
#include "console/information/qt/device_list_setup.h"

namespace qv {

namespace {

QString Q(const char* text) { return QString::fromLatin1(text); }

}  // namespace

DeviceFormPage::DeviceFormPage(TDeviceInfo& window, QWidget* parent, int kind)
    : DevicePage(window, parent),
      kind_(kind),
      layout_(new QFormLayout(this)),
      binder_(*this, *layout_, [this]() -> DeviceSettingsForm& { return Window().Form(); }, [this] { Refresh(); }) {
  switch (kind) {
    case kDevicePageSettings: BuildSettings(); break;
    case kDevicePageMonitoring: BuildMonitoring(); break;
    case kDevicePageTaskDeadline: BuildDeadline(); break;
    case kDevicePageManagement: BuildManagement(); break;
    default: BuildAdvanced(); break;
  }
}

void DeviceFormPage::BuildSettings() {
  binder_.Choice("SecLogin", "Login", &DeviceSettingsForm::logins);
  binder_.Check("SNMPUseDiffLogin", "Use a different login for SNMP", &DeviceSettingsForm::snmpUseDiffLogin);
  QComboBox* snmp = binder_.Choice("SecLoginSNMP", "SNMP login", &DeviceSettingsForm::snmpLogins);
  QLabel* realLogin = binder_.RecordText("RealLogin");
  auto* refresh = new QPushButton(Q("Refresh"), this);
  refresh->setObjectName(Q("IconRefresh"));
  ShowConsoleImage(*refresh, 34);
  // "Edit" opens the security logins page of the preferences window.
  auto* edit = new QPushButton(Q("Edit"), this);
  edit->setObjectName(Q("Label1"));
  edit->setToolTip(Q("Edit the logins"));
  connect(edit, &QPushButton::clicked, this, [this] { Window().RunTool(DeviceTool::kEditSettings); });
  auto* loginButtons = new QHBoxLayout();
  loginButtons->addWidget(refresh);
  loginButtons->addWidget(edit);
  loginButtons->addStretch(1);
  layout_->addRow(loginButtons);
  connect(refresh, &QPushButton::clicked, this, [this] {
    Window().Editing().ShowSettings(Window().Form(), true);
    ShowPage();
  });
  binder_.Check("Des_Auto", "Automatic description", &DeviceSettingsForm::desAuto);
  auto* desText = new QLineEdit(this);
  desText->setObjectName(Q("Des_Text"));
  layout_->addRow(Q("User defined"), desText);
  connect(desText, &QLineEdit::textEdited, this, [this](const QString& text) { Window().Form().desText = text.toStdString(); });
  binder_.OnShow([this, desText] {
    LimitToField(*desText, Window().Editing().DescriptionRoom(),
                 [this](std::u16string_view text) { return Window().Editing().DescriptionUse(text); },
                 FieldUnits::kUtf16Units);
    desText->setText(QString::fromStdString(Window().Form().desText));
  });
  binder_.Check("Enable_WMI", "WMI", &DeviceSettingsForm::enableWmi);
  binder_.Check("Enable_SNMP", "SNMP", &DeviceSettingsForm::enableSnmp);
  QLabel* notice = binder_.Label("WMINotice", kWmiNotice);
  auto* group = new QComboBox(this);
  group->setObjectName(Q("NotificationGroup"));
  for (const char* item : kNotificationItems) group->addItem(Q(item));
  layout_->addRow(Q("Notification"), group);
  connect(group, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!binder_.Showing()) Window().Form().notificationGroup = index;
  });
  binder_.OnShow([this, group, notice, realLogin] {
    group->setCurrentIndex(Window().Form().notificationGroup);
    notice->setVisible(Window().Form().wmiNotice);
    realLogin->setText(QString::fromStdString(Window().Editing().ConnectLoginText(Window().Form())));
  });
  binder_.Check("IgnoreDevice", "Ignore this device", &DeviceSettingsForm::ignoreDevice);
  enable_.push_back([=, this](const DeviceSettingsEnabling& on) {
    for (QWidget* child : findChildren<QWidget*>()) child->setEnabled(on.pages);
    snmp->setEnabled(on.secLoginSnmp);
    desText->setEnabled(on.desText);
    realLogin->setText(QString::fromStdString(Window().Editing().ConnectLoginText(Window().Form())));
  });
}

void DeviceFormPage::BuildMonitoring() {
  QCheckBox* inherit = binder_.Check("InheritDomainAudit", "Use the audit settings of the domain", &DeviceSettingsForm::inheritDomainAudit);
  // A click takes the domain's sections into the copy at once.
  connect(inherit, &QCheckBox::clicked, this, [this] {
    Window().Editing().ShowMonitoring(Window().Form(), true);
    ShowPage();
  });
  QCheckBox* audit = binder_.Check("EnableAudit", "Enable audit", &DeviceSettingsForm::enableAudit);
  QSpinBox* interval = binder_.Spin("D_AuditInterval", "Audit interval (hours)", &DeviceSettingsForm::auditInterval,
                                     kAuditIntervalMinHours, kAuditIntervalMaxHours);
  static constexpr const char* kSections[kAuditSectionBoxes][2] = {
      {"Audit_Base", "Basic"},       {"Audit_Server", "Server"},    {"Audit_Net", "Network adapters"},
      {"Audit_Shares", "Shares"},    {"Audit_Proces", "Processes"}, {"Audit_Service", "Services"},
      {"Audit_Hotfix", "Hotfixes"},  {"Audit_Multimedia", "Multimedia"}, {"Audit_Software", "Installed software"}};
  std::vector<QCheckBox*> boxes;
  for (int i = 0; i < kAuditSectionBoxes; ++i) {
    auto* box = new QCheckBox(Q(kSections[i][1]), this);
    box->setObjectName(Q(kSections[i][0]));
    layout_->addRow(box);
    connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
      if (binder_.Showing()) return;
      DeviceSettings::CheckSection(Window().Form(), i, on);
      ShowPage();
    });
    binder_.OnShow([this, box, i] { box->setChecked(Window().Form().sections[static_cast<std::size_t>(i)]); });
    boxes.push_back(box);
  }
  binder_.Check("ForceAudit", "Audit in the next scan cycle", &DeviceSettingsForm::forceAudit);
  binder_.Check("Monitor_Enable", "Enable monitors", &DeviceSettingsForm::monitorEnable);
  QCheckBox* monitorDomain = binder_.Check("Monitor_IsDomain", "Use the monitors of the domain", &DeviceSettingsForm::monitorIsDomain);
  binder_.Check("Response_Enable", "Enable responses", &DeviceSettingsForm::responseEnable);
  QCheckBox* responseDomain =
      binder_.Check("Response_IsDomain", "Use the responses of the domain", &DeviceSettingsForm::responseIsDomain);
  enable_.push_back([=, this](const DeviceSettingsEnabling& on) {
    for (QWidget* child : findChildren<QWidget*>()) child->setEnabled(on.pages);
    audit->setEnabled(on.enableAudit);
    interval->setEnabled(on.auditPanel);
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i]->setEnabled(on.auditPanel);
    boxes[2]->setEnabled(on.auditServerPanel);
    boxes[3]->setEnabled(on.auditServerPanel);
    boxes[8]->setEnabled(on.auditSoftware);
    monitorDomain->setEnabled(on.monitorIsDomain);
    responseDomain->setEnabled(on.responseIsDomain);
  });
}

void DeviceFormPage::BuildAdvanced() {
  binder_.Check("AlwaysScanDevice", "Include in every scan cycle", &DeviceSettingsForm::alwaysScan);
  binder_.Check("ScanOnPingFailure", "Scan even when the ping fails", &DeviceSettingsForm::scanOnPingFailure);
  binder_.Check("DisableNICLog", "Do not log IP address changes", &DeviceSettingsForm::disableNicLog);
  binder_.Check("TrackCPUChange", "Track processor changes", &DeviceSettingsForm::trackCpuChange);
  binder_.Check("EnableGraphs", "Graphs", &DeviceSettingsForm::enableGraphs);
  QCheckBox* logging = binder_.Check("EnableLogging", "Store events in the device's event file", &DeviceSettingsForm::enableLogging);
  QCheckBox* notifications =
      binder_.Check("EnableLoggingNotifications", "Write notifications to the event file", &DeviceSettingsForm::enableLoggingNotifications);
  QLabel* global = binder_.Label("PerDeviceGlobalText", kPerDeviceGlobalText);
  binder_.Check("MaxdriveLock", "Detect the highest drive letter automatically.", &DeviceSettingsForm::maxdriveLock);
  auto* drive = new QComboBox(this);
  drive->setObjectName(Q("MaxDriveValue"));
  for (char letter = 'C'; letter <= 'Z'; ++letter) drive->addItem(QString(QChar::fromLatin1(letter)));
  layout_->addRow(Q("Highest drive letter"), drive);
  connect(drive, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!binder_.Showing()) Window().Form().maxDriveIndex = index;
  });
  QCheckBox* obsolete = binder_.Check("ObsoleteDevice", "Obsolete after", &DeviceSettingsForm::obsoleteDevice);
  QSpinBox* days = binder_.Spin("ObsoleteDays", "Days", &DeviceSettingsForm::obsoleteDays, kObsoleteDaysMin, 0xFFFF);
  auto* now = new QPushButton(Q("Now"), this);
  now->setObjectName(Q("ObsoleteNow"));
  layout_->addRow(now);
  connect(now, &QPushButton::clicked, this, [this] {
    Window().Editing().ObsoleteNow(Window().Form(), Window().Now());
    ShowPage();
  });
  binder_.OnShow([this, drive, global] {
    drive->setCurrentIndex(Window().Form().maxDriveIndex);
    global->setVisible(Window().Form().perDeviceGlobalText);
  });
  enable_.push_back([=, this](const DeviceSettingsEnabling& on) {
    for (QWidget* child : findChildren<QWidget*>()) child->setEnabled(on.pages);
    days->setEnabled(on.obsoletePanel);
    now->setEnabled(on.obsoletePanel);
    obsolete->setEnabled(on.pages);
    logging->setEnabled(on.pages);
    notifications->setEnabled(on.loggingNotifications);
  });
}

void DeviceFormPage::BuildDeadline() {
  const DeadlineControls controls = AddDeadlineControls(binder_);
  enable_.push_back([=, this](const DeviceSettingsEnabling& on) {
    // The copy's deadline follows the page; the status bar shows it.
    controls.Apply(on.pages, on.deadlineDate, Window().Editing().DeadlineChange(Window().Form(), Window().Now()));
    Window().ShowDeadlineStatus();
  });
}

void DeviceFormPage::BuildManagement() {
  QLabel* summary = binder_.RecordText("DeviceSummary");
  binder_.OptionalDate("PurchaseDate", "Purchase date", &DeviceSettingsForm::purchaseDate);
  auto* found = new QPushButton(Q("Insert found date"), this);
  found->setObjectName(Q("FoundDate"));
  layout_->addRow(found);
  connect(found, &QPushButton::clicked, this, [this] {
    const std::optional<DateTime> found = StoredDate(Window().Information().Device().firstSeen);
    if (!found) return;  // never seen: nothing to insert
    Window().Form().purchaseDate = found;
    ShowPage();
  });
  binder_.Spin("GuaranteePeriod", "Guarantee period (months)", &DeviceSettingsForm::guaranteePeriod, 0, 255);
  binder_.Amount("PurchaseValue", "Purchase value", &DeviceSettingsForm::purchaseValue);
  binder_.Choice("SystemOwner", "System owner", &DeviceSettingsForm::systemOwner);
  QCheckBox* percent = binder_.Check("IsPercentage", "Yearly devaluation as a percentage", &DeviceSettingsForm::isPercentage);
  QSpinBox* value = binder_.Amount("YearlyWriteOffValue", "Yearly devaluation", &DeviceSettingsForm::writeOffValue);
  QSpinBox* percentage = binder_.Amount("YearlyWriteOffPercentage", "Yearly devaluation (%)", &DeviceSettingsForm::writeOffPercentage);
  // A percentage: Apply refuses 101 with the range, as it refuses any text
  // that is no number of it.
  percentage->setMaximum(kDevaluationPercentMaximum);
  // The edit boxes take 15 characters; Apply cuts to 16.
  LimitToField(*binder_.Text("CustomerNumber", "Customer number", &DeviceSettingsForm::customerNumber, 15),
               sizeof(DynamicDataImage::customerNumber));
  LimitToField(*binder_.Text("SLANumber", "SLA number", &DeviceSettingsForm::slaNumber, 15),
               sizeof(DynamicDataImage::slaNumber));
  QDateEdit* slaEnd = binder_.OptionalDate("SLAEndOfService", "SLA end of service", &DeviceSettingsForm::slaEnd);
  // A date the user picks here also has the audit list built anew, as the
  // audit page's own date pickers do (never while the page is filled, nor
  // while the calendar is dropped down).
  connect(slaEnd, &QDateEdit::dateChanged, this, [this, slaEnd] {
    if (binder_.Showing() || CalendarDropped(*slaEnd)) return;
    if (DevicePage* audit = Window().Page(kDevicePageAudit)) audit->Changed();
  });
  QLabel* warranty = binder_.Label("Warranty", "");
  QLabel* current = binder_.Label("CurrentValue", "");
  binder_.OnShow([this, summary] {
    const DeviceInformation& information = Window().Information();
    const auto audit = information.NewestAudit();
    summary->setText(QString::fromStdString(ManagementSummaryText(information.Device().Name(), audit.get())));
  });
  enable_.push_back([=, this](const DeviceSettingsEnabling& on) {
    for (QWidget* child : findChildren<QWidget*>()) child->setEnabled(on.pages);
    value->setEnabled(on.pages && !Window().Form().isPercentage);
    percentage->setEnabled(on.pages && Window().Form().isPercentage);
    percent->setEnabled(on.pages);
    const ManagementLabels labels =
        ManagementLabelsOf(Window().Form(), Window().Now(), Window().ListSettings().CurrencyText());
    warranty->setText(QString::fromStdString(labels.warranty));
    QFont font = warranty->font();
    font.setBold(labels.warrantyBold);
    warranty->setFont(font);
    current->setText(QString::fromStdString(labels.currentValue));
  });
}

void DeviceFormPage::ShowPage() { binder_.Show(); }

void DeviceFormPage::Refresh() {
  const DeviceSettingsEnabling on = Window().Editing().Enabling(Window().Form());
  for (const auto& enable : enable_) enable(on);
}

}  // namespace qv
