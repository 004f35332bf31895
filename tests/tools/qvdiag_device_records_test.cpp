#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/named_pipe.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

using test::Qvdiag;

TEST(QvdiagDeviceRecords, RecordDefaults) {
  struct Case {
    const char* type;
    const char* line;
  };
  const Case cases[] = {
      {"0", "size=1024 flags=0x00070402 optA=0xFFFFFFFF optB=0xFFFF7FFF interval=24 auditsel=0x0000 spread=30\n"},
      {"1", "size=1024 flags=0x00070402 optA=0xFFFFFFFF optB=0xFFFF7FFF interval=24 auditsel=0x0001 spread=30\n"},
      {"3", "size=1024 flags=0x00070402 optA=0xFFFFFFFF optB=0xFFFF7FFF interval=8 auditsel=0x0003 spread=30\n"},
  };
  for (const auto& c : cases) {
    const auto r = Qvdiag({"record-defaults", c.type});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.line);
  }
  EXPECT_EQ(Qvdiag({"record-defaults"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"record-defaults", "server"}).exitCode, 2);
  const auto outOfRange = Qvdiag({"record-defaults", "256"});
  EXPECT_EQ(outOfRange.exitCode, 1);
  EXPECT_NE(outOfRange.err.find("0 to 255"), std::string::npos);
}

TEST(QvdiagDeviceRecords, DomainDefaults) {
  const auto r = Qvdiag({"domain-defaults"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "size=768 id=-1 flags=0x00100130 spread=30 intervals=24/24 sync=8 logins=2 obsolete=120 auditsel=1/7\n");
}

TEST(QvdiagDeviceRecords, DeviceListAndConversion) {
  test::TempFolder folder;
  {
    std::ofstream out(folder.Path() / "qv2_pc_office.txt", std::ios::binary);
    out << "[Quorvantis device List]\r\n# c\r\n?PC1 = one\r\npc2\r\n";
  }
  const std::string dir = folder.Path().string();
  auto r = Qvdiag({"devlist", dir, "qv2_pc_office.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "entries=2 names=pc1,pc2\n");

  r = Qvdiag({"devlist", dir, "qv2_pc_office.txt", "--to-xml"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "entries=2 names=pc1,pc2\nxml=" + (folder.Path() / "office_QV.xml").string() + "\n");
  EXPECT_FALSE(fs::exists(folder.Path() / "qv2_pc_office.txt"));

  r = Qvdiag({"devlist", dir, "office_QV.xml"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "entries=2 names=pc1,pc2\n");
  r = Qvdiag({"devlist", dir, "office_QV.xml", "--to-xml"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("already an XML list"), std::string::npos);

  r = Qvdiag({"devlist", dir, "qv2_pc_none.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no such file"), std::string::npos);
  {
    std::ofstream out(folder.Path() / "qv2_net_bad.txt", std::ios::binary);
    out << "pc1\r\n";
  }
  r = Qvdiag({"devlist", dir, "qv2_net_bad.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("not a device list"), std::string::npos);
  EXPECT_EQ(Qvdiag({"devlist", dir}).exitCode, 2);
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Files that are not 8-bit device lists get a text that says what they are.
TEST(QvdiagDeviceRecords, DeviceListsThatCannotBeReadSayWhy) {
  test::TempFolder folder;
  const std::string dir = folder.Path().string();
  WriteBytes(folder.Path() / "qv2_pc_wide.txt", std::string("\xFF\xFE[\0Q\0u\0o\0r\0", 12));
  WriteBytes(folder.Path() / "qv2_pc_empty.txt", "");
  WriteBytes(folder.Path() / "broken_QV.xml", "<QuorvantisDeviceList><Devices>");
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"qv2_pc_wide.txt", "it is UTF-16 text; a device list is 8-bit text (UTF-8 or Windows-1252)"},
      {"qv2_pc_empty.txt", "not a device list: the file is empty"},
      {"broken_QV.xml", "cannot load the XML device list"},
  };
  for (const auto& c : cases) {
    const auto r = Qvdiag({"devlist", dir, c.file});
    EXPECT_EQ(r.exitCode, 1) << c.file;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find((folder.Path() / c.file).string()), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  {
    // The pipe's watcher starts its patience at once: the pipe is made just
    // before the one run that reads it, so slow runs before it count nothing.
    test::NamedPipe pipe(folder.Path() / "qv2_pc_pipe.txt");
    const auto r = Qvdiag({"devlist", dir, "qv2_pc_pipe.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("it is a named pipe, not a file"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(pipe.Released()) << "qvdiag waited for a writer of the pipe";
  }

  // A list with CR-only line ends is read whole.
  WriteBytes(folder.Path() / "qv2_pc_mac.txt", "[Quorvantis device List]\rpc1\r?pc2 = two\r");
  const auto r = Qvdiag({"devlist", dir, "qv2_pc_mac.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "entries=2 names=pc1,pc2\n");
}

// Two floors' lists convert to one XML name: the second conversion is
// refused and its text list stays.
TEST(QvdiagDeviceRecords, AConversionToATakenNameIsRefused) {
  test::TempFolder folder;
  const std::string dir = folder.Path().string();
  WriteBytes(folder.Path() / "qv2_pc_floor_1.txt", "[Quorvantis device List]\r\npc-f1\r\n");
  WriteBytes(folder.Path() / "qv2_pc_floor_2.txt", "[Quorvantis device List]\r\npc-f2\r\n");
  auto r = Qvdiag({"devlist", dir, "qv2_pc_floor_1.txt", "--to-xml"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = Qvdiag({"devlist", dir, "qv2_pc_floor_2.txt", "--to-xml"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot save the device list as " + (folder.Path() / "floor_QV.xml").string() +
                       ": a file of that name exists (another list); " +
                       (folder.Path() / "qv2_pc_floor_2.txt").string() + " is kept (-2)"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::exists(folder.Path() / "qv2_pc_floor_2.txt"));
  r = Qvdiag({"devlist", dir, "floor_QV.xml"});
  EXPECT_EQ(r.out, "entries=1 names=pc-f1\n");
}

}  // namespace
}  // namespace qv
