#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/run_command.h"
#include "tests/support/service_stand_ins.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;

// The whole setup on the plain runner: the control service (the built
// hallowet) starts the built mosswick, whose first cycle creates the
// database the console then mounts.
TEST(QvdiagSetup, AServerSetupStartsTheControlServiceWhoseFirstCycleCreatesTheDatabase) {
  test::TempHome home;
  ::setenv("QUORVANTIS_SERVICE_BACKEND", "runner", 1);
  test::ServiceProcessEnder ender({"QuorvantisController2", "QuorvantisEngine2"});
  const std::string programs = test::BuiltProgram("engine/mosswick").parent_path().string();
  const std::string store = (home.Path() / "Store").string();

  auto r = Qvdiag({"setup-commit", "--choice", "0", "--store", store, "--name", "Store", "--account", "root",
                   "--sleep", "7", "--program-folder", programs});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("log=Service installed successfully\nlog=Service installed successfully\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("log=Setup complete\nfailed=0 complete=1\n"), std::string::npos) << r.out;

  const std::filesystem::path database = home.Path() / "Store" / "Store.ydb";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!std::filesystem::exists(home.Path() / "Store" / "Store.ys3") && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(std::filesystem::exists(database)) << "the first cycle did not create the database";
  r = Qvdiag({"mount", database.string()});
  EXPECT_EQ(r.out.rfind("result=1 ", 0), 0u) << r.out << r.err;
  ender.EndAll();

  // The console values as written; a second run without services only keeps them.
  r = Qvdiag({"console-settings"});
  EXPECT_NE(r.out.find("EnableSetupWizard=0"), std::string::npos) << r.out;
  r = Qvdiag({"setup-commit", "--choice", "1", "--no-apply", "--store", store, "--name", "Store"});
  EXPECT_EQ(r.out, "log=Setup skipped\nfailed=0 complete=0\n");
  EXPECT_EQ(Qvdiag({"setup-commit", "--choice", "2", "--store", store, "--name", "S"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"setup-commit", "--choice", "0", "--store", store, "--name", "S", "--account", "a",
                    "--system-account"})
                .exitCode,
            2);
  ::unsetenv("QUORVANTIS_SERVICE_BACKEND");
}

}  // namespace
}  // namespace qv
