#include "common/base/system_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

using namespace SystemTools;

TEST(AdminSharePath, MapsLocalPathsToTheServersShares) {
  struct Case {
    std::string path, server, expected;
  };
  const std::vector<Case> cases = {
      {"D:\\Data", "\\\\Srv\\x", "\\\\Srv\\D$\\Data"},
      {"c:\\dir\\", "s", "\\\\s\\c$\\dir\\"},
      {"\\\\nas\\share\\db", "srv", "\\\\nas\\share\\db"},
      {"data\\db", "srv", "\\\\srv\\data\\db"},
      {"data\\db", "", "\\\\.\\data\\db"},
      {"D:\\Data", "", "\\\\.\\D$\\Data"},
      {"x\\D:\\Data", "srv", "x\\D:\\Data"},     // ":\" elsewhere: unchanged
      {"D:\\a\\\\b", "srv", "D:\\a\\\\b"},       // holds "\\": unchanged
      {"/var/lib/quorvantis", "srv", "/var/lib/quorvantis"},
  };
  for (const auto& c : cases) EXPECT_EQ(AdminSharePath(c.path, c.server), c.expected) << c.path;
}

TEST(AdminSharePath, KeepsAtMost256CharactersAfterTheDrive) {
  const std::string rest(300, 'a');
  EXPECT_EQ(AdminSharePath("D:\\" + rest, "s"), "\\\\s\\D$\\" + rest.substr(0, 256));
}

TEST(LocalPathFromAdminShare, TurnsSharesBackIntoDrivePaths) {
  EXPECT_EQ(LocalPathFromAdminShare("\\\\srv\\D$\\Data\\X"), "d:\\data\\x");
  EXPECT_EQ(LocalPathFromAdminShare("\\\\srv\\share\\Data"), "\\\\srv\\share\\data");
  EXPECT_EQ(LocalPathFromAdminShare("C:\\Program Files\\Q"), "c:\\program files\\q");
  EXPECT_EQ(LocalPathFromAdminShare("/var/lib/Quorvantis/Log"), "/var/lib/Quorvantis/Log");
  EXPECT_EQ(LocalPathFromAdminShare(""), "");
}

TEST(LowerCaseWindowsPath, LowersWindowsFormPathsOnly) {
  EXPECT_EQ(LowerCaseWindowsPath("D:\\Data\\Logs\\"), "d:\\data\\logs\\");
  EXPECT_EQ(LowerCaseWindowsPath("\\\\Srv\\D$\\Logs"), "\\\\srv\\d$\\logs");
  EXPECT_EQ(LowerCaseWindowsPath("/srv/Quorvantis/Logs/"), "/srv/Quorvantis/Logs/");
  EXPECT_EQ(LowerCaseWindowsPath(""), "");
}

TEST(PathBelow, TurnsBackslashesIntoSlashesBelowALinuxRootOnly) {
  struct Case {
    std::string root, relative, expected;
  };
  const std::vector<Case> cases = {
      {"/srv/q/", "Devices\\pc1\\", "/srv/q/Devices/pc1/"},
      {"/srv/q/", "Nodes/corp/pc1/", "/srv/q/Nodes/corp/pc1/"},
      {"/", "a\\b", "/a/b"},
      {"d:\\data\\", "Devices\\pc1\\", "d:\\data\\Devices\\pc1\\"},
      {"\\\\srv\\D$\\data\\", "Devices\\pc1\\", "\\\\srv\\D$\\data\\Devices\\pc1\\"},
      {"", "Devices\\pc1\\", "Devices\\pc1\\"},  // no root: the relative path as it is
      {"/srv/q/", "", "/srv/q/"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathBelow(c.root, c.relative), c.expected) << c.root << " " << c.relative;
}

TEST(SplitDatabasePath, SplitsServerFileAndFolder) {
  struct Case {
    std::string path, server, file, folder;
  };
  const std::vector<Case> cases = {
      {"\\\\srv\\D$\\Data\\net.ydb", "srv", "net.ydb", "D:\\Data\\"},
      {"C:\\Data\\net.ydb", ".", "net.ydb", "C:\\Data\\"},
      {"\\\\nas\\share\\db\\net.ydb", "nas", "net.ydb", "share\\db\\"},
      {"C:\\Data\\", ".", "", "C:\\Data\\"},
      {"net.ydb", ".", "net.ydb", ""},
      {"/var/lib/quorvantis/net.ydb", "", "net.ydb", "/var/lib/quorvantis/"},
      {"/net.ydb", "", "net.ydb", "/"},
      {"/srv/db$\\x/net.ydb", "", "net.ydb", "/srv/db$\\x/"},  // "$\" is not a share in a POSIX path
  };
  for (const auto& c : cases) {
    std::string server = "junk", file = "junk", folder = "junk";
    SplitDatabasePath(c.path, server, file, folder);
    EXPECT_EQ(server, c.server) << c.path;
    EXPECT_EQ(file, c.file) << c.path;
    EXPECT_EQ(folder, c.folder) << c.path;
  }
}

}  // namespace
}  // namespace qv
