// What the local provider reads of this machine: os-release, meminfo,
// cpuinfo and uptime texts (good, odd and damaged) and CIM date-times, then
// the facts of the machine the test runs on.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "interface_library/providers/local_machine_facts.h"
#include "interface_library/wmi/wmi_value.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

TEST(LocalMachineFacts, OsReleaseGivesTheDistributionsName) {
  struct Case {
    const char* text;
    std::string pretty;
  };
  const std::vector<Case> cases = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"NAME=Fedora\nVERSION='39 (Server Edition)'\n", "Fedora 39 (Server Edition)"},
      {"# comment\n  PRETTY_NAME = \"x\"\nNAME=\"Alpine Linux\"\n", "Alpine Linux"},  // "PRETTY_NAME " is no name
      {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME \\q\"\n", "Say \"hi\" \\ $HOME \\q"},
      {"PRETTY_NAME=\"never closed\nNAME=Arch\n", "Arch"},
      {"PRETTY_NAME=\"\"\nNAME=Gentoo\n", "Gentoo"},
      {"PRETTY_NAME=first\nPRETTY_NAME=second\n", "second"},
      {"", "Linux"},
      {"\x01\x02garbage without equals\n=\n", "Linux"},
  };
  for (const Case& c : cases) EXPECT_EQ(OsReleasePrettyName(ParseOsRelease(c.text)), c.pretty) << c.text;
}

TEST(LocalMachineFacts, MemInfoCpuInfoAndUptimeTakeWhatParses) {
  const std::map<std::string, std::uint64_t> memory = ParseMemInfo(
      "MemTotal:       16318128 kB\nMemFree:          812344 kB\nMemAvailable:   9214360 kB\n"
      "HugePages_Total:       0\nBroken: lots kB\n: 5 kB\nSwapTotal: 99999999999999999999999 kB\n");
  EXPECT_EQ(memory, (std::map<std::string, std::uint64_t>{
                        {"MemTotal", 16318128}, {"MemFree", 812344}, {"MemAvailable", 9214360}, {"HugePages_Total", 0}}));

  struct CpuCase {
    const char* text;
    std::optional<std::uint32_t> logical, physical;
    std::optional<bool> hypervisor;
  };
  const std::vector<CpuCase> cpus = {
      {"processor\t: 0\nphysical id\t: 0\nflags\t\t: fpu vme hypervisor lahf_lm\n\n"
       "processor\t: 1\nphysical id\t: 0\nflags\t\t: fpu vme hypervisor lahf_lm\n\n"
       "processor\t: 2\nphysical id\t: 1\nflags\t\t: fpu vme hypervisor lahf_lm\n",
       3, 2, true},
      {"processor\t: 0\nflags\t\t: fpu hypervisor_x\n", 1, std::nullopt, false},
      {"processor : 0\nBogoMIPS : 50.00\nFeatures : fp asimd\n", 1, std::nullopt, std::nullopt},  // no ids, no flags
      {"", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const CpuCase& c : cpus) {
    const CpuInfoSummary summary = ParseCpuInfo(c.text);
    EXPECT_EQ(summary.logical, c.logical) << c.text;
    EXPECT_EQ(summary.physical, c.physical) << c.text;
    EXPECT_EQ(summary.hypervisor, c.hypervisor) << c.text;
  }

  EXPECT_EQ(ParseUptime("350735.47 234388.90\n"), 350735.47);
  EXPECT_EQ(ParseUptime("12"), 12.0);
  for (const char* bad : {"", "abc 1", "-5 1", "nan 1", "1e300 1"}) EXPECT_EQ(ParseUptime(bad), std::nullopt) << bad;
}

TEST(LocalMachineFacts, CimDateTimesCarryTheLocalTimeAndItsOffset) {
  // 2024-03-11 07:15:02 UTC.
  constexpr std::int64_t kMoment = 1710141302;
  EXPECT_EQ(CimDateTimeText(kMoment, 500000, 60), "20240311081502.500000+060");
  EXPECT_EQ(CimDateTimeText(kMoment, 0, -300), "20240311021502.000000-300");
  EXPECT_EQ(CimDateTimeText(kMoment, 123, 0), "20240311071502.000123+000");
  EXPECT_EQ(CimDateTimeText(0, 0, 330), "19700101053000.000000+330");
  const std::string local = LocalCimDateTimeText(kMoment);
  EXPECT_TRUE(IsCimDateTimeText(local)) << local;
}

TEST(LocalMachineFacts, PseudoFilesAreReadToTheirEnd) {
  // /proc files tell a size of 0; a regular file reads to its end too, and
  // one larger than the limit is refused rather than cut.
  const std::optional<std::string> uptime = ReadPseudoFile(*PosixFileSystem(), "/proc/uptime", 4096);
  ASSERT_TRUE(uptime);
  EXPECT_TRUE(ParseUptime(*uptime));
  test::TempFolder folder;
  const std::string big(40000, 'x');
  test::WriteFile(folder.Path() / "big", big);
  EXPECT_EQ(ReadPseudoFile(*PosixFileSystem(), (folder.Path() / "big").string(), 1 << 20), big);
  EXPECT_EQ(ReadPseudoFile(*PosixFileSystem(), (folder.Path() / "big").string(), 100), std::nullopt);
  EXPECT_EQ(ReadPseudoFile(*PosixFileSystem(), (folder.Path() / "none").string(), 100), std::nullopt);
  EXPECT_EQ(ReadPseudoFile(*PosixFileSystem(), folder.Path().string(), 100), std::nullopt);
}

TEST(LocalMachineFacts, ThisMachinesFactsAreRead) {
  const LocalMachineFacts facts = ReadLocalMachineFacts(*PosixFileSystem());
  EXPECT_FALSE(facts.osPrettyName.empty());
  EXPECT_EQ(facts.kernelName, "Linux");
  EXPECT_FALSE(facts.kernelRelease.empty());
  EXPECT_FALSE(facts.machine.empty());
  ASSERT_TRUE(facts.memTotalKiB && facts.memAvailableKiB && facts.physicalMemoryBytes);
  EXPECT_LE(*facts.memAvailableKiB, *facts.memTotalKiB);
  // Both count the same memory, one in bytes, one in KiB.
  EXPECT_NEAR(static_cast<double>(*facts.physicalMemoryBytes), static_cast<double>(*facts.memTotalKiB) * 1024,
              static_cast<double>(*facts.physicalMemoryBytes) / 100);
  ASSERT_TRUE(facts.uptimeSeconds);
  EXPECT_GT(*facts.uptimeSeconds, 0);
  ASSERT_TRUE(facts.logicalProcessors);
  EXPECT_GE(*facts.logicalProcessors, 1u);
  ASSERT_TRUE(facts.processCount);
  EXPECT_GE(*facts.processCount, 1u);
  EXPECT_GT(facts.now, 1700000000);
}

}  // namespace
}  // namespace qv
