// One service state and its polling thread: timing with a manual clock, the
// poll's outcomes (a missing service, an unreachable server from the first
// poll, the error text of the last failed poll only), and destruction while
// a poll waits to run.
#include "common/connectors/service_state.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "common/base/system_texts.h"
#include "tests/connectors/service_test_support.h"
#include "tests/support/manual_clock.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::LibraryAt;
using test::WaitFor;

// Waits until the thread has run `rounds` more rounds.
void WaitRounds(ServiceState& state, uint32_t rounds) {
  const uint32_t start = state.RoundCount();
  ASSERT_TRUE(WaitFor([&] { return state.RoundCount() >= start + rounds; }));
}

TEST(ServiceStateTest, PollsAtOnceThenOnlyAfterMoreThanTheIntervalOrWhenAsked) {
  test::ServiceSandbox sandbox;
  test::ManualClock clock;
  ServiceStateOptions options;
  options.sync.clock = &clock;
  options.sync.round = 2ms;
  options.sync.library = LibraryAt(QV_PERNSOLL_PATH);
  ServiceState state("QuorvantisEngine2", 0xA000, true, options);
  ASSERT_TRUE(WaitFor([&] { return state.PollCount() == 1; }));
  EXPECT_EQ(state.LastPollTime(), clock.Now());
  EXPECT_EQ(state.StateText(), "Not installed") << "no such service on this machine";
  EXPECT_EQ(state.StartModeText(), "Unknown");
  EXPECT_EQ(state.ImageIndex(), 19);

  WaitRounds(state, 5);
  EXPECT_EQ(state.PollCount(), 1u) << "no poll while the clock stands";
  clock.Advance(10s);
  WaitRounds(state, 5);
  EXPECT_EQ(state.PollCount(), 1u) << "10 whole seconds are not more than the interval";
  clock.Advance(1s);
  ASSERT_TRUE(WaitFor([&] { return state.PollCount() == 2; }));
  WaitRounds(state, 5);
  EXPECT_EQ(state.PollCount(), 2u);

  state.Refresh(true);
  ASSERT_TRUE(WaitFor([&] { return state.PollCount() == 3; })) << "a poll on demand within the interval";
  WaitRounds(state, 5);
  EXPECT_EQ(state.PollCount(), 3u);
}

TEST(ServiceStateTest, AStateWithoutPollingPollsOnlyWhenAsked) {
  test::ServiceSandbox sandbox;
  ServiceStateOptions options;
  options.sync.round = 2ms;
  options.sync.library = LibraryAt(QV_PERNSOLL_PATH);
  ServiceState state("QuorvantisEngine2", 0xA000, false, options);
  state.Refresh(false);  // starts the thread
  WaitRounds(state, 5);
  EXPECT_EQ(state.PollCount(), 0u);
  EXPECT_EQ(state.StateText(), "Not installed") << "before the first poll";
  EXPECT_EQ(state.State(), 0);
  EXPECT_EQ(state.LastPollTime(), DateTime());
  state.Refresh(true);
  ASSERT_TRUE(WaitFor([&] { return state.PollCount() == 1; }));
}

TEST(ServiceStateTest, AServerUnreachableFromTheFirstPollReadsUnknownWithTheLastErrorOnly) {
  test::ServiceSandbox sandbox;
  test::ManualClock clock;
  ServiceStateOptions options;
  options.sync.clock = &clock;
  options.sync.round = 2ms;
  options.sync.library = LibraryAt(QV_PERNSOLL_PATH);
  ServiceState state("QuorvantisEngine2", 0xA000, false, options);
  state.SetServer("pc-unreachable.invalid");
  state.SetPollingEnabled(true);
  state.Refresh(false);
  ASSERT_TRUE(WaitFor([&] { return state.PollCount() >= 1; }));
  const uint32_t code = 0x800706BAu;
  const std::string expected = SystemTools::HResultText(code) + " - " + SystemTools::WindowsErrorText(code);
  EXPECT_EQ(state.StateText(), "Unknown") << "never \"Not installed\" for a server that cannot be reached";
  EXPECT_EQ(state.ImageIndex(), 19);
  EXPECT_EQ(state.ErrorText(), expected);

  for (int poll = 0; poll < 3; ++poll) {
    const uint32_t before = state.PollCount();
    state.Refresh(true);
    ASSERT_TRUE(WaitFor([&] { return state.PollCount() > before; }));
  }
  EXPECT_EQ(state.ErrorText(), expected) << "the text holds the last failed poll only";

  state.SetServer(".");
  EXPECT_EQ(state.ErrorText(), "") << "a new server clears the text";
  const uint32_t before = state.PollCount();
  state.Refresh(true);
  ASSERT_TRUE(WaitFor([&] { return state.PollCount() > before; }));
  EXPECT_EQ(state.ErrorText(), "") << "a poll that succeeds clears it";
  EXPECT_EQ(state.StateText(), "Not installed");
}

TEST(ServiceStateTest, AReaderDoesNotWaitForASlowServersPoll) {
  // A recorded server that takes 1.5 s to answer the poll.
  test::TempFolder machines;
  const std::filesystem::path cimv2 = machines.Path() / "stalled" / "root" / "cimv2";
  std::filesystem::create_directories(cimv2);
  std::ofstream(machines.Path() / "stalled" / "machine.conf") << "row-delay-ms = 1500\n";
  std::ofstream(cimv2 / "Win32_Service.mof") << "instance of Win32_Service {\n\tName = \"QuorvantisEngine2\";\n"
                                                "\tStartMode = \"Manual\";\n\tStartName = \"scan\";\n"
                                                "\tState = \"Running\";\n};\n";
  test::ScopedEnv recorded("QUORVANTIS_WMI_RECORDED", machines.Path().c_str());
  ServiceStateOptions options;
  options.sync.round = 2ms;
  options.sync.library = LibraryAt(QV_PERNSOLL_PATH);
  ServiceState state("QuorvantisEngine2", 0xA000, false, options);
  state.SetServer("stalled");
  state.Refresh(false);  // starts the thread
  state.Refresh(true);
  // While the poll waits for the server, every read answers at once (the
  // page reads once a second, the main window more often).
  auto longest = std::chrono::steady_clock::duration::zero();
  const auto start = std::chrono::steady_clock::now();
  bool polled = false;
  while (!polled && std::chrono::steady_clock::now() - start < 20s) {
    const auto before = std::chrono::steady_clock::now();
    const std::string text = state.StateText();
    polled = state.PollCount() > 0;
    longest = std::max(longest, std::chrono::steady_clock::now() - before);
    std::this_thread::yield();
  }
  ASSERT_TRUE(polled);
  EXPECT_LT(longest, 500ms) << "a read waited for the poll";
  EXPECT_EQ(state.StateText(), "Running");
  EXPECT_EQ(state.RunAsAccount(), "scan");
}

TEST(ServiceStateTest, DestructionWaitsForAPollThatIsWaitingToRun) {
  void* library = ::dlopen(QV_TEST_INTERFACE_FULL_PATH, RTLD_NOW);
  ASSERT_NE(library, nullptr);
  auto queries = reinterpret_cast<int32_t (*)()>(::dlsym(library, "QueryCallCount"));
  OrderedMutex serviceLock(LockRank::kServices);
  ServiceStateOptions options;
  options.serviceLock = &serviceLock;
  options.sync.round = 2ms;
  options.sync.library = LibraryAt(QV_TEST_INTERFACE_FULL_PATH);
  auto state = std::make_unique<ServiceState>("QuorvantisEngine2", 0xA000, false, options);
  state->Refresh(false);
  WaitRounds(*state, 2);
  const int32_t before = queries();

  std::thread destroyer;
  std::atomic<bool> destroyed{false};
  {
    std::lock_guard<OrderedMutex> hold(serviceLock);  // an action in progress
    state->Refresh(true);
    std::this_thread::sleep_for(20ms);  // the poll now waits for the service lock
    destroyer = std::thread([&destroyed, raw = state.release()] {
      delete raw;
      destroyed = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(destroyed) << "destruction waits for the poll";
  }
  destroyer.join();
  EXPECT_EQ(queries(), before + 1) << "the poll ran to its end before the state went";
  ::dlclose(library);
}

TEST(ServiceStateTest, TextsAndImageIndexesOfTheCodes) {
  // The stand-in library's QueryWMI answers 7 without a row: unknown.
  ServiceStateOptions options;
  options.sync.round = 2ms;
  options.sync.library = LibraryAt(QV_TEST_INTERFACE_FULL_PATH);
  ServiceState state("QuorvantisEngine2", 0xA000, true, options);
  ASSERT_TRUE(WaitFor([&] { return state.PollCount() >= 1; }));
  EXPECT_EQ(state.StateText(), "Unknown");
  EXPECT_EQ(state.StartModeText(), "Unknown");
  EXPECT_EQ(state.ImageIndex(), 19);

  struct Case {
    uint8_t state;
    uint8_t mode;
    const char* text;
    int image;
  };
  const Case cases[] = {{0, 255, "Not installed", 19}, {1, 3, "Idle", 17},          {2, 4, "Stop pending", 17},
                        {3, 3, "Paused", 16},          {4, 3, "Pause pending", 16}, {5, 3, "Continue pending", 16},
                        {6, 4, "Start pending", 16},   {7, 3, "Running", 15},       {7, 5, "Running", 19},
                        {1, 5, "Idle", 19},            {8, 3, "Unknown", 19},       {255, 255, "Unknown", 19}};
  for (const Case& c : cases) {
    EXPECT_EQ(ServiceState::StateTextOf(c.state), c.text) << int(c.state);
    EXPECT_EQ(ServiceState::ImageIndexOf(c.state, c.mode), c.image) << int(c.state) << "/" << int(c.mode);
  }
  const char* modes[] = {"Unknown", "Boot", "System", "Auto", "Manual", "Disabled", "Unknown"};
  for (uint8_t mode = 0; mode <= 6; ++mode) EXPECT_EQ(ServiceState::StartModeTextOf(mode), modes[mode]);
}

}  // namespace
}  // namespace qv
