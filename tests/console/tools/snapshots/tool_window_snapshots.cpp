#include "tests/console/tools/snapshots/tool_window_snapshots.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "common/model/engine_data.h"
#include "common/records/event_object.h"
#include "common/records/port_mappings.h"
#include "common/records/security_object.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/tova_core.h"
#include "common/connectors/snmp_entry.h"
#include "console/tools/qt/connect_as_dialog.h"
#include "console/tools/qt/counter_dialog.h"
#include "console/tools/qt/net_tools_window.h"
#include "console/tools/qt/ping_scan_window.h"
#include "console/tools/qt/query_browser_window.h"
#include "console/tools/qt/notification_center.h"
#include "console/tools/qt/port_editor.h"
#include "console/tools/qt/smtp_test_window.h"
#include "platform/data_folder.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/manual_clock.h"
#include "tests/support/smtp_test_server.h"

namespace qv::test {

namespace {

bool WriteDatabase(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  std::filesystem::remove(path.substr(0, path.size() - 4) + "_commit.bdat", ignored);
  DatabaseBuilder builder;
  builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  builder.settings.engineOptions |= kEngineOptionNotifications;
  builder.settings.scansPerformed = 12;
  builder.settings.informationLogTargets = 0x02 | 0x20 | 0x40 | 0x100;
  builder.settings.eventFileTargets = 0x02 | 0x20 | 0x10;
  builder.settings.mailTargets = 0x02 | 0x80 | 0x20;
  builder.AddNode(MakeNode(1, "pc-lab-07", 1, 0xFFFF));
  builder.AddNode(MakeNode(2, "srv-files", 3, 0xFFFF));
  builder.AddNode(MakeNode(50, "anna", 0, 0xFFFE));
  PortMappings ports(kPortMapTcpPorts);
  ports.Add({22, "ssh", false, true}, false);
  ports.Add({80, "http", true, false}, false);
  ports.Add({443, "https", true, false}, false);
  ports.Add({3389, "Remote desktop", false, true}, false);
  ports.Add({8080, "Intranet proxy", false, false}, false);
  builder.AddPortBlock(ports);
  return builder.Write(path) == 1;
}

void AddNotification(EngineData& model, uint32_t monitor, uint32_t source, bool domain, std::vector<int32_t> data,
                     const std::string& text, uint32_t flags) {
  auto event = std::make_unique<EventObject>(monitor, source, domain, kEventKindNotification);
  event->SetData(std::move(data));
  event->SetText(text);
  event->SetFlags(event->Flags() | flags);
  event->SetTime(TimeTag::FromRaw(TimeTag::Pack(DateTime(DateTime::Now().Value() - 0.2))));
  model.Events().push_back(std::move(event));
}

// Answers every target of a browse job as the engine would.
void AnswerBrowse(BatchQuery& job, const std::function<void(WMIBrowseObject&)>& fill) {
  for (auto it = job.Targets.rbegin(); it != job.Targets.rend(); ++it) {
    auto object = std::make_unique<WMIBrowseObject>();
    object->TargetName = *it;
    fill(*object);
    object->next = std::move(job.BrowseResults);
    job.BrowseResults = std::move(object);
  }
  job.TargetCount = job.TargetsDone = static_cast<int32_t>(job.Targets.size());
  job.JobStatus = kJobFinished;
}

QPixmap Grab(QWidget& window) {
  window.show();
  QCoreApplication::processEvents();
  return window.grab();
}

}  // namespace

QPixmap ToolWindowSnapshot(ToolSnapshot which) {
  if (which == ToolSnapshot::kCounterDialog) {
    TCounterDialog dialog;
    dialog.SetNumberMode(250, 1, 1000, "Select the number of remembered items",
                         "The number of items that the detail list remembers (1 to 1000).", true);
    return Grab(dialog);
  }
  if (which == ToolSnapshot::kConnectAs) {
    EngineData model;
    auto login = std::make_unique<SecurityObject>(5);
    login->SetUserNameUtf8("CORP\\auditor");
    login->SetPasswordUtf8("not-shown");
    login->SetDescription("Audit");
    model.AddLogin(std::move(login));
    TConnectAsDialog dialog(&model);
    dialog.SecLogin().setCurrentIndex(dialog.SecLogin().findData(qlonglong(5)));
    return Grab(dialog);
  }
  const std::string path = (DataFolder() / ("tool-window-" + std::to_string(static_cast<int>(which)) + ".ydb")).string();
  if (!WriteDatabase(path)) return {};
  ClientSetupOptions options;
  options.servicePolling = false;
  ClientSetupData settings(nullptr, options);
  settings.MountDatabase(path);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    settings.Poll(false);
    if (!settings.Mount().IsMountPending()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  QPixmap picture;
  if (settings.IsMounted()) {
    EngineData& model = settings.ModelRef();
    AddNotification(model, 4, 1, false, {}, "The device has been offline for 3 days", 0);
    AddNotification(model, 0, 0, false, {}, "The service log is larger than 3 MB", 0);
    AddNotification(model, 6, 2, false, {1, 0, 1}, "The device is back online", kEventFlagNotification);
    AddNotification(model, 0, 50, false, {}, "The task deadline has passed", kEventFlagNotSystem);
    AddNotification(model, 9, 2, false, {}, "Disk C: is almost full", kEventFlagHandled);
    static ConsoleServices services;  // nothing leaves the process
    static RecordingMessages messages;
    TovaOrder record;
    TovaActiveEditor entry;
    entry.record = &record;
    switch (which) {
      case ToolSnapshot::kNotificationsOverview:
      case ToolSnapshot::kNotificationsSetup: {
        entry.group = 18;
        TNotificationCenter window(entry, services, settings);
        window.HandleOrder({18, 1, 0, 0});
        if (which == ToolSnapshot::kNotificationsOverview) {
          window.ShowIgnored().trigger();
          window.SelectRow(4);
        } else {
          window.Tabs().setCurrentIndex(TNotificationCenter::kSetup);
        }
        picture = Grab(window);
        window.hide();
        break;
      }
      case ToolSnapshot::kTcpPortEditor: {
        entry.group = 21;
        TTCPPortEditor window(entry, services, settings);
        window.HandleOrder({21, 1, 0, 0});
        window.SelectPort(3389);
        picture = Grab(window);
        window.hide();
        break;
      }
      case ToolSnapshot::kSmtpTest: {
        ScriptedSmtpServer server;
        if (!server.Start()) break;
        TSMTPTest window(messages, settings);
        window.Prepare("127.0.0.1", "monitor@corp.local", "Quorvantis", server.Port(), -1);
        window.TestReceiver().setText(QStringLiteral("ops@corp.local"));
        window.show();
        window.TestSMTPClick();
        for (int i = 0; i < 1000 && window.Testing(); ++i) {
          QCoreApplication::processEvents();
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        picture = Grab(window);
        window.hide();
        break;
      }
      case ToolSnapshot::kNetToolsWol: {
        entry.group = 15;
        TNetTools window(entry, services, settings);
        window.HandleOrder({15, 11, 0, 0, std::make_shared<std::string>("00-1C-42-0A-BB-01;pc-lab-07;nonsense")});
        window.WOL_Subnet().setText(QStringLiteral("127.0.0.1"));
        window.WOL_RepeatCount().setValue(2);
        window.PerformClick();
        picture = Grab(window);
        window.hide();
        break;
      }
      case ToolSnapshot::kPingPasses: {
        static ManualClock clock;
        ConsoleServices timed = services;
        timed.clock = &clock;
        entry.group = 10;
        TPingAndScan window(entry, timed, settings);
        window.HandleOrder({10, 11, 0, 0, std::make_shared<std::string>("pc-lab-07;srv-files")});
        window.PingRetry().setValue(5);
        window.ExecuteItClick();
        for (uint32_t pass = 1; pass <= 5 && window.Running(); ++pass) {
          BatchQuery& job = *window.Job();
          const bool timeout = pass == 3;
          job.Results = {timeout ? 1u : ((10 + pass) << 16) + 2, 0x0A00000A, 0xFFFFFFFFu, 0, 0, 0,
                         ((20 + pass) << 16) + 2, 0x0B00000A, 0xFFFFFFFFu, 0, 0, 0};
          job.LastChange = DateTime(45000.0 + pass);
          job.TargetCount = job.TargetsDone = 2;
          job.JobStatus = kJobFinished;
          clock.Advance(std::chrono::seconds(3));
          window.Timer1Timer();
        }
        window.Results().View().expandAll();
        picture = Grab(window);
        window.hide();
        break;
      }
      case ToolSnapshot::kPortScan: {
        entry.group = 10;
        TPingAndScan window(entry, services, settings);
        window.HandleOrder({10, 1, 0, 0});
        window.SearchForPC().setEditText(QStringLiteral("srv-files"));
        window.RangeFrom().setValue(79);
        window.RangeTo().setValue(82);
        window.ExecuteItClick();
        BatchQuery& job = *window.Job();
        // An abort: two ports answered, the others were never probed.
        job.Results = {(79u << 16) | 3, (80u << 16) | 1, 0, 0};
        job.LastChange = DateTime(45000.0);
        job.JobFlags |= kJobAbortRequested;
        job.JobStatus = kJobFinished;
        window.Timer1Timer();
        window.Results().View().expandAll();
        picture = Grab(window);
        window.hide();
        break;
      }
      case ToolSnapshot::kSnmpBrowser: {
        entry.group = 14;
        TSNMPBrowser window(entry, services, settings);
        window.HandleOrder({14, 2, 0, 0, std::make_shared<std::string>(".1.3.6.1.2.1.1|public")});
        window.SearchForPC().setEditText(QStringLiteral("srv-files;pc-lab-07"));
        window.RunClick();
        AnswerBrowse(*window.Job(), [](WMIBrowseObject& o) {
          if (o.TargetName != "srv-files") {
            o.State = -1;
            return;
          }
          o.State = 1;
          o.SnmpResult = std::make_unique<SNMP_Entry>(".1.3.6.1.2.1.1");
          const char* values[][3] = {{".1.3.6.1.2.1.1.1", "sysDescr", "Linux srv-files 6.1.0 x86_64"},
                                     {".1.3.6.1.2.1.1.3", "sysUpTime", "12 days, 4:11:05.17"},
                                     {".1.3.6.1.2.1.1.5", "sysName", "srv-files"}};
          for (const auto& value : values) {
            auto entry = std::make_unique<SNMP_Entry>(value[0], SNMP_Entry::kWalked);
            entry->index = ".0";
            entry->name = value[1];
            entry->value = value[2];
            if (SNMP_Entry::Insert(o.SnmpResult.get(), entry.get())) entry.release();
          }
        });
        window.Timer1Timer();
        picture = Grab(window);
        window.hide();
        break;
      }
      case ToolSnapshot::kWmiBrowser: {
        entry.group = 4;
        TWMIBrowser window(entry, services, settings);
        window.HandleOrder({4, 1, 0, 0});
        window.SearchForPC().setEditText(QStringLiteral("srv-files;pc-lab-07"));
        window.RunClick();
        AnswerBrowse(*window.Job(), [](WMIBrowseObject& o) {
          if (o.TargetName != "srv-files") {
            o.State = static_cast<int32_t>(0x80070005);
            return;
          }
          o.State = 1;
          o.ResultLines = {"instance of Win32_Share\n{\n\tName = \"C$\";\n\tPath = \"C:\\\\\";\n\tType = 2147483648;\n};",
                           "instance of Win32_Share\n{\n\tName = \"Public\";\n\tDescription = \"Team files\";\n};"};
        });
        window.Timer1Timer();
        picture = Grab(window);
        window.hide();
        break;
      }
      case ToolSnapshot::kCounterDialog:
      case ToolSnapshot::kConnectAs:
        break;
    }
  }
  settings.Shutdown(true);
  return picture;
}

}  // namespace qv::test
