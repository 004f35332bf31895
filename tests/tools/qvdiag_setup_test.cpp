#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>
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

// The engine settings a server setup leaves for the new database's first
// cycle: the last "_Engine" record beside the database carries the new
// database's block (a ping time-out of 1000 ms, trend statistics, the service
// log, probing all devices) with the wizard's four choices set over it.
TEST(QvdiagSetup, TheEngineSettingsOfANewDatabaseKeepItsDefaultsBesideTheFourChoices) {
  struct Case {
    std::vector<std::string> choices;
    uint32_t idleMinutes;
    bool perDeviceLog, preferIPv6, hosts;
  } cases[] = {
      {{}, 5, true, false, false},
      {{"--sleep", "17", "--per-device-log", "0", "--ipv6", "1", "--hosts", "1"}, 17, false, true, true},
  };
  for (const Case& c : cases) {
    test::TempHome home;
    const std::string store = (home.Path() / "Store").string();
    std::vector<std::string> args = {"setup-commit", "--choice", "0", "--store", store, "--name", "Store",
                                     "--keep-services"};
    args.insert(args.end(), c.choices.begin(), c.choices.end());
    auto r = Qvdiag(args);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("log=Service settings created\n"), std::string::npos) << r.out;
    r = Qvdiag({"commit-list", (home.Path() / "Store" / "Store_commit.bdat").string(), "--decode"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The fields of the last "_Engine" record.
    std::map<std::string, std::string> fields;
    std::istringstream lines(r.out);
    bool engine = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("kind=")) {
        engine = line.starts_with("kind=_Engine ");
        if (engine) fields.clear();
      } else if (engine && line.starts_with("  ") && line.find('=') != std::string::npos) {
        fields[line.substr(2, line.find('=') - 2)] = line.substr(line.find('=') + 1);
      }
    }
    ASSERT_FALSE(fields.empty()) << r.out;
    const uint32_t options = static_cast<uint32_t>(std::stoul(fields["engineOptions"], nullptr, 16));
    const uint32_t discovery = static_cast<uint32_t>(std::stoul(fields["discoveryOptions"], nullptr, 16));
    const auto bit = [](uint32_t word, int n) { return (word >> n & 1u) != 0; };
    EXPECT_EQ(fields["probeTimeoutMs"], "1000") << "not the 1-ms initial state of the spin box";
    EXPECT_EQ(fields["idleMinutes"], std::to_string(c.idleMinutes));
    EXPECT_TRUE(bit(options, 10)) << "trend statistics";
    EXPECT_TRUE(bit(options, 9)) << "the service log";
    EXPECT_TRUE(bit(options, 17)) << "probe all devices";
    EXPECT_EQ(bit(options, 8), c.perDeviceLog) << "the event log";
    EXPECT_EQ(bit(options, 15), c.perDeviceLog) << "per-device logs";
    EXPECT_EQ(bit(options, 7), !c.preferIPv6) << "IPv4 preferred";
    EXPECT_EQ(bit(discovery, 5), c.hosts) << "the HOSTS file";
  }
}

// A name that leads out of the chosen store is refused with its reason:
// neither the database nor its commit file is made anywhere, and the
// service's key is not written.
TEST(QvdiagSetup, ADatabaseNameThatLeavesTheStoreIsRefused) {
  test::TempHome home;
  const std::string store = (home.Path() / "Store").string();
  const auto r = Qvdiag({"setup-commit", "--choice", "0", "--store", store, "--name", "../x", "--keep-services"});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_EQ(r.out,
            "log=Error: The database name \"../x\" may not hold \"/\", \"\\\" or \"..\": the database and its "
            "commit file are kept in the database store, under this name\nlog=\nlog=Setup incomplete\nfailed=1 "
            "complete=0\n");
  for (const char* file : {"x.ydb", "x_commit.bdat", "Store/x_commit.bdat"}) {
    EXPECT_FALSE(std::filesystem::exists(home.Path() / file)) << file;
  }
  EXPECT_NE(Qvdiag({"reg", "get", "\\Software\\KX Software\\Quorvantis Pro\\Service", "DatabaseName"}).exitCode, 0);
}

}  // namespace
}  // namespace qv
