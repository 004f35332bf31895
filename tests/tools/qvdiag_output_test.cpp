// What qvdiag prints of texts it did not write: every control byte and the
// escape character "%" as "%XX", so an outside text neither breaks its line
// nor reaches the terminal as a control sequence.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"
#include "tests/support/wmi_fixtures.h"

namespace qv {
namespace {

using test::Qvdiag;

// ESC (a screen clear), BEL, a line feed and the escape character itself.
const std::string kHostile =
    "a\x1b[2Jb\x07"
    "c\nd%e";
const std::string kShown = "a%1B[2Jb%07c%0Ad%25e";

void ExpectNoControlBytes(const std::string& out) {
  for (const char c : out) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE((byte < 0x20 && c != '\n') || byte == 0x7F) << "a raw control byte " << int(byte) << " in\n" << out;
  }
}

TEST(QvdiagOutput, ControlBytesOfOutsideTextsAreEscaped) {
  test::TempHome home;
  test::TempFolder folder;
  const std::string dir = folder.Path().string();

  // A registry string, as `reg get` shows it.
  const std::string key = "\\Software\\KX Software\\Quorvantis Pro\\Service";
  ASSERT_EQ(Qvdiag({"reg", "--root", dir, "set", key, "Note", "s:" + kHostile}).exitCode, 0);
  auto r = Qvdiag({"reg", "--root", dir, "get", key, "Note"});
  EXPECT_EQ(r.out, "Note=s:" + kShown + "\n");

  // A recorded machine's value, as a WMI query shows it.
  const std::filesystem::path machines = folder.Path() / "machines";
  test::CopyRecordedMachines(machines);
  std::filesystem::create_directories(machines / "pc9" / "root" / "cimv2");
  // The same text in the object text's escapes.
  std::ofstream(machines / "pc9" / "root" / "cimv2" / "Win32_ComputerSystem.mof")
      << "instance of Win32_ComputerSystem {\n\tName = \"PC9\";\n"
      << "\tModel = \"a\\x001B[2Jb\\x0007c\\nd%e\";\n};\n";
  r = Qvdiag({"wmi-query", "--recorded", machines.string(), "--ns", "\\\\pc9\\root\\cimv2",
              "SELECT Model FROM Win32_ComputerSystem"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\nModel=" + kShown + "\n"), std::string::npos) << r.out;
  ExpectNoControlBytes(r.out);

  // A device's name from a database, as the scanning queue shows it.
  const std::string names = dir + "/names";
  std::ofstream(names) << kHostile.substr(0, kHostile.find('\n')) << "%x\n";
  const std::string db = dir + "/net.ydb";
  ASSERT_EQ(Qvdiag({"ydb-create", db, "--devices", "1", "--users", "0", "--names", names}).exitCode, 0);
  r = Qvdiag({"scan-queue", db, "--options", "0"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("node name=a%1B[2Jb%07c%25x "), std::string::npos) << r.out;
  ExpectNoControlBytes(r.out);
}

// A lone byte 0x9B, which a terminal in 8-bit mode reads as the control
// sequence introducer, is escaped as the other control bytes (also when it
// follows a lead byte that it cannot complete); a 0x9B inside a well-formed
// UTF-8 sequence is a character's byte and stays, and so does the sequence.
TEST(QvdiagOutput, ALoneCsiByteIsEscapedAndWellFormedUtf8Stays) {
  test::TempHome home;
  test::TempFolder folder;
  const std::string dir = folder.Path().string();
  const std::string text =
      "a\x9B"
      "2Jb \xE2\x9B\x94 c\xC2\x9B"
      "d \xE2\x9B";
  const std::string shown =
      "a%9B"
      "2Jb \xE2\x9B\x94 c%C2%9Bd \xE2%9B";

  const std::string key = "\\Software\\KX Software\\Quorvantis Pro\\Service";
  ASSERT_EQ(Qvdiag({"reg", "--root", dir, "set", key, "Note", "s:" + text}).exitCode, 0);
  auto r = Qvdiag({"reg", "--root", dir, "get", key, "Note"});
  EXPECT_EQ(r.out, "Note=s:" + shown + "\n");

  // A statistics file's title, as stats-read shows it.
  const std::string title = "t\x9B" "1m";
  r = Qvdiag({"stats-append", "--script", dir, "--file", "Ping.ys3", "--names", "Time,Ping", "--row", "1,2",
              "--title", title});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = Qvdiag({"stats-read", dir + "/Ping.ys3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(" title=t%9B1m rows="), std::string::npos) << r.out;

  // A recorded machine's value, as a WMI query shows it.
  const std::filesystem::path machines = folder.Path() / "machines";
  test::CopyRecordedMachines(machines);
  std::filesystem::create_directories(machines / "pc9" / "root" / "cimv2");
  std::ofstream(machines / "pc9" / "root" / "cimv2" / "Win32_ComputerSystem.mof")
      << "instance of Win32_ComputerSystem {\n\tName = \"PC9\";\n\tModel = \"" << text << "\";\n};\n";
  r = Qvdiag({"wmi-query", "--recorded", machines.string(), "--ns", "\\\\pc9\\root\\cimv2",
              "SELECT Model FROM Win32_ComputerSystem"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (size_t at = r.out.find('\x9B'); at != std::string::npos; at = r.out.find('\x9B', at + 1)) {
    // Every raw 0x9B left is inside the well-formed sequence E2 9B 94.
    EXPECT_TRUE(at > 0 && static_cast<unsigned char>(r.out[at - 1]) == 0xE2 && at + 1 < r.out.size() &&
                static_cast<unsigned char>(r.out[at + 1]) == 0x94)
        << r.out;
  }
  EXPECT_NE(r.out.find("\nModel="), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qv
