// The service actions and questions through the real interface library and
// its local provider over the plain runner, with stand-in programs: the
// cycle not installed, installed and idle, running, stopped, removed; the
// messages; the ".\" prefix and the grant; the refusal on another server;
// status lines and image indexes; polls and actions at once.
#include "common/connectors/service_information.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/runner_service_manager.h"
#include "tests/connectors/service_test_support.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::LibraryAt;
using test::WaitFor;

ServiceInformationOptions RealLibrary() {
  ServiceInformationOptions options;
  options.sync.library = LibraryAt(QV_PERNSOLL_PATH);
  options.sync.round = 20ms;
  return options;
}

void Settle(ServiceInformation& information) { ASSERT_TRUE(test::SettleServices(information)); }

class ServiceInformationTest : public ::testing::Test {
 protected:
  test::ServiceSandbox sandbox_;
  ServiceInformation information_{sandbox_.programFolder, 0xA000, true, RealLibrary()};
};

TEST_F(ServiceInformationTest, TheWholeCycleThroughTheConsolesCalls) {
  Settle(information_);
  EXPECT_EQ(ServiceStatusLine(information_, true),
            "Not installed. Press F11 to launch the service management control. ")
      << "F11 opens the service installation";
  EXPECT_EQ(ServiceStatusLine(information_, false), "Not installed. ");
  EXPECT_EQ(information_.State(1).StateText(), "Not installed");
  EXPECT_EQ(information_.State(1).ImageIndex(), 19);
  EXPECT_EQ(information_.CombinedImageIndex(), 19);
  EXPECT_FALSE(information_.AreBothInstalled());
  EXPECT_TRUE(information_.HasPolledBoth());

  ASSERT_EQ(information_.InstallServices(-1, "root", "unused"), 1);
  EXPECT_EQ(information_.Message(), "");
  EXPECT_EQ(information_.LastAnswer(), 0);
  Settle(information_);
  EXPECT_TRUE(information_.AreBothInstalled());
  EXPECT_EQ(information_.State(0).StartModeText(), "Auto");
  EXPECT_EQ(information_.State(0).RunAsAccount(), "Local system");
  EXPECT_EQ(information_.State(1).StartModeText(), "Manual");
  EXPECT_EQ(information_.State(1).RunAsAccount(), ".\\root") << "a plain user name is installed as a local account";
  EXPECT_EQ(information_.State(1).StateText(), "Idle");
  EXPECT_EQ(ServiceStatusLine(information_, true), "Idle. *Control service is not running. ");
  EXPECT_EQ(information_.CombinedImageIndex(), 17) << "engine idle: the control service's index";

  ASSERT_EQ(information_.StartServices(0), 1);
  EXPECT_EQ(information_.Message(), "");
  Settle(information_);
  EXPECT_EQ(information_.State(0).StateText(), "Running");
  EXPECT_EQ(ServiceStatusLine(information_, true), "Idle. ");
  EXPECT_EQ(information_.CombinedImageIndex(), 15) << "engine idle: the running control service's index";

  ASSERT_EQ(information_.StartServices(1), 1);
  Settle(information_);
  EXPECT_TRUE(information_.IsEngineRunning());
  EXPECT_EQ(information_.State(1).ImageIndex(), 15);
  EXPECT_EQ(ServiceStatusLine(information_, false), "Running. ");
  information_.StartServices(1);
  EXPECT_EQ(information_.Message(), "Already running");

  information_.StopServices(1);
  EXPECT_EQ(information_.Message(), "");
  Settle(information_);
  EXPECT_EQ(information_.State(1).StateText(), "Idle");
  information_.StopServices(1);
  EXPECT_EQ(information_.Message(), "Cannot stop the service because it's either stopped or trying to start");

  information_.RemoveServices(-1);
  EXPECT_EQ(information_.Message(), "") << "the running control service is stopped and removed";
  Settle(information_);
  EXPECT_EQ(information_.State(0).StateText(), "Not installed");
  EXPECT_EQ(information_.State(1).StateText(), "Not installed");
  information_.RemoveServices(-1);
  EXPECT_EQ(information_.Message(), "Service not found Service not found");
  information_.StartServices(1);
  EXPECT_EQ(information_.Message(), "Service not found");
  information_.StopServices(0);
  EXPECT_EQ(information_.Message(), "Service not found");
}

TEST_F(ServiceInformationTest, InstallMessagesAndEveryFailureKept) {
  information_.InstallServices(-1, "no-such-account-qv", "unused");
  EXPECT_EQ(information_.Message(),
            "Could not install the Quorvantis Engine. Username and/or password could not be used to install "
            "service. Errorcode #22");
  Settle(information_);
  EXPECT_EQ(ServiceStatusLine(information_, false), "Error - Not installed correctly. ");

  information_.InstallServices(-1, "root", "unused");
  EXPECT_EQ(information_.Message(),
            "Could not install the Quorvantis Service Control. The service is already present. Errorcode #23")
      << "a control service that was already there is not hidden by the engine's success";
  information_.InstallServices(-1, "root", "unused");
  EXPECT_EQ(information_.Message(),
            "Could not install the Quorvantis Service Control. The service is already present. Errorcode #23 "
            "Could not install the Quorvantis Engine. The service is already present. Errorcode #23");
  Settle(information_);
  EXPECT_EQ(ServiceStatusLine(information_, true), "Idle. *Control service is not running. ");

  // The engine service without the control service.
  RunnerServiceManager runner;
  ASSERT_EQ(runner.Remove(kControlServiceName), ServiceOutcome::kSuccess);
  Settle(information_);
  EXPECT_EQ(ServiceStatusLine(information_, true), "Idle*Control service is not running. ");
  EXPECT_EQ(ServiceStatusLine(information_, false), "Idle");
  EXPECT_FALSE(information_.AreBothInstalled());
  EXPECT_FALSE(information_.IsControlInstalled());
}

TEST_F(ServiceInformationTest, ActionsOnAnotherServerAreRefusedAndAMissingLibraryAnswersMinusOne) {
  information_.SetServerName("pc-elsewhere.invalid", -1);
  information_.InstallServices(-1, "root", "unused");
  EXPECT_EQ(information_.LastAnswer(), -2);
  EXPECT_EQ(information_.Message(), "");
  information_.StartServices(-1);
  EXPECT_EQ(information_.LastAnswer(), -2);
  information_.SetServerName(".", -1);
  RunnerServiceManager runner;
  EXPECT_FALSE(runner.Query(kControlServiceName)) << "nothing was installed";

  ServiceInformationOptions missing;
  missing.sync.library = LibraryAt("/nonexistent/libpernsoll.so");
  ServiceInformation unbound(sandbox_.programFolder, 0xA000, false, missing);
  unbound.StartServices(-1);
  EXPECT_EQ(unbound.LastAnswer(), -1);
  EXPECT_EQ(unbound.Message(), "");
}

TEST_F(ServiceInformationTest, PollErrorsInTheStatusLine) {
  Settle(information_);
  information_.SetServerName("pc-unreachable.invalid", -1);
  Settle(information_);
  const std::string error = information_.State(1).ErrorText();
  ASSERT_FALSE(error.empty());
  EXPECT_EQ(ServiceStatusLine(information_, false), "Not installed. Error. ")
      << "state and start mode are kept from the last good poll";
  EXPECT_EQ(ServiceStatusLine(information_, true),
            "Not installed. Press F11 to launch the service management control. *Control service error (" + error +
                "). *Scan service error (" + error + "). ");
  EXPECT_FALSE(information_.HasEngineError()) << "neither is installed";
  information_.SetServerName(".", 1);
  EXPECT_EQ(information_.State(1).ErrorText(), "") << "a new server clears the text until the next poll";
}

// The grant goes through ModifyACL of the library found for the right: the
// stand-in library counts its calls and keeps the account.
class GrantTest : public ::testing::Test {
 protected:
  GrantTest() {
    handle_ = ::dlopen(QV_TEST_INTERFACE_FULL_PATH, RTLD_NOW);
    calls_ = reinterpret_cast<int32_t (*)()>(::dlsym(handle_, "AclCallCount"));
    last_ = reinterpret_cast<const char* (*)()>(::dlsym(handle_, "LastAclAccount"));
  }
  ~GrantTest() override { ::dlclose(handle_); }

  test::ServiceSandbox sandbox_;
  void* handle_ = nullptr;
  int32_t (*calls_)() = nullptr;
  const char* (*last_)() = nullptr;
};

TEST_F(GrantTest, TheRightGoesToTheAccountAsGivenOnlyAfterASuccessfulEngineInstall) {
  ASSERT_NE(calls_, nullptr);
  ServiceInformationOptions options = RealLibrary();
  options.aclLibrary = LibraryAt(QV_TEST_INTERFACE_FULL_PATH);
  ServiceInformation information(sandbox_.programFolder, 0xA000, false, options);

  information.InstallServices(-1, "no-such-account-qv", "unused");
  EXPECT_EQ(calls_(), 0) << "a failed install grants nothing";
  information.InstallServices(-1, "root", "unused", false);
  EXPECT_EQ(calls_(), 0) << "the grant is off";
  information.RemoveServices(-1);
  information.InstallServices(-1, "root", "unused");
  EXPECT_EQ(calls_(), 1);
  EXPECT_STREQ(last_(), "root") << "as given, without the \".\\\" prefix";
  information.RemoveServices(-1);
  information.InstallServices(-1, ".\\root", "unused");
  EXPECT_EQ(calls_(), 2);
  EXPECT_STREQ(last_(), ".\\root");
  information.InstallServices(-1, "root", "unused");
  EXPECT_EQ(calls_(), 2) << "already present: no grant";
  information.RemoveServices(-1);
  information.InstallServices(-1, "", "");
  EXPECT_EQ(calls_(), 2) << "the system account needs no grant";
}

TEST_F(ServiceInformationTest, PollsOfBothServicesAndActionsAtOnce) {
  // Both polling threads run every 20 ms and are asked for polls between
  // the actions; debug builds abort on a lock taken out of order.
  for (int round = 0; round < 5; ++round) {
    information_.Refresh(-1, true);
    information_.InstallServices(-1, "root", "unused");
    information_.Refresh(-1, true);
    information_.StartServices(-1);
    information_.Refresh(-1, true);
    information_.StopServices(-1);
    information_.RemoveServices(-1);
  }
  Settle(information_);
  EXPECT_FALSE(information_.IsControlInstalled());
  EXPECT_GE(information_.State(0).PollCount(), 2u);
}

}  // namespace
}  // namespace qv
