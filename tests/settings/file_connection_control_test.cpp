#include "common/settings/file_connection_control.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_home.h"

namespace qv {
namespace {

struct Expected {
  const char* path;
  const char* machine;
  const char* lowerPath;
  const char* server;
  const char* serverOrDot;
  const char* host;
  const char* folder;
  const char* base;
  const char* extension;
  const char* access;
  bool network;
  const char* commit;
  const char* commit2;
};

// Folder, base name, extension and commit-file names keep the case of the
// path as given (files are opened by it); a Windows-form path and the machine
// are lower-cased for display and comparison, a Linux path keeps its case
// there too (it names another file), and the server is a machine name.
// Only a trailing ".ydb" is taken off for the commit files, so a ".ydb"
// inside a folder name stays. (Older releases formed the commit names from the
// lower-cased path with every ".ydb" removed: \\srv\c$\data\net_commit.bdat
// for the first case below, c:\old\net_commit.bdat for the third. On Linux
// those name another file or a missing one, so these expectations differ.)
const Expected kCases[] = {
    {"\\\\SRV\\C$\\Data\\Net.ydb", "PC1", "\\\\srv\\c$\\data\\net.ydb", "srv", "srv", "srv", "C:\\Data\\", "Net",
     "ydb", "\\\\srv\\C$\\Data\\", false, "\\\\SRV\\C$\\Data\\Net_commit.bdat",
     "\\\\SRV\\C$\\Data\\Net_2commit.bdat"},
    {"c:\\db\\net.ydb", "pc1", "c:\\db\\net.ydb", "", ".", "pc1", "c:\\db\\", "net", "ydb", "c:\\db\\", false,
     "c:\\db\\net_commit.bdat", "c:\\db\\net_2commit.bdat"},
    {"c:\\old.ydb\\net.ydb", "pc1", "c:\\old.ydb\\net.ydb", "", ".", "pc1", "c:\\old.ydb\\", "net", "ydb",
     "c:\\old.ydb\\", false, "c:\\old.ydb\\net_commit.bdat", "c:\\old.ydb\\net_2commit.bdat"},
    {"c:\\db\\net.old.ydb", "pc1", "c:\\db\\net.old.ydb", "", ".", "pc1", "c:\\db\\", "old", "ydb", "c:\\db\\",
     false, "c:\\db\\net.old_commit.bdat", "c:\\db\\net.old_2commit.bdat"},
    {"\\\\nas\\share\\sub\\net.ydb", "pc1", "\\\\nas\\share\\sub\\net.ydb", "nas", "nas", "nas", "share\\sub\\",
     "net", "ydb", "\\\\nas\\share\\sub\\", true, "\\\\nas\\share\\sub\\net_commit.bdat",
     "\\\\nas\\share\\sub\\net_2commit.bdat"},
    {"d:\\data\\netdb", "pc1", "d:\\data\\netdb", "", ".", "pc1", "d:\\data\\", "netdb", "netdb", "d:\\data\\",
     false, "d:\\data\\netdb_commit.bdat", "d:\\data\\netdb_2commit.bdat"},
    // Linux paths: split at "/", always on this machine.
    {"/var/lib/Quorvantis/Net.ydb", "PC1", "/var/lib/Quorvantis/Net.ydb", "", ".", "pc1", "/var/lib/Quorvantis/",
     "Net", "ydb", "/var/lib/Quorvantis/", false, "/var/lib/Quorvantis/Net_commit.bdat",
     "/var/lib/Quorvantis/Net_2commit.bdat"},
    {"/srv/old.ydb/net.ydb", "pc1", "/srv/old.ydb/net.ydb", "", ".", "pc1", "/srv/old.ydb/", "net", "ydb",
     "/srv/old.ydb/", false, "/srv/old.ydb/net_commit.bdat", "/srv/old.ydb/net_2commit.bdat"},
    {"/data/NET.YDB", "pc1", "/data/NET.YDB", "", ".", "pc1", "/data/", "NET", "YDB", "/data/", false,
     "/data/NET_commit.bdat", "/data/NET_2commit.bdat"},
    {"/data/net.db", "pc1", "/data/net.db", "", ".", "pc1", "/data/", "net", "db", "/data/", false,
     "/data/net.db_commit.bdat", "/data/net.db_2commit.bdat"},
};

TEST(FileConnectionControl, DerivesEveryPartOfALocation) {
  for (const auto& c : kCases) {
    FileConnectionControl location;
    location.SetLocation(c.path, c.machine);
    SCOPED_TRACE(c.path);
    EXPECT_EQ(location.GivenPath(), c.path);
    EXPECT_EQ(location.Path(), c.lowerPath);
    EXPECT_EQ(location.Server(), c.server);
    EXPECT_EQ(location.HasServer(), std::string(c.server) != "");
    EXPECT_EQ(location.ServerOrDot(), c.serverOrDot);
    EXPECT_EQ(location.HostName(), c.host);
    EXPECT_EQ(location.Share(), c.folder);
    EXPECT_EQ(location.Directory(), c.base);
    EXPECT_EQ(location.Extension(), c.extension);
    EXPECT_EQ(location.AccessPath(), c.access);
    EXPECT_EQ(location.IsNetworkPath(), c.network);
    EXPECT_EQ(location.CommitFileName(), c.commit);
    EXPECT_EQ(location.SecondCommitFileName(), c.commit2);
  }
}

TEST(FileConnectionControl, ANewLocationReplacesEveryPart) {
  FileConnectionControl location;
  EXPECT_EQ(location.Path(), "");
  EXPECT_EQ(location.ServerOrDot(), ".");
  location.SetLocation("\\\\srv\\d$\\data\\net.ydb", "pc1");
  location.SetLocation("/data/other.ydb", "pc2");
  EXPECT_EQ(location.Server(), "");
  EXPECT_EQ(location.Machine(), "pc2");
  EXPECT_EQ(location.HostName(), "pc2");
  EXPECT_EQ(location.Share(), "/data/");
  EXPECT_EQ(location.DatabaseName(), "other");
}

// On Linux the commit files must name files beside the database as it is
// spelt on disk: a lower-cased name would be another (missing) file.
TEST(FileConnectionControl, CommitFilesLieBesideADatabaseWithCapitals) {
  test::TempFolder root;
  const auto folder = root.Path() / "Data.ydb";
  std::filesystem::create_directory(folder);
  const auto database = folder / "Network.ydb";
  std::ofstream(database) << "x";

  FileConnectionControl location;
  location.SetLocation(database.string(), "pc1");
  EXPECT_TRUE(std::filesystem::is_directory(location.AccessPath()));
  EXPECT_TRUE(std::filesystem::exists(location.AccessPath() + location.Directory() + "." + location.Extension()));
  EXPECT_EQ(location.CommitFileName(), (folder / "Network_commit.bdat").string());
  EXPECT_EQ(location.SecondCommitFileName(), (folder / "Network_2commit.bdat").string());
  std::ofstream(location.CommitFileName()) << "c";
  EXPECT_TRUE(std::filesystem::exists(folder / "Network_commit.bdat"));
}

}  // namespace
}  // namespace qv
