#include "console/setup/service_installation.h"

#include <gtest/gtest.h>

#include "tests/console/settings/recording_services.h"

namespace qv {
namespace {

struct Installation {
  std::vector<std::string> log;
  std::vector<std::string> granted;
  bool installed = false;
};

Installation InstallWith(SetupService which, const ServiceRunAs& runAs, ServiceManager* manager,
                         std::optional<int> grantAnswer = 0) {
  Installation result;
  const ServiceRightGrant grant = [&](const std::string& account) -> std::optional<int> {
    result.granted.push_back(account);
    return grantAnswer;
  };
  result.installed = InstallServices(which, runAs, manager, "/opt/q v/", grant,
                                     [&](const std::string& line) { result.log.push_back(line); });
  return result;
}

TEST(InstallServices, TheEngineRunsAsTheAccountAsTypedAndTheControlServiceAsRoot) {
  struct Case {
    ServiceRunAs runAs;
    std::optional<int> grantAnswer;
    std::string account;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {{false, "quorvantis"}, 0, "quorvantis",
       {"Assigning run-as-a-service privilege to quorvantis (0)", "Service installed successfully"}},
      // No ".\" in front, and a name with a backslash stays as it is.
      {{false, "corp\\scan"}, 13, "corp\\scan",
       {"Assigning run-as-a-service privilege to corp\\scan (13)", "Service installed successfully"}},
      // The system account is root: no right is asked for.
      {{true, "quorvantis"}, 0, "", {"Service installed successfully"}},
      // Without the interface library the service stays installed, without a line about the right.
      {{false, "quorvantis"}, std::nullopt, "quorvantis", {"Service installed successfully"}},
  };
  for (const Case& c : cases) {
    test::RecordingServiceManager services;
    const Installation done = InstallWith(SetupService::kEngine, c.runAs, &services, c.grantAnswer);
    EXPECT_TRUE(done.installed);
    EXPECT_EQ(done.log, c.log) << c.runAs.account;
    ASSERT_EQ(services.definitions.size(), 1u);
    const ServiceDefinition& engine = services.definitions[0];
    EXPECT_EQ(engine.name, "QuorvantisEngine2");
    EXPECT_EQ(engine.programPath, "/opt/q v/mosswick");
    EXPECT_EQ(engine.startMode, ServiceStartMode::kManual);
    EXPECT_EQ(engine.account, c.account);
    EXPECT_EQ(done.granted, c.account.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.account});
  }

  test::RecordingServiceManager services;
  const Installation control = InstallWith(SetupService::kControl, {false, "quorvantis"}, &services);
  ASSERT_TRUE(control.installed);
  EXPECT_EQ(services.definitions[0].name, "QuorvantisController2");
  EXPECT_EQ(services.definitions[0].programPath, "/opt/q v/hallowet");
  EXPECT_EQ(services.definitions[0].startMode, ServiceStartMode::kAuto);
  EXPECT_EQ(services.definitions[0].account, "") << "the control service runs as root";
  EXPECT_TRUE(control.granted.empty());
}

TEST(InstallServices, ARefusalIsLoggedWithItsOutcomeAndGrantsNothing) {
  struct Case {
    ServiceOutcome outcome;
    std::string reason;
    std::string line;
  };
  const std::vector<Case> cases = {
      {ServiceOutcome::kExists, "", "Service installation error: The specified service already exists. (23)"},
      {ServiceOutcome::kInvalidAccount, "", "Service installation error: The account name is invalid. (22)"},
      {ServiceOutcome::kAccessDenied, "", "Service installation error: Access is denied. (2)"},
      {ServiceOutcome::kAccessDenied, "Administrator rights are needed to change the services (not authorized)",
       "Service installation error: Administrator rights are needed to change the services (not authorized) (2)"},
  };
  for (const Case& c : cases) {
    test::RecordingServiceManager services;
    services.refuseInstall["QuorvantisEngine2"] = c.outcome;
    services.reason = c.reason;
    const Installation done = InstallWith(SetupService::kEngine, {false, "quorvantis"}, &services);
    EXPECT_FALSE(done.installed);
    EXPECT_EQ(done.log, std::vector<std::string>{c.line});
    EXPECT_TRUE(done.granted.empty());
  }
  const Installation unreachable = InstallWith(SetupService::kEngine, {false, "quorvantis"}, nullptr);
  EXPECT_FALSE(unreachable.installed);
  EXPECT_EQ(unreachable.log, std::vector<std::string>{"Service installation error: the service manager cannot be reached"})
      << "no access to the service manager is logged, not passed over";
}

}  // namespace
}  // namespace qv
