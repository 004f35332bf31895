#include "engine/worker/computer_finder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "engine/worker/worker_driver.h"
#include "tests/engine/worker/worker_fixture.h"

namespace qv::test {
namespace {

using std::chrono::seconds;

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// --- The request protocol.

TEST_F(WorkerTest, ARequestRaisesOneFlagAndIsAnsweredOnce) {
  MakeNode(1, "pc7");
  worker = ComputerFinder::Create(node, TimeTag(), settings, environment);
  const DynamicData* answer = nullptr;
  std::thread asking([&] { answer = worker->RequestDevice("host-a"); });
  ASSERT_TRUE(worker->WaitUntilPaused(seconds(10)));
  EXPECT_EQ(worker->PendingRequest(), WorkerRequest::kDeviceByName);
  EXPECT_EQ(worker->RequestText(), "host-a");

  DynamicData first = Record(41, 1, "host-a");
  DynamicData second = Record(42, 1, "host-b");
  worker->AnswerDevice(&first);
  EXPECT_FALSE(worker->HasPendingRequest()) << "the answer clears every flag";
  worker->AnswerDevice(&second);  // nothing is pending: changes nothing
  asking.join();
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->recordId, 41u);
  EXPECT_EQ(answer->Next(), nullptr);
}

TEST_F(WorkerTest, ANotFoundAnswerOrAResumeWithoutAnswerGivesNothing) {
  MakeNode(1, "pc7");
  worker = ComputerFinder::Create(node, TimeTag(), settings, environment);
  const DomainWorkGroup* found = reinterpret_cast<const DomainWorkGroup*>(1);
  std::thread asking([&] { found = worker->RequestDomainByName("corp"); });
  ASSERT_TRUE(worker->WaitUntilPaused(seconds(10)));
  EXPECT_EQ(worker->PendingRequest(), WorkerRequest::kDomain);
  EXPECT_EQ(worker->RequestId(), 0);
  worker->AnswerDomain(nullptr);
  asking.join();
  EXPECT_EQ(found, nullptr);

  bool due = true;
  std::thread asking2([&] { due = worker->RequestAuditDue(); });
  ASSERT_TRUE(worker->WaitUntilPaused(seconds(10)));
  EXPECT_EQ(worker->PendingRequest(), WorkerRequest::kAuditDue);
  worker->Resume();  // resumed without an answer
  asking2.join();
  EXPECT_FALSE(due);
  EXPECT_FALSE(worker->HasPendingRequest());
}

TEST_F(WorkerTest, TheOwnDomainIsAnsweredWithoutARequest) {
  DomainWorkGroup own("corp", 5, nullptr);
  settings->SetDomain(&own);
  MakeNode(1, "pc7");
  worker = ComputerFinder::Create(node, TimeTag(), settings, environment);
  const DomainWorkGroup* byId = worker->RequestDomain(5);  // would wait for ever if it asked
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(byId->id, 5);
  const DomainWorkGroup* byName = worker->RequestDomainByName("corp");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->Name(), "corp");
}

TEST_F(WorkerTest, CredentialsFillTheWorkersBuffersAndNameTheirUse) {
  MakeNode(1, "pc7");
  worker = ComputerFinder::Create(node, TimeTag(), settings, environment);
  std::u16string user;
  std::u16string password;
  int answer = 99;
  std::thread asking(
      [&] { answer = worker->RequestCredentials(7, 0, LoginUse::kSnmp, &user, &password, nullptr, nullptr); });
  ASSERT_TRUE(worker->WaitUntilPaused(seconds(10)));
  EXPECT_EQ(worker->PendingRequest(), WorkerRequest::kCredentials);
  EXPECT_EQ(worker->RequestId(), 7);
  EXPECT_EQ(worker->RequestPurpose(), 0);
  EXPECT_EQ(worker->RequestUse(), LoginUse::kSnmp);
  const std::u16string name = u"community-x";
  const std::u16string secret = u"s";
  worker->AnswerCredentials(0, &name, &secret);
  asking.join();
  EXPECT_EQ(answer, 0) << "a device's own login answers 0; the filled buffer tells it from none";
  EXPECT_EQ(user, u"community-x");
  EXPECT_EQ(password, u"s");
}

// --- Run levels.

TEST_F(WorkerTest, AnOfflineDeviceWithoutScanOfflineSkipsTheProbes) {
  DynamicData record = Record(12, 1, "pc12");
  record.flags |= kDdFinishWhenOnline;
  MakeNode(1, "pc12", &record);
  resolver.Add("pc12", {"127.0.0.12"});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Levels(), (std::vector<int>{1, 5, 60, 80, 89, 90, 99}));
  EXPECT_NE(worker->WorkerLog().find("Ping timeout. "), std::string::npos);
  EXPECT_EQ(settings->Device().flags & kDdFinishWhenOnline, 0u) << "offline: bit 28 cleared in the image";
  EXPECT_EQ(settings->Before().flags & kDdFinishWhenOnline, 0u);
  EXPECT_FALSE(node->IsOnline());
  EXPECT_EQ(node->Flags() & (kNodeAuditDone | kNodeAuditFailed | kNodeSnmpAnswered | kNodeSnmpFailed), 0u);
}

TEST_F(WorkerTest, AnOnlineDeviceWithRecordPassesEveryStage) {
  DynamicData record = Record(50, 1, "pc50");
  MakeNode(1, "pc50", &record);
  resolver.Add("pc50", {"127.0.0.50"});
  icmp.AddReply(2);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Levels(), (std::vector<int>{1, 5, 6, 20, 21, 39, 60, 80, 89, 90, 99}));
  EXPECT_EQ(node->IPv4(), 0x7F000032u);
  EXPECT_TRUE(node->HasFlag(kNodeServerInfoFailed)) << "no server information for another machine";
  EXPECT_EQ(settings->Device().basic.pingResult & 0x8000, 0) << "online in the image";
  EXPECT_EQ(settings->Device().plus.identity.ipv4, 0x7F000032u);
  EXPECT_EQ(worker->WorkerLog().rfind("Respons. ", 0), 0u);
}

TEST_F(WorkerTest, AnAnsweringDeviceWithFinishMarkEndsRightAfterThePing) {
  DynamicData record = Record(13, 1, "pc13");
  record.flags |= kDdFinishWhenOnline;
  MakeNode(1, "pc13", &record);
  resolver.Add("pc13", {"127.0.0.13"});
  icmp.AddReply(3);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Levels(), (std::vector<int>{1, 99}));
  EXPECT_TRUE(EndsWith(worker->WorkerLog(), "Respons. "));
  EXPECT_EQ(worker->Stop(), 1);
  EXPECT_TRUE(node->IsOnline());
}

TEST_F(WorkerTest, ARangeAddressRunsOnlyItsMonitors) {
  MakeNode(kNodeTypeRangeAddress, "127.0.0.1");
  auto range = std::make_unique<MonitorObject>();
  range->Image().kind = kMonitorKindIpRange;
  range->Image().id = 3;
  range->SetPort(0, 1, true);  // port 1 of loopback is closed
  node->monitors.push_back(std::move(range));
  icmp.AddReply(1);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Levels(), (std::vector<int>{1, 5, 60, 80, 81, 82, 84, 89, 90, 99}));
  EXPECT_TRUE(model.asked.empty()) << "no login, no intake, no lookups";
  ASSERT_EQ(node->EventCount(), 1u);
  const EventObject event = node->Events().front();
  EXPECT_EQ(event.Kind(), kMonitorKindIpRange);
  EXPECT_EQ(event.Data(), (std::vector<int32_t>{1, 0x7F000001}));
  EXPECT_EQ(worker->MonitorsRun(), 1);
  EXPECT_TRUE(node->HasFlag(kNodeMonitorEvents));
}

TEST_F(WorkerTest, AnOfflineRangeAddressRaisesItsOfflineEvent) {
  MakeNode(kNodeTypeRangeAddress, "127.0.0.9");
  node->SetIPv4(0x7F000009);
  auto range = std::make_unique<MonitorObject>();
  range->Image().kind = kMonitorKindIpRange;
  range->Image().id = 3;
  range->Image().options |= kMonitorEventWhenOffline;
  node->monitors.push_back(std::move(range));
  ASSERT_TRUE(Run());
  EXPECT_TRUE(Passed(85));
  EXPECT_TRUE(Passed(86));
  ASSERT_EQ(node->EventCount(), 1u);
  EXPECT_TRUE(node->Events().front().HasFlag(1u << 13));
  EXPECT_EQ(node->Events().front().Data(), (std::vector<int32_t>{0x7F000009}));
}

TEST_F(WorkerTest, AWorkerStoppedAtMonitorLevel82EndsAt90) {
  MakeNode(kNodeTypeRangeAddress, "127.0.0.1");
  for (int i = 0; i < 2; ++i) {
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().kind = kMonitorKindPort;
    monitor->SetPort(0, 1, true);
    node->monitors.push_back(std::move(monitor));
  }
  icmp.AddReply(1);
  hook = [this](int level) {
    if (level == 82) worker->SetStop(1);
  };
  EXPECT_FALSE(Run());
  EXPECT_TRUE(worker->WaitUntilEnded(seconds(10)));
  EXPECT_EQ(Levels().back(), 90);
  EXPECT_FALSE(Passed(99));
  EXPECT_FALSE(Passed(84)) << "the stopped monitor does not run";
  EXPECT_EQ(node->EventCount(), 0u);
}

TEST_F(WorkerTest, AnExceptionAtLevel25EndsTheWorkerWithTheLevelInItsLog) {
  environment.library = PernsollLibrary();
  MakeNode(1, "pc25");
  resolver.Add("pc25", {"127.0.0.25"});
  icmp.AddReply(1);
  std::shared_ptr<NetworkDevices2> kept = node;
  hook = [](int level) {
    if (level == 25) throw std::runtime_error("collector broke");
  };
  EXPECT_FALSE(Run());
  ASSERT_TRUE(worker->WaitUntilEnded(seconds(10)));
  EXPECT_TRUE(EndsWith(worker->WorkerLog(), ". Error at Runlevel 25: collector broke. "));
  EXPECT_EQ(kept->State(), 25);
  EXPECT_EQ(worker->Node(), nullptr);
  EXPECT_EQ(worker->AuditRecord(), nullptr);
}

TEST_F(WorkerTest, AnUnansweredDomainLookupAtLevel23RaisesItToLevel24) {
  environment.library = PernsollLibrary();
  DynamicData record = Record(23, 1, "pc23");
  record.basic.domainId = 4;
  MakeNode(1, "pc23", &record);
  resolver.Add("pc23", {"127.0.0.23"});
  icmp.AddReply(1);
  worker = ComputerFinder::Create(node, TimeTag(), settings, environment);
  const bool finished = DriveWorker(
      *worker,
      [this](ComputerFinder& w) {
        if (w.PendingRequest() == WorkerRequest::kDomain && w.GetRunLevel() == 23) return;  // left unanswered
        model.Answer(w);
      },
      seconds(60));
  EXPECT_TRUE(finished);
  EXPECT_TRUE(Passed(23));
  EXPECT_TRUE(Passed(24));
  EXPECT_TRUE(Passed(25)) << "the scan goes on without the domain";
  // Not due: the audit code is 0, yet the audit runs (every switch 0).
  EXPECT_FALSE(worker->AuditSent());
  EXPECT_EQ(worker->WorkerLog().find("Audit code: "), std::string::npos);
  EXPECT_NE(worker->WorkerLog().find("WMI return value: "), std::string::npos);
}

TEST_F(WorkerTest, AnUnreachableAuditTargetFailsWithoutFoldingAnythingIn) {
  environment.library = PernsollLibrary();
  DynamicData record = Record(30, 1, "pc30");
  record.plus.identity.memoryMb = 2048;
  record.plus.identity.osVersion = 0xA000;
  MakeNode(1, "pc30", &record);
  resolver.Add("pc30", {"127.0.0.30"});
  icmp.AddReply(1);
  model.auditDue = true;
  for (int id : {5, 6}) {
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().kind = kMonitorKindWmi;
    monitor->Image().id = static_cast<int16_t>(id);
    node->monitors.push_back(std::move(monitor));
  }
  ASSERT_TRUE(Run());
  EXPECT_TRUE(node->HasFlag(kNodeAuditFailed));
  // Both WMI monitors are skipped, each with its skip event.
  const std::vector<EventObject> events = node->Events();
  ASSERT_EQ(events.size(), 2u);
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].MonitorId(), 5u + i);
    EXPECT_TRUE(events[i].HasFlag(1u << 12));
  }
  EXPECT_EQ(worker->MonitorsRun(), 0);
  EXPECT_NE(worker->WorkerLog().find("Audit code: 1. "), std::string::npos) << worker->WorkerLog();
  EXPECT_FALSE(node->HasFlag(kNodeAuditDone));
  EXPECT_EQ(worker->WmiResultCode(), -2) << "the audit's -1 is kept as -2";
  EXPECT_NE(worker->WorkerLog().find("WMI return value: -1. "), std::string::npos);
  const DynamicData image = settings->Device();
  EXPECT_EQ(image.plus.identity.memoryMb, 2048u);
  EXPECT_EQ(image.plus.identity.osVersion, 0xA000);
  EXPECT_EQ(image.basic.auditError, 14) << "class of -2";
  // The login was resolved for WMI, and only for it.
  EXPECT_NE(std::find(model.asked.begin(), model.asked.end(), "login 0 purpose 1 wmi"), model.asked.end());
}

TEST_F(WorkerTest, WithoutTheInterfaceLibraryTheAuditStageEndsAtLevel21) {
  MakeNode(1, "pc21");
  resolver.Add("pc21", {"127.0.0.21"});
  icmp.AddReply(1);
  ASSERT_TRUE(Run());
  EXPECT_TRUE(Passed(20));
  EXPECT_TRUE(Passed(21));
  EXPECT_FALSE(Passed(22));
  EXPECT_TRUE(Passed(39));
  EXPECT_EQ(worker->AuditRecord(), nullptr);
}

TEST_F(WorkerTest, AWorkerLetGoBelow99RunsToItsEndOnLiveData) {
  MakeNode(1, "pc40");
  resolver.Add("pc40", {"127.0.0.40"});
  icmp.waitOnTimeout = true;  // the ping takes its time-out
  worker = ComputerFinder::Create(node, TimeTag(), settings, environment);
  worker->Resume();
  std::weak_ptr<ComputerFinder> watch = worker;
  std::weak_ptr<NetworkDevices2> watchNode = node;
  worker->Abandon();
  worker.reset();
  node.reset();
  settings.reset();
  // The thread holds the worker, the worker its node: both live until the
  // thread has ended, then go. A weak pointer expires as the last owner lets
  // go, before the destructor has run, so the worker reads expired while its
  // destructor may still be releasing the node on the worker's thread: wait
  // for both.
  for (int i = 0; i < 2000 && !(watch.expired() && watchNode.expired()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(watchNode.expired());
}

}  // namespace
}  // namespace qv::test
