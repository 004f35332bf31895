#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

const fs::path kQvdiag = "tools/qvdiag/qvdiag";

TEST(QvdiagBind, BindsAllFourGroupsFromTheProgramsFolder) {
  const auto r = test::RunCommand(test::BuiltProgram(kQvdiag.string()), {"bind"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "directory=1 wmi=1 acl=1 audit=1\n");
}

TEST(QvdiagBind, FindsTheInstallsLibraryFolderAndNeverTheLoadersPath) {
  const fs::path built = test::BuiltProgram(kQvdiag.string());
  const fs::path library = built.parent_path() / "libpernsoll.so";
  ASSERT_TRUE(fs::exists(library)) << "the build places the library beside qvdiag";
  test::TempFolder install;
  fs::create_directories(install.Path() / "bin");
  fs::copy_file(built, install.Path() / "bin" / "qvdiag");
  const fs::path program = install.Path() / "bin" / "qvdiag";

  // Without the library in either place, the loader's path is not asked.
  ::setenv("LD_LIBRARY_PATH", built.parent_path().c_str(), 1);
  auto r = test::RunCommand(program, {"bind"});
  ::unsetenv("LD_LIBRARY_PATH");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "directory=-2 wmi=0 acl=0 audit=0\n");

  fs::create_directories(install.Path() / "lib" / "quorvantis");
  fs::copy_file(library, install.Path() / "lib" / "quorvantis" / "libpernsoll.so");
  r = test::RunCommand(program, {"bind"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "directory=1 wmi=1 acl=1 audit=1\n");
}

TEST(QvdiagBind, TakesNoArguments) {
  EXPECT_EQ(test::RunCommand(test::BuiltProgram(kQvdiag.string()), {"bind", "extra"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
