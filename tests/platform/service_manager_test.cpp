#include "platform/service_manager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "platform/registry.h"
#include "platform/runner_service_manager.h"
#include "platform/systemd_service_manager.h"
#include "tests/support/service_stand_ins.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::ServiceProcessEnder;
using test::StandInProgram;
using test::TempHome;

template <typename Condition>
bool WaitUntil(Condition condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

class RunnerTest : public ::testing::Test {
 protected:
  RunnerTest() : ender_({"QvSleeper", "QvShort"}) {}
  ServiceDefinition Definition(const std::string& name, const std::string& body) {
    return {name, name + " display", StandInProgram(home_.Path(), name + ".sh", body).string(),
            ServiceStartMode::kManual, ""};
  }

  TempHome home_;
  ServiceProcessEnder ender_;
  RunnerServiceManager runner_{RunnerServiceManagerOptions{std::nullopt, 2000ms}};
};

TEST_F(RunnerTest, CycleFromInstallToRemoveWithTheMethodsReturnValues) {
  EXPECT_FALSE(runner_.Query("QvSleeper"));
  EXPECT_EQ(runner_.Start("QvSleeper"), ServiceOutcome::kNotFound);
  EXPECT_EQ(runner_.Stop("QvSleeper"), ServiceOutcome::kNotFound);
  EXPECT_EQ(runner_.Remove("QvSleeper"), ServiceOutcome::kNotFound);

  const ServiceDefinition definition = Definition("QvSleeper", "exec sleep 60");
  ASSERT_EQ(runner_.Install(definition), ServiceOutcome::kSuccess);
  EXPECT_EQ(runner_.Install(definition), ServiceOutcome::kExists);
  std::optional<ServiceStatus> idle = runner_.Query("QvSleeper");
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->state, ServiceRunState::kStopped);
  EXPECT_EQ(idle->startMode, ServiceStartMode::kManual);
  EXPECT_EQ(idle->displayName, "QvSleeper display");
  EXPECT_EQ(idle->programPath, definition.programPath);
  EXPECT_EQ(idle->account, "");
  EXPECT_EQ(runner_.Stop("QvSleeper"), ServiceOutcome::kNotActive);

  ASSERT_EQ(runner_.Start("QvSleeper"), ServiceOutcome::kSuccess);
  std::optional<ServiceStatus> running = runner_.Query("QvSleeper");
  ASSERT_TRUE(running);
  EXPECT_EQ(running->state, ServiceRunState::kRunning);
  ASSERT_TRUE(running->processId);
  const pid_t pid = static_cast<pid_t>(*running->processId);
  EXPECT_EQ(::getsid(pid), pid) << "the program runs in a session of its own";
  EXPECT_EQ(runner_.Start("QvSleeper"), ServiceOutcome::kAlreadyRunning);

  ASSERT_EQ(runner_.Stop("QvSleeper"), ServiceOutcome::kSuccess);
  EXPECT_FALSE(LiveProcess(pid));
  EXPECT_EQ(runner_.Query("QvSleeper")->state, ServiceRunState::kStopped);
  EXPECT_EQ(runner_.Stop("QvSleeper"), ServiceOutcome::kNotActive);

  ASSERT_EQ(runner_.Start("QvSleeper"), ServiceOutcome::kSuccess);
  const pid_t second = static_cast<pid_t>(*runner_.Query("QvSleeper")->processId);
  ASSERT_EQ(runner_.Remove("QvSleeper"), ServiceOutcome::kSuccess) << "a running service is stopped, then removed";
  EXPECT_FALSE(LiveProcess(second));
  EXPECT_FALSE(runner_.Query("QvSleeper"));
  Registry store;
  EXPECT_FALSE(store.KeyExists(RunnerServiceManager::KeyOf("QvSleeper")));
}

TEST_F(RunnerTest, AProgramThatEndsReadsStoppedAndARecycledIdIsNotTakenForIt) {
  ASSERT_EQ(runner_.Install(Definition("QvShort", "exit 0")), ServiceOutcome::kSuccess);
  ASSERT_EQ(runner_.Start("QvShort"), ServiceOutcome::kSuccess);
  EXPECT_TRUE(WaitUntil([&] { return runner_.Query("QvShort")->state == ServiceRunState::kStopped; }));
  EXPECT_EQ(runner_.Stop("QvShort"), ServiceOutcome::kNotActive);

  // A record naming a living process (this test) with another start time.
  Registry key;
  ASSERT_TRUE(key.OpenKey(RunnerServiceManager::KeyOf("QvShort"), false));
  ASSERT_TRUE(key.WriteInteger("ProcessId", static_cast<int32_t>(::getpid())).Ok());
  ASSERT_TRUE(key.WriteInt64("ProcessStart", 1).Ok());
  EXPECT_EQ(runner_.Query("QvShort")->state, ServiceRunState::kStopped);
  EXPECT_EQ(runner_.Stop("QvShort"), ServiceOutcome::kNotActive) << "never signals a process that is not its own";
}

TEST_F(RunnerTest, TheProgramInheritsNoDescriptorOfItsStarter) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // without close-on-exec
  ASSERT_GE(::dup2(leaked, 77), 0);
  const std::string list = (home_.Path() / "fds").string();
  ASSERT_EQ(runner_.Install(Definition("QvShort", "ls /proc/$$/fd > " + list + "; exit 0")), ServiceOutcome::kSuccess);
  ASSERT_EQ(runner_.Start("QvShort"), ServiceOutcome::kSuccess);
  ASSERT_TRUE(WaitUntil([&] { return runner_.Query("QvShort")->state == ServiceRunState::kStopped; }));
  ::close(77);
  ::close(leaked);
  std::ifstream in(list);
  std::string fd;
  std::vector<std::string> fds;
  while (in >> fd) fds.push_back(fd);
  ASSERT_FALSE(fds.empty());
  for (const std::string& one : fds) EXPECT_NE(one, "77");
  for (const char* standard : {"0", "1", "2"}) EXPECT_NE(std::find(fds.begin(), fds.end(), standard), fds.end());
}

TEST_F(RunnerTest, AccountsAndStartModes) {
  ServiceDefinition unknown = Definition("QvSleeper", "exec sleep 60");
  unknown.account = "no-such-account-qv";
  EXPECT_EQ(runner_.Install(unknown), ServiceOutcome::kInvalidAccount);
  EXPECT_FALSE(runner_.Query("QvSleeper"));

  ServiceDefinition root = Definition("QvSleeper", "exec sleep 60");
  root.account = "root";
  root.startMode = ServiceStartMode::kAuto;
  ASSERT_EQ(runner_.Install(root), ServiceOutcome::kSuccess);
  EXPECT_EQ(runner_.Query("QvSleeper")->account, "root");
  EXPECT_EQ(runner_.Query("QvSleeper")->startMode, ServiceStartMode::kAuto);

  ServiceDefinition disabled = Definition("QvShort", "exit 0");
  disabled.startMode = ServiceStartMode::kDisabled;
  ASSERT_EQ(runner_.Install(disabled), ServiceOutcome::kSuccess);
  EXPECT_EQ(runner_.Start("QvShort"), ServiceOutcome::kDisabled);

  ServiceDefinition relative = Definition("QvOther", "exit 0");
  relative.programPath = "relative/program";
  EXPECT_EQ(runner_.Install(relative), ServiceOutcome::kAccessDenied);
  ServiceDefinition badName = Definition("Qv\\Bad", "exit 0");
  EXPECT_EQ(runner_.Install(badName), ServiceOutcome::kAccessDenied);

  const std::vector<ServiceStatus> all = runner_.List();
  ASSERT_EQ(all.size(), 2u);
}

TEST_F(RunnerTest, AsRootTheProgramRunsAsItsAccountAndAFailedExecIsNoSuccess) {
  if (::geteuid() != 0) GTEST_SKIP() << "changing accounts needs root";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "this machine has no account \"nobody\"";
  ServiceDefinition definition = Definition("QvSleeper", "exec sleep 60");
  definition.account = "nobody";
  std::filesystem::permissions(home_.Path(), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
  ASSERT_EQ(runner_.Install(definition), ServiceOutcome::kSuccess);
  ASSERT_EQ(runner_.Start("QvSleeper"), ServiceOutcome::kSuccess);
  const pid_t pid = static_cast<pid_t>(*runner_.Query("QvSleeper")->processId);
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  std::string uid;
  while (std::getline(status, line)) {
    if (line.rfind("Uid:", 0) == 0) uid = line;
  }
  EXPECT_NE(uid.find("\t" + std::to_string(nobody->pw_uid) + "\t"), std::string::npos) << uid;
  EXPECT_EQ(runner_.Stop("QvSleeper"), ServiceOutcome::kSuccess);

  ServiceDefinition broken = Definition("QvShort", "exit 0");
  std::filesystem::permissions(broken.programPath, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  broken.account = "nobody";
  ASSERT_EQ(runner_.Install(broken), ServiceOutcome::kSuccess);
  EXPECT_EQ(runner_.Start("QvShort"), ServiceOutcome::kCannotStart) << "a program that cannot run never reads as started";
  EXPECT_EQ(runner_.Query("QvShort")->state, ServiceRunState::kStopped);
}

TEST(ServiceBackendChoice, TheEnvironmentForcesABackend) {
  const char* previous = std::getenv("QUORVANTIS_SERVICE_BACKEND");
  const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
  ::setenv("QUORVANTIS_SERVICE_BACKEND", "runner", 1);
  EXPECT_EQ(ChosenServiceBackend(), "runner");
  EXPECT_EQ(CreateServiceManager()->BackendName(), "runner");
  ::setenv("QUORVANTIS_SERVICE_BACKEND", "systemd", 1);
  EXPECT_EQ(CreateServiceManager()->BackendName(), "systemd");
  if (saved) {
    ::setenv("QUORVANTIS_SERVICE_BACKEND", saved->c_str(), 1);
  } else {
    ::unsetenv("QUORVANTIS_SERVICE_BACKEND");
  }
}

// ---------------------------------------------------------------------------
// systemd: unit texts and the systemctl argument lists, with systemctl
// answered by the test.

TEST(SystemdUnitText, MadeFromTheDefinition) {
  const std::string system = SystemdServiceUnitText({"QvEngine", "Quorvantis Engine", "/opt/qv/bin/mosswick",
                                                     ServiceStartMode::kManual, ""});
  EXPECT_EQ(system,
            "[Unit]\nDescription=Quorvantis Engine\n\n[Service]\nType=simple\nExecStart=\"/opt/qv/bin/mosswick\"\n"
            "TimeoutStopSec=30\n\n[Install]\nWantedBy=multi-user.target\n");
  const std::string user = SystemdServiceUnitText(
      {"QvEngine", "50% \"done\"\nExecStartPre=/bin/evil", "/opt/q v/bin/a\"b%", ServiceStartMode::kAuto, "scan"});
  EXPECT_NE(user.find("Description=50%% \"done\" ExecStartPre=/bin/evil\n"), std::string::npos) << user;
  EXPECT_NE(user.find("ExecStart=\"/opt/q v/bin/a\\\"b%%\"\n"), std::string::npos) << user;
  EXPECT_NE(user.find("User=scan\n"), std::string::npos);
  EXPECT_EQ(user.find("\nExecStartPre"), std::string::npos) << "no text adds a line";
  EXPECT_EQ(SystemdServiceUnitText({"X", "X", "/x", ServiceStartMode::kManual, "LocalSystem"}).find("User="),
            std::string::npos);
}

TEST(SystemdUnitText, AShippedUnitRunsTheInstalledProgramAsItsAccount) {
  const std::string shipped =
      "[Service]\nType=oneshot\nExecStart=/usr/lib/quorvantis/hallowet --once\nUser=quorvantis\nGroup=quorvantis\n"
      "UMask=0007\n";
  struct Case {
    std::string account;
    std::string expected;
  };
  const Case cases[] = {
      {"", "[Service]\nType=oneshot\nExecStart=\"/opt/q v/hallowet\" --once\nUMask=0007\n"},
      {"LocalSystem", "[Service]\nType=oneshot\nExecStart=\"/opt/q v/hallowet\" --once\nUMask=0007\n"},
      {"quorvantis",
       "[Service]\nType=oneshot\nExecStart=\"/opt/q v/hallowet\" --once\nUser=quorvantis\nGroup=quorvantis\n"
       "UMask=0007\n"},
      {"scan\nExecStartPre=/bin/evil",
       "[Service]\nType=oneshot\nExecStart=\"/opt/q v/hallowet\" --once\nUser=scan ExecStartPre=/bin/evil\n"
       "UMask=0007\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdaptShippedUnitText(shipped, {"QvControl", "x", "/opt/q v/hallowet", ServiceStartMode::kAuto, c.account}),
              c.expected)
        << c.account;
  }
}

TEST(SystemdShow, StatesAndStartModes) {
  struct Case {
    const char* active;
    const char* sub;
    const char* type;
    ServiceRunState state;
  };
  const Case cases[] = {
      {"active", "running", "simple", ServiceRunState::kRunning},
      {"activating", "start", "oneshot", ServiceRunState::kRunning},
      {"activating", "start-pre", "oneshot", ServiceRunState::kStartPending},
      {"activating", "start", "simple", ServiceRunState::kStartPending},
      {"deactivating", "stop-sigterm", "simple", ServiceRunState::kStopPending},
      {"inactive", "dead", "oneshot", ServiceRunState::kStopped},
      {"failed", "failed", "simple", ServiceRunState::kStopped},
  };
  for (const Case& c : cases) {
    const std::string block = std::string("LoadState=loaded\nActiveState=") + c.active + "\nSubState=" + c.sub +
                              "\nUnitFileState=enabled\nUser=\nDescription=D\nType=" + c.type + "\n";
    const std::optional<ServiceStatus> status = ParseSystemdShow("QvX", block);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->state, c.state) << c.active << "/" << c.sub << "/" << c.type;
  }
  const std::pair<const char*, std::optional<ServiceStartMode>> modes[] = {
      {"enabled", ServiceStartMode::kAuto},     {"disabled", ServiceStartMode::kManual},
      {"static", ServiceStartMode::kManual},    {"masked", ServiceStartMode::kDisabled},
      {"", std::nullopt},
  };
  for (const auto& [fileState, mode] : modes) {
    const std::string block = std::string("LoadState=loaded\nActiveState=inactive\nUnitFileState=") + fileState +
                              "\nUser=scan\n";
    EXPECT_EQ(ParseSystemdShow("QvX", block)->startMode, mode) << fileState;
    EXPECT_EQ(ParseSystemdShow("QvX", block)->account, "scan");
  }
  EXPECT_EQ(ParseSystemdShow("QvX", "LoadState=loaded\nActiveState=active\nUser=root\n")->account, "");
  EXPECT_FALSE(ParseSystemdShow("QvX", "LoadState=not-found\nActiveState=inactive\n"));
}

class FakeSystemctl {
 public:
  // The `show` answer for each unit; a unit not listed is not found.
  std::map<std::string, std::string> shown;
  std::vector<std::vector<std::string>> calls;
  // The arguments (after "systemctl") of a call that exits with 1.
  std::vector<std::string> failing;

  Result<ProgramOutput> operator()(const std::vector<std::string>& argv) {
    calls.push_back(argv);
    ProgramOutput out;
    out.exitCode = std::vector<std::string>(argv.begin() + 1, argv.end()) == failing ? 1 : 0;
    if (argv.size() >= 5 && argv[1] == "show") {
      const auto found = shown.find(argv[4]);
      out.output = found != shown.end() ? found->second : "LoadState=not-found\nActiveState=inactive\n";
    }
    return out;
  }
};

TEST(SystemdBackend, InstallStartStopRemoveRunFixedArgumentLists) {
  test::TempFolder units;
  auto fake = std::make_shared<FakeSystemctl>();
  SystemdServiceManagerOptions options;
  options.unitFolder = units.Path();
  options.run = [fake](const std::vector<std::string>& argv) { return (*fake)(argv); };
  SystemdServiceManager manager(options);

  ASSERT_EQ(manager.Install({"QvControl", "Quorvantis Service Control", "/opt/qv/hallowet", ServiceStartMode::kAuto,
                             ""}),
            ServiceOutcome::kSuccess);
  const std::filesystem::path unit = units.Path() / "QvControl.service";
  ASSERT_TRUE(std::filesystem::exists(unit));
  EXPECT_EQ((std::filesystem::status(unit).permissions() & std::filesystem::perms::all),
            std::filesystem::perms(0644));
  using Args = std::vector<std::string>;
  ASSERT_GE(fake->calls.size(), 3u);
  EXPECT_EQ(fake->calls[fake->calls.size() - 2], (Args{"systemctl", "daemon-reload"}));
  EXPECT_EQ(fake->calls.back(), (Args{"systemctl", "enable", "QvControl.service"}));
  EXPECT_EQ(manager.Install({"QvControl", "x", "/x", ServiceStartMode::kAuto, ""}), ServiceOutcome::kExists);
  EXPECT_EQ(manager.Install({"QvEngine", "x", "/x", ServiceStartMode::kManual, "no-such-account-qv"}),
            ServiceOutcome::kInvalidAccount);

  fake->calls.clear();
  ASSERT_EQ(manager.Install({"QvEngine", "Quorvantis Engine", "/opt/qv/mosswick", ServiceStartMode::kManual, ""}),
            ServiceOutcome::kSuccess);
  for (const Args& call : fake->calls) EXPECT_NE(call[1], "enable") << "a manual service is not enabled";

  fake->shown["QvEngine.service"] =
      "LoadState=loaded\nActiveState=inactive\nSubState=dead\nUnitFileState=disabled\nUser=\nDescription=Quorvantis "
      "Engine\nType=simple\n";
  const std::optional<ServiceStatus> idle = manager.Query("QvEngine");
  ASSERT_TRUE(idle);
  EXPECT_EQ(fake->calls.back(), (Args{"systemctl", "show", "-p",
                                      "LoadState,ActiveState,SubState,UnitFileState,User,Description,Type",
                                      "QvEngine.service"}));
  EXPECT_EQ(idle->programPath, "/opt/qv/mosswick");
  EXPECT_EQ(idle->displayName, "Quorvantis Engine");
  EXPECT_EQ(manager.Stop("QvEngine"), ServiceOutcome::kNotActive);
  ASSERT_EQ(manager.Start("QvEngine"), ServiceOutcome::kSuccess);
  EXPECT_EQ(fake->calls.back(), (Args{"systemctl", "start", "--no-block", "QvEngine.service"}));
  EXPECT_EQ(manager.Start("QvMissing"), ServiceOutcome::kNotFound);

  fake->shown["QvEngine.service"] = "LoadState=loaded\nActiveState=active\nSubState=running\nUnitFileState=disabled\n";
  EXPECT_EQ(manager.Start("QvEngine"), ServiceOutcome::kAlreadyRunning);
  ASSERT_EQ(manager.Stop("QvEngine"), ServiceOutcome::kSuccess);
  EXPECT_EQ(fake->calls.back(), (Args{"systemctl", "stop", "QvEngine.service"}));

  fake->calls.clear();
  ASSERT_EQ(manager.Remove("QvEngine"), ServiceOutcome::kSuccess);
  EXPECT_FALSE(std::filesystem::exists(units.Path() / "QvEngine.service"));
  EXPECT_EQ(fake->calls.front(), (Args{"systemctl", "show", "-p",
                                       "LoadState,ActiveState,SubState,UnitFileState,User,Description,Type",
                                       "QvEngine.service"}));
  EXPECT_EQ(fake->calls[1], (Args{"systemctl", "disable", "QvEngine.service"}));
  EXPECT_EQ(fake->calls[2], (Args{"systemctl", "stop", "QvEngine.service"}));
  EXPECT_EQ(fake->calls.back(), (Args{"systemctl", "daemon-reload"}));
  fake->shown.erase("QvEngine.service");
  EXPECT_EQ(manager.Remove("QvEngine"), ServiceOutcome::kNotFound);

  // A unit of the machine's own (not in the unit folder) is never removed.
  fake->shown["sshd.service"] = "LoadState=loaded\nActiveState=active\n";
  EXPECT_EQ(manager.Remove("sshd"), ServiceOutcome::kAccessDenied);
  // Names that would leave the unit folder or carry options are refused.
  EXPECT_EQ(manager.Install({"../evil", "x", "/x", ServiceStartMode::kManual, ""}), ServiceOutcome::kAccessDenied);
  EXPECT_EQ(manager.Start("--all"), ServiceOutcome::kNotFound);
}

TEST(SystemdBackend, UnitsShippedBesideTheProgramAreInstalledWithTheirTimer) {
  test::TempFolder programs;
  test::TempFolder units;
  std::ofstream(programs.Path() / "QvControl.service")
      << "[Service]\nType=oneshot\nExecStart=/usr/lib/quorvantis/hallowet --once\nUser=quorvantis\n";
  std::ofstream(programs.Path() / "QvControl.timer") << "[Timer]\nOnUnitActiveSec=1min\n";
  auto fake = std::make_shared<FakeSystemctl>();
  SystemdServiceManagerOptions options;
  options.unitFolder = units.Path();
  options.run = [fake](const std::vector<std::string>& argv) { return (*fake)(argv); };
  SystemdServiceManager manager(options);
  const std::string program = (programs.Path() / "hallowet").string();
  ASSERT_EQ(manager.Install({"QvControl", "Quorvantis Service Control", program, ServiceStartMode::kAuto, ""}),
            ServiceOutcome::kSuccess);
  std::ifstream service(units.Path() / "QvControl.service");
  const std::string text((std::istreambuf_iterator<char>(service)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "[Service]\nType=oneshot\nExecStart=\"" + program + "\" --once\n");
  EXPECT_TRUE(std::filesystem::exists(units.Path() / "QvControl.timer"));
  using Args = std::vector<std::string>;
  ASSERT_GE(fake->calls.size(), 2u);
  EXPECT_EQ(fake->calls[fake->calls.size() - 2], (Args{"systemctl", "enable", "QvControl.timer"}))
      << "a timer-driven service is enabled through its timer";
  EXPECT_EQ(fake->calls.back(), (Args{"systemctl", "start", "QvControl.timer"}))
      << "and its timer runs from now on, not from the next boot";

  // Start (the service page's) runs the service once and starts its timer.
  fake->shown["QvControl.service"] =
      "LoadState=loaded\nActiveState=inactive\nSubState=dead\nUnitFileState=static\nType=oneshot\n";
  fake->calls.clear();
  ASSERT_EQ(manager.Start("QvControl"), ServiceOutcome::kSuccess);
  ASSERT_GE(fake->calls.size(), 2u);
  EXPECT_EQ(fake->calls[fake->calls.size() - 2], (Args{"systemctl", "start", "--no-block", "QvControl.service"}));
  EXPECT_EQ(fake->calls.back(), (Args{"systemctl", "start", "QvControl.timer"}));

  // A timer that cannot start fails the install and the start.
  fake->failing = {"start", "QvControl.timer"};
  EXPECT_EQ(manager.Start("QvControl"), ServiceOutcome::kCannotStart);
  ASSERT_EQ(manager.Remove("QvControl"), ServiceOutcome::kSuccess);
  fake->shown.erase("QvControl.service");
  EXPECT_EQ(manager.Install({"QvControl", "Quorvantis Service Control", program, ServiceStartMode::kAuto, ""}),
            ServiceOutcome::kCannotStart);
  fake->failing.clear();

  // Installed for manual start, the timer is neither enabled nor started.
  ASSERT_EQ(manager.Remove("QvControl"), ServiceOutcome::kSuccess);
  fake->calls.clear();
  ASSERT_EQ(manager.Install({"QvControl", "Quorvantis Service Control", program, ServiceStartMode::kManual, ""}),
            ServiceOutcome::kSuccess);
  for (const Args& call : fake->calls) EXPECT_TRUE(call[1] == "daemon-reload" || call[1] == "show") << call[1];

  // A program without shipped units gets the plain unit.
  ASSERT_EQ(manager.Install({"QvOther", "Other", (programs.Path() / "other").string(), ServiceStartMode::kManual, ""}),
            ServiceOutcome::kSuccess);
  EXPECT_TRUE(std::filesystem::exists(units.Path() / "QvOther.service"));
  EXPECT_FALSE(std::filesystem::exists(units.Path() / "QvOther.timer"));

  // A shipped unit that is a link is not followed (it could lead to any
  // file root may read): nothing is installed, not even the plain unit.
  std::ofstream(programs.Path() / "secret") << "root:hash\n";
  std::filesystem::create_symlink(programs.Path() / "secret", programs.Path() / "QvLinked.service");
  EXPECT_EQ(manager.Install({"QvLinked", "L", (programs.Path() / "l").string(), ServiceStartMode::kManual, ""}),
            ServiceOutcome::kAccessDenied);
  EXPECT_FALSE(std::filesystem::exists(units.Path() / "QvLinked.service"));

  // Texts the caller read and checked are the ones installed; nothing
  // beside the program is looked at then (none shipped: the plain unit).
  ServiceDefinition given{"QvLinked", "L", (programs.Path() / "l").string(), ServiceStartMode::kManual, ""};
  given.shippedUnits = std::map<std::string, std::string>{};
  ASSERT_EQ(manager.Install(given), ServiceOutcome::kSuccess);
  std::ifstream plain(units.Path() / "QvLinked.service");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(plain)), std::istreambuf_iterator<char>()),
            SystemdServiceUnitText(given));
}

TEST(SystemdBackend, ATimerDrivenServiceIsStartedStoppedAndSeenThroughItsTimer) {
  test::TempFolder units;
  std::ofstream(units.Path() / "QvControl.service") << "[Service]\nType=oneshot\nExecStart=/x/hallowet --once\n";
  std::ofstream(units.Path() / "QvControl.timer") << "[Timer]\nOnUnitActiveSec=1min\n";
  auto fake = std::make_shared<FakeSystemctl>();
  SystemdServiceManagerOptions options;
  options.unitFolder = units.Path();
  options.run = [fake](const std::vector<std::string>& argv) { return (*fake)(argv); };
  SystemdServiceManager manager(options);
  using Args = std::vector<std::string>;
  const std::string idleUnit =
      "LoadState=loaded\nActiveState=inactive\nSubState=dead\nUnitFileState=static\nType=oneshot\n";
  fake->shown["QvControl.service"] = idleUnit;
  fake->shown["QvControl.timer"] = "LoadState=loaded\nActiveState=active\nSubState=waiting\nUnitFileState=enabled\n";

  // Between two runs the unit is inactive, but the service repeats: Running, Auto.
  std::optional<ServiceStatus> status = manager.Query("QvControl");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->state, ServiceRunState::kRunning);
  EXPECT_EQ(status->startMode, ServiceStartMode::kAuto);
  EXPECT_EQ(manager.List().size(), 0u) << "the fake lists no unit files";
  EXPECT_EQ(manager.Start("QvControl"), ServiceOutcome::kAlreadyRunning);

  // Stop stops the timer; the idle unit is left alone.
  fake->calls.clear();
  ASSERT_EQ(manager.Stop("QvControl"), ServiceOutcome::kSuccess);
  EXPECT_NE(std::find(fake->calls.begin(), fake->calls.end(), Args{"systemctl", "stop", "QvControl.timer"}),
            fake->calls.end());
  EXPECT_EQ(std::find(fake->calls.begin(), fake->calls.end(), Args{"systemctl", "stop", "QvControl.service"}),
            fake->calls.end());
  // A run in progress is stopped with its timer.
  fake->shown["QvControl.service"] =
      "LoadState=loaded\nActiveState=activating\nSubState=start\nUnitFileState=static\nType=oneshot\n";
  ASSERT_EQ(manager.Stop("QvControl"), ServiceOutcome::kSuccess);
  EXPECT_EQ(fake->calls.back(), (Args{"systemctl", "stop", "QvControl.service"}));

  // With the timer stopped the service reads Stopped, and Start starts the timer again.
  fake->shown["QvControl.service"] = idleUnit;
  fake->shown["QvControl.timer"] = "LoadState=loaded\nActiveState=inactive\nSubState=dead\nUnitFileState=enabled\n";
  EXPECT_EQ(manager.Query("QvControl")->state, ServiceRunState::kStopped);
  EXPECT_EQ(manager.Stop("QvControl"), ServiceOutcome::kNotActive);
  ASSERT_EQ(manager.Start("QvControl"), ServiceOutcome::kSuccess);
  EXPECT_EQ(fake->calls.back(), (Args{"systemctl", "start", "QvControl.timer"}));
  // A timer that cannot be stopped is reported, not taken for stopped.
  fake->shown["QvControl.timer"] = "LoadState=loaded\nActiveState=active\nUnitFileState=enabled\n";
  fake->failing = {"stop", "QvControl.timer"};
  EXPECT_EQ(manager.Stop("QvControl"), ServiceOutcome::kAccessDenied);
}

TEST(SystemdBackend, AUnitFolderThatCannotBeWrittenIsAccessDenied) {
  auto fake = std::make_shared<FakeSystemctl>();
  SystemdServiceManagerOptions options;
  options.unitFolder = "/proc/qv-no-such-folder";
  options.run = [fake](const std::vector<std::string>& argv) { return (*fake)(argv); };
  SystemdServiceManager manager(options);
  EXPECT_EQ(manager.Install({"QvEngine", "x", "/x", ServiceStartMode::kManual, ""}), ServiceOutcome::kAccessDenied);
}

TEST(SystemdBackend, RealSystemdWherePidOneIsSystemd) {
  std::ifstream comm("/proc/1/comm");
  std::string init;
  std::getline(comm, init);
  if (init != "systemd") GTEST_SKIP() << "PID 1 is " << init << ", not systemd: the systemd backend cannot run here";
  if (::geteuid() != 0) GTEST_SKIP() << "installing units needs root";
  SystemdServiceManager manager;
  const std::string name = "QvTest" + std::to_string(::getpid());
  ASSERT_EQ(manager.Install({name, "Quorvantis test unit", "/bin/sleep", ServiceStartMode::kManual, ""}),
            ServiceOutcome::kSuccess);
  EXPECT_EQ(manager.Query(name)->state, ServiceRunState::kStopped);
  EXPECT_EQ(manager.Remove(name), ServiceOutcome::kSuccess);
  EXPECT_FALSE(manager.Query(name));
}

}  // namespace
}  // namespace qv
