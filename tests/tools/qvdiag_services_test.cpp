#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/run_command.h"
#include "tests/support/service_stand_ins.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;

TEST(QvdiagServices, StatusInstallStartStopRemoveWithTheRunner) {
  test::TempHome home;
  ::setenv("QUORVANTIS_SERVICE_BACKEND", "runner", 1);
  test::ServiceProcessEnder ender({"QuorvantisController2", "QuorvantisEngine2"});
  const std::filesystem::path bin = home.Path() / "bin";
  std::filesystem::create_directories(bin);
  test::StandInProgram(bin, "mosswick", "exec sleep 120");
  test::StandInProgram(bin, "hallowet", "while true; do sleep 1; done");
  const std::string folder = bin.string();
  const std::string passwordFile = (home.Path() / "password").string();
  std::ofstream(passwordFile) << "not-used-on-linux\n";

  auto r = Qvdiag({"services", "status", "--detailed"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "line=Not installed. Press F11 to launch the service management control. \n"
            "control=0 engine=0 modes=255/255 account= backend=runner\n");

  r = Qvdiag({"services", "install", "--program-folder", folder, "--account", "root", "--password-file",
              passwordFile});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "result=0 message=\n");
  r = Qvdiag({"services", "start", "engine"});
  EXPECT_EQ(r.out, "result=0 message=\n");
  r = Qvdiag({"services", "start", "engine"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "result=0 message=Already running\n");
  r = Qvdiag({"services", "status"});
  EXPECT_EQ(r.out, "line=Running. \ncontrol=1 engine=7 modes=3/4 account=.\\root backend=runner\n");
  r = Qvdiag({"services", "stop", "both"});
  EXPECT_EQ(r.out, "result=0 message=Cannot stop the service because it's either stopped or trying to start\n")
      << "the control service was not running";
  r = Qvdiag({"services", "remove"});
  EXPECT_EQ(r.out, "result=0 message=\n");
  r = Qvdiag({"services", "start", "control"});
  EXPECT_EQ(r.out, "result=0 message=Service not found\n");

  EXPECT_EQ(Qvdiag({"services", "start", "everything"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"services", "install", "--account", "root"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"services", "stop", "--account", "root", "--password-file", passwordFile}).exitCode, 2);
  ::unsetenv("QUORVANTIS_SERVICE_BACKEND");
}

}  // namespace
}  // namespace qv
