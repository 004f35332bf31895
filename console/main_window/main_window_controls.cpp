#include "console/main_window/main_window_controls.h"

#include <string_view>
#include <utility>

#include "console/framework/control_tag.h"

namespace qv {

const std::vector<MainWindowControl>& MainWindowControls() {
  static const std::vector<MainWindowControl> controls = {
      {1, "Open1", "Open", "File"},
      {2, "RefreshDB", "Refresh", "File"},
      {8, "Mountdefaultdatabase1", "Mount default database", "File"},
      {7, "Unmount1", "Unmount", "File"},
      {20, "Servicelog1", "Service log", "File"},
      {21, "Eventlog1", "Event log", "File"},
      {21, "Eventlog2", "", ""},
      {3, "Help1", "Help", "Help"},
      {5, "Gettingstarted1", "Getting started", "Help"},
      {3, "HomePage1", "Website", "Help"},
      {3, "LogoImage", "", ""},
      {71, "Checkforupdates1", "Check for updates", "Help"},
      {100, "Setupwizard1", "Setup wizard", "Help"},
      {720997, "About1", "About", "Help"},
      {720998, "KXSoftwareOnline1", "Quorvantis Tetherly", "Help"},
      {196609, "JvImgBtn5", "", ""},
      {196609, "Trendgraphs1", "Usage graphs", "Tools"},
      {262145, "WMIbrowser1", "WMI browser", "Tools"},
      {327681, "IPandMACaddresses1", "IP and MAC addresses", "Tools"},
      {393216, "Dataanalysis2", "Data analysis", "Tools"},
      {524289, "Filesandfolders1", "Files and folders", "Network search"},
      {524290, "Diskandprintershares1", "Disk and printer shares", "Network search"},
      {524292, "Runningprocesses1", "Processes", "Network search"},
      {524293, "Installedservices1", "Services", "Network search"},
      {524294, "Multimediacodecs1", "Multimedia codecs", "Network search"},
      {655361, "Portscanner1", "Port scanner", "Tools"},
      {655370, "Ping1", "Ping", "Tools"},
      {720897, "Settings2", "Setup", "Tools"},
      {720902, "SelectColumns1", "Choose fields", "Tools"},
      {721096, "GeneralStatus", "", ""},
      {721096, "DBIcon", "", ""},
      {721197, "ShowServiceSettings", "", ""},
      {721198, "ShowServiceInstall", "", ""},
      {721198, "Servicesetup1", "Service installation", "Tools"},
      {721198, "IconService", "", ""},
      {722204, "AddDevices1", "Add Devices", "Tools"},
      {786433, "MonWiz", "", ""},
      {786433, "Monitors1", "Monitors", "Tools"},
      {786433, "Monitors3", "Monitor Wizard", "Tools"},
      {851969, "ResWiz", "", ""},
      {851969, "Responses1", "Responses", "Tools"},
      {851969, "ResponseWizard1", "Response Wizard", "Tools"},
      {917505, "SNMPBrowser1", "SNMP browser", "Tools"},
      {983041, "WakedeviceWOL1", "Wake device (WOL)", "Tools"},
      {983042, "Sendmessage1", "Send message", "Tools"},
      {983043, "Shutdown1", "Shutdown", "Tools"},
      {1048577, "DomainReportLink", "", ""},
      {1048577, "Domainreport2", "Domain report", "Tools"},
      {1114113, "Domains1", "Domains", "Tools"},
      {1114113, "DomInfo", "", ""},
      {1179649, "LabelNotification", "", ""},
      // A key of its own: the letters before it take those its words begin with.
      {1179649, "Notifications1", "Noti&fications", "Tools"},
      {1310721, "LinkDeviceLists", "", ""},
      {1310721, "Devicewizard1", "Device lists", "Tools"},
      {1376257, "TCPPortlisteditor1", "TCP Ports", "Tools"},
  };
  return controls;
}

const char* ControlShortcut(std::string_view name) {
  static constexpr std::pair<std::string_view, const char*> keys[] = {
      {"Filesandfolders1", "Ctrl+Alt+F"},  {"Diskandprintershares1", "Ctrl+Alt+D"}, {"Runningprocesses1", "Ctrl+Alt+P"},
      {"Installedservices1", "Ctrl+Alt+S"}, {"Multimediacodecs1", "Ctrl+Alt+C"},
      // The keys the console's texts name: "Settings (F6)" (the setup
      // wizard, the device list's tips) and "Press F11 for Service
      // installation" (the service page).
      {"Settings2", "F6"}, {"Servicesetup1", "F11"},
      // The list keys, bound on the window rather than only in the lists'
      // pop-up menu: the monitor page's tips say "press F2/F3/F8".
      {"Help1", "F1"}, {"Monitors1", "F2"}, {"Responses1", "F3"}, {"Eventlog1", "F8"}, {"Servicelog1", "Shift+F8"},
  };
  for (const auto& [control, key] : keys) {
    if (control == name) return key;
  }
  return "";
}

void CreateMenuOrderFast(TovaOrder& mainRecord, const MainWindowControl& control, bool devicesPage,
                         const std::string& webMain) {
  const std::string_view name = control.name;
  const ControlTag order = DecodeControlTag(control.tag);
  if (name == "SelectColumns1") {
    mainRecord.Post(order.group, order.command, devicesPage ? 1 : 2, 0);
  } else if (name == "HomePage1" || name == "LogoImage") {
    mainRecord.PostCopy(0, 80, webMain.substr(0, 128));
  } else {
    mainRecord.Replace(order.group, order.command);
  }
}

}  // namespace qv
