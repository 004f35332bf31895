// Starting a program without waiting for it, and collecting it later; the
// default messenger that delivers nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/program_spawn.h"
#include "platform/user_messenger.h"

namespace qv {
namespace {

TEST(ProgramSpawn, StartsAndCollectsWithoutBlocking) {
  SpawnRequest request;
  request.program = "/bin/sleep";
  request.arguments = {"0.2"};
  request.folder = "/";
  const auto pid = SpawnProgram(request);
  ASSERT_TRUE(pid) << pid.GetStatus().Text();
  EXPECT_EQ(ReapFinishedPrograms(), 0) << "still running: nothing collected, nothing waited for";
  int reaped = 0;
  for (int i = 0; i < 500 && reaped == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    reaped = ReapFinishedPrograms();
  }
  EXPECT_EQ(reaped, 1);
}

TEST(ProgramSpawn, RefusesWhatIsNotAnAbsoluteProgramOrFolder) {
  struct Case {
    const char* program;
    const char* folder;
    const char* reason;
  };
  for (const Case& c : {Case{"sleep", "/", "not an absolute path"}, Case{"/nonexistent/x", "/", "cannot find"},
                        Case{"/etc", "/", "not a regular file"}, Case{"/bin/sleep", "tmp", "not an absolute path"},
                        Case{"/bin/sleep", "/etc/hostname", "not a folder"}}) {
    SCOPED_TRACE(c.program);
    SpawnRequest request;
    request.program = c.program;
    request.folder = c.folder;
    const auto pid = SpawnProgram(request);
    ASSERT_FALSE(pid);
    EXPECT_NE(pid.GetStatus().Text().find(c.reason), std::string::npos) << pid.GetStatus().Text();
  }
}

TEST(UserMessenger, TheDefaultDeliversNothingAndSaysWhy) {
  const Status status = DefaultUserMessenger().Send("pc1", "hello");
  EXPECT_FALSE(status);
  EXPECT_EQ(status.Reason(), "no messenger on this platform");
}

}  // namespace
}  // namespace qv
