#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

TEST(QvdiagConsoleTools, ListsEveryToolWithItsCommand) {
  test::TempHome home;
  auto r = test::Qvdiag({"console-tools"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("tag=41 caption=Computer Management shown=0 argv=\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("tag=49 caption=Normal session shown="), std::string::npos);
  EXPECT_NE(r.out.find(" argv=xfreerdp|/v:{target}\n"), std::string::npos);
  EXPECT_NE(r.out.find(" argv=xfreerdp|/v:{target}|/admin\n"), std::string::npos);

  // An administrator's value names the program and its arguments.
  {
    Registry key;
    ASSERT_TRUE(key.OpenKey("\\Software\\KX Software\\Quorvantis Pro", true));
    ASSERT_TRUE(key.WriteString("Tool_41", "sh,-c,true").Ok());
    ASSERT_TRUE(key.WriteString("Tool_45", "no-such-directory-tool").Ok());
  }
  r = test::Qvdiag({"console-tools"});
  EXPECT_NE(r.out.find("tag=41 caption=Computer Management shown=1 argv=sh|-c|true\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("tag=45 caption=Active Directory Users and Computers shown=0 argv=no-such-directory-tool\n"),
            std::string::npos);
}

}  // namespace
}  // namespace qv
