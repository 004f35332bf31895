#include "console/information/qt/device_overview_page.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "console/framework/client_setup_data.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/elided_title.h"
#include "console/framework/qt/plain_text_widgets.h"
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
  outer->addLayout(controls_.AddTitle(*this, "DeviceName"));
  outer->addWidget(controls_.AddLabel(*this, "Sys_Device"));

  systemBox_ = new QGroupBox(QStringLiteral("System"), this);
  systemBox_->setObjectName(QStringLiteral("SysBox"));
  auto* grid = new QGridLayout(systemBox_);
  int row = 0;
  const auto line = [&](const char* caption, QToolButton* icon, QLabel* value) {
    OverviewControls::AddLine(*grid, *systemBox_, row, caption, icon, value);
  };
  line("Operating system", nullptr, controls_.AddLabel(*this, "Sys_OS"));
  line("Description", nullptr, controls_.AddLabel(*this, "Info_Des"));
  // The fixed icons of the shared image list; the user's and the domain's
  // come with the device.
  line("User", controls_.AddIcon(*this, "Icon_user", 0, "Show the user"), controls_.AddLabel(*this, "Sys_User"));
  line("Events", controls_.AddIcon(*this, "iMonitor", 7, "Monitors"), controls_.AddLabel(*this, "EventInfo"));
  line("Notifications", controls_.AddIcon(*this, "iNotify", 40, "Notifications"), controls_.AddLabel(*this, "NotificationInfo"));
  line("Processor", controls_.AddIcon(*this, "IconCPU", 38, ""), controls_.AddLabel(*this, "Info_CPU"));
  line("Memory", controls_.AddIcon(*this, "IconMem", 36, ""), controls_.AddLabel(*this, "Info_Mem"));
  line("Disc", controls_.AddIcon(*this, "IconDisk", 35, ""), controls_.AddLabel(*this, "Info_Disk"));
  line("Addresses", controls_.AddIcon(*this, "IconIP", 39, ""), controls_.AddLabel(*this, "Info_IP"));
  line("Machine", controls_.AddIcon(*this, "IconMain", 127, ""), controls_.AddLabel(*this, "Info_Main"));
  line("Domain", controls_.AddIcon(*this, "DomainIcon", 0, "Domain information"), controls_.AddLabel(*this, "Info_Domain"));
  grid->setColumnStretch(2, 1);
  outer->addWidget(systemBox_);

  auto* tools = new QHBoxLayout();
  // The form's own marks, named by their hints.
  const struct {
    const char* name;
    const char* hint;
  } marks[] = {{"ToolFloppy", "Floppy disk drive"},
               {"ToolUSB", "USB"},
               {"ToolFirewire", "FireWire (IEEE 1394)"},
               {"ToolIR", "Infrared"},
               {"ToolPCCard", "PC card"},
               {"ToolBattery", "Battery"},
               {"SecurityAntivirus", "Antivirus installed"},
               {"SecurityFireWall", "Firewall installed"},
               {"SecurityAntispyware", "Antispyware installed"},
               {"ToolRDP", "Remote desktop"}};
  for (const auto& mark : marks) {
    QToolButton* icon = controls_.AddIcon(*this, mark.name, 0, mark.hint);
    icon->setIcon(FormImage(mark.name));
    tools->addWidget(icon);
  }
  tools->addStretch(1);
  outer->addLayout(tools);
  QLabel* error = controls_.AddLabel(*this, "ErrorInfo");
  error->setStyleSheet(QStringLiteral("color: #FF0000"));
  outer->addWidget(error);
  outer->addStretch(1);
  // Labels that are no value: the status bar shows the up-time.
  controls_.AddLabel(*this, "Info_UpPro")->hide();

  for (const char* copy : kCopyLabels) controls_.Label(copy)->installEventFilter(this);
  for (const char* page : {"EventInfo", "NotificationInfo"}) controls_.Label(page)->installEventFilter(this);

  connect(controls_.Icon("Icon_user"), &QToolButton::clicked, this, [this] { Window().RunTool(DeviceTool::kLoggedOnUser); });
  connect(controls_.Icon("DomainIcon"), &QToolButton::clicked, this,
          [this] { Window().RunTool(DeviceTool::kDomainInformation); });
  connect(controls_.Icon("ToolRDP"), &QToolButton::clicked, this, [this] { Window().RunTool(DeviceTool::kRemoteDesktop); });
  connect(controls_.Icon("iMonitor"), &QToolButton::clicked, this, [this] { Window().SelectPage(kDevicePageMonitors); });
  connect(controls_.Icon("iNotify"), &QToolButton::clicked, this,
          [this] { Window().SelectPage(kDevicePageNotifications); });
}

bool DeviceOverviewPage::eventFilter(QObject* watched, QEvent* event) {
  const bool taken = controls_.LabelClick(
      watched, *event,
      [this](bool notifications) { Window().SelectPage(notifications ? kDevicePageNotifications : kDevicePageMonitors); },
      [this](const std::string& text) {
        if (Window().Services().clipboard != nullptr) Window().Services().clipboard->SetText(text);
        Window().SetStatusPanel("Clipboard content: '" + text + "'");
      });
  return taken || DevicePage::eventFilter(watched, event);
}

void DeviceOverviewPage::ShowPage() {
  Window().SetStatusPanel(kOverviewStatusText);
  if (filled_ || !Window().Information().Loaded()) return;
  DeviceInformation& information = Window().Information();
  const auto audit = information.NewestAudit();
  const DeviceOverview overview =
      OverviewOf(information.Device(), information.Model(), information.Domain(), audit.get(),
                 Window().RemoteDesktopOffered());
  for (const OverviewLabel& value : overview.labels) controls_.Show(value);
  SetElidedTitle(*systemBox_, Q(overview.systemCaption));
  for (const OverviewIcon& value : overview.icons) {
    QToolButton* icon = Icon(value.name);
    if (icon == nullptr) continue;
    icon->setVisible(value.visible);
    icon->setEnabled(value.enabled);
    if (value.image >= 0) ShowConsoleImage(*icon, value.image);
    if (!value.hint.empty()) icon->setToolTip(PlainToolTip(value.hint));
  }
  ShowConsoleImage(*controls_.Icon("DeviceTypeIcon"), Window().TypeImage());
  const OverviewIcon* up = overview.Icon("DeviceUp");
  Window().SetUptime(overview.Label("Info_UpPro")->text, up != nullptr ? up->image : 0);
  filled_ = true;
  ++builds_;
}

}  // namespace qv
