// An engine with a freshly created database and a small model for the
// tests of the event step, the event mails, the user monitors and the
// heartbeat: helpers add devices, users, domains, monitors, responses and
// events, and point the mail settings at a loopback server.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "engine/core/scanning_engine.h"
#include "engine/cycle/default_cycle_stages.h"
#include "engine/database/database_sections.h"
#include "tests/engine/engine_fixture.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/smtp_test_server.h"

namespace qv::test {

class EventStepTest : public EngineTest {
 protected:
  void SetUp() override {
    NameDatabase();
    engine_ = NewEngine();
  }

  std::unique_ptr<ScanningEngine> NewEngine(ScanningEngineSetup setup = {}, bool load = true) {
    if (!setup.serverProbe) {
      ScanningEngineSetup base = EngineSetup();
      setup.serverProbe = base.serverProbe;
    }
    if (!setup.stages.mount) setup.stages = DefaultCycleStages();
    auto engine = std::make_unique<ScanningEngine>(std::move(setup));
    if (load) {
      // Each engine starts with a new database; one left open by an engine
      // before it was never completed.
      std::filesystem::remove(DatabasePath());
      std::string log;
      const int32_t loaded = LoadDatabaseSections(engine->Model(), engine->Database(), engine->Tables(), log,
                                                  DatabasePath());
      EXPECT_GE(loaded, 1) << log;
    }
    EngineDataStore& store = engine->Model().store;
    store.engineOptions |= kEngineOptionEventFile | kEngineOptionServiceLog | kEngineOptionNotifications;
    store.logLevel = 9;
    store.informationLogTargets = 0xFFFF;
    store.mailTargets = 0xFFFF;
    engine->Model().cycleTimeTag = TimeTag::FromRaw(TimeTag::Pack(DateTime::Now())).Raw();
    ServiceSettings& s = engine->Settings().Settings();
    s.smtpServer = "127.0.0.1";
    s.smtpPort = 1;
    s.smtpSender = "engine@example.com";
    s.smtpFromName = "Quorvantis";
    s.smtpSendSingle = false;
    s.smtpRequireTls = false;
    engine->MailSender()->SetTransportSettings({false, true, ""});
    return engine;
  }

  EngineData& Model() { return engine_->Model(); }
  ServiceSettings& Settings() { return engine_->Settings().Settings(); }

  void MailTo(const ScriptedSmtpServer& server) { Settings().smtpPort = server.Port(); }
  static std::unique_ptr<ScriptedSmtpServer> StartServer(ScriptedSmtpServer::Options options = {}) {
    auto server = std::make_unique<ScriptedSmtpServer>(options);
    std::string error;
    EXPECT_TRUE(server->Start(&error)) << error;
    return server;
  }

  DynamicData* Device(uint32_t id, const std::string& name, uint16_t domain = 0xFFFF) {
    return Model().AppendDevice(std::make_unique<DynamicData>(MakeNode(id, name, 1, domain)));
  }
  DynamicData* User(uint32_t id, const std::string& name, uint16_t domain = 0xFFFE) {
    return Model().AppendUser(std::make_unique<DynamicData>(MakeNode(id, name, 0, domain)));
  }
  DomainWorkGroup* Domain(int16_t id, const std::string& name, const std::string& suffix = "") {
    auto domain = std::make_unique<DomainWorkGroup>(name, id, nullptr);
    if (!suffix.empty()) domain->SetDnsSuffix(suffix);
    return Model().AppendDomain(std::move(domain));
  }
  MonitorObject* Monitor(int16_t id, const std::string& name, uint8_t kind = kMonitorKindPort, uint8_t severity = 50,
                         uint32_t options = 0) {
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().id = id;
    monitor->Image().kind = kind;
    monitor->Image().severity = severity;
    monitor->Image().options = options;
    monitor->SetName(name);
    return Model().InsertMonitorAtHead(std::move(monitor));
  }
  // A response that answers every event of severity 1 or more; the model's
  // response chain keeps the order of the calls.
  ResponseObject* Response(int16_t id, const std::string& name, uint8_t kind, const std::string& targets,
                           uint32_t options = 0) {
    auto response = std::make_unique<ResponseObject>();
    response->Image().id = id;
    response->Image().kind = kind;
    response->Image().severity = 1;
    response->Image().options = kResponseTriggerSeverity | options;
    response->Image().mailPort = 25;
    response->SetName(name);
    response->SetTargets(targets);
    ResponseObject* raw = response.get();
    ResponseObject* last = Model().FirstResponse();
    if (last == nullptr) {
      Model().SetResponseChain(std::move(response));
    } else {
      while (last->Next() != nullptr) last = last->Next();
      last->SetNext(std::move(response));
    }
    return raw;
  }
  static void Assign(DynamicData* node, std::vector<int16_t> monitors, std::vector<int16_t> responses) {
    for (size_t i = 0; i < monitors.size(); ++i) node->monitorIds[i] = monitors[i];
    for (size_t i = 0; i < responses.size(); ++i) node->responseIds[i] = responses[i];
  }
  EventObject* Event(int16_t monitor, uint32_t source, uint8_t kind = kMonitorKindPort,
                     std::vector<int32_t> data = {80}) {
    auto event = std::make_unique<EventObject>(static_cast<uint32_t>(monitor), source, false, kind);
    event->SetData(std::move(data));
    event->SetTime(TimeTag::FromRaw(Model().cycleTimeTag));
    EventObject* raw = event.get();
    Model().Events().push_back(std::move(event));
    return raw;
  }

  // The mails waiting in "Queue" below the default queue folder.
  int CountQueued() const {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(home_.Path() / "mail" / "Queue", error)) {
      if (entry.is_regular_file()) ++count;
    }
    return count;
  }

  std::string EventLog() const { return ReadFile(Folder() + "net_events.csv"); }
  std::string EngineLog() const { return ReadFile(LogPath()); }

  std::unique_ptr<ScanningEngine> engine_;
};

}  // namespace qv::test
