// qvdiag audit and audit-items end to end: the recorded pc1, a host without
// a recorded folder, this machine, and an item list written and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"
#include "tests/support/wmi_fixtures.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::Lines;

const fs::path kQvdiag = "tools/qvdiag/qvdiag";

class QvdiagAudit : public ::testing::Test {
 protected:
  test::TempHome home_;
  test::ScopedVariable noRemote_{"QUORVANTIS_WMI_NO_REMOTE", "1"};
  const std::string recorded_ = test::RecordedMachinesFixture().string();
};

TEST_F(QvdiagAudit, RecordedPc1Summary) {
  const auto r = test::RunCommand(test::BuiltProgram(kQvdiag.string()),
                                  {"audit", "--recorded", recorded_, "--target", "pc1", "--ip", "192.168.1.20",
                                   "--switches", "all", "--summary"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 23u) << r.out;
  EXPECT_EQ(lines[0],
            "result=1 progress=1000 mac=00-1A-2B-3C-4D-5E version=0x0A000000 edition=0xC030 cpus=1 sockets=2 "
            "memoryMB=16384");
  EXPECT_EQ(lines[1], "CacheData=4") << "the zero-size row is not kept, the one without a size is";
  EXPECT_EQ(lines[8], "MemoryBlocks=2");
  EXPECT_EQ(lines[9], "CPU=2");
  EXPECT_EQ(lines[14], "Software=2");
  EXPECT_EQ(lines[22], "totalSizeMB=476940 totalFreeSpaceMB=204800");
}

TEST_F(QvdiagAudit, ThisMachineGivesATruePicture) {
  const auto r = test::RunCommand(test::BuiltProgram(kQvdiag.string()),
                                  {"audit", "--target", ".", "--switches", "all", "--summary"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, long> counts;
  for (const std::string& line : Lines(r.out)) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos && line.find(' ') == std::string::npos) {
      counts[line.substr(0, equals)] = std::stol(line.substr(equals + 1));
    }
  }
  EXPECT_GE(counts["CPU"], 1);
  EXPECT_GE(counts["LogicalDisks"], 1) << "the root file system";
  EXPECT_GE(counts["Process"], 1);
  EXPECT_GE(counts["Software"], 1) << "dpkg's installed packages";
  for (const char* none : {"Printers", "Shares", "SystemSlots", "Monitor", "PortConnector", "QFE", "Video"}) {
    EXPECT_EQ(counts[none], 0) << none;
  }
  EXPECT_NE(r.out.find("memoryMB="), std::string::npos);
}

TEST_F(QvdiagAudit, OneListWithItsCodesAsTexts) {
  const auto r = test::RunCommand(test::BuiltProgram(kQvdiag.string()),
                                  {"audit", "--recorded", recorded_, "--target", "pc1", "--ip", "192.168.1.20",
                                   "--switches", "all", "--list", "NetworkAdapter"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 25u) << r.out;
  EXPECT_EQ(lines[24],
            "row=1 description=\"Intel(R) Ethernet Connection (7) I219-LM\" "
            "addresses=\"fe80::8d4f:2a1c:9b3e:11d2;192.168.1.20\" connectionId=\"Ethernet\" "
            "connectionStatus=\"Connected\" speed=1000000 macAddress=00-1A-2B-3C-4D-5E "
            "adapterType=\"Ethernet 802.3\" dhcpEnabled=1");
}

TEST_F(QvdiagAudit, CodeTexts) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  const std::vector<Case> cases = {
      {{"ShareTypeName", "0x80000003"}, "text=IPC Admin\n"},
      {{"DeviceBusTypeName", "-1"}, "text=No interface\n"},
      {{"SlotDataWidthName", "8"}, "text=Undefined (8)\n"},
      {{"LanguageName", "0x0C09"}, "text=English (Australia)\n"},
      {{"ServiceStartModeCode", "auto"}, "code=3\n"},
      {{"ServiceStartModeCode", "Automatic"}, "code=255\n"},
      {{"ServiceStateCode", "running"}, "code=7\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"audit-text"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = test::RunCommand(test::BuiltProgram(kQvdiag.string()), args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  const auto bad = test::RunCommand(test::BuiltProgram(kQvdiag.string()), {"audit-text", "NoSuchName", "1"});
  EXPECT_NE(bad.exitCode, 0);
}

TEST_F(QvdiagAudit, ItemsWrittenAndReadBack) {
  const fs::path items = home_.Path() / "pc1.items";
  const auto audit = test::RunCommand(test::BuiltProgram(kQvdiag.string()),
                                      {"audit", "--recorded", recorded_, "--target", "pc1", "--switches", "0,1",
                                       "--items", items.string()});
  ASSERT_EQ(audit.exitCode, 0) << audit.err;
  ASSERT_TRUE(fs::exists(items));
  const auto read = test::RunCommand(test::BuiltProgram(kQvdiag.string()), {"audit-items", items.string()});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  const std::vector<std::string> written = Lines(audit.out);
  const std::vector<std::string> rebuilt = Lines(read.out);
  ASSERT_FALSE(rebuilt.empty());
  EXPECT_EQ(rebuilt[0].find("result="), 0u);
  EXPECT_NE(rebuilt[0].find(" damaged=0 progress=0 "), std::string::npos) << rebuilt[0];
  // The lists' counts agree; the lists come back reversed.
  for (size_t i = 1; i <= 21; ++i) EXPECT_EQ(rebuilt[i], written[i]);
  const auto find = [](const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines) {
      if (line.rfind(start, 0) == 0) return line;
    }
    return std::string();
  };
  const auto value = [](const std::string& line) { return line.substr(line.find('=')); };
  EXPECT_EQ(value(find(written, "CPU[0].extClock=")), "=100");
  EXPECT_EQ(value(find(rebuilt, "CPU[1].extClock=")), "=100");
  EXPECT_EQ(value(find(written, "CPU[1].extClock=")), "=19");
  EXPECT_EQ(value(find(rebuilt, "CPU[0].extClock=")), "=19");
  EXPECT_EQ(find(rebuilt, "common.biosVersion="), "common.biosVersion=\"DELL   - 1072009\"");
  EXPECT_EQ(find(rebuilt, "common.presence="), "common.presence=0x3") << "the selection word";
}

TEST_F(QvdiagAudit, NohostAnswersMinusOneWithItsNotes) {
  const auto r = test::RunCommand(test::BuiltProgram(kQvdiag.string()),
                                  {"audit", "--recorded", recorded_, "--target", "nohost", "--ip", "192.168.1.20",
                                   "--switches", "all", "--summary", "--text"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out.rfind("result=-1 progress=1000 ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("text= Not connected!.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("text=NameSpaceCimV2:\n"), std::string::npos) << r.out;
}

TEST_F(QvdiagAudit, ThisMachine) {
  const auto r = test::RunCommand(test::BuiltProgram(kQvdiag.string()), {"audit", "--target", ".", "--summary"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string first = Lines(r.out).at(0);
  EXPECT_EQ(first.rfind("result=1 progress=1000 ", 0), 0u) << first;
  const size_t memory = first.find("memoryMB=");
  ASSERT_NE(memory, std::string::npos);
  EXPECT_GT(std::stoll(first.substr(memory + 9)), 0);
}

TEST_F(QvdiagAudit, UsageErrors) {
  const fs::path program = test::BuiltProgram(kQvdiag.string());
  EXPECT_EQ(test::RunCommand(program, {"audit", "--switches", "11"}).exitCode, 2);
  EXPECT_EQ(test::RunCommand(program, {"audit", "--ip", "1.2.3"}).exitCode, 2);
  EXPECT_EQ(test::RunCommand(program, {"audit", "--user", "x"}).exitCode, 2);
  EXPECT_EQ(test::RunCommand(program, {"audit-items"}).exitCode, 2);
  EXPECT_EQ(test::RunCommand(program, {"audit-items", (home_.Path() / "missing").string()}).exitCode, 1);
}

}  // namespace
}  // namespace qv
