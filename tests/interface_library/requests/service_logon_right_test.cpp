#include "interface_library/requests/service_logon_right.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "platform/machine_name.h"

namespace qv {
namespace {

std::string CurrentUser() {
  const passwd* entry = getpwuid(getuid());
  return entry == nullptr ? std::string("root") : std::string(entry->pw_name);
}

TEST(ServiceLogonRight, AKnownAccountOnThisMachineIsGranted) {
  const std::string user = CurrentUser();
  const std::string machine = LocalMachineName();
  const std::u16string host(machine.begin(), machine.end());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(GrantServiceLogonRight(nullptr, user.c_str()), 0);
  EXPECT_EQ(GrantServiceLogonRight(u"", user.c_str()), 0);
  EXPECT_EQ(GrantServiceLogonRight(u".", (".\\" + user).c_str()), 0);
  EXPECT_EQ(GrantServiceLogonRight(host.c_str(), (LocalMachineName() + "\\" + user).c_str()), 0);
  EXPECT_EQ(GrantServiceLogonRight((u"\\\\" + host).c_str(), user.c_str()), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a grant writes nothing to standard error";
}

TEST(ServiceLogonRight, UnknownAccountsAndOtherServersAreRefused) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(GrantServiceLogonRight(nullptr, "no-such-account-qv"), 13);
  EXPECT_EQ(GrantServiceLogonRight(nullptr, "OTHERDOMAIN\\root"), 13) << "another domain's name is looked up whole";
  EXPECT_EQ(GrantServiceLogonRight(nullptr, ""), 13);
  EXPECT_EQ(GrantServiceLogonRight(nullptr, nullptr), 13);
  EXPECT_EQ(GrantServiceLogonRight(u"another-server", "root"), 13);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("ModifyACL: No mapping between account names and security IDs was done (no-such-account-qv)."),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("another-server"), std::string::npos) << errors;
}

TEST(ServiceLogonRight, AccountNamesOfThisMachineLoseTheirPrefix) {
  EXPECT_EQ(LocalAccountName(".\\svc"), "svc");
  EXPECT_EQ(LocalAccountName(LocalMachineName() + "\\svc"), "svc");
  EXPECT_EQ(LocalAccountName("EXAMPLE\\svc"), "EXAMPLE\\svc");
  EXPECT_EQ(LocalAccountName("svc"), "svc");
}

}  // namespace
}  // namespace qv
