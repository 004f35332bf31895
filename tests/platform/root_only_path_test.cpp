#include "platform/root_only_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kSomeoneElse = 65534;  // nobody

void MakeProgram(const fs::path& path, mode_t mode = 0755) {
  std::ofstream(path) << "#!/bin/sh\n";
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

void Chmod(const fs::path& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0); }
void GiveAway(const fs::path& path) { ASSERT_EQ(::lchown(path.c_str(), kSomeoneElse, kSomeoneElse), 0); }

// Programs and the folders above them, each made in a temporary folder of
// root's (root alone can make files of root's and give files away, so the
// table needs root), and what the check says of the program.
TEST(RootOnlyPathTest, OnlyWhatRootAloneCanChangePasses) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of root's and of other accounts";
  struct Case {
    const char* name;
    std::function<void(const fs::path& base)> make;  // makes base/bin/prog and around it
    std::function<std::string(const fs::path& base)> reason;  // empty: passes
  };
  const auto prog = [](const fs::path& base) { return base / "bin" / "prog"; };
  const auto none = [](const fs::path&) { return std::string(); };
  const std::vector<Case> cases = {
      {"a program of root's in root's folders", [&](const fs::path& b) { MakeProgram(prog(b)); }, none},
      {"the program writable by its group", [&](const fs::path& b) { MakeProgram(prog(b), 0775); },
       [&](const fs::path& b) { return prog(b).string() + " can be changed by its group"; }},
      {"the program writable by anyone", [&](const fs::path& b) { MakeProgram(prog(b), 0757); },
       [&](const fs::path& b) { return prog(b).string() + " can be changed by anyone"; }},
      {"the program of another account",
       [&](const fs::path& b) {
         MakeProgram(prog(b));
         GiveAway(prog(b));
       },
       [&](const fs::path& b) { return prog(b).string() + " is owned by uid 65534, not by root"; }},
      {"the program's folder of another account",
       [&](const fs::path& b) {
         MakeProgram(prog(b));
         GiveAway(b / "bin");
       },
       [&](const fs::path& b) { return (b / "bin").string() + " is owned by uid 65534, not by root"; }},
      {"the program's folder writable by anyone",
       [&](const fs::path& b) {
         MakeProgram(prog(b));
         Chmod(b / "bin", 0777);
       },
       [&](const fs::path& b) { return (b / "bin").string() + " is a folder that anyone can change"; }},
      {"a folder further up writable by its group",
       [&](const fs::path& b) {
         MakeProgram(prog(b));
         Chmod(b, 0775);
       },
       [&](const fs::path& b) { return b.string() + " is a folder that its group can change"; }},
      // Anyone may add names to the program's own folder, sticky or not:
      // a file root looks for that is not there yet could be theirs.
      {"the program's folder of root's, sticky, that anyone can write",
       [&](const fs::path& b) {
         MakeProgram(prog(b));
         Chmod(b / "bin", 01777);
       },
       [&](const fs::path& b) { return (b / "bin").string() + " is a folder that anyone can change"; }},
      {"a sticky folder of root's further up that anyone can write, as /tmp",
       [&](const fs::path& b) {
         MakeProgram(prog(b));
         Chmod(b, 01777);
       },
       none},
      {"a named pipe where the program belongs",
       [&](const fs::path& b) { ASSERT_EQ(::mkfifo(prog(b).c_str(), 0755), 0); },
       [&](const fs::path& b) { return prog(b).string() + " is not a regular file"; }},
      {"a sticky folder further up of another account",
       [&](const fs::path& b) {
         MakeProgram(prog(b));
         Chmod(b, 01777);
         GiveAway(b);
       },
       [&](const fs::path& b) { return b.string() + " is owned by uid 65534, not by root"; }},
      {"the program a symbolic link to a program of root's",
       [&](const fs::path& b) {
         MakeProgram(b / "real");
         fs::create_symlink(b / "real", prog(b));
       },
       [&](const fs::path& b) { return prog(b).string() + " is a symbolic link"; }},
      {"no program", [](const fs::path&) {}, [&](const fs::path& b) { return prog(b).string() + " does not exist"; }},
      {"a folder where the program belongs", [&](const fs::path& b) { fs::create_directory(prog(b)); },
       [&](const fs::path& b) { return prog(b).string() + " is not a regular file"; }},
      {"the program's folder a link to a folder anyone can write",
       [&](const fs::path& b) {
         fs::remove(b / "bin");
         fs::create_directory(b / "open");
         Chmod(b / "open", 0777);
         fs::create_directory_symlink(b / "open", b / "bin");
         MakeProgram(prog(b));
       },
       [&](const fs::path& b) { return (b / "open").string() + " is a folder that anyone can change"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;  // root's, 0700, in the sticky /tmp
    const fs::path base = folder.Path() / "base";
    fs::create_directories(base / "bin");
    Chmod(base, 0755);
    Chmod(base / "bin", 0755);
    c.make(base);
    const Status checked = CheckOnlyRootCanChange(prog(base));
    EXPECT_EQ(checked.IsOk() ? std::string() : checked.Reason(), c.reason(base));
  }
}

// A program of the account that runs the test (or, under root, of another
// one) is refused whoever runs the check.
TEST(RootOnlyPathTest, AProgramOfAnotherAccountIsRefused) {
  test::TempFolder folder;
  const fs::path program = folder.Path() / "hallowet";
  MakeProgram(program);
  uid_t owner = ::geteuid();
  if (owner == 0) {
    GiveAway(program);
    owner = kSomeoneElse;
  }
  const Status checked = CheckOnlyRootCanChange(program);
  EXPECT_EQ(checked.Code(), StatusCode::kPermission);
  EXPECT_EQ(checked.Reason(), program.string() + " is owned by uid " + std::to_string(owner) + ", not by root");
}

// The text comes from the handle the check was made on, within its limit;
// a file that is not there is told apart from one that fails the check.
TEST(RootOnlyPathTest, ReadsTheTextOfWhatPassed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of root's";
  test::TempFolder folder;
  const fs::path unit = folder.Path() / "Q.service";
  std::ofstream(unit) << "[Unit]\n";
  Chmod(unit, 0644);
  Result<std::string> read = ReadRootOnlyFile(unit, 64);
  ASSERT_TRUE(read) << read.GetStatus().Reason();
  EXPECT_EQ(*read, "[Unit]\n");
  EXPECT_EQ(ReadRootOnlyFile(unit, 4).GetStatus().Code(), StatusCode::kTooLarge);
  EXPECT_EQ(ReadRootOnlyFile(folder.Path() / "none.service", 64).GetStatus().Code(), StatusCode::kNotFound);

  // A link to a file only root may read is refused, not read through.
  const fs::path secret = folder.Path() / "secret";
  std::ofstream(secret) << "root:x\n";
  Chmod(secret, 0600);
  fs::create_symlink(secret, folder.Path() / "L.service");
  read = ReadRootOnlyFile(folder.Path() / "L.service", 64);
  EXPECT_EQ(read.GetStatus().Code(), StatusCode::kNotRegularFile);
  EXPECT_EQ(read.GetStatus().Reason(), (folder.Path() / "L.service").string() + " is a symbolic link");
}

}  // namespace
}  // namespace qv
