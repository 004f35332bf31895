#include "interface_library/requests/com_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace qv {
namespace {

constexpr auto kMta = ComApartment::kMultiThreaded;
constexpr auto kSta = ComApartment::kApartmentThreaded;

// Runs `body` on a fresh thread, whose COM state starts empty.
template <typename Body>
void OnNewThread(Body body) {
  std::thread thread(body);
  thread.join();
}

TEST(ComState, InitialisationsCountPerThreadAndKeepTheirModel) {
  OnNewThread([] {
    EXPECT_EQ(ComThreadApartment(), ComApartment::kNone);
    CoUninitialize();  // not initialised: nothing happens
    EXPECT_EQ(ComInitialisationCount(), 0);

    EXPECT_EQ(CoInitializeEx(kSta), kSOk);
    EXPECT_EQ(CoInitializeEx(kSta), kSFalse);
    EXPECT_EQ(CoInitializeEx(kMta), kRpcEChangedMode);
    EXPECT_EQ(ComInitialisationCount(), 2) << "the refused call counts nothing";
    EXPECT_EQ(ComThreadApartment(), kSta);

    CoUninitialize();
    EXPECT_EQ(ComThreadApartment(), kSta) << "one initialisation is still to undo";
    EXPECT_EQ(CoInitializeEx(kMta), kRpcEChangedMode);
    CoUninitialize();
    EXPECT_EQ(ComInitialisationCount(), 0);
    EXPECT_EQ(ComThreadApartment(), ComApartment::kNone);

    // Fully undone, the thread may take the other model.
    EXPECT_EQ(CoInitializeEx(kMta), kSOk);
    EXPECT_EQ(CoInitializeEx(ComApartment::kNone), kSFalse) << "COM's default is the multi-threaded model";
    CoUninitialize();
    CoUninitialize();
  });
}

TEST(ComState, ThreadsHaveTheirOwnApartments) {
  OnNewThread([] {
    ASSERT_EQ(CoInitializeEx(kSta), kSOk);
    OnNewThread([] {
      EXPECT_EQ(ComInitialisationCount(), 0);
      EXPECT_EQ(CoInitializeEx(kMta), kSOk);
      CoUninitialize();
    });
    EXPECT_EQ(ComInitialisationCount(), 1);
    EXPECT_EQ(ComThreadApartment(), kSta);
    CoUninitialize();
  });
}

// The security is process-wide and set once, so each case runs in a child
// process of its own.
TEST(ComState, SecurityIsSetOncePerProcess) {
  EXPECT_EXIT(
      {
        const bool ok = CoInitializeSecurity() == kSOk && CoInitializeSecurity() == kRpcETooLate;
        int late = 0;
        OnNewThread([&] { late = CoInitializeSecurity(); });
        std::exit(ok && late == kRpcETooLate ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");

  EXPECT_EXIT(
      {
        std::atomic<int> first{0};
        std::atomic<int> tooLate{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
          threads.emplace_back([&] { (CoInitializeSecurity() == kSOk ? first : tooLate)++; });
        }
        for (auto& thread : threads) thread.join();
        std::exit(first == 1 && tooLate == 7 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qv
