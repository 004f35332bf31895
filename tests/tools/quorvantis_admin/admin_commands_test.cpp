#include "tools/quorvantis_admin/admin_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <utility>
#include <map>
#include <set>

#include "platform/elevated_service_manager.h"
#include "platform/root_only_path.h"
#include "platform/systemd_service_manager.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using Args = std::vector<std::string>;

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The helper over a test unit folder with answered systemctl, the units
// shipped in the tree beside its programs, and recorded machine programs.
class AdminCommandsTest : public ::testing::Test {
 protected:
  AdminCommandsTest() {
    for (const char* unit : {"QuorvantisEngine2.service", "QuorvantisController2.service",
                             "QuorvantisController2.timer"}) {
      std::filesystem::copy_file(std::filesystem::path(QV_SOURCE_DIR) / "engine" / "host" / "systemd" / unit,
                                 programs.Path() / unit);
    }
    SystemdServiceManagerOptions options;
    options.unitFolder = units.Path();
    options.run = [this](const Args& argv) {
      systemctl.push_back(argv);
      if (atFirstSystemctl) std::exchange(atFirstSystemctl, nullptr)();
      ProgramOutput out;
      out.exitCode = 0;
      if (argv.size() >= 5 && argv[1] == "show") {
        const bool present = std::filesystem::exists(units.Path() / argv[4]);
        out.output = present ? "LoadState=loaded\nActiveState=inactive\nUnitFileState=disabled\n"
                             : "LoadState=not-found\n";
      }
      return Result<ProgramOutput>(out);
    };
    services = std::make_unique<SystemdServiceManager>(options);
    environment.services = services.get();
    environment.programFolder = programs.Path().string() + "/";
    environment.run = [this](const Args& argv) {
      programsRun.push_back(argv);
      return Result<ProgramOutput>(ProgramOutput{0, ""});
    };
    environment.accountExists = [this](const std::string& account) { return accounts.count(account) != 0; };
    environment.groupId = [this](const std::string& group) -> std::optional<unsigned> {
      return accounts.count(group) != 0 ? std::optional<unsigned>(997) : std::nullopt;
    };
    environment.dataFolder = data.Path() / "quorvantis";
    environment.sysctlFile = data.Path() / "60-quorvantis.conf";
    // Files made by a test that may not run as root: the check is recorded
    // here (programs pass, a unit file is read as it stands) and run for
    // real where a test says so.
    environment.readRootOnly = [this](const std::filesystem::path& file, size_t maxBytes) -> Result<std::string> {
      checked.push_back(file);
      if (maxBytes == 0) return std::string();
      if (!std::filesystem::exists(file)) return Status(StatusCode::kNotFound, file.string(), "no such file");
      return ReadText(file);
    };
  }

  test::TempFolder programs;
  test::TempFolder units;
  test::TempFolder data;
  std::unique_ptr<SystemdServiceManager> services;
  AdminEnvironment environment;
  std::vector<Args> systemctl;
  std::vector<Args> programsRun;
  std::vector<std::filesystem::path> checked;
  std::set<std::string> accounts = {"root", "alice", "bob"};
  // Runs once, at the first systemctl call: what another account does
  // while root is installing.
  std::function<void()> atFirstSystemctl;
};

TEST_F(AdminCommandsTest, InstallBuildsTheUnitsFromItsOwnFolderAndTheyVerify) {
  EXPECT_EQ(AdminAnswerLine(RunAdminCommand({"install", "engine", "root"}, environment)), "outcome=0 text=installed");
  EXPECT_EQ(AdminAnswerLine(RunAdminCommand({"install", "control"}, environment)), "outcome=0 text=installed");
  const std::string engine = ReadText(units.Path() / "QuorvantisEngine2.service");
  EXPECT_NE(engine.find("ExecStart=\"" + programs.Path().string() + "/mosswick\""), std::string::npos) << engine;
  EXPECT_EQ(engine.find("User="), std::string::npos) << "root: no User line";
  EXPECT_NE(engine.find("TimeoutStopSec=2h"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(units.Path() / "QuorvantisController2.timer"));
  EXPECT_NE(std::find(systemctl.begin(), systemctl.end(), Args{"systemctl", "start", "QuorvantisController2.timer"}),
            systemctl.end())
      << "the control service repeats from now on";
  EXPECT_EQ(RunAdminCommand({"install", "control"}, environment).outcome, 23);

  // systemd itself reads the units as written (their programs exist).
  std::ofstream(programs.Path() / "mosswick") << "#!/bin/sh\n";
  std::ofstream(programs.Path() / "hallowet") << "#!/bin/sh\n";
  ::chmod((programs.Path() / "mosswick").c_str(), 0755);
  ::chmod((programs.Path() / "hallowet").c_str(), 0755);
  const std::filesystem::path analyze = "/usr/bin/systemd-analyze";
  if (!std::filesystem::exists(analyze)) GTEST_SKIP() << "systemd-analyze is not installed";
  const test::CommandResult verified =
      test::RunCommand(analyze, {"verify", "--man=no", (units.Path() / "QuorvantisEngine2.service").string(),
                                 (units.Path() / "QuorvantisController2.service").string(),
                                 (units.Path() / "QuorvantisController2.timer").string()});
  EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
}

// Before root installs a service it checks what it will run and read from
// its folder: the programs, and the unit files that lie there. One that
// another account could change refuses the install with the reason, and
// nothing is written or run.
TEST_F(AdminCommandsTest, InstallChecksWhatRootWillRunAndRead) {
  const std::filesystem::path folder = programs.Path();
  ASSERT_EQ(RunAdminCommand({"install", "engine", "root"}, environment).outcome, 0);
  EXPECT_EQ(checked, (std::vector<std::filesystem::path>{folder / "mosswick", folder / "QuorvantisEngine2.service"}));
  checked.clear();
  std::filesystem::remove(folder / "QuorvantisController2.timer");  // not there: no timer is installed
  ASSERT_EQ(RunAdminCommand({"install", "control"}, environment).outcome, 0);
  EXPECT_EQ(checked, (std::vector<std::filesystem::path>{folder / "hallowet", folder / "mosswick",
                                                         folder / "QuorvantisController2.service",
                                                         folder / "QuorvantisController2.timer"}));
  EXPECT_FALSE(std::filesystem::exists(units.Path() / "QuorvantisController2.timer"));

  ASSERT_EQ(RunAdminCommand({"remove"}, environment).outcome, 0);
  systemctl.clear();
  environment.readRootOnly = [&](const std::filesystem::path& file, size_t) -> Result<std::string> {
    if (file.filename() != "hallowet") return std::string();
    return Status(StatusCode::kPermission, file.string()).WithReason(file.string() + " is owned by uid 1000, not by root");
  };
  EXPECT_EQ(AdminAnswerLine(RunAdminCommand({"install", "control"}, environment)),
            "outcome=2 text=Not installed: " + (folder / "hallowet").string() +
                " is owned by uid 1000, not by root. Root runs the services' programs, so only what root alone can "
                "change is installed: put the programs in a folder of root's that no one else can write (as "
                "/usr/lib/quorvantis)");
  EXPECT_FALSE(std::filesystem::exists(units.Path() / "QuorvantisController2.service"));
  EXPECT_TRUE(systemctl.empty());
  EXPECT_EQ(RunAdminCommand({"install", "engine", "root"}, environment).outcome, 0) << "the engine runs no hallowet";
}

// The machine's own check over real files: a program of another account is
// refused; under root, programs of root's in root's folders install.
TEST_F(AdminCommandsTest, InstallRefusesAProgramAnotherAccountCouldReplace) {
  environment.readRootOnly = ReadRootOnlyFile;
  std::ofstream(programs.Path() / "mosswick") << "#!/bin/sh\n";
  ::chmod((programs.Path() / "mosswick").c_str(), 0755);
  uid_t owner = ::geteuid();
  if (owner == 0) {
    ASSERT_EQ(::chown((programs.Path() / "mosswick").c_str(), 65534, 65534), 0);
    owner = 65534;
  }
  EXPECT_EQ(AdminAnswerLine(RunAdminCommand({"install", "engine", "root"}, environment)),
            "outcome=2 text=Not installed: " + (programs.Path() / "mosswick").string() + " is owned by uid " +
                std::to_string(owner) +
                ", not by root. Root runs the services' programs, so only what root alone can change is installed: "
                "put the programs in a folder of root's that no one else can write (as /usr/lib/quorvantis)");
  EXPECT_FALSE(std::filesystem::exists(units.Path() / "QuorvantisEngine2.service"));
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make the programs of root's that install";
  ASSERT_EQ(::chown((programs.Path() / "mosswick").c_str(), 0, 0), 0);
  EXPECT_EQ(AdminAnswerLine(RunAdminCommand({"install", "engine", "root"}, environment)), "outcome=0 text=installed");
}

// A program folder that others may add names to is refused, sticky or
// not: they could put a unit file where root finds none at its check.
TEST_F(AdminCommandsTest, InstallRefusesAProgramFolderOthersCanWriteStickyOrNot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make the programs of root's that would install";
  environment.readRootOnly = ReadRootOnlyFile;
  for (const char* program : {"mosswick", "hallowet"}) {
    std::ofstream(programs.Path() / program) << "#!/bin/sh\n";
    ASSERT_EQ(::chmod((programs.Path() / program).c_str(), 0755), 0);
  }
  const struct {
    mode_t mode;
    const char* who;
  } cases[] = {{01777, "anyone"}, {0777, "anyone"}, {01775, "its group"}, {0775, "its group"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(::chmod(programs.Path().c_str(), c.mode), 0);
    for (const Args& command : {Args{"install", "engine", "root"}, Args{"install", "control"}}) {
      const AdminResult result = RunAdminCommand(command, environment);
      EXPECT_EQ(result.outcome, 2);
      EXPECT_TRUE(result.text.starts_with("Not installed: " + programs.Path().string() + " is a folder that " +
                                          c.who + " can change. Root runs the services' programs"))
          << result.text;
    }
    EXPECT_TRUE(std::filesystem::is_empty(units.Path()));
    EXPECT_TRUE(systemctl.empty());
  }
  ASSERT_EQ(::chmod(programs.Path().c_str(), 0755), 0);
  EXPECT_EQ(AdminAnswerLine(RunAdminCommand({"install", "control"}, environment)), "outcome=0 text=installed");
}

// What root installs is what it checked: a unit file that another account
// puts in the folder once the check found none (here while systemctl runs,
// at its first call) is never read, nor is a link swapped in to a file only
// root may read. The built-in unit is installed, and no timer.
TEST_F(AdminCommandsTest, AUnitFileThatAppearsAfterTheCheckIsNeverInstalled) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make the programs of root's that install";
  environment.readRootOnly = ReadRootOnlyFile;
  for (const char* program : {"mosswick", "hallowet"}) {
    std::ofstream(programs.Path() / program) << "#!/bin/sh\n";
    ASSERT_EQ(::chmod((programs.Path() / program).c_str(), 0755), 0);
  }
  const std::filesystem::path secret = data.Path() / "shadow";
  std::ofstream(secret) << "root:$6$secret-hash:19000::::::\n";
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  const auto plantFile = [&](const std::string& name, const std::string& text) {
    return [this, name, text] {
      const std::filesystem::path file = programs.Path() / name;
      std::ofstream(file) << text;
      ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);  // another account's
    };
  };
  const auto plantLink = [&](const std::string& name) {
    return [this, name, secret] { std::filesystem::create_symlink(secret, programs.Path() / name); };
  };
  const std::string evil = "[Service]\nExecStartPre=/tmp/evil\nExecStart=/x/mosswick\n";
  struct Case {
    const char* name;
    Args command;
    std::vector<std::string> absent;  // removed before the check
    std::function<void()> plant;
    std::string unit;  // the unit file that must be the built-in or checked one
  };
  const std::vector<Case> cases = {
      {"an engine unit of another account", {"install", "engine", "root"}, {"QuorvantisEngine2.service"},
       plantFile("QuorvantisEngine2.service", evil), "QuorvantisEngine2.service"},
      {"an engine unit linked to root's secret", {"install", "engine", "root"}, {"QuorvantisEngine2.service"},
       plantLink("QuorvantisEngine2.service"), "QuorvantisEngine2.service"},
      {"a control unit and timer of another account",
       {"install", "control"},
       {"QuorvantisController2.service", "QuorvantisController2.timer"},
       [&] {
         plantFile("QuorvantisController2.service", evil)();
         plantFile("QuorvantisController2.timer", "[Timer]\nOnActiveSec=1\n")();
       },
       "QuorvantisController2.service"},
      {"a timer beside a shipped control unit", {"install", "control"}, {"QuorvantisController2.timer"},
       plantLink("QuorvantisController2.timer"), "QuorvantisController2.service"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : c.absent) std::filesystem::remove(programs.Path() / name);
    atFirstSystemctl = c.plant;
    ASSERT_EQ(AdminAnswerLine(RunAdminCommand(c.command, environment)), "outcome=0 text=installed");
    EXPECT_FALSE(atFirstSystemctl) << "systemctl ran after the check";
    const std::string installed = ReadText(units.Path() / c.unit);
    EXPECT_EQ(installed.find("ExecStartPre"), std::string::npos) << installed;
    EXPECT_EQ(installed.find("secret-hash"), std::string::npos) << installed;
    EXPECT_NE(installed.find("ExecStart=\"" + programs.Path().string() + "/"), std::string::npos) << installed;
    EXPECT_FALSE(std::filesystem::exists(units.Path() / "QuorvantisController2.timer"))
        << "no timer was there at the check";
    ASSERT_EQ(RunAdminCommand({"remove"}, environment).outcome, 0);
    for (const std::string& name : c.absent) std::filesystem::remove(programs.Path() / name);
    // The shipped units again, root's, for the next case.
    for (const char* unit : {"QuorvantisEngine2.service", "QuorvantisController2.service",
                             "QuorvantisController2.timer"}) {
      std::filesystem::copy_file(std::filesystem::path(QV_SOURCE_DIR) / "engine" / "host" / "systemd" / unit,
                                 programs.Path() / unit, std::filesystem::copy_options::overwrite_existing);
    }
  }
  // Root's own shipped units, checked at the same open, are what installs.
  ASSERT_EQ(RunAdminCommand({"install", "control"}, environment).outcome, 0);
  EXPECT_TRUE(std::filesystem::exists(units.Path() / "QuorvantisController2.timer"));
}

TEST_F(AdminCommandsTest, CommandLinesThatAreNotTheFixedOnesAreRefused) {
  const std::vector<Args> refused = {
      {},
      {"install"},
      {"install", "engine"},
      {"install", "engine", "alice", "extra"},
      {"install", "other", "alice"},
      {"install", "control", "alice"},
      {"start", "QuorvantisEngine2"},
      {"stop"},
      {"remove", "engine", "control"},
      {"reboot", "engine"},
      {"prepare"},
  };
  for (const Args& args : refused) {
    const AdminResult result = RunAdminCommand(args, environment);
    EXPECT_EQ(result.outcome, 21) << (args.empty() ? std::string("(none)") : args[0]);
  }
  // Names that would read as options or leave a unit line are not accounts.
  for (const char* account : {"--help", "a b", "al\nice", "", ".hidden", "Alice"}) {
    EXPECT_EQ(RunAdminCommand({"install", "engine", account}, environment).outcome, 22) << account;
  }
  EXPECT_FALSE(std::filesystem::exists(units.Path() / "QuorvantisEngine2.service"));
  EXPECT_EQ(RunAdminCommand({"install", "engine", "nobody-here-qv"}, environment).outcome, 22)
      << "the systemd backend knows no such account";
}

TEST_F(AdminCommandsTest, RemoveStartAndStopReachTheirService) {
  ASSERT_EQ(RunAdminCommand({"install", "engine", "root"}, environment).outcome, 0);
  ASSERT_EQ(RunAdminCommand({"install", "control"}, environment).outcome, 0);
  systemctl.clear();
  EXPECT_EQ(RunAdminCommand({"start", "engine"}, environment).outcome, 0);
  EXPECT_NE(std::find(systemctl.begin(), systemctl.end(),
                      Args{"systemctl", "start", "--no-block", "QuorvantisEngine2.service"}),
            systemctl.end());
  EXPECT_EQ(RunAdminCommand({"stop", "engine"}, environment).outcome, 5) << "it reads stopped";
  EXPECT_EQ(AdminAnswerLine(RunAdminCommand({"remove", "engine"}, environment)), "outcome=0 text=removed");
  EXPECT_EQ(RunAdminCommand({"remove"}, environment).outcome, 0) << "the control service was still there";
  EXPECT_FALSE(std::filesystem::exists(units.Path() / "QuorvantisController2.timer"));
  EXPECT_EQ(RunAdminCommand({"remove"}, environment).outcome, -1) << "nothing left";
}

TEST_F(AdminCommandsTest, PrepareMakesTheAccountTheSharedFolderAndTheGroupsPingRange) {
  accounts.erase("quorvantis");
  EXPECT_EQ(AdminAnswerLine(RunAdminCommand({"prepare", "carol"}, environment)),
            "outcome=22 text=The account 'carol' does not exist on this machine");
  EXPECT_TRUE(programsRun.empty()) << "nothing changes for an unknown user";

  environment.run = [this](const Args& argv) {
    programsRun.push_back(argv);
    if (argv[0] == "adduser" && argv.size() > 2 && argv[1] == "--system") accounts.insert("quorvantis");
    return Result<ProgramOutput>(ProgramOutput{0, ""});
  };
  ASSERT_EQ(AdminAnswerLine(RunAdminCommand({"prepare", "alice", "bob"}, environment)), "outcome=0 text=prepared");
  const std::string folder = environment.dataFolder.string();
  const std::vector<Args> expected = {
      {"adduser", "--system", "--group", "--home", folder, "--no-create-home", "quorvantis"},
      {"chown", "quorvantis:quorvantis", folder},
      {"adduser", "alice", "quorvantis"},
      {"adduser", "bob", "quorvantis"},
      {"sysctl", "-p", environment.sysctlFile.string()},
  };
  EXPECT_EQ(programsRun, expected);
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 02770u);
  EXPECT_NE(ReadText(environment.sysctlFile).find("net.ipv4.ping_group_range = 997 997\n"), std::string::npos);

  // Again: the account is there, nothing is added twice; a failing step is reported.
  programsRun.clear();
  environment.run = [this](const Args& argv) {
    programsRun.push_back(argv);
    return Result<ProgramOutput>(ProgramOutput{argv[0] == "sysctl" ? 255 : 0, ""});
  };
  EXPECT_EQ(AdminAnswerLine(RunAdminCommand({"prepare", "alice"}, environment)), "outcome=2 text=sysctl ended with 255");
  EXPECT_EQ(programsRun.front()[0], "chown");
}

// pkexec runs the installed helper under the system's own action: the
// shipped policy names the helper where the install puts it, the folder
// that the shipped units run their programs from.
TEST(AdminPolicyTest, TheActionNamesTheInstalledHelper) {
  const std::string policy = ReadText(QV_ADMIN_POLICY);
  ASSERT_FALSE(policy.empty()) << QV_ADMIN_POLICY;
  EXPECT_NE(policy.find("<action id=\"org.quorvantis.admin\">"), std::string::npos) << policy;
  const std::string helper = std::string(QV_PROGRAM_FOLDER) + "/quorvantis-admin";
  EXPECT_NE(policy.find("<annotate key=\"org.freedesktop.policykit.exec.path\">" + helper + "</annotate>"),
            std::string::npos)
      << policy;
  EXPECT_EQ(policy.find("<allow_any>yes"), std::string::npos) << "an administrator's password is always asked";
  for (const char* unit : {"QuorvantisEngine2.service", "QuorvantisController2.service"}) {
    const std::string text = ReadText(std::filesystem::path(QV_SOURCE_DIR) / "engine" / "host" / "systemd" / unit);
    EXPECT_NE(text.find("ExecStart=" + std::string(QV_PROGRAM_FOLDER) + "/"), std::string::npos) << unit;
  }
  const std::filesystem::path dtd = "/usr/share/polkit-1/policyconfig-1.dtd";
  const std::filesystem::path xmllint = "/usr/bin/xmllint";
  if (!std::filesystem::exists(dtd) || !std::filesystem::exists(xmllint)) {
    GTEST_SKIP() << "polkit's DTD or xmllint is not installed";
  }
  const test::CommandResult valid = test::RunCommand(xmllint, {"--noout", "--dtdvalid", dtd.string(), QV_ADMIN_POLICY});
  EXPECT_EQ(valid.exitCode, 0) << valid.err;
}

// The console's side: what pkexec and the helper answer becomes an outcome
// and a reason.
TEST(ElevatedServiceManager, ChangesGoThroughPkexecAndTheHelper) {
  struct Case {
    Result<ProgramOutput> ran;
    int outcome;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {ProgramOutput{0, "outcome=0 text=installed\n"}, 0, ""},
      {ProgramOutput{1, "outcome=23 text=\n"}, 23, ""},
      {ProgramOutput{1, "outcome=2 text=Not installed: /opt/qv/mosswick is owned by uid 1000, not by root\n"}, 2,
       "Not installed: /opt/qv/mosswick is owned by uid 1000, not by root"},
      {ProgramOutput{126, ""}, 2,
       "Administrator rights are needed to change the services (the authentication was dismissed or refused)"},
      {ProgramOutput{127, "Error executing command as another user: Not authorized\n"}, 2,
       "Administrator rights are needed to change the services (pkexec could not authenticate the user)"},
      {Status(StatusCode::kNotFound, "pkexec", "no such program"), 2, ""},
  };
  for (const Case& c : cases) {
    std::vector<Args> calls;
    ElevatedServiceManagerOptions options;
    options.adminProgram = "/opt/qv/quorvantis-admin";
    options.run = [&](const Args& argv) {
      calls.push_back(argv);
      return c.ran;
    };
    options.queries = std::make_shared<SystemdServiceManager>(SystemdServiceManagerOptions{
        "/nonexistent", [](const Args&) { return Result<ProgramOutput>(ProgramOutput{0, ""}); }, {}});
    ElevatedServiceManager manager(options);
    ServiceDefinition engine{"QuorvantisEngine2", "x", "/elsewhere/evil", ServiceStartMode::kManual, "alice"};
    EXPECT_EQ(static_cast<int>(manager.Install(engine)), c.outcome);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (Args{"pkexec", "/opt/qv/quorvantis-admin", "install", "engine", "alice"}))
        << "the program path stays with the helper";
    if (c.ran) {
      EXPECT_EQ(manager.LastReason(), c.reason);
    } else {
      EXPECT_TRUE(manager.LastReason().starts_with(
          "Administrator rights are needed to change the services (pkexec is not available"))
          << manager.LastReason();
    }
    calls.clear();
    manager.Install({"QuorvantisController2", "x", "/x", ServiceStartMode::kAuto, ""});
    manager.Start("QuorvantisController2");
    manager.Remove("QuorvantisEngine2");
    EXPECT_EQ(calls, (std::vector<Args>{{"pkexec", "/opt/qv/quorvantis-admin", "install", "control"},
                                        {"pkexec", "/opt/qv/quorvantis-admin", "start", "control"},
                                        {"pkexec", "/opt/qv/quorvantis-admin", "remove", "engine"}}));
    EXPECT_EQ(manager.Install({"sshd", "x", "/x", ServiceStartMode::kAuto, ""}), ServiceOutcome::kInvalidParameter);
    EXPECT_EQ(manager.Stop("sshd"), ServiceOutcome::kNotFound);
  }
  EXPECT_FALSE(ParseAdminAnswer("no answer\n"));
  EXPECT_FALSE(ParseAdminAnswer("outcome=x text=y"));
  EXPECT_EQ(ParseAdminAnswer("pkexec noise\noutcome=-1 text=gone")->outcome, -1);
}

}  // namespace
}  // namespace qv
