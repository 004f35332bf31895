// Whole engine cycles with a port monitor's event, a mail response and a
// program response against a real SMTP server (aiosmtpd) on loopback: the
// program gets its arguments, the mail is delivered; with the server down
// the mail waits in "Queue" and the next cycle delivers it late, once.
//
// MailCycleTest puts the event a port monitor raises for a closed loopback
// port into the model from its own scan stage; MosswickCycleTest runs the
// mosswick program, whose scan phase finds the device in a hosts file and
// whose worker runs the port monitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/base/comma_text.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "engine/events/event_processing.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/events/response_recorder.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/run_command.h"
#include "tests/support/smtp_test_server.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class MailCycleTest : public test::EngineTest {
 protected:
  void SetUp() override {
    if (!test::PythonSmtpServer::Available()) GTEST_SKIP() << "python3 with aiosmtpd is not available";
    NameDatabase();
    fs::create_directories(alarms_);
  }

  void PointMailAt(int port) {
    RegistryValues values;
    values.Set("SMTP_Server", RegistryValue::String("127.0.0.1"));
    values.Set("SMTP_Port", RegistryValue::Int32(port));
    values.Set("SMTP_Sender", RegistryValue::String("engine@example.com"));
    values.Set("SMTP_SendSingle", RegistryValue::Int32(0));
    values.Set("SMTP_RequireTLS", RegistryValue::Int32(0));
    Put(test::kServiceKey, values);
  }

  // The model of the first cycle: pc1 with a port monitor and its two
  // responses; every cycle's scan finds port `closedPort_` closed.
  ScanningEngineSetup CycleSetup() {
    ScanningEngineSetup setup = EngineSetup();
    setup.stages.scanDevices = [this](ScanningEngine& engine, int64_t) {
      EngineData& model = engine.Model();
      model.store.engineOptions |= kEngineOptionEventFile | kEngineOptionServiceLog;
      model.store.informationLogTargets = 0xFFFF;
      if (model.FindNode(nullptr, 10, false) == nullptr) AddRecords(model);
      auto event = std::make_unique<EventObject>(1, 10, false, kMonitorKindPort);
      event->SetData({closedPort_});
      model.Events().push_back(std::move(event));
      ProcessEvents(engine);
    };
    return setup;
  }

  void AddRecords(EngineData& model) {
    auto pc = std::make_unique<DynamicData>(test::MakeNode(10, "pc1", 1, 0xFFFF));
    pc->monitorIds[0] = 1;
    pc->responseIds[0] = 2;
    pc->responseIds[1] = 3;
    model.AppendDevice(std::move(pc));
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().id = 1;
    monitor->Image().kind = kMonitorKindPort;
    monitor->Image().severity = 70;
    monitor->SetName("web port");
    monitor->SetPort(0, static_cast<uint16_t>(closedPort_), true);
    model.InsertMonitorAtHead(std::move(monitor));
    for (int16_t id : {int16_t{3}, int16_t{2}}) {
      auto response = std::make_unique<ResponseObject>();
      response->Image().id = id;
      response->Image().severity = 1;
      response->Image().options = kResponseTriggerSeverity;
      if (id == 2) {
        response->Image().kind = kResponseKindMail;
        response->SetName("Mail ops");
        response->SetTargets("ops@example.com");
      } else {
        response->Image().kind = kResponseKindProcess;
        response->SetName("Alarm");
        response->SetProcess(test::ResponseRecorderPath(), alarms_.string(), "%device %severity");
      }
      model.InsertResponseAtHead(std::move(response));
    }
  }

  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    return names;
  }

  fs::path alarms_ = home_.Path() / "alarms";
  fs::path mailbox_ = home_.Path() / "mailbox";
  fs::path queue_ = home_.Path() / "mail";
  int closedPort_ = test::UnusedLoopbackTcpPort();
};

TEST_F(MailCycleTest, TheServerGetsTheMailAndTheProgramItsArguments) {
  test::PythonSmtpServer server;
  std::string error;
  ASSERT_TRUE(server.Start(test::TestServerScript("mail_server.py"), {"--mailbox", mailbox_.string()}, &error))
      << error;
  PointMailAt(server.Port());
  ASSERT_EQ(RunCycle(CycleSetup()), 0) << ReadFile(LogPath());

  const auto mails = test::MaildirMessages(mailbox_);
  ASSERT_EQ(mails.size(), 1u) << ReadFile(LogPath());
  EXPECT_NE(mails[0].find("Subject: [Events]: 'Mail ops'"), std::string::npos);
  EXPECT_NE(mails[0].find("pc1"), std::string::npos);
  const auto records = test::RecorderRecords(alarms_);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].arguments, (std::vector<std::string>{"pc1", "70"}));
  EXPECT_EQ(Names(queue_ / "Success").size(), 1u);
  EXPECT_TRUE(Names(queue_ / "Queue").empty());
}

TEST_F(MailCycleTest, AMailThatFindsTheServerDownIsDeliveredLateByTheNextCycle) {
  test::PythonSmtpServer server;
  std::string error;
  const int port = test::UnusedLoopbackTcpPort();
  PointMailAt(port);
  ASSERT_EQ(RunCycle(CycleSetup()), 0) << ReadFile(LogPath());
  ASSERT_EQ(Names(queue_ / "Queue").size(), 1u) << ReadFile(LogPath());
  EXPECT_NE(ReadFile(LogPath()).find("Could not send mail to 'ops@example.com'"), std::string::npos);

  ASSERT_TRUE(server.Start(test::TestServerScript("mail_server.py"), {"--mailbox", mailbox_.string()}, &error, port))
      << error;
  ASSERT_EQ(RunCycle(CycleSetup()), 0) << ReadFile(LogPath());
  EXPECT_TRUE(Names(queue_ / "Queue").empty());
  const auto delivered = Names(queue_ / "Success");
  ASSERT_EQ(delivered.size(), 2u) << "this cycle's mail and the late one";
  EXPECT_EQ(std::count_if(delivered.begin(), delivered.end(),
                          [](const std::string& n) { return n.find(".Late.") != std::string::npos; }),
            1);
  EXPECT_EQ(test::MaildirMessages(mailbox_).size(), 2u);
  EXPECT_NE(ReadFile(LogPath()).find("1 mails were delivered late to the mailserver"), std::string::npos);

  // A third cycle delivers its own mail and nothing twice.
  ASSERT_EQ(RunCycle(CycleSetup()), 0);
  EXPECT_EQ(test::MaildirMessages(mailbox_).size(), 3u);
}

// The mosswick program: pc1 (a hosts line on loopback) with a port monitor
// on a closed port, a mail response and a program response.
class MosswickCycleTest : public MailCycleTest {
 protected:
  void SetUp() override {
    MailCycleTest::SetUp();
    if (IsSkipped()) return;
    std::ofstream(Folder() + "hosts") << "127.0.1.5 pc1\n";
    ::setenv("QUORVANTIS_HOSTS_FILE", (Folder() + "hosts").c_str(), 1);
    test::DatabaseBuilder builder;
    builder.settings.discoveryOptions = kDiscoveryHostsFile;
    builder.settings.logLevel = 9;
    builder.settings.engineOptions |= kEngineOptionEventFile | kEngineOptionServiceLog;
    builder.settings.informationLogTargets = 0xFFFF;
    DynamicData pc = test::MakeNode(10, "pc1", 1, 0xFFFF);
    pc.plus.identity.ipv4 = 0x7F000105;
    pc.monitorIds[0] = 1;
    pc.responseIds[0] = 2;
    pc.responseIds[1] = 3;
    builder.AddNode(pc);
    EngineData scratch;
    AddRecords(scratch);
    for (const MonitorObject* m = scratch.FirstMonitor(); m != nullptr; m = m->Next()) {
      MonitorObject copy;
      copy.Image() = m->Image();
      copy.Image().options |= kMonitorAlsoOffline;  // whether or not ICMP answers here
      builder.AddMonitor(copy);
    }
    for (const ResponseObject* r = scratch.FirstResponse(); r != nullptr; r = r->Next()) builder.AddResponse(*r);
    builder.settings.highestRecordId = 10;
    builder.settings.highestMonitorId = 1;
    builder.settings.highestResponseId = 3;
    ASSERT_EQ(builder.Write(DatabasePath()), 1);
  }
  void TearDown() override { ::unsetenv("QUORVANTIS_HOSTS_FILE"); }

  int RunEngine() { return test::RunCommand(test::BuiltProgram("engine/mosswick"), {}).exitCode; }
};

TEST_F(MosswickCycleTest, APortMonitorsEventIsMailedAndStartsTheProgram) {
  test::PythonSmtpServer server;
  std::string error;
  const int port = test::UnusedLoopbackTcpPort();
  PointMailAt(port);
  ASSERT_EQ(RunEngine(), 0) << ReadFile(LogPath());
  // The closed port's event (and, when pc1 does not answer a ping here, its
  // offline event too) each start the program and each make a mail.
  const auto records = test::RecorderRecords(alarms_);
  ASSERT_FALSE(records.empty()) << ReadFile(LogPath());
  for (const auto& record : records) {
    ASSERT_FALSE(record.arguments.empty());
    EXPECT_EQ(record.arguments[0], "pc1");
  }
  const size_t queued = Names(queue_ / "Queue").size();
  EXPECT_EQ(queued, records.size()) << "the server is down: every mail waits";

  ASSERT_TRUE(server.Start(test::TestServerScript("mail_server.py"), {"--mailbox", mailbox_.string()}, &error, port))
      << error;
  ASSERT_EQ(RunEngine(), 0) << ReadFile(LogPath());
  EXPECT_TRUE(Names(queue_ / "Queue").empty());
  const auto delivered = Names(queue_ / "Success");
  const auto late = std::count_if(delivered.begin(), delivered.end(),
                                  [](const std::string& n) { return n.find(".Late.") != std::string::npos; });
  EXPECT_EQ(static_cast<size_t>(late), queued) << "each waiting mail delivered once";
  const auto mails = test::MaildirMessages(mailbox_);
  EXPECT_EQ(mails.size(), delivered.size());
  EXPECT_GT(mails.size(), queued) << "and this cycle's own";
  for (const auto& mail : mails) EXPECT_NE(mail.find("Subject: [Events]: 'Mail ops'"), std::string::npos);
}

}  // namespace
}  // namespace qv
