#include "console/information/qt/device_overview_page.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "console/framework/client_setup_data.h"
#include "console/information/device_pages.h"
#include "console/information/qt/device_info_window.h"

namespace qv {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Labels whose click copies them (the value labels and the bold names).
constexpr const char* kCopyLabels[] = {"DeviceName", "Sys_OS",   "Info_Des",  "Sys_Device", "Sys_User", "Info_CPU",
                                       "Info_Mem",   "Info_Disk", "Info_IP",  "Info_Main",  "Info_Domain"};

}  // namespace

QColor DeviceOverviewPage::Colour(OverviewColour colour) { return QColor::fromRgb(OverviewColourRgb(colour)); }

DeviceOverviewPage::DeviceOverviewPage(TDeviceInfo& window, QWidget* parent) : DevicePage(window, parent) {
  auto* outer = new QVBoxLayout(this);
  auto* title = new QHBoxLayout();
  QToolButton* typeIcon = AddIcon("DeviceTypeIcon", "", "");
  typeIcon->setEnabled(false);
  QLabel* name = AddLabel("DeviceName");
  QFont big = name->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 4);
  name->setFont(big);
  title->addWidget(typeIcon);
  title->addWidget(name, 1);
  outer->addLayout(title);
  outer->addWidget(AddLabel("Sys_Device"));

  systemBox_ = new QGroupBox(QStringLiteral("System"), this);
  systemBox_->setObjectName(QStringLiteral("SysBox"));
  auto* grid = new QGridLayout(systemBox_);
  int row = 0;
  const auto line = [&](const char* caption, QToolButton* icon, QLabel* value) {
    auto* key = new QLabel(QString::fromLatin1(caption), systemBox_);
    QFont bold = key->font();
    bold.setBold(true);
    key->setFont(bold);
    grid->addWidget(icon != nullptr ? static_cast<QWidget*>(icon) : new QWidget(systemBox_), row, 0);
    grid->addWidget(key, row, 1);
    grid->addWidget(value, row, 2);
    ++row;
  };
  line("Operating system", nullptr, AddLabel("Sys_OS"));
  line("Description", nullptr, AddLabel("Info_Des"));
  line("User", AddIcon("Icon_user", "U", "Show the user"), AddLabel("Sys_User"));
  line("Events", AddIcon("iMonitor", "M", "Monitors"), AddLabel("EventInfo"));
  line("Notifications", AddIcon("iNotify", "N", "Notifications"), AddLabel("NotificationInfo"));
  line("Processor", AddIcon("IconCPU", "C", ""), AddLabel("Info_CPU"));
  line("Memory", AddIcon("IconMem", "R", ""), AddLabel("Info_Mem"));
  line("Disc", AddIcon("IconDisk", "D", ""), AddLabel("Info_Disk"));
  line("Addresses", AddIcon("IconIP", "IP", ""), AddLabel("Info_IP"));
  line("Machine", AddIcon("IconMain", "S", ""), AddLabel("Info_Main"));
  line("Domain", AddIcon("DomainIcon", "Do", "Domain information"), AddLabel("Info_Domain"));
  grid->setColumnStretch(2, 1);
  outer->addWidget(systemBox_);

  auto* tools = new QHBoxLayout();
  const struct {
    const char* name;
    const char* text;
  } marks[] = {{"ToolFloppy", "FD"},         {"ToolUSB", "USB"},           {"ToolFirewire", "1394"},
               {"ToolIR", "IR"},             {"ToolPCCard", "PC"},         {"ToolBattery", "Bat"},
               {"SecurityAntivirus", "AV"},  {"SecurityFireWall", "FW"},   {"SecurityAntispyware", "AS"},
               {"ToolRDP", "RDP"}};
  for (const auto& mark : marks) tools->addWidget(AddIcon(mark.name, mark.text, ""));
  tools->addStretch(1);
  outer->addLayout(tools);
  QLabel* error = AddLabel("ErrorInfo");
  error->setStyleSheet(QStringLiteral("color: #FF0000"));
  outer->addWidget(error);
  outer->addStretch(1);
  // Labels that are no value: the status bar shows the up-time.
  labels_["Info_UpPro"] = new QLabel(this);
  labels_["Info_UpPro"]->hide();

  for (const char* copy : kCopyLabels) labels_[copy]->installEventFilter(this);
  for (const char* page : {"EventInfo", "NotificationInfo"}) labels_[page]->installEventFilter(this);

  connect(icons_["Icon_user"], &QToolButton::clicked, this, [this] { Window().RunTool(DeviceTool::kLoggedOnUser); });
  connect(icons_["DomainIcon"], &QToolButton::clicked, this,
          [this] { Window().RunTool(DeviceTool::kDomainInformation); });
  connect(icons_["ToolRDP"], &QToolButton::clicked, this, [this] { Window().RunTool(DeviceTool::kRemoteDesktop); });
  connect(icons_["iMonitor"], &QToolButton::clicked, this, [this] { Window().SelectPage(kDevicePageMonitors); });
  connect(icons_["iNotify"], &QToolButton::clicked, this,
          [this] { Window().SelectPage(kDevicePageNotifications); });
}

QLabel* DeviceOverviewPage::AddLabel(const char* name) {
  auto* label = new QLabel(this);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  labels_[name] = label;
  return label;
}

QToolButton* DeviceOverviewPage::AddIcon(const char* name, const char* text, const char* hint) {
  auto* icon = new QToolButton(this);
  icon->setObjectName(QString::fromLatin1(name));
  icon->setText(QString::fromLatin1(text));
  icon->setToolTip(QString::fromLatin1(hint));
  icon->setAutoRaise(true);
  icon->setMinimumWidth(28);
  icons_[name] = icon;
  return icon;
}

QLabel* DeviceOverviewPage::Label(const std::string& name) const {
  const auto found = labels_.find(name);
  return found != labels_.end() ? found->second : nullptr;
}

QToolButton* DeviceOverviewPage::Icon(const std::string& name) const {
  const auto found = icons_.find(name);
  return found != icons_.end() ? found->second : nullptr;
}

bool DeviceOverviewPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == labels_["EventInfo"]) {
      Window().SelectPage(kDevicePageMonitors);
      return true;
    }
    if (watched == labels_["NotificationInfo"]) {
      Window().SelectPage(kDevicePageNotifications);
      return true;
    }
    if (auto* label = qobject_cast<QLabel*>(watched)) {
      CopyLabel(*label);
      return true;
    }
  }
  return DevicePage::eventFilter(watched, event);
}

void DeviceOverviewPage::CopyLabel(const QLabel& label) {
  const std::string text = label.text().toStdString();
  if (Window().Services().clipboard != nullptr) Window().Services().clipboard->SetText(text);
  Window().SetStatusPanel("Clipboard content: '" + text + "'");
}

void DeviceOverviewPage::ShowPage() {
  Window().SetStatusPanel(kOverviewStatusText);
  if (filled_ || !Window().Information().Loaded()) return;
  DeviceInformation& information = Window().Information();
  const auto audit = information.NewestAudit();
  const DeviceOverview overview =
      OverviewOf(information.Device(), information.Model(), information.Domain(), audit.get());
  for (const OverviewLabel& value : overview.labels) {
    QLabel* label = Label(value.name);
    if (label == nullptr) continue;
    label->setText(Q(value.text));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Colour(value.colour));
    label->setPalette(palette);
    QFont font = label->font();
    font.setStrikeOut(value.strikeOut);
    label->setFont(font);
    label->setToolTip(Q(value.hint));
  }
  systemBox_->setTitle(Q(overview.systemCaption));
  for (const OverviewIcon& value : overview.icons) {
    QToolButton* icon = Icon(value.name);
    if (icon == nullptr) continue;
    icon->setVisible(value.visible);
    icon->setEnabled(value.enabled);
    if (value.image >= 0) icon->setProperty("imageIndex", value.image);
    if (!value.hint.empty()) icon->setToolTip(Q(value.hint));
  }
  icons_["DeviceTypeIcon"]->setProperty("imageIndex", Window().property("typeImageIndex"));
  const OverviewIcon* up = overview.Icon("DeviceUp");
  Window().SetUptime(overview.Label("Info_UpPro")->text, up != nullptr ? up->image : 0);
  filled_ = true;
  ++builds_;
}

}  // namespace qv
