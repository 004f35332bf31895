#include "tests/console/editors/snapshots/monitor_editor_snapshots.h"

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "common/records/port_mappings.h"
#include "common/records/response_object.h"
#include "console/editors/monitor_test_request.h"
#include "console/editors/monitor_test_run.h"
#include "console/editors/qt/monitor_editor_window.h"
#include "console/editors/qt/select_form.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/tova_core.h"
#include "common/settings/registry_settings_adapter.h"
#include "platform/data_folder.h"
#include "platform/registry.h"
#include "tests/console/snapshot_database.h"
#include "tests/mount/mount_fixture.h"

namespace qv::test {

namespace {

void Setup(MonitorObject& monitor, std::int16_t id, std::uint8_t kind, const char* name, std::uint32_t options = 0) {
  monitor.Image().id = id;
  monitor.Image().kind = kind;
  monitor.Image().revision = 1;
  monitor.Image().severity = 50;
  monitor.Image().options = options | kMonitorEventWhenOffline | kMonitorWriteEventLog;
  monitor.SetName(name);
}

// Three port monitors (the first used by two devices of their own, one
// member inheriting from corp, and corp itself), a range with an
// exception, a WMI and an SNMP monitor, a template and a paired response.
bool WriteDatabase(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  DatabaseBuilder builder;
  builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  builder.settings.scansPerformed = 10;
  builder.settings.highestMonitorId = 8;
  DomainWorkGroup corp("corp", 5, nullptr);
  corp.AddMonitorId(1);
  builder.AddDomain(corp);
  for (std::uint32_t i = 1; i <= 3; ++i) {
    DynamicData pc = MakeNode(i, "pc-0" + std::to_string(i), 1, 5);
    pc.basic.pingResult = 12;
    if (i > 1) {
      pc.flags &= ~kDdInheritMonitors;
      pc.AddMonitorId(1);
    }
    pc.AddMonitorId(2);
    pc.AddMonitorId(3);
    if (i == 2) pc.AddResponseId(20);
    builder.AddNode(pc);
  }
  MonitorObject web;
  Setup(web, 1, kMonitorKindPort, "Web servers");
  web.SetPort(0, 80, true);
  web.SetPort(1, 443, true);
  builder.AddMonitor(web);
  MonitorObject mail;
  Setup(mail, 2, kMonitorKindPort, "Mail relay");
  mail.SetPort(0, 25, true);
  builder.AddMonitor(mail);
  MonitorObject ssh;
  Setup(ssh, 3, kMonitorKindPort, "Remote shells", kMonitorPaused);
  ssh.SetPort(0, 22, true);
  ssh.SetPort(1, 8080, true);
  builder.AddMonitor(ssh);
  MonitorObject range;
  Setup(range, 4, kMonitorKindIpRange, "Lab range");
  range.Image().ports.firstAddress = 0x0A000101;
  range.Image().ports.lastAddress = 0x0A000108;
  range.Image().ports.rangeFlags[2] = 1;
  range.SetPort(0, 22, true);
  range.SetPort(1, 8080, true);
  builder.AddMonitor(range);
  MonitorObject wmi;
  Setup(wmi, 5, kMonitorKindWmi, "Print spooler");
  wmi.SetLocation("root\\cimv2");
  wmi.SetQueryText("SELECT State FROM Win32_Service WHERE Name='Spooler'");
  wmi.SetExpectedText("Running");
  wmi.Image().query.valueKind = kValueKindString;
  wmi.Image().query.comparison = 2;
  builder.AddMonitor(wmi);
  MonitorObject uptime;
  Setup(uptime, 6, kMonitorKindSnmp, "Uptime");
  builder.AddMonitor(uptime);
  MonitorObject webTemplate;
  Setup(webTemplate, 7, kMonitorKindPort, "Web template", kMonitorTemplate);
  builder.AddMonitor(webTemplate);
  PortMappings names(0);
  PortMappingEntry ssh22;
  ssh22.key = 22;
  ssh22.name = "ssh";
  names.Add(ssh22, false);
  PortMappingEntry http;
  http.key = 80;
  http.name = "http";
  names.Add(http, false);
  builder.AddPortBlock(names);
  ResponseObject page;
  page.Image().id = 20;
  page.Image().kind = 2;
  page.Image().options = kResponseApprovedPairsOnly;
  page.SetName("Page the on-call admin");
  builder.AddResponse(page);
  ResponseObject log;
  log.Image().id = 21;
  log.Image().kind = 2;
  log.SetName("Write to the log");
  builder.AddResponse(log);
  // pc-02 lets "Mail relay" trigger the paired response.
  Pairings pairs(0);
  Pairings::Add(&pairs, 2, false, 20, 2);
  builder.AddPairings(pairs);
  return builder.Write(path) == 1;
}

bool SelectRow(TMonitorEditor& window, std::int16_t id) { return window.SelectMonitor(id); }

}  // namespace

QPixmap MonitorEditorSnapshot(MonitorSnapshot scenario) {
  const std::string path =
      (DataFolder() / ("monitor-editor-" + std::to_string(static_cast<int>(scenario)) + ".ydb")).string();
  if (!WriteDatabase(path)) return {};
  ClientSetupOptions options;
  options.servicePolling = false;
  ClientSetupData settings(nullptr, options);
  QPixmap picture;
  if (MountSnapshotDatabase(settings, path)) {
    // The service settings of this database: the console may change it.
    Registry key;
    if (key.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true)) {
      const std::filesystem::path file(path);
      key.WriteString("DatabaseName", file.stem().string());
      key.WriteString("DatabaseDir", file.parent_path().string() + "/");
      key.CloseKey();
      auto adapter = std::make_unique<RegistrySettingsAdapter>(".");
      if (adapter->Run(false) > 0) settings.ModelRef().SetRegistrySettings(std::move(adapter));
    }
    static ConsoleServices services;  // nothing leaves the process
    TovaOrder record;
    TovaActiveEditor entry;
    entry.group = 12;
    entry.record = &record;
    entry.displayName = "Monitor Editor";
    if (scenario == MonitorSnapshot::kSelectResponses) {
      DynamicData* pc = settings.Model()->FindNodeByName(nullptr, "pc-02", kAnyDomainId, false);
      TSelectForm form(nullptr, settings.Model(), kSelectResponses | kSelectDeviceKinds, 32, {.node = pc});
      form.show();
      QCoreApplication::processEvents();
      picture = form.grab();
      form.hide();
    } else {
      TMonitorEditor window(entry, services, settings);
      window.HandleOrder({12, 1, 0, 0});
      switch (scenario) {
        case MonitorSnapshot::kOverview:
          SelectRow(window, 1);
          break;
        case MonitorSnapshot::kPorts:
          SelectRow(window, 4);
          window.EditClick(false);
          window.NextClick();
          break;
        case MonitorSnapshot::kQuery:
          SelectRow(window, 5);
          window.EditClick(false);
          window.NextClick();
          break;
        case MonitorSnapshot::kTargets:
          SelectRow(window, 1);
          window.EditClick(false);
          for (int i = 0; i < 3; ++i) window.NextClick();
          break;
        case MonitorSnapshot::kTestResult:
          // A port test whose runner found every port open.
          SelectRow(window, 1);
          window.TestClick(0);
          if (const auto& request = window.Editor().TestRun().Request()) {
            window.HandleOrder({0, MonitorTestRequest::kAnswerCommand, reinterpret_cast<OrderValue>(request.get()),
                                MonitorTestRequest::kComplete});
          }
          break;
        default:
          break;
      }
      window.show();
      QCoreApplication::processEvents();
      picture = window.grab();
      window.close();
    }
    record.TakeOrders();
  }
  settings.Shutdown(true);
  return picture;
}

}  // namespace qv::test
