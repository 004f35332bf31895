#include "engine/discovery/network_discovery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/model_nodes.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;

// Two levels: domains, then their machines.
constexpr const char* kTree =
    "display=1\tremote=CORP\tcomment=Corp.Example\tusage=2\n"
    "  display=2\tremote=\\\\PC1\tcomment=Front Desk\tusage=1\tprovider=Directory\n"
    "  display=2\tremote=\\\\PC2\tusage=1\n"
    "  display=2\tremote=\\\\\tusage=1\n"
    "  display=2\tremote=\\\\HIDDEN\tusage=0x80000001\n"
    "display=1\tremote=IGNORED\tusage=2\n"
    "  display=2\tremote=\\\\SECRET\tusage=1\n"
    "display=1\tremote=LAB\tusage=2\n"
    "  display=2\tremote=\\\\KNOWN\tusage=1\n";

class NetworkDiscoveryTest : public EngineTest {
 protected:
  void SetUp() override {
    NameDatabase();
    engine_ = std::make_unique<ScanningEngine>(EngineSetup());
    EngineData& model = engine_->Model();
    model.store.logLevel = 9;
    model.store.engineOptions = kEngineOptionServiceLog;
    model.AppendDomain(std::make_unique<DomainWorkGroup>("ignored", 30, nullptr))->flags |= kDwgIgnore;
    model.AppendDomain(std::make_unique<DomainWorkGroup>("lab", 31, nullptr));
    model.AppendNode(MakeNode(1, 500, "pc2", 31));
  }
  void TearDown() override {
    for (int i = 0; i < 500 && DiscoveryThread::RunningThreads() > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(DiscoveryThread::RunningThreads(), 0);
  }

  std::shared_ptr<NetworkEnumerator> Tree(const std::string& text) {
    const std::string path = Folder() + "tree" + std::to_string(++trees_) + ".txt";
    std::ofstream(path) << text;
    auto tree = std::make_shared<TreeFileNetworkEnumerator>(path);
    EXPECT_EQ(tree->Error(), "");
    return tree;
  }
  std::unique_ptr<DiscoveryManager> Manager(std::shared_ptr<NetworkEnumerator> tree) {
    return std::make_unique<DiscoveryManager>(
        [tree](ScanningEngine&, const DiscoveredNode*) { return tree; }, queue_, clock_);
  }
  const DiscoveredNode* Queued(const std::string& name) {
    for (const DiscoveredNode& node : queue_.Nodes()) {
      if (node.deviceName == name) return &node;
    }
    return nullptr;
  }
  // Passes until discovery is complete (at most `passes`).
  int RunToCompletion(DiscoveryManager& manager, int passes = 50) {
    int done = 0;
    ManageDiscoveryThreads(*engine_, manager, true);
    while (!manager.Complete() && done < passes) {
      ++done;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ManageDiscoveryThreads(*engine_, manager, false);
    }
    return done;
  }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
  }

  std::unique_ptr<ScanningEngine> engine_;
  ListScanQueue queue_;
  ManualClock clock_;
  int trees_ = 0;
};

TEST_F(NetworkDiscoveryTest, InlineDiscoveryQueuesTheMachinesOfEachDomainInItsOwnPass) {
  DiscoveredNode known;
  known.deviceName = "KNOWN";
  known.state = kDiscoveryQueuedState;
  queue_.PushFront(known);
  auto manager = Manager(Tree(kTree));

  // Pass 1 runs the domain search and parses it: two domains queued.
  EXPECT_EQ(ManageDiscoveryThreads(*engine_, *manager, true), 0);
  EXPECT_EQ(manager->QueueLength(), 2u);
  EXPECT_EQ(queue_.Nodes().size(), 1u);
  // Pass 2 runs both domain threads and parses them.
  EXPECT_EQ(ManageDiscoveryThreads(*engine_, *manager, false), 0);
  EXPECT_FALSE(manager->Complete());
  EXPECT_EQ(ManageDiscoveryThreads(*engine_, *manager, false), 0);
  EXPECT_TRUE(manager->Complete());
  ManageDiscoveryThreads(*engine_, *manager, false);

  const DomainWorkGroup* corp = engine_->Model().FindDomainByName("corp");
  ASSERT_NE(corp, nullptr);  // made for the domain the search found
  EXPECT_EQ(corp->DnsSuffix(), "corp.example");
  const DiscoveredNode* pc1 = Queued("PC1");
  ASSERT_NE(pc1, nullptr);
  EXPECT_EQ(pc1->domainId, corp->id);
  EXPECT_EQ(pc1->description, "front desk");
  EXPECT_EQ(pc1->deviceType, 1);
  EXPECT_EQ(pc1->state, kDiscoveryQueuedState);
  EXPECT_EQ(pc1->provider, "Directory");
  const DiscoveredNode* pc2 = Queued("PC2");
  ASSERT_NE(pc2, nullptr);
  EXPECT_EQ(pc2->recordId, 500u);  // the known record of that name, in any domain
  ASSERT_NE(Queued("\\\\"), nullptr);  // a remote name of two backslashes stays as it is
  EXPECT_EQ(Queued("HIDDEN"), nullptr);
  EXPECT_EQ(Queued("SECRET"), nullptr);  // an ignored domain gets no thread
  const DiscoveredNode* queuedKnown = Queued("KNOWN");
  ASSERT_NE(queuedKnown, nullptr);
  EXPECT_EQ(queuedKnown->domainId, 31);  // only the domain id
  EXPECT_EQ(queuedKnown->state, kDiscoveryQueuedState);
  EXPECT_EQ(queue_.Nodes().size(), 4u);
  EXPECT_EQ(manager->DevicesFound(), 3u);

  const std::string log = ReadFile(LogPath());
  EXPECT_THAT(log, HasSubstr("New discovery thread: '[Domain search]'"));
  EXPECT_THAT(log, HasSubstr("Discovery thread done (1) ([Master Domain]). Parsing results"));
  EXPECT_THAT(log, HasSubstr("IGNORED: The domain is to be ignored"));
  EXPECT_THAT(log, HasSubstr("Device: Assigning domain to known device - 'KNOWN'"));
  EXPECT_THAT(log, HasSubstr("Adding device to scanning query: 'PC1'"));
  EXPECT_EQ(Count(log, "Discovery scan completed"), 1u);
}

TEST_F(NetworkDiscoveryTest, AKnownDeviceWithADomainKeepsIt) {
  DiscoveredNode known;
  known.deviceName = "known";
  known.domainId = 12;
  queue_.PushFront(known);
  auto manager = Manager(Tree(kTree));
  RunToCompletion(*manager);
  EXPECT_EQ(Queued("known")->domainId, 12);
}

TEST_F(NetworkDiscoveryTest, ThreadedDiscoveryRunsFourThreadsAtMost) {
  engine_->Model().store.engineOptions |= kEngineOptionMultithreadedPreprocessing;
  std::string tree;
  for (int d = 1; d <= 6; ++d) {
    tree += "display=1\tremote=D" + std::to_string(d) + "\tusage=2\n  !hang 1\n";
    tree += "  display=2\tremote=\\\\M" + std::to_string(d) + "\tusage=1\n";
  }
  auto manager = Manager(Tree(tree));
  ManageDiscoveryThreads(*engine_, *manager, true);
  for (int i = 0; i < 200 && manager->QueueLength() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ManageDiscoveryThreads(*engine_, *manager, false);
  }
  ManageDiscoveryThreads(*engine_, *manager, false);  // starts the domain threads
  EXPECT_EQ(manager->RunningCount(), 4);
  EXPECT_EQ(manager->QueueLength(), 2u);
  for (int i = 0; i < 1000 && !manager->Complete(); ++i) {
    EXPECT_LE(manager->RunningCount(), kDiscoveryThreadLimit);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ManageDiscoveryThreads(*engine_, *manager, false);
  }
  EXPECT_TRUE(manager->Complete());
  for (int d = 1; d <= 6; ++d) EXPECT_NE(Queued("M" + std::to_string(d)), nullptr) << d;
}

// A discovery thread that ends wakes the scan phase, whose next pass reads
// what it found instead of waiting out its round.
TEST_F(NetworkDiscoveryTest, AThreadThatEndsWakesThePhaseWithItsResultsReady) {
  engine_->Model().store.engineOptions |= kEngineOptionMultithreadedPreprocessing;
  auto manager = Manager(Tree("display=1\tremote=ONE\tusage=2\n  display=2\tremote=\\\\PC\tusage=1\n"));
  std::mutex lock;
  std::condition_variable signal;
  int wakes = 0;
  manager->SetWake([&] {
    std::lock_guard guard(lock);
    ++wakes;
    signal.notify_all();
  });
  const auto waitForWake = [&](int count) {
    std::unique_lock guard(lock);
    // The bound only keeps a broken build from hanging.
    return signal.wait_for(guard, std::chrono::seconds(60), [&] { return wakes >= count; });
  };

  // A pass may start a thread and, when it ends quickly, read it at once:
  // each thread started so far (one line in the log) must have woken the
  // phase before the next pass, which then needs no round to find it.
  const auto started = [this] { return static_cast<int>(Count(ReadFile(LogPath()), "New discovery thread")); };
  ManageDiscoveryThreads(*engine_, *manager, true);
  for (int pass = 0; pass < 4 && Queued("PC") == nullptr; ++pass) {
    ASSERT_TRUE(waitForWake(started())) << "a discovery thread ended without a wake-up";
    ManageDiscoveryThreads(*engine_, *manager, false);
  }
  EXPECT_NE(Queued("PC"), nullptr);
  EXPECT_EQ(started(), 2) << "the domain search and the domain's thread";
  EXPECT_TRUE(waitForWake(2));
}

TEST_F(NetworkDiscoveryTest, AThreadHangingPastTwoMinutesIsAbandonedAndQueuesNothing) {
  engine_->Model().store.engineOptions |= kEngineOptionMultithreadedPreprocessing;
  auto manager = Manager(Tree("display=1\tremote=SLOW\tusage=2\n  !hang 2\n  display=2\tremote=\\\\LATE\tusage=1\n"));
  ManageDiscoveryThreads(*engine_, *manager, true);
  for (int i = 0; i < 200 && manager->QueueLength() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ManageDiscoveryThreads(*engine_, *manager, false);
  }
  ManageDiscoveryThreads(*engine_, *manager, false);
  ASSERT_EQ(manager->RunningCount(), 1);
  clock_.Advance(std::chrono::seconds(119));
  ManageDiscoveryThreads(*engine_, *manager, false);
  EXPECT_EQ(manager->RunningCount(), 1);
  clock_.Advance(std::chrono::seconds(2));
  ManageDiscoveryThreads(*engine_, *manager, false);
  EXPECT_EQ(manager->RunningCount(), 0);
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr("Discovery thread timeout."));
  // Whatever the thread finds after that is never read.
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  ManageDiscoveryThreads(*engine_, *manager, false);
  EXPECT_TRUE(manager->Complete());
  EXPECT_EQ(Queued("LATE"), nullptr);
}

TEST_F(NetworkDiscoveryTest, EnumerationFailuresEndWithTheErrorLoggingsCode) {
  const struct {
    const char* tree;
    const char* line;
  } cases[] = {
      {"!fail-open 1222\n", "Discovery thread done (2) ([Master Domain]). Nothing found"},
      {"display=1\tremote=A\tusage=2\n  !fail-next 53\n", "Discovery thread done (2) (a). Nothing found"},
      {"display=1\tremote=B\tusage=2\n  !fail-close 1208\n  display=2\tremote=\\\\M\tusage=1\n",
       "Discovery thread done (1208) (b). Parsing results"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tree);
    std::filesystem::remove(LogPath());
    auto manager = Manager(Tree(c.tree));
    RunToCompletion(*manager);
    EXPECT_TRUE(manager->Complete());
    EXPECT_THAT(ReadFile(LogPath()), HasSubstr(c.line));
  }
  EXPECT_NE(Queued("M"), nullptr);  // found before the failing close
}

TEST_F(NetworkDiscoveryTest, LimitToTheMachineDomainDropsOtherDomains) {
  EngineData& model = engine_->Model();
  model.store.engineOptions |= kEngineOptionLimitToOwnDomain;
  std::strcpy(model.store.engineDomain, "LAB");
  auto manager = Manager(Tree(kTree));
  RunToCompletion(*manager);
  EXPECT_NE(Queued("KNOWN"), nullptr);
  EXPECT_EQ(Queued("PC1"), nullptr);
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr("CORP: Ignoring not-local domain"));
}

}  // namespace
}  // namespace qv::test
