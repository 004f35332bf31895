// `./qv run`'s set-up (scripts/run-setup.sh) on a data folder of its own:
// what a fresh machine lacks is written, the engine's cycle creates the
// database, and the console mounts that database by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/source_folder.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

using test::Field;
using test::Qvdiag;

const char kConsoleKey[] = "\\Software\\KX Software\\Quorvantis Pro";

test::CommandResult RunSetup() {
  return test::RunCommand("/bin/bash", {(test::SourceFolder() / "scripts" / "run-setup.sh").string(),
                                        test::BuiltProgram("tools/qvdiag/qvdiag").string()});
}

std::string ConsoleValue(const std::string& name) {
  return Qvdiag({"reg", "get", kConsoleKey, name}).out;
}

TEST(QvRunSetup, TheConsoleMountsWhatTheFirstCycleWrote) {
  test::TempHome home;
  const fs::path database = home.Path() / "quorvantis.ydb";

  // A console that ran before any set-up saved its settings with an empty
  // default database: that counts as missing.
  ASSERT_EQ(Qvdiag({"reg", "set", kConsoleKey, "Defaultdatabase", "s:"}).exitCode, 0);

  auto setup = RunSetup();
  ASSERT_EQ(setup.exitCode, 0) << setup.out << setup.err;
  EXPECT_EQ(Field(setup.out, "database"), database.string());
  EXPECT_TRUE(fs::exists(home.Path() / "quorvantis_commit.bdat")) << "the loopback monitor is committed";
  // With a severity the monitor editor offers (1 to 99): opened and saved
  // untouched, the monitor stays as it is.
  const auto committed = Qvdiag({"commit-list", (home.Path() / "quorvantis_commit.bdat").string(), "--decode"});
  EXPECT_NE(committed.out.find("\n  severity=1\n"), std::string::npos) << committed.out;
  EXPECT_EQ(ConsoleValue("Defaultdatabase"), "Defaultdatabase=s:" + database.string() + "\n");
  EXPECT_EQ(ConsoleValue("AutoMount"), "AutoMount=i:1\n");

  const auto cycle = test::RunCommand(test::BuiltProgram("engine/mosswick"), {});
  ASSERT_EQ(cycle.exitCode, 0) << cycle.out << cycle.err;
  ASSERT_TRUE(fs::exists(database));

  const auto mount = Qvdiag({"console-mount", "--default"});
  EXPECT_EQ(mount.exitCode, 0) << mount.out << mount.err;
  EXPECT_EQ(Field(mount.out, "automount"), "1");
  EXPECT_EQ(Field(mount.out, "default"), database.string());
  EXPECT_NE(Field(mount.out, "state"), "Error") << mount.out;
  // The console on the machine whose engine wrote the database may change
  // it: the service settings stored for it are read, and the engine put
  // this machine on the write-access list.
  EXPECT_EQ(Field(mount.out, "changeDenied"), "0") << mount.out;
  EXPECT_NE(mount.out.find(" text=Live database\n"), std::string::npos) << mount.out;
  for (const char* refusal : {" text=Read only\n", " text=Kiosk mode\n", " text=Registry information not loaded\n"}) {
    EXPECT_EQ(mount.out.find(refusal), std::string::npos) << refusal << mount.out;
  }

  // A second run finds everything in place and commits nothing more.
  const auto commits = fs::exists(home.Path() / "quorvantis_commit.bdat");
  setup = RunSetup();
  ASSERT_EQ(setup.exitCode, 0) << setup.err;
  EXPECT_EQ(Field(setup.out, "database"), database.string());
  EXPECT_EQ(fs::exists(home.Path() / "quorvantis_commit.bdat"), commits);
}

TEST(QvRunSetup, KeepsWhatAnAdministratorSet) {
  test::TempHome home;
  ASSERT_EQ(Qvdiag({"reg", "set", kConsoleKey, "Defaultdatabase", "s:/srv/other.ydb", "AutoMount", "i:0"}).exitCode, 0);
  ASSERT_EQ(Qvdiag({"reg", "set", std::string(kConsoleKey) + "\\Service", "DatabaseName", "s:branch"}).exitCode, 0);

  const auto setup = RunSetup();
  ASSERT_EQ(setup.exitCode, 0) << setup.err;
  EXPECT_EQ(Field(setup.out, "database"), (home.Path() / "branch.ydb").string());
  EXPECT_EQ(ConsoleValue("Defaultdatabase"), "Defaultdatabase=s:/srv/other.ydb\n");
  EXPECT_EQ(ConsoleValue("AutoMount"), "AutoMount=i:0\n");

  const auto mount = Qvdiag({"console-mount", "--default"});
  EXPECT_EQ(mount.exitCode, 1) << "automatic mount is off";
  EXPECT_EQ(mount.out, "automount=0 default=/srv/other.ydb\n");
}

}  // namespace
}  // namespace qv
