// The batch engine driven tick by tick with a manual clock: jobs through the
// real interface library and recorded machines (pc3 answers slowly: 40 ms a
// row), TCP probes on loopback, pings through scripted ICMP and names, the
// orders it takes and posts, and the status windows it keeps.
#include "common/connectors/batch_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "common/base/fixed_text.h"
#include "tests/connectors/batch_test_model.h"
#include "tests/connectors/batch_worker_fixture.h"
#include "common/connectors/net_functions.h"
#include "tests/support/fake_icmp_echo.h"
#include "tests/support/fake_name_resolver.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/manual_clock.h"
#include "tests/support/snmpd_server.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::LoopbackListener;

struct CountingTimer : BatchTimer {
  bool on = false;
  int starts = 0;
  int stops = 0;
  void Start() override {
    on = true;
    ++starts;
  }
  void Stop() override {
    on = false;
    ++stops;
  }
};

struct PostedOrder {
  int32_t group;
  int32_t command;
  std::intptr_t data;
  std::intptr_t extra;
  bool operator==(const PostedOrder&) const = default;
};

struct RecordingPoster : BatchOrderPoster {
  std::vector<PostedOrder> orders;
  void Post(int32_t group, int32_t command, std::intptr_t data, std::intptr_t extra) override {
    orders.push_back({group, command, data, extra});
  }
  int Count(int32_t command) const {
    int n = 0;
    for (const auto& o : orders) n += o.command == command ? 1 : 0;
    return n;
  }
};

// Status windows that note their refreshes and shows.
struct NotingWindow : BatchStatusWindow {
  NotingWindow(int32_t number, BatchQuery* job, int& refreshes) : BatchStatusWindow(number, job), refreshes_(refreshes) {}
  void Show() override { ++shows; }
  void Refreshed() override { ++refreshes_; }
  int shows = 0;
  int& refreshes_;
};

struct NotingFactory : BatchStatusWindowFactory {
  int refreshes = 0;  // refreshes by the engine
  NotingWindow* last = nullptr;
  std::unique_ptr<BatchStatusWindow> Create(int32_t number, BatchQuery* job) override {
    auto window = std::make_unique<NotingWindow>(number, job, refreshes);
    last = window.get();
    return window;
  }
};

class BatchControlTest : public ::testing::Test {
 protected:
  BatchControlTest() {
    seams_.timer = &timer_;
    seams_.poster = &poster_;
    seams_.statusWindows = &windows_;
    seams_.clock = &clock_;
    seams_.workers.library = test::Pernsoll();
  }

  BatchControl& Engine() {
    if (!engine_) engine_ = std::make_unique<BatchControl>(seams_);
    return *engine_;
  }

  int Post(int32_t kind, BatchQuery& job) {
    return Engine().HandleOrder({BatchControl::kGroup, kind, 0, reinterpret_cast<std::intptr_t>(&job)});
  }

  // Ticks every 10 ms of real time until the job is done (at most 20 s).
  void TickUntilDone(const BatchQuery& job) {
    for (int i = 0; i < 2000 && job.JobStatus != kJobFinished && job.JobStatus != kJobUnbalanced; ++i) {
      Engine().Tick();
      if (job.JobStatus == kJobFinished || job.JobStatus == kJobUnbalanced) break;
      std::this_thread::sleep_for(10ms);
    }
  }

  static void Wql(BatchQuery& job, const std::vector<std::string>& targets,
                  const std::u16string& query = u"SELECT * FROM Win32_Process") {
    job.Targets = targets;
    job.Namespace = u"\\root\\cimv2";
    job.QueryText = query;
  }

  test::RecordedMachines machines_;
  CountingTimer timer_;
  RecordingPoster poster_;
  NotingFactory windows_;
  test::ManualClock clock_;
  BatchControl::Seams seams_;
  std::unique_ptr<BatchControl> engine_;
};

// ---------------------------------------------------------------------------
// Scheduling.

TEST_F(BatchControlTest, TenTargetsRunFourAtATimeAndAFreedSlotIsReusedOnTheNextTick) {
  BatchQuery job;
  Wql(job, std::vector<std::string>(10, "pc3"));
  EXPECT_EQ(Post(kJobWql, job), 1);
  EXPECT_EQ(job.JobStatus, kJobQueued);
  EXPECT_EQ(job.JobNumber, 1);
  EXPECT_EQ(job.TargetCount, 10);
  EXPECT_TRUE(timer_.on);

  Engine().Tick();
  EXPECT_EQ(job.JobStatus, kJobProcessing);
  EXPECT_EQ(Engine().RunningWorkers(), 4u);
  EXPECT_EQ(Engine().PendingItems(), 6u);
  EXPECT_EQ(job.ThreadsRunning, 4);
  for (int i = 0; i < 2000 && job.JobStatus != kJobFinished; ++i) {
    const size_t pending = Engine().PendingItems();
    const size_t running = Engine().RunningWorkers();
    std::this_thread::sleep_for(10ms);
    Engine().Tick();
    ASSERT_LE(Engine().RunningWorkers(), 4u);
    // The slots freed in the last tick are filled in this one.
    if (job.JobStatus != kJobFinished) {
      EXPECT_EQ(Engine().PendingItems(), pending - std::min(pending, 4 - running));
    }
  }
  EXPECT_EQ(job.JobStatus, kJobFinished);
  EXPECT_EQ(job.TargetsDone, 10);
  EXPECT_EQ(job.ThreadsRunning, 0);
  for (const int32_t state : job.TargetStates) EXPECT_EQ(state, 99);
  int objects = 0;
  for (const WMIBrowseObject* o = job.BrowseResults.get(); o != nullptr; o = o->next.get()) {
    EXPECT_EQ(o->State, 1);
    EXPECT_EQ(o->ResultLines.size(), 4u);
    ++objects;
  }
  EXPECT_EQ(objects, 10);
  EXPECT_EQ(Engine().KnownJobs(), 0u);
  Engine().Tick();
  EXPECT_FALSE(timer_.on);
  EXPECT_FALSE(Engine().TimerRunning());
}

TEST_F(BatchControlTest, JobsAreNumberedInOrderAndTheLastChangeIsStamped) {
  BatchQuery first;
  BatchQuery second;
  Wql(first, {"pc1"});
  Wql(second, {"pc1", "pc2"});
  Post(kJobWql, first);
  Post(kJobWql, second);
  EXPECT_EQ(first.JobNumber, 1);
  EXPECT_EQ(second.JobNumber, 2);
  EXPECT_EQ(second.BrowseResults->TargetName, "pc2");  // the last target first
  EXPECT_EQ(second.BrowseResults->next->TargetName, "pc1");
  TickUntilDone(first);
  TickUntilDone(second);
  EXPECT_EQ(first.LastChange, clock_.Now());
  EXPECT_EQ(second.BrowseResults->State, static_cast<int32_t>(0x80041003u));  // pc2 wants its login
  EXPECT_NE(Utf16ToUtf8(second.ConnectionLog).find("Target: \\\\pc2\\root\\cimv2"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Deadlines and abandonment.

TEST_F(BatchControlTest, AWorkerPastItsDeadlineIsAbandonedAndWritesNothingLater) {
  BatchQuery job;
  Wql(job, {"pc3"});
  Post(kJobWql, job);
  Engine().Tick();
  ASSERT_EQ(Engine().RunningWorkers(), 1u);
  // Until the query is under way (pc3 takes 160 ms to answer).
  for (int i = 0; i < 1000 && job.TargetStates[0] != 20; ++i) {
    std::this_thread::sleep_for(2ms);
    Engine().Tick();
  }
  ASSERT_EQ(job.TargetStates[0], 20);
  clock_.Advance(3min);
  Engine().Tick();  // exactly at the deadline it still runs
  EXPECT_EQ(Engine().RunningWorkers(), 1u);
  clock_.Advance(1s);
  Engine().Tick();
  EXPECT_EQ(Engine().RunningWorkers(), 0u);
  EXPECT_EQ(job.JobStatus, kJobFinished);
  EXPECT_EQ(job.TargetStates[0], -1);  // the worker's result at that moment
  std::this_thread::sleep_for(600ms);  // the query of pc3 has ended by now
  std::lock_guard<std::mutex> hold(BatchLock());
  EXPECT_EQ(job.BrowseResults->State, -2);
  EXPECT_TRUE(job.BrowseResults->ResultLines.empty());
  EXPECT_TRUE(job.ConnectionLog.empty());
}

TEST_F(BatchControlTest, AJobsOwnDeadlineAndAJobFreedRightAfterItsAbandonment) {
  auto job = std::make_unique<BatchQuery>();
  Wql(*job, {"pc3"});
  job->JobFlags = kJobOwnDeadline;
  job->DeadlineMinutes = 1;
  Post(kJobWql, *job);
  Engine().Tick();
  clock_.Advance(59s);
  Engine().Tick();
  EXPECT_EQ(Engine().RunningWorkers(), 1u);
  clock_.Advance(2s);
  Engine().Tick();
  ASSERT_EQ(job->JobStatus, kJobFinished);
  job.reset();  // the window frees its job; the worker still runs
  std::this_thread::sleep_for(600ms);
}

TEST_F(BatchControlTest, ClosingTheEngineAbandonsItsRunningWorkers) {
  BatchQuery job;
  Wql(job, {"pc3", "pc3"});
  Post(kJobWql, job);
  Engine().Tick();
  for (int i = 0; i < 1000 && (job.TargetStates[0] != 20 || job.TargetStates[1] != 20); ++i) {
    std::this_thread::sleep_for(2ms);
    Engine().Tick();
  }
  engine_.reset();
  EXPECT_FALSE(timer_.on);
  std::this_thread::sleep_for(600ms);
  std::lock_guard<std::mutex> hold(BatchLock());
  EXPECT_TRUE(job.ConnectionLog.empty());
  EXPECT_EQ(job.BrowseResults->State, -2);
  EXPECT_EQ(job.BrowseResults->next->State, -2);
}

// ---------------------------------------------------------------------------
// Abort.

TEST_F(BatchControlTest, AbortRefusesTheNextItemAndCancelsThePendingOnes) {
  // Three slots held by another job; the fourth runs the aborted job's first
  // item, a query on the slow machine.
  BatchQuery other;
  Wql(other, {"pc3", "pc3", "pc3"});
  BatchQuery aborted;
  Wql(aborted, {"pc3", "pc3", "pc3", "pc3"});
  Post(kJobWql, other);
  Post(kJobWql, aborted);
  Engine().Tick();
  ASSERT_EQ(Engine().RunningWorkers(), 4u);
  aborted.JobFlags |= kJobAbortRequested;
  TickUntilDone(aborted);
  EXPECT_EQ(aborted.JobStatus, kJobFinished);
  // The running query ends as it ends; the next item's set-up refuses it, the
  // rest are cancelled.
  EXPECT_EQ(aborted.TargetStates, (std::vector<int32_t>{99, kJobRejected, kJobAborted, kJobAborted}));
  EXPECT_EQ(aborted.TargetsDone, 4);
  EXPECT_EQ(aborted.ThreadsRunning, 0);
  TickUntilDone(other);
}

TEST_F(BatchControlTest, AbortStopsEveryRunningProbeItem) {
  test::SilentLoopbackPort silent;
  test::BatchTestModel model;
  model.SetProbeTimeout(300);
  seams_.model = model.Get();
  // Three slots held by another job do not hold the probe items back: all
  // four run on the sweep, each a port list that waits on a silent port.
  BatchQuery other;
  Wql(other, {"pc3", "pc3", "pc3"});
  BatchQuery probes;
  probes.Targets = {"127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1"};
  const auto quiet = static_cast<uint32_t>(silent.Port());
  probes.ProbeList = {4, quiet, quiet, quiet, quiet};
  Post(kJobWql, other);
  Post(kJobProbe, probes);
  Engine().Tick();
  ASSERT_EQ(Engine().PendingItems(), 0u);
  probes.JobFlags |= kJobAbortRequested;
  TickUntilDone(probes);
  EXPECT_EQ(probes.JobStatus, kJobFinished);
  EXPECT_EQ(probes.TargetStates, (std::vector<int32_t>(4, kJobCompletionError)));
  EXPECT_EQ(probes.TargetsDone, 4);
  EXPECT_EQ(probes.ThreadsRunning, 0);
  // A busy-on and a busy-off for each item that ran.
  EXPECT_EQ(poster_.Count(BatchControl::kBusyOn), 4);
  EXPECT_EQ(poster_.Count(BatchControl::kBusyOff), 4);
  TickUntilDone(other);
}

TEST_F(BatchControlTest, AnAbortedJobThatNeverStartedEndsWithoutBusyOrders) {
  BatchQuery probes;
  probes.Targets = {"127.0.0.1", "127.0.0.1", "127.0.0.1"};
  probes.ProbeList = {1, 1};
  Post(kJobProbe, probes);
  probes.JobFlags |= kJobAbortRequested;
  Engine().Tick();
  EXPECT_EQ(probes.JobStatus, kJobFinished);
  EXPECT_EQ(probes.TargetStates, (std::vector<int32_t>{kJobRejected, kJobAborted, kJobAborted}));
  EXPECT_EQ(probes.ThreadsRunning, 0);
  EXPECT_TRUE(poster_.orders.empty());
  EXPECT_EQ(Engine().HandleOrder({BatchControl::kGroup, BatchControl::kAbortMarkOrder, 1, 0}), 1);
}

// ---------------------------------------------------------------------------
// Probes.

TEST_F(BatchControlTest, TwoProbeJobsInOneTickPostTwoBusyPairs) {
  LoopbackListener open;
  ASSERT_TRUE(open.Start([](int) {}));
  const auto port = static_cast<uint32_t>(open.Port());
  const auto closed = static_cast<uint32_t>(test::UnusedLoopbackTcpPort());
  BatchQuery a;
  BatchQuery b;
  a.Targets = {"127.0.0.1"};
  b.Targets = {"127.0.0.1"};
  a.ProbeList = {2, port, closed};
  b.ProbeList = {1, port};
  Post(kJobProbe, a);
  Post(kJobProbe, b);
  Engine().Tick();
  EXPECT_EQ(poster_.Count(BatchControl::kBusyOn), 2);
  TickUntilDone(a);
  TickUntilDone(b);
  EXPECT_EQ(poster_.Count(BatchControl::kBusyOff), 2);
  EXPECT_EQ(poster_.orders.front(), (PostedOrder{0, BatchControl::kBusyOn, 0, 0}));
  EXPECT_EQ(a.Results, (std::vector<uint32_t>{port << 16 | 1, closed << 16 | 3}));
  EXPECT_EQ(b.Results[0] & 0xFFFF, 1u);
}

TEST_F(BatchControlTest, APingJobOnTwoTargetsHasSixWordsEach) {
  if (!NetFunctions().Ready()) GTEST_SKIP() << IcmpPermissionHint();
  BatchQuery job;
  job.Targets = {"127.0.0.1", "::1"};
  job.ProbeList = {6, kProbePingMarker, 1000, 127, 32};
  Post(kJobProbe, job);
  TickUntilDone(job);
  ASSERT_EQ(job.Results.size(), 12u);
  EXPECT_EQ(job.Results[0] & 0xFFFF, 2u);
  EXPECT_EQ(job.Results[1], 0x0100007Fu);  // 127.0.0.1 in network byte order
  EXPECT_EQ(job.Results[2], 0xFFFFFFFFu);
  EXPECT_EQ(job.Results[6] & 0xFFFF, 2u);
  EXPECT_EQ(job.Results[7], 0u);
  EXPECT_EQ(job.Results[11], 0x01000000u);  // ::1, its last byte
  EXPECT_EQ(poster_.Count(BatchControl::kBusyOn), 2);
  EXPECT_EQ(poster_.Count(BatchControl::kBusyOff), 2);
}

// The model's prefer-IPv6 byte decides which family a worker tries first: a
// name of IPv4 alone is then looked up twice (IPv6 first, then IPv4).
TEST_F(BatchControlTest, PingItemsRunTogetherOnTheSweep) {
  // Twelve targets, more than the four worker threads: the odd addresses
  // answer in 7 ms, the even ones stay silent.
  test::FakeIcmpEcho icmp;
  icmp.answerFor = [](const InetAddress& to) {
    return to.bytes[3] % 2 == 1 ? test::FakeIcmpEcho::Reply(7) : test::FakeIcmpEcho::Silence();
  };
  seams_.workers.icmp = &icmp;
  BatchQuery job;
  for (int i = 1; i <= 12; ++i) job.Targets.push_back("192.0.2." + std::to_string(i));
  job.ProbeList = {6, kProbePingMarker, 200, 127, 32};
  Post(kJobProbe, job);
  Engine().Tick();
  EXPECT_EQ(Engine().PendingItems(), 0u);  // all started in the first tick
  TickUntilDone(job);
  ASSERT_EQ(job.JobStatus, kJobFinished);
  for (uint32_t i = 1; i <= 12; ++i) {
    const uint32_t* row = &job.Results[(i - 1) * 6];
    // One attempt; 7 ms or no answer.
    EXPECT_EQ(row[0], i % 2 == 1 ? 0x10070002u : 1u) << i;
    EXPECT_EQ(row[1], 0x000200C0u | i << 24) << i;
    EXPECT_EQ(row[2], 0xFFFFFFFFu) << i;
    EXPECT_EQ(job.TargetStates[i - 1], 99) << i;
  }
  // All on one socket of the sweep, one request each.
  EXPECT_EQ(icmp.sweepChannelsOpened, 1);
  EXPECT_EQ(icmp.Requests().size(), 12u);
}

TEST_F(BatchControlTest, PingWorkersTakeTheModelsPreferIPv6Byte) {
  for (const bool prefer : {false, true}) {
    test::FakeIcmpEcho icmp;
    test::FakeNameResolver names;
    names.Add("v4name", {"127.0.0.1"});
    icmp.AddReply(3);
    test::BatchTestModel model;
    model.SetPreferIPv6(prefer);
    seams_.model = model.Get();
    seams_.workers.icmp = &icmp;
    seams_.workers.resolver = &names;
    engine_.reset();
    BatchQuery job;
    job.Targets = {"v4name"};
    job.ProbeList = {6, kProbePingMarker, 1000, 127, 32};
    Post(kJobProbe, job);
    TickUntilDone(job);
    EXPECT_EQ(job.Results[0], 0x10030002u) << prefer;
    EXPECT_EQ(job.Results[1], 0x0100007Fu);
    EXPECT_EQ(names.asked.size(), prefer ? 2u : 1u);
    engine_.reset();
  }
}

TEST_F(BatchControlTest, AJobsOwnPreferIPv6ByteGoesBeforeTheModels) {
  // {model's byte, job's byte, names asked (2: IPv6 first, then IPv4)}.
  struct Case {
    bool model;
    uint8_t job;
    size_t asked;
  };
  for (const Case& c : {Case{true, 0, 1}, Case{false, 1, 2}, Case{true, kJobPreferModel, 2}}) {
    test::FakeIcmpEcho icmp;
    test::FakeNameResolver names;
    names.Add("v4name", {"127.0.0.1"});
    icmp.AddReply(3);
    test::BatchTestModel model;
    model.SetPreferIPv6(c.model);
    seams_.model = model.Get();
    seams_.workers.icmp = &icmp;
    seams_.workers.resolver = &names;
    engine_.reset();
    BatchQuery job;
    job.Targets = {"v4name"};
    job.ProbeList = {6, kProbePingMarker, 1000, 127, 32};
    job.PreferIPv6 = c.job;
    Post(kJobProbe, job);
    TickUntilDone(job);
    EXPECT_EQ(job.Results[1], 0x0100007Fu);
    EXPECT_EQ(names.asked.size(), c.asked) << c.model << " " << int(c.job);
    engine_.reset();
  }
}

// ---------------------------------------------------------------------------
// Rejections and other orders.

TEST_F(BatchControlTest, UnusableJobsAreRejectedAndNotKept) {
  std::vector<std::unique_ptr<BatchQuery>> jobs;
  auto make = [&](std::vector<uint32_t> block, std::vector<std::string> targets = {"127.0.0.1"}) {
    jobs.push_back(std::make_unique<BatchQuery>());
    jobs.back()->ProbeList = std::move(block);
    jobs.back()->Targets = std::move(targets);
    return jobs.back().get();
  };
  BatchQuery* cases[] = {
      make({}),                                       // no block
      make({0, 80}),                                  // count word 0
      make({3, 80, 81}),                              // fewer ports than the count
      make({6, kProbePingMarker, 1000}),              // a ping without its words
      make({2, kProbePingMarker, 1000, 64, 32}),      // a ping row narrower than a ping's words
      make({1, 0x20000}),                             // neither a port nor a ping
      make({1, 80}, {}),                              // no target
  };
  BatchQuery* withResults = make({1, 80});
  withResults->Results = {7};
  for (BatchQuery* job : cases) EXPECT_EQ(Post(kJobProbe, *job), 1);
  Post(kJobProbe, *withResults);
  BatchQuery twoTargets;
  twoTargets.Targets = {"a", "b"};
  Post(kJobKeptRequest, twoTargets);
  for (BatchQuery* job : cases) EXPECT_EQ(job->JobStatus, kJobRejected);
  EXPECT_EQ(withResults->JobStatus, kJobRejected);
  EXPECT_EQ(withResults->Results, (std::vector<uint32_t>{7}));
  EXPECT_EQ(twoTargets.JobStatus, kJobRejected);
  EXPECT_EQ(Engine().KnownJobs(), 0u);
  EXPECT_EQ(Engine().PendingItems(), 0u);
  EXPECT_TRUE(timer_.on);
  Engine().Tick();
  EXPECT_FALSE(timer_.on);
  // The same record posted again once its results are freed.
  withResults->Results.clear();
  Post(kJobProbe, *withResults);
  EXPECT_EQ(withResults->JobStatus, kJobQueued);
}

TEST_F(BatchControlTest, OtherGroupsAndTheCloseOrder) {
  EXPECT_EQ(Engine().HandleOrder({7, 1, 0, 0}), 0);
  EXPECT_EQ(Engine().Closing(), 0);
  EXPECT_EQ(Engine().HandleOrder({7, BatchControl::kCloseCommand, 0, 0}), 0);
  EXPECT_EQ(Engine().Closing(), -1);
  EXPECT_EQ(Engine().HandleOrder({BatchControl::kGroup, 4711, 0, 0}), 0);
  EXPECT_EQ(Engine().HandleOrder({BatchControl::kGroup, kJobWql, 0, 0}), 0);  // no job
}

TEST_F(BatchControlTest, KindFiveRunsNoQueryAndKindHundredKeepsItsWorkerUntil8193) {
  BatchQuery extra;
  extra.RunInline = 1;
  extra.Targets = {"x"};
  Post(kJobExtraData, extra);
  Engine().Tick();
  EXPECT_EQ(extra.JobStatus, kJobFinished);
  EXPECT_EQ(extra.TargetStates[0], -2);

  BatchQuery kept;
  kept.Targets = {"pc1"};
  Post(kJobKeptRequest, kept);
  TickUntilDone(kept);
  EXPECT_EQ(kept.TargetStates[0], -1);
  EXPECT_EQ(Engine().KeptWorkers(), 1u);
  EXPECT_EQ(Engine().HandleOrder({BatchControl::kGroup, BatchControl::kReportKeptOrder, kept.JobNumber, 55}), 1);
  EXPECT_EQ(poster_.orders.back(), (PostedOrder{0, BatchControl::kKeptRequestReport, 55, 0}));
  EXPECT_EQ(Engine().HandleOrder({BatchControl::kGroup, BatchControl::kDropKeptOrder, kept.JobNumber, 0}), 1);
  EXPECT_EQ(Engine().KeptWorkers(), 0u);
  EXPECT_EQ(Engine().HandleOrder({BatchControl::kGroup, BatchControl::kDropKeptOrder, kept.JobNumber, 0}), 0);
}

// ---------------------------------------------------------------------------
// Status windows.

TEST_F(BatchControlTest, StatusWindowsOpenOnceRefreshEveryEleventhTickAndEndWithMinus3) {
  BatchQuery job;
  Wql(job, {"pc3", "pc3"});
  Post(kJobWql, job);
  EXPECT_EQ(Engine().HandleOrder({BatchControl::kGroup, BatchControl::kStatusWindowOrder, 99, 0}), 0);
  const char* caption = "Search monitor";
  EXPECT_EQ(Engine().HandleOrder({BatchControl::kGroup, BatchControl::kStatusWindowOrder, job.JobNumber,
                                  reinterpret_cast<std::intptr_t>(caption)}),
            1);
  NotingWindow* window = windows_.last;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Model().Caption(), "Search monitor");
  EXPECT_EQ(window->shows, 1);
  EXPECT_EQ(Engine().HandleOrder({BatchControl::kGroup, BatchControl::kStatusWindowOrder, job.JobNumber, 0}), 1);
  EXPECT_EQ(window->shows, 2);
  EXPECT_EQ(windows_.last, window);

  Engine().Tick();
  std::this_thread::sleep_for(100ms);              // the workers are under way
  for (int i = 0; i < 9; ++i) Engine().Tick();  // pc3 takes longer than these ticks
  EXPECT_EQ(windows_.refreshes, 0);
  Engine().Tick();
  EXPECT_EQ(windows_.refreshes, 1);
  const std::string shown = window->Model().Rows()[0].second;
  EXPECT_TRUE(shown == "Processing" || shown == "Pre-processing" || shown == "Init") << shown;
  TickUntilDone(job);
  EXPECT_EQ(window->Model().Panel(0), "2 : 2");
  EXPECT_EQ(window->Model().Panel(1), "Idle");
  EXPECT_EQ(window->Model().Rows()[1].second, "Finished");
  EXPECT_EQ(window->Model().Job(), nullptr);
}

// ---------------------------------------------------------------------------
// Credentials.

TEST_F(BatchControlTest, ADeviceLoginMeantForWmiAloneIsUsed) {
  test::BatchTestModel model;
  model.AddDeviceWithLogin("pc2", 9001, 501, "PC2\\auditor", "Recorded-2",
                           test::LoginNotForSnmp() | test::LoginNotForSmtp());
  model.AddDeviceWithLogin("PC2-SNMP", 9002, 502, "PC2\\auditor", "Recorded-2", test::LoginNotForWmi());
  seams_.model = model.Get();

  BatchQuery job;
  Wql(job, {"pc2"}, u"SELECT * FROM Win32_OperatingSystem");
  job.UseDeviceSecurity = 1;
  Post(kJobWql, job);
  TickUntilDone(job);
  EXPECT_EQ(job.BrowseResults->State, 1);
  EXPECT_EQ(job.BrowseResults->LoginUser, "PC2\\auditor");

  // A login refused for WMI is not used; the job's own user serves.
  BatchQuery fallback;
  Wql(fallback, {"pc2-snmp"}, u"SELECT * FROM Win32_OperatingSystem");
  fallback.UseDeviceSecurity = 1;
  fallback.ConnectUser = u"CORP\\other";
  fallback.ConnectPassword = u"x";
  Post(kJobWql, fallback);
  TickUntilDone(fallback);
  EXPECT_EQ(fallback.BrowseResults->LoginUser, "CORP\\other");
}

// A device's SNMP login lends its user name as the community. The target
// names the login by its description (never the community), and a login
// the agent refuses says which login failed and why, in the target's
// failure text and in the job's log.
TEST_F(BatchControlTest, ADevicesSnmpLoginLendsItsUserAsTheCommunityAndNamesItselfWhenRefused) {
  test::SnmpdServer::Options options;
  options.community = "lab-community";
  test::SnmpdServer agent(options);
  std::string error;
  ASSERT_TRUE(agent.Start(&error)) << error;
  test::BatchTestModel model;
  // The agent answers on both addresses: one device each, with a right and
  // a wrong community.
  model.AddDeviceWithLogin(agent.Agent(), 9003, 503, "lab-community", "unused", test::LoginNotForWmi(), "Lab agents");
  model.AddDeviceWithLogin(agent.AgentIPv6(), 9004, 504, "stale-community", "unused", test::LoginNotForWmi());
  seams_.model = model.Get();
  const auto snmpJob = [](BatchQuery& job, uint8_t security, std::vector<std::string> targets) {
    job.Targets = std::move(targets);
    job.Namespace = u"public";  // the typed community, which the agent refuses
    job.QueryText = u".1.3.6.1.2.1.1.1.0";
    job.Operation = kSnmpGet;
    job.UseDeviceSecurity = security;
  };
  BatchQuery secured;
  snmpJob(secured, 1, {agent.Agent(), agent.AgentIPv6()});
  BatchQuery typed;
  snmpJob(typed, 0, {agent.Agent()});
  Post(kJobSnmp, secured);
  Post(kJobSnmp, typed);  // both wait out their refusals at once
  TickUntilDone(secured);
  TickUntilDone(typed);
  const WMIBrowseObject& refused = *secured.BrowseResults;  // the last target first
  const WMIBrowseObject& answered = *refused.next;
  EXPECT_EQ(answered.State, 1);
  EXPECT_EQ(answered.LoginUser, "Lab agents");
  EXPECT_EQ(answered.FailText, "");
  EXPECT_EQ(refused.State, -1);
  EXPECT_EQ(refused.LoginUser, "login #504") << "a login without a description is named by its id";
  EXPECT_EQ(refused.FailText, "Timeout");
  const std::string log = Utf16ToUtf8(secured.ConnectionLog);
  EXPECT_EQ(log, agent.AgentIPv6() + ". Fail [Timeout] (community of the login 'login #504')\r\n");
  EXPECT_EQ(log.find("stale-community"), std::string::npos);
  // Without device security the typed community is used, and nothing is
  // named.
  EXPECT_EQ(typed.BrowseResults->State, -1);
  EXPECT_EQ(typed.BrowseResults->LoginUser, "");
  EXPECT_EQ(typed.BrowseResults->FailText, "Timeout");
  EXPECT_EQ(Utf16ToUtf8(typed.ConnectionLog), agent.Agent() + ". Fail [Timeout]\r\n");
}

// ---------------------------------------------------------------------------
// Methods.

TEST_F(BatchControlTest, AMethodJobKeepsOneTextPerTarget) {
  BatchQuery job;
  job.Targets = {"pc1", "unknown-host"};
  job.Namespace = u"\\root\\cimv2";
  job.QueryText = u"20";
  for (const char16_t* text : {u"PauseService", u"Win32_Service", u"Win32_Service.Name=\"Spooler\""}) {
    Variant v{};
    MakeVariantText(v, text);
    job.MethodArguments.push_back(v);
  }
  job.MethodArguments.push_back(VariantOfInt32(0));
  job.Operation = 4;
  Post(kJobMethod, job);
  EXPECT_EQ(job.JobFlags & kJobResultTexts, kJobResultTexts);
  TickUntilDone(job);
  EXPECT_EQ(job.JobStatus, kJobFinished);
  EXPECT_EQ(job.TargetStates, (std::vector<int32_t>{99, -10}));
  EXPECT_EQ(job.ResultTexts[0], std::optional<std::string>("The user does not have the necessary access privileges (#2)"));
  EXPECT_TRUE(job.ResultTexts[1].has_value());
}

}  // namespace
}  // namespace qv
