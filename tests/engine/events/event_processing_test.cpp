// The event step over a real database: repeats and ended events, matching
// through device and domain responses and pairings, the event log codes,
// the stored events record (in place, anew, failing), and what each kind of
// response does (mail, log with syslog, a program, a shutdown that shuts
// nothing down).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/comma_text.h"
#include "common/connectors/smtp_sender.h"
#include "common/model/engine_data_events.h"
#include "common/presentation/query_evaluation.h"
#include "common/records/pairings.h"
#include "engine/core/engine_fatal_stop.h"
#include "engine/core/engine_log.h"
#include "engine/events/event_processing.h"
#include "platform/syslog_writer.h"
#include "tests/engine/events/event_step_fixture.h"
#include "tests/engine/events/response_recorder.h"
#include "tests/support/syslog_receiver.h"

namespace qv {
namespace {

constexpr uint32_t kResponded = 1u << 1;
constexpr uint32_t kRepeated = 1u << 2;
constexpr uint32_t kKept = 1u << 30;

class EventProcessingTest : public test::EventStepTest {
 protected:
  std::unique_ptr<EventObject> Previous(int16_t monitor, uint32_t source, uint8_t occurrences, uint32_t flags,
                                        std::vector<int32_t> data = {80}) {
    auto event = std::make_unique<EventObject>(static_cast<uint32_t>(monitor), source, false, kMonitorKindPort);
    event->SetData(std::move(data));
    event->SetOccurrences(occurrences);
    event->SetFlags(flags);
    event->SetTime(TimeTag::FromRaw(TimeTag::Pack(DateTime(DateTime::Now().Value() - 1.0))));
    return event;
  }
  const EventObject* Find(uint32_t monitor, uint32_t source, bool notification) {
    for (const auto& e : Model().Events()) {
      if (e->MonitorId() == monitor && e->Source() == source && IsNotificationEvent(*e) == notification) {
        return e.get();
      }
    }
    return nullptr;
  }
};

TEST_F(EventProcessingTest, RepeatsCarryTimeAndCountAndEndedEventsBecomeNotifications) {
  DynamicData* pc = Device(10, "pc1");
  Monitor(1, "web", kMonitorKindPort, 50, kMonitorNotifyWhenCleared);
  Assign(pc, {1}, {});
  Event(1, 10, kMonitorKindPort, {80});
  Event(1, 10, kMonitorKindPort, {443});
  Event(1, 10, kMonitorKindPort, {25});
  auto& previous = engine_->LastScanEvents();
  previous.push_back(Previous(1, 10, 4, kEventFlagHandled | kEventFlagDeleted, {80}));
  previous.push_back(Previous(1, 10, 255, kEventFlagDeleted | kKept, {443}));
  previous.push_back(Previous(1, 10, 2, kEventFlagDeleted | (1u << 6), {8080}));   // ended, asks for a notice
  previous.push_back(Previous(1, 10, 2, kEventFlagDeleted | (1u << 6) | kKept, {8081}));  // kept: no notice
  const TimeTag earlier = previous[0]->Time();

  EXPECT_EQ(ProcessEvents(*engine_), 1);

  const auto& events = Model().Events();
  const auto withData = [&](int32_t value) -> const EventObject* {
    for (const auto& e : events) {
      if (!e->Data().empty() && e->Data()[0] == value) return e.get();
    }
    return nullptr;
  };
  ASSERT_NE(withData(80), nullptr);
  EXPECT_EQ(withData(80)->Occurrences(), 5);
  EXPECT_EQ(withData(80)->Time().Raw(), earlier.Raw());
  EXPECT_TRUE(withData(80)->HasFlag(kRepeated));
  EXPECT_TRUE(withData(80)->HasFlag(kEventFlagHandled)) << "the handled state carries over";
  EXPECT_TRUE(previous[0]->HasFlag(kRepeated));
  EXPECT_EQ(withData(443)->Occurrences(), 255);
  EXPECT_TRUE(withData(443)->HasFlag(kKept)) << "bit 30 carries over";
  EXPECT_FALSE(withData(25)->HasFlag(kRepeated));
  EXPECT_TRUE(withData(25)->HasFlag(1u << 6)) << "monitor bits are copied into the event";
  EXPECT_TRUE(withData(25)->HasFlag(1u << 7)) << "bit 7 is the monitor's notify-user bit inverted";

  const EventObject* ended = withData(8080);
  ASSERT_NE(ended, nullptr);
  EXPECT_TRUE(ended->HasFlag(kEventFlagNotification));
  EXPECT_TRUE(ended->HasFlag(kEventFlagNotificationKind));
  EXPECT_EQ(withData(8081), nullptr);
  EXPECT_NE(EngineLog().find("Found 2 repeated events"), std::string::npos);
}

TEST_F(EventProcessingTest, ARecordCountsTheOpenNotificationsOfTheCycleOnly) {
  DynamicData* pc1 = Device(10, "pc1");
  DynamicData* pc2 = Device(11, "pc2");
  DynamicData* user = User(20, "ann");
  pc2->notificationCount = 7;  // left by an earlier cycle
  const auto notification = [this](uint32_t source, bool handled = false) {
    EventObject* event = Event(0, source, kEventKindNotification, {});
    if (handled) event->SetFlag(kEventFlagHandled, true);
  };
  struct Cycle {
    std::vector<std::pair<uint32_t, bool>> notifications;  // (source, handled)
    int pc1, pc2, user;
  };
  const Cycle cycles[] = {
      {{{10, false}, {10, false}, {11, true}, {20, false}}, 2, 0, 1},
      // The next cycle's list holds only its own notifications (the engine
      // does not carry the earlier ones over): the counts follow it.
      {{{10, false}}, 1, 0, 0},
      {{}, 0, 0, 0},
  };
  int number = 0;
  for (const Cycle& cycle : cycles) {
    SCOPED_TRACE("cycle " + std::to_string(++number));
    Model().Events().clear();
    for (const auto& [source, handled] : cycle.notifications) notification(source, handled);
    EXPECT_EQ(ProcessEvents(*engine_), 1);
    EXPECT_EQ(pc1->notificationCount, cycle.pc1);
    EXPECT_EQ(pc2->notificationCount, cycle.pc2);
    EXPECT_EQ(user->notificationCount, cycle.user);
  }
}

TEST_F(EventProcessingTest, ResponsesComeFromTheDeviceItsDomainAndTheirPairings) {
  DomainWorkGroup* corp = Domain(5, "corp");
  corp->optionsB |= 1u << 7;
  corp->responseIds[0] = 3;
  DynamicData* pc1 = Device(10, "pc1", 5);
  DynamicData* pc2 = Device(11, "pc2", 5);
  DynamicData* pc3 = Device(12, "pc3", 5);
  pc1->flags |= kDdInheritResponses;
  pc2->flags &= ~kDdInheritResponses;
  pc3->optionsB &= ~kDdOptionBResponses;  // responses off on this device
  Monitor(1, "web");
  Response(2, "own", kResponseKindLog, "");
  Response(3, "from the domain", kResponseKindLog, "");
  Response(4, "paired only", kResponseKindLog, "", kResponseApprovedPairsOnly);
  Response(5, "paused", kResponseKindLog, "", kResponsePaused);
  // Option bit 4 is the response's own mail server; it restricts nothing.
  Response(6, "own server", kResponseKindMail, "ops@example.com", kResponseOwnMailServer);
  Assign(pc1, {1}, {2, 4, 5});
  Assign(pc2, {1}, {2, 4, 6});
  Assign(pc3, {1}, {2});
  ASSERT_EQ(Pairings::Add(Model().PairingChain(), 10, false, 4, 1), 1);
  EventObject* e1 = Event(1, 10);
  EventObject* e2 = Event(1, 11);
  EventObject* e3 = Event(1, 12);

  std::vector<std::string> lines;
  std::vector<uint8_t> record;
  MatchEventsToResponses(*engine_, lines, record);

  const auto sources = [&](int16_t id) {
    std::vector<uint32_t> out;
    for (const auto& m : Model().FindResponse(id, false)->Matches()) out.push_back(m.source);
    return out;
  };
  EXPECT_EQ(sources(2), (std::vector<uint32_t>{10, 11}));
  EXPECT_EQ(sources(3), (std::vector<uint32_t>{10})) << "only pc1 inherits its domain's responses";
  EXPECT_EQ(sources(4), (std::vector<uint32_t>{10})) << "only pc1 has the pairing";
  EXPECT_TRUE(sources(5).empty());
  EXPECT_EQ(sources(6), (std::vector<uint32_t>{11})) << "no pairing needed";
  EXPECT_TRUE(e1->HasFlag(kResponded));
  EXPECT_TRUE(e2->HasFlag(kResponded));
  EXPECT_FALSE(e3->HasFlag(kResponded));
  // A pairing for the domain serves every member.
  ASSERT_EQ(Pairings::Add(Model().PairingChain(), 5, true, 4, 1), 1);
  for (ResponseObject* r = Model().FirstResponse(); r != nullptr; r = r->Next()) r->Matches().clear();
  MatchEventsToResponses(*engine_, lines, record);
  EXPECT_EQ(sources(4), (std::vector<uint32_t>{10, 11}));
}

// A monitor's allowed failures hold its responses back until it has failed
// more often in a row than it allows; the count follows the monitor on its
// source from cycle to cycle, whatever values fail, and restarts after a
// cycle without its event.
TEST_F(EventProcessingTest, ResponsesWaitUntilTheMonitorFailedMoreOftenThanItAllows) {
  struct FailureCase {
    const char* what;
    uint8_t allowed;
    bool earlier;             // last cycle had an event of this monitor
    uint32_t earlierSource;   // 0: the same source
    uint8_t earlierFailures;  // that event's failures before it
    bool earlierNotification;
    std::vector<int32_t> earlierData;
    uint8_t kind;
    uint8_t failuresBefore;
    bool responded;
  };
  const std::vector<FailureCase> cases = {
      {"none allowed: the first failure responds", 0, false, 0, 0, false, {}, kMonitorKindPort, 0, true},
      {"one allowed: the first failure waits", 1, false, 0, 0, false, {}, kMonitorKindPort, 0, false},
      {"one allowed: the second failure responds, other ports failing", 1, true, 0, 0, false, {443},
       kMonitorKindPort, 1, true},
      {"two allowed: the second failure waits", 2, true, 0, 0, false, {80}, kMonitorKindPort, 1, false},
      {"three allowed: the fourth failure responds", 3, true, 0, 2, false, {80}, kMonitorKindPort, 3, true},
      {"another source's failure does not count", 1, true, 99, 4, false, {80}, kMonitorKindPort, 0, false},
      {"a notification of the monitor is no failure", 1, true, 0, 4, true, {80}, kMonitorKindPort, 0, false},
      {"the count stays at 255", 255, true, 0, 255, false, {80}, kMonitorKindPort, 255, true},
      {"another address of a range restarts the count", 1, true, 0, 3, false, {80, 0x7F000002},
       kMonitorKindIpRange, 0, false},
      {"the same address of a range continues it", 1, true, 0, 3, false, {80, 0x7F000001}, kMonitorKindIpRange, 4,
       false},
  };
  Response(1, "log", kResponseKindLog, "");
  std::vector<EventObject*> made;
  for (size_t i = 0; i < cases.size(); ++i) {
    const FailureCase& c = cases[i];
    const auto id = static_cast<int16_t>(i + 1);
    const auto source = static_cast<uint32_t>(100 + i);
    DynamicData* pc = Device(source, "failing" + std::to_string(i));
    Monitor(id, "monitor" + std::to_string(i), c.kind)->Image().allowedFailures = c.allowed;
    Assign(pc, {id}, {1});
    made.push_back(Event(id, source, c.kind,
                         c.kind == kMonitorKindIpRange ? std::vector<int32_t>{80, 0x7F000001} : std::vector<int32_t>{80}));
    if (c.earlier) {
      auto before = Previous(id, c.earlierSource != 0 ? c.earlierSource : source, 0, kEventFlagDeleted, c.earlierData);
      before->SetKind(c.kind);
      before->SetFailuresBefore(c.earlierFailures);
      if (c.earlierNotification) before->SetFlags(before->Flags() | kEventFlagNotification);
      engine_->LastScanEvents().push_back(std::move(before));
    }
  }

  EXPECT_EQ(ProcessEvents(*engine_), 1);

  for (size_t i = 0; i < cases.size(); ++i) {
    const FailureCase& c = cases[i];
    EXPECT_EQ(made[i]->FailuresBefore(), c.failuresBefore) << c.what;
    if (c.kind == kMonitorKindPort) { EXPECT_EQ(made[i]->HasFlag(kResponded), c.responded) << c.what; }
  }
}

TEST_F(EventProcessingTest, EventLinesCarryTheirCodes) {
  DynamicData* pc = Device(10, "pc1");
  Monitor(1, "quiet");
  Monitor(2, "loud", kMonitorKindPort, 50, kMonitorWriteEventLog);
  Assign(pc, {1, 2}, {});
  struct Case {
    const char* what;
    std::function<EventObject*()> make;
    const char* code;  // in the notice list; null: none
  };
  const std::vector<Case> cases = {
      {"a monitor that does not ask for the event log", [&] { return Event(1, 10); }, nullptr},
      {"a monitor that asks for it", [&] { return Event(2, 10); }, "20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine_->Notices().clear();
    EventObject* event = c.make();
    EXPECT_EQ(LogEvent(*engine_, Model().FindMonitor(static_cast<int16_t>(event->MonitorId()), false, false, false),
                       event, "pc1", nullptr),
              1);
    if (c.code == nullptr) {
      EXPECT_TRUE(engine_->Notices().empty());
    } else {
      ASSERT_EQ(engine_->Notices().size(), 1u);
      EXPECT_EQ(engine_->Notices()[0].first, c.code);
    }
  }
  // A notification is code 30; it is noted only with option bit 13.
  Model().store.engineOptions |= 1u << 13;
  engine_->Notices().clear();
  auto notice = std::make_unique<EventObject>(kEventKindNotification, "disk almost full");
  EXPECT_EQ(LogEvent(*engine_, nullptr, notice.get(), "", nullptr), 1);
  ASSERT_EQ(engine_->Notices().size(), 1u);
  EXPECT_EQ(engine_->Notices()[0].first, "30");

  EXPECT_EQ(LogEvent(*engine_, nullptr, nullptr, "", nullptr), -2);
  Model().store.engineOptions &= ~(kEngineOptionEventFile | kEngineOptionServiceLog);
  EXPECT_EQ(LogEvent(*engine_, nullptr, notice.get(), "", nullptr), -1);
  EXPECT_NE(EventLog().find("pc1"), std::string::npos);
}

// The event file's target word ("Event file" of the notification centre)
// decides which notifications reach <db>_events.csv and a device's own
// Events.csv; monitor events are written whatever it says.
TEST_F(EventProcessingTest, TheEventFilesTakeTheNotificationsTheirTargetWordNames) {
  Settings().databaseScript = Folder() + "script/";
  Model().store.engineOptions |= kEngineOptionPerNodeFolders;
  DynamicData* pc = Device(10, "pc1");
  pc->optionsB |= 1u << 15;  // writes its own event file
  User(20, "ann");
  Monitor(1, "web");
  Assign(pc, {1}, {});
  const std::string deviceFile = DeviceLogFolder(*engine_, *pc) + "Events.csv";
  const auto lines = [](const std::string& text, const std::string& part) {
    int count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
  };
  struct Case {
    const char* what;
    uint32_t targets;
    bool device, user, system;
  };
  const Case cases[] = {
      {"the new block's word", 0x3373, true, true, true},
      {"user notifications only", 0x2 | 0x40, false, true, true},
      {"device notifications, no system ones", 0x2 | 0x20 | 0x80, true, false, false},
      {"no notifications", 0x20 | 0x40 | 0x100, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Folder() + "net_events.csv");
    std::filesystem::remove(deviceFile);
    Model().store.eventFileTargets = c.targets;
    Model().Events().clear();
    Event(1, 10);
    Event(0, 10, kEventKindNotification, {});
    Event(0, 20, kEventKindNotification, {});
    Model().Events().push_back(std::make_unique<EventObject>(kEventKindNotification, "disk almost full"));
    EXPECT_EQ(ProcessEvents(*engine_), 1);
    const std::string log = EventLog();
    EXPECT_EQ(lines(log, "pc1"), c.device ? 2 : 1) << log;
    EXPECT_EQ(lines(log, "ann"), c.user ? 1 : 0) << log;
    EXPECT_EQ(lines(log, "disk almost full"), c.system ? 1 : 0) << log;
    EXPECT_EQ(lines(ReadFile(deviceFile), "pc1"), c.device ? 2 : 1);
  }
}

TEST_F(EventProcessingTest, TheEventsRecordIsRewrittenInPlaceOrInsertedAnew) {
  DynamicData* pc = Device(10, "pc1");
  Monitor(1, "web");
  Assign(pc, {1}, {});
  Event(1, 10);
  ProcessEvents(*engine_);
  const uint64_t first = Model().store.eventsLocator;
  ASSERT_NE(first, 0u);
  EXPECT_EQ(Model().store.eventsRecordSize, 1024u);

  // Same size: the same place.
  Event(1, 10, kMonitorKindPort, {443});
  std::vector<uint8_t> record;
  for (const auto& e : Model().Events()) AppendEventEntry(*e, record);
  EXPECT_EQ(StoreEventsRecord(*engine_, record), 1);
  EXPECT_EQ(Model().store.eventsLocator, first);

  // A record that grew, and a locator outside the used bytes: a new record.
  std::vector<uint8_t> larger;
  for (int i = 0; i < 60; ++i) AppendEventEntry(*Model().Events()[0], larger);
  ASSERT_GT(larger.size(), 1024u);
  EXPECT_EQ(StoreEventsRecord(*engine_, larger), 1);
  const uint64_t second = Model().store.eventsLocator;
  EXPECT_NE(second, first);
  EXPECT_EQ(Model().store.eventsRecordSize, larger.size());
  Model().store.eventsLocator = second + (uint64_t{1} << 30);
  EXPECT_EQ(StoreEventsRecord(*engine_, record), 1);
  EXPECT_NE(Model().store.eventsLocator, second);
  EXPECT_EQ(Model().store.eventsScanTimeTag, Model().cycleTimeTag);

  // The stored record reads back with its events.
  std::vector<uint8_t> back(Model().store.eventsRecordSize);
  ASSERT_GT(engine_->Database().ReadRecord(back.data(), back.size(), Model().store.eventsLocator), 0);
  std::vector<std::unique_ptr<EventObject>> parsed;
  uint32_t used = 0;
  std::memcpy(&used, back.data() + 12, 4);
  EXPECT_TRUE(DecodeEventsRecord(back, used, [&](auto e) { parsed.push_back(std::move(e)); }));
  EXPECT_EQ(parsed.size(), Model().Events().size());
}

TEST_F(EventProcessingTest, AFailedWriteOfTheEventsRecordStopsTheEngine) {
  engine_->SetFatalSuppression(false);
  std::vector<uint8_t> record;
  AppendEventEntry(EventObject(1, 10, false, kMonitorKindPort), record);
  Model().store.eventsLocator = uint64_t{63} << 57;  // a table that does not exist
  try {
    StoreEventsRecord(*engine_, record);
    FAIL() << "no stop";
  } catch (const EngineFatalStop& stop) {
    EXPECT_EQ(stop.code, -2045);
  }
  Model().store.eventsLocator = 0;
  engine_->Tables()[YDB_Status::kEventTable] = 60;
  try {
    StoreEventsRecord(*engine_, record);
    FAIL() << "no stop";
  } catch (const EngineFatalStop& stop) {
    EXPECT_EQ(stop.code, -2040);
  }
  EXPECT_NE(EngineLog().find("STOP: Database write failure ("), std::string::npos);
}

TEST_F(EventProcessingTest, EachResponseKindDoesItsOwnThing) {
  test::SyslogReceiver receiver(home_.Path());
  SyslogWriter syslog("mosswick", receiver.Path());
  ScanningEngineSetup setup;
  setup.syslog = &syslog;
  engine_.reset();
  engine_ = NewEngine(std::move(setup));
  auto server = StartServer();
  MailTo(*server);

  const std::filesystem::path programFolder = home_.Path() / "alarms";
  const std::filesystem::path shutdownFolder = home_.Path() / "shutdown";
  std::filesystem::create_directories(programFolder);
  std::filesystem::create_directories(shutdownFolder);
  DynamicData* pc = Device(10, "pc1");
  pc->SetDescription("Front desk");
  Monitor(1, "web", kMonitorKindPort, 70);
  Response(2, "Mail ops", kResponseKindMail, "ops@example.com");
  Response(3, "Log it", kResponseKindLog, "");
  Response(4, "Alarm", kResponseKindProcess,
           ComposeCommaText({test::ResponseRecorderPath(), programFolder.string(), "%device %severity"}));
  Response(5, "Shutdown", kResponseKindShutdown,
           ComposeCommaText({test::ResponseRecorderPath(), shutdownFolder.string(), "%device"}));
  Response(6, "Broken", kResponseKindProcess, ComposeCommaText({"notepad.exe", "", "%device"}));
  Assign(pc, {1}, {2, 3, 4, 5, 6});
  Event(1, 10);

  EXPECT_EQ(ProcessEvents(*engine_), 1);
  EXPECT_EQ(engine_->EventCounters().responses, 5);

  EXPECT_EQ(server->MailsAccepted(), 1);
  EXPECT_NE(server->Mails()[0].find("Subject: [Events]: 'Mail ops'"), std::string::npos);

  const auto records = test::RecorderRecords(programFolder);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].arguments, (std::vector<std::string>{"pc1", "70"}));

  const auto lines = receiver.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("<29>")) << "daemon, notice: " << lines[0];
  EXPECT_NE(lines[0].find("mosswick"), std::string::npos);
  EXPECT_NE(lines[0].find("pc1"), std::string::npos);

  const std::string log = EngineLog();
  EXPECT_NE(log.find("Response 'Alarm': started " + std::string(test::ResponseRecorderPath()) + " (pid "),
            std::string::npos);
  EXPECT_NE(log.find("Response 'Broken': the program was not started: the program is not an absolute path"),
            std::string::npos)
      << "a refused alarm program is logged for the administrator";
  // Every response wrote the event's line.
  const std::string events = EventLog();
  EXPECT_GE(std::count(events.begin(), events.end(), '\n'), 5);
  // The shutdown response started nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(test::RecorderRecords(shutdownFolder, 1, std::chrono::milliseconds(0)).empty());
}

TEST_F(EventProcessingTest, NotificationsGoIntoOneNoticeMail) {
  auto server = StartServer();
  MailTo(*server);
  Device(10, "pc1");
  auto notice = [&](const char* text) {
    auto event = std::make_unique<EventObject>(kEventKindNotification, text);
    Model().Events().push_back(std::move(event));
  };
  struct Case {
    const char* what;
    std::string recipients;
    int mails;
  };
  for (const Case& c : {Case{"five characters are too few", "a@b.c", 0}, Case{"an address", "ops@example.com", 1}}) {
    SCOPED_TRACE(c.what);
    engine_.reset();
    engine_ = NewEngine();
    MailTo(*server);
    Model().store.mailTargets = 0xFFFF & ~0x80u;  // system notifications too
    Settings().smtpNoticeRetr = c.recipients;
    const int before = server->MailsAccepted();
    notice("first");
    notice("second");
    ProcessEvents(*engine_);
    EXPECT_EQ(server->MailsAccepted() - before, c.mails);
    if (c.mails == 1) {
      EXPECT_NE(server->Mails().back().find("Subject: [Notifications]: 2 notifications in this message"),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace qv
