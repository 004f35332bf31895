// The TCP port names of a services file: a fixture with the faults a
// hand-edited file has (every bad line skipped and counted, the first of two
// lines for a port, a name cut to the table's field, CR LF and a last line
// without its end), files that are no regular file or too large, the seed
// of a table that keeps what it has, and this machine's own /etc/services.
#include "common/connectors/service_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/source_folder.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

std::string ServicesFixture() { return (test::SourceFolder() / "tests/connectors/fixtures/services").string(); }

std::vector<std::pair<std::uint32_t, std::string>> ServiceNamePairs(const std::vector<PortMappingEntry>& entries) {
  std::vector<std::pair<std::uint32_t, std::string>> pairs;
  for (const PortMappingEntry& entry : entries) {
    EXPECT_FALSE(entry.definedOnline) << entry.name;
    EXPECT_FALSE(entry.locked) << entry.name;
    pairs.emplace_back(entry.key, entry.name);
  }
  return pairs;
}

TEST(ServiceNames, TheFixtureGivesItsTcpLinesAndCountsEveryBadLine) {
  const ServiceNames names = ReadTcpServiceNames(ServicesFixture());
  EXPECT_EQ(names.error, "");
  const std::vector<std::pair<std::uint32_t, std::string>> expected = {
      {1, "tcpmux"},  {7, "echo"},     {22, "ssh"},
      {25, "smtp"},   {80, "http"},    {88, "kerberos"},
      {4444, std::string("an-exceptionally-long-service-name-past-the-field").substr(0, 32)},
      {3389, "ms-wbt-server"},         {8443, "last-without-newline"},
  };
  EXPECT_EQ(ServiceNamePairs(names.entries), expected);
  // No port, "x22", 0, 65535, 123456, "110/" without a protocol, a control
  // byte in a name.
  EXPECT_EQ(names.skippedLines, 7);
}

TEST(ServiceNames, LinesOneByOne) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::uint32_t, std::string>> entries;
    int skipped;
  };
  const Case cases[] = {
      {"", {}, 0},
      {"# only a comment\n\n  \t \n", {}, 0},
      {"ftp 21/tcp\nftp 21/udp\n", {{21, "ftp"}}, 0},
      {"ftp\t21/tcp\tfile-transfer # aliases and a comment\n", {{21, "ftp"}}, 0},
      {"ftp#comment 21/tcp\n", {}, 1},  // the comment takes the port
      {"caf\xC3\xA9 8080/tcp\n", {}, 1},
      {"x 65534/tcp\n", {{65534, "x"}}, 0},
      {"x 065534/tcp\n", {}, 1},
      {"x -1/tcp\n", {}, 1},
      {"x 80/tcp/extra\n", {}, 0},  // a protocol "tcp/extra" is no TCP line
      {"x 80/tcp\ny 80/tcp\n", {{80, "x"}}, 0},
      {std::string("x\0y 81/tcp\n", 11), {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ServiceNames names = ParseTcpServiceNames(c.text);
    EXPECT_EQ(ServiceNamePairs(names.entries), c.entries);
    EXPECT_EQ(names.skippedLines, c.skipped);
  }
}

TEST(ServiceNames, OnlyARegularFileOfBoundedSizeIsRead) {
  test::TempFolder folder;
  const std::filesystem::path pipe = folder.Path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0660), 0);
  const std::filesystem::path large = folder.Path() / "large";
  std::string text;
  while (text.size() <= kMaxServicesFileBytes) text += "service 1234/tcp # padding padding padding padding\n";
  test::WriteFile(large, text);
  for (const std::filesystem::path& path : {pipe, folder.Path(), large, folder.Path() / "missing"}) {
    SCOPED_TRACE(path.string());
    // A pipe without a writer must not hold the engine's cycle.
    const ServiceNames names = ReadTcpServiceNames(path.string());
    EXPECT_TRUE(names.entries.empty());
    EXPECT_NE(names.error, "");
  }
}

TEST(ServiceNames, TheSeedKeepsEveryNameTheTableHas) {
  PortMappings table;
  PortMappingEntry mine;
  mine.key = 22;
  mine.name = "Secure shell (ours)";
  mine.locked = true;
  ASSERT_EQ(table.Add(mine, false), 2);
  PortMappingEntry online;
  online.key = 80;
  online.name = "Web";
  online.definedOnline = true;
  ASSERT_EQ(table.Add(online, false), 2);
  const PortNameSeed seed = SeedPortNamesFromServices(table, ServicesFixture());
  EXPECT_EQ(seed.added, 7);
  EXPECT_EQ(seed.skippedLines, 7);
  EXPECT_EQ(table.Count(), 9);
  EXPECT_EQ(table.FindKey(22), mine);
  EXPECT_EQ(table.FindKey(80), online);
  EXPECT_EQ(table.FindKey(3389).name, "ms-wbt-server");
  EXPECT_EQ(table.PortText(8443, true), "last-without-newline (8443)");
  EXPECT_EQ(PortNameSeedText(seed), "Port names: 7 taken from " + ServicesFixture() + ", 7 lines skipped");

  PortMappings empty;
  const PortNameSeed missing = SeedPortNamesFromServices(empty, "/nonexistent/services");
  EXPECT_EQ(missing.added, 0);
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_NE(PortNameSeedText(missing).find("Port names: none could be taken from /nonexistent/services ("),
            std::string::npos)
      << PortNameSeedText(missing);
}

TEST(ServiceNames, ThisMachinesServicesNameTheWellKnownPorts) {
  if (!std::filesystem::is_regular_file(kSystemServicesFile)) GTEST_SKIP() << "no /etc/services here";
  PortMappings table;
  const PortNameSeed seed = SeedPortNamesFromServices(table, kSystemServicesFile);
  EXPECT_EQ(seed.error, "");
  EXPECT_GT(seed.added, 50);
  EXPECT_EQ(table.FindKey(22).name, "ssh");
  EXPECT_EQ(table.FindKey(25).name, "smtp");
}

}  // namespace
}  // namespace qv
