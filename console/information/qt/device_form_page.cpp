#include "console/information/qt/device_form_page.h"

#include <QFormLayout>
#include <algorithm>
#include <optional>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "console/information/device_management.h"
#include "console/information/device_pages.h"
#include "console/information/device_settings.h"
#include "console/information/qt/device_info_window.h"

namespace qv {

namespace {

QString Q(const char* text) { return QString::fromLatin1(text); }

QDate ToQDate(DateTime value) {
  const std::optional<CivilDateTime> civil = value.ToCivil();
  return civil ? QDate(civil->year, civil->month, civil->day) : QDate::currentDate();
}

DateTime FromQDate(const QDate& date) {
  return DateTime::FromDate(date.year(), date.month(), date.day()).value_or(DateTime::Today());
}

}  // namespace

DeviceFormPage::DeviceFormPage(TDeviceInfo& window, QWidget* parent, int kind) : DevicePage(window, parent), kind_(kind) {
  layout_ = new QFormLayout(this);
  switch (kind) {
    case kDevicePageSettings: BuildSettings(); break;
    case kDevicePageMonitoring: BuildMonitoring(); break;
    case kDevicePageTaskDeadline: BuildDeadline(); break;
    case kDevicePageManagement: BuildManagement(); break;
    default: BuildAdvanced(); break;
  }
}

QCheckBox* DeviceFormPage::AddCheck(const char* name, const char* caption, bool DeviceSettingsForm::*field) {
  auto* box = new QCheckBox(Q(caption), this);
  box->setObjectName(Q(name));
  layout_->addRow(box);
  connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
    if (showing_) return;
    Window().Form().*field = on;
    Refresh();
  });
  show_.push_back([this, box, field] { box->setChecked(Window().Form().*field); });
  return box;
}

QSpinBox* DeviceFormPage::AddSpin(const char* name, const char* caption, int DeviceSettingsForm::*field, int maximum) {
  auto* spin = new QSpinBox(this);
  spin->setObjectName(Q(name));
  spin->setRange(0, maximum);
  layout_->addRow(Q(caption), spin);
  connect(spin, &QSpinBox::valueChanged, this, [this, field](int value) {
    if (showing_) return;
    Window().Form().*field = value;
    Refresh();
  });
  show_.push_back([this, spin, field] { spin->setValue(Window().Form().*field); });
  return spin;
}

QComboBox* DeviceFormPage::AddChoice(const char* name, const char* caption, VectorChoiceList DeviceSettingsForm::*field) {
  auto* combo = new QComboBox(this);
  combo->setObjectName(Q(name));
  layout_->addRow(Q(caption), combo);
  connect(combo, &QComboBox::currentIndexChanged, this, [this, field](int index) {
    if (showing_) return;
    (Window().Form().*field).SetSelectedIndex(index);
    Refresh();
  });
  show_.push_back([this, combo, field] {
    const VectorChoiceList& box = Window().Form().*field;
    combo->clear();
    for (int i = 0; i < box.Count(); ++i) combo->addItem(QString::fromStdString(box.TextAt(i)), QVariant::fromValue(box.ValueAt(i)));
    combo->setCurrentIndex(box.SelectedIndex());
  });
  return combo;
}

QLabel* DeviceFormPage::AddLabel(const char* name, const char* text) {
  auto* label = new QLabel(Q(text), this);
  label->setObjectName(Q(name));
  layout_->addRow(label);
  return label;
}

void DeviceFormPage::BuildSettings() {
  AddChoice("SecLogin", "Login", &DeviceSettingsForm::logins);
  AddCheck("SNMPUseDiffLogin", "Use a different login for SNMP", &DeviceSettingsForm::snmpUseDiffLogin);
  QComboBox* snmp = AddChoice("SecLoginSNMP", "SNMP login", &DeviceSettingsForm::snmpLogins);
  QLabel* realLogin = AddLabel("RealLogin", "");
  auto* refresh = new QPushButton(Q("Refresh"), this);
  refresh->setObjectName(Q("IconRefresh"));
  layout_->addRow(refresh);
  connect(refresh, &QPushButton::clicked, this, [this] {
    Window().Editing().ShowSettings(Window().Form(), true);
    ShowPage();
  });
  AddCheck("Des_Auto", "Automatic description", &DeviceSettingsForm::desAuto);
  auto* desText = new QLineEdit(this);
  desText->setObjectName(Q("Des_Text"));
  layout_->addRow(Q("User defined"), desText);
  connect(desText, &QLineEdit::textEdited, this, [this](const QString& text) { Window().Form().desText = text.toStdString(); });
  show_.push_back([this, desText] { desText->setText(QString::fromStdString(Window().Form().desText)); });
  AddCheck("Enable_WMI", "WMI", &DeviceSettingsForm::enableWmi);
  AddCheck("Enable_SNMP", "SNMP", &DeviceSettingsForm::enableSnmp);
  QLabel* notice = AddLabel("WMINotice", kWmiNotice);
  auto* group = new QComboBox(this);
  group->setObjectName(Q("NotificationGroup"));
  for (const char* item : kNotificationItems) group->addItem(Q(item));
  layout_->addRow(Q("Notification"), group);
  connect(group, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!showing_) Window().Form().notificationGroup = index;
  });
  show_.push_back([this, group, notice, realLogin] {
    group->setCurrentIndex(Window().Form().notificationGroup);
    notice->setVisible(Window().Form().wmiNotice);
    realLogin->setText(QString::fromStdString(Window().Editing().ConnectLoginText(Window().Form())));
  });
  AddCheck("IgnoreDevice", "Ignore this device", &DeviceSettingsForm::ignoreDevice);
  enable_.push_back([=, this](const DeviceSettingsEnabling& on) {
    for (QWidget* child : findChildren<QWidget*>()) child->setEnabled(on.pages);
    snmp->setEnabled(on.secLoginSnmp);
    desText->setEnabled(on.desText);
    realLogin->setText(QString::fromStdString(Window().Editing().ConnectLoginText(Window().Form())));
  });
}

void DeviceFormPage::BuildMonitoring() {
  QCheckBox* inherit = AddCheck("InheritDomainAudit", "Use the audit settings of the domain", &DeviceSettingsForm::inheritDomainAudit);
  // A click takes the domain's sections into the copy at once.
  connect(inherit, &QCheckBox::clicked, this, [this] {
    Window().Editing().ShowMonitoring(Window().Form(), true);
    ShowPage();
  });
  QCheckBox* audit = AddCheck("EnableAudit", "Enable audit", &DeviceSettingsForm::enableAudit);
  QSpinBox* interval = AddSpin("D_AuditInterval", "Audit interval (hours)", &DeviceSettingsForm::auditInterval, 0xFFFF);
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
      if (showing_) return;
      DeviceSettings::CheckSection(Window().Form(), i, on);
      ShowPage();
    });
    show_.push_back([this, box, i] { box->setChecked(Window().Form().sections[static_cast<std::size_t>(i)]); });
    boxes.push_back(box);
  }
  AddCheck("ForceAudit", "Audit in the next scan cycle", &DeviceSettingsForm::forceAudit);
  AddCheck("Monitor_Enable", "Enable monitors", &DeviceSettingsForm::monitorEnable);
  QCheckBox* monitorDomain = AddCheck("Monitor_IsDomain", "Use the monitors of the domain", &DeviceSettingsForm::monitorIsDomain);
  AddCheck("Response_Enable", "Enable responses", &DeviceSettingsForm::responseEnable);
  QCheckBox* responseDomain =
      AddCheck("Response_IsDomain", "Use the responses of the domain", &DeviceSettingsForm::responseIsDomain);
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
  AddCheck("AlwaysScanDevice", "Include in every scan cycle", &DeviceSettingsForm::alwaysScan);
  AddCheck("ScanOnPingFailure", "Scan even when the ping fails", &DeviceSettingsForm::scanOnPingFailure);
  AddCheck("DisableNICLog", "Do not log IP address changes", &DeviceSettingsForm::disableNicLog);
  AddCheck("TrackCPUChange", "Track processor changes", &DeviceSettingsForm::trackCpuChange);
  AddCheck("EnableGraphs", "Graphs", &DeviceSettingsForm::enableGraphs);
  QCheckBox* logging = AddCheck("EnableLogging", "Store events in the device's event file", &DeviceSettingsForm::enableLogging);
  QCheckBox* notifications =
      AddCheck("EnableLoggingNotifications", "Write notifications to the event file", &DeviceSettingsForm::enableLoggingNotifications);
  QLabel* global = AddLabel("PerDeviceGlobalText", kPerDeviceGlobalText);
  AddCheck("MaxdriveLock", "Detect the highest drive letter automatically.", &DeviceSettingsForm::maxdriveLock);
  auto* drive = new QComboBox(this);
  drive->setObjectName(Q("MaxDriveValue"));
  for (char letter = 'C'; letter <= 'Z'; ++letter) drive->addItem(QString(QChar::fromLatin1(letter)));
  layout_->addRow(Q("Highest drive letter"), drive);
  connect(drive, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!showing_) Window().Form().maxDriveIndex = index;
  });
  QCheckBox* obsolete = AddCheck("ObsoleteDevice", "Obsolete after", &DeviceSettingsForm::obsoleteDevice);
  QSpinBox* days = AddSpin("ObsoleteDays", "Days", &DeviceSettingsForm::obsoleteDays, 0xFFFF);
  auto* now = new QPushButton(Q("Now"), this);
  now->setObjectName(Q("ObsoleteNow"));
  layout_->addRow(now);
  connect(now, &QPushButton::clicked, this, [this] {
    Window().Editing().ObsoleteNow(Window().Form(), Window().Now());
    ShowPage();
  });
  show_.push_back([this, drive, global] {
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

QDateEdit* DeviceFormPage::AddDate(const char* name, const char* caption, DateTime DeviceSettingsForm::*field) {
  auto* edit = new QDateEdit(this);
  edit->setObjectName(Q(name));
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  layout_->addRow(Q(caption), edit);
  connect(edit, &QDateEdit::dateChanged, this, [this, field](const QDate& date) {
    if (showing_) return;
    Window().Form().*field = FromQDate(date);
    Refresh();
  });
  show_.push_back([this, edit, field] { edit->setDate(ToQDate(Window().Form().*field)); });
  return edit;
}

QSpinBox* DeviceFormPage::AddAmount(const char* name, const char* caption, long long DeviceSettingsForm::*field) {
  auto* spin = new QSpinBox(this);
  spin->setObjectName(Q(name));
  spin->setRange(0, 0x7FFFFFFF);
  layout_->addRow(Q(caption), spin);
  connect(spin, &QSpinBox::valueChanged, this, [this, field](int value) {
    if (showing_) return;
    Window().Form().*field = value;
    Refresh();
  });
  show_.push_back([this, spin, field] { spin->setValue(static_cast<int>(std::min<long long>(Window().Form().*field, 0x7FFFFFFF))); });
  return spin;
}

QLineEdit* DeviceFormPage::AddText(const char* name, const char* caption, std::string DeviceSettingsForm::*field,
                                   int maxLength) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(Q(name));
  if (maxLength > 0) edit->setMaxLength(maxLength);
  layout_->addRow(Q(caption), edit);
  connect(edit, &QLineEdit::textEdited, this,
          [this, field](const QString& text) { Window().Form().*field = text.toStdString(); });
  show_.push_back([this, edit, field] { edit->setText(QString::fromStdString(Window().Form().*field)); });
  return edit;
}

void DeviceFormPage::BuildDeadline() {
  QCheckBox* enable = AddCheck("IsDeadline", "Enable", &DeviceSettingsForm::isDeadline);
  QDateEdit* date = AddDate("DeadlineDate", "Deadline", &DeviceSettingsForm::deadline);
  QComboBox* assign = AddChoice("AssignTo", "Assigned to", &DeviceSettingsForm::assignTo);
  QCheckBox* mail = AddCheck("TaskMail", "Send a message to the assigned user when the task deadline is due",
                             &DeviceSettingsForm::taskMail);
  QLabel* image = AddLabel("TaskDeadlineImage", "");
  enable_.push_back([=, this](const DeviceSettingsEnabling& on) {
    enable->setEnabled(on.pages);
    assign->setEnabled(on.pages);
    mail->setEnabled(on.pages);
    date->setEnabled(on.deadlineDate);
    // The copy's deadline follows the page; the status bar shows it.
    image->setProperty("imageIndex", Window().Editing().DeadlineChange(Window().Form(), Window().Now()));
    Window().ShowDeadlineStatus();
  });
}

void DeviceFormPage::BuildManagement() {
  QLabel* summary = AddLabel("DeviceSummary", "");
  AddDate("PurchaseDate", "Purchase date", &DeviceSettingsForm::purchaseDate);
  auto* found = new QPushButton(Q("Insert found date"), this);
  found->setObjectName(Q("FoundDate"));
  layout_->addRow(found);
  connect(found, &QPushButton::clicked, this, [this] {
    Window().Form().purchaseDate = Window().Information().Device().firstSeen.Decode();
    ShowPage();
  });
  AddSpin("GuaranteePeriod", "Guarantee period (months)", &DeviceSettingsForm::guaranteePeriod, 255);
  AddAmount("PurchaseValue", "Purchase value", &DeviceSettingsForm::purchaseValue);
  AddChoice("SystemOwner", "System owner", &DeviceSettingsForm::systemOwner);
  QCheckBox* percent = AddCheck("IsPercentage", "Yearly devaluation as a percentage", &DeviceSettingsForm::isPercentage);
  QSpinBox* value = AddAmount("YearlyWriteOffValue", "Yearly devaluation", &DeviceSettingsForm::writeOffValue);
  QSpinBox* percentage = AddAmount("YearlyWriteOffPercentage", "Yearly devaluation (%)", &DeviceSettingsForm::writeOffPercentage);
  // The edit boxes take 15 characters; Apply cuts to 16.
  AddText("CustomerNumber", "Customer number", &DeviceSettingsForm::customerNumber, 15);
  AddText("SLANumber", "SLA number", &DeviceSettingsForm::slaNumber, 15);
  AddDate("SLAEndOfService", "SLA end of service", &DeviceSettingsForm::slaEnd);
  QLabel* warranty = AddLabel("Warranty", "");
  QLabel* current = AddLabel("CurrentValue", "");
  show_.push_back([this, summary] {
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

void DeviceFormPage::ShowPage() {
  showing_ = true;
  for (const auto& show : show_) show();
  showing_ = false;
  Refresh();
}

void DeviceFormPage::Refresh() {
  const DeviceSettingsEnabling on = Window().Editing().Enabling(Window().Form());
  for (const auto& enable : enable_) enable(on);
}

}  // namespace qv
