#include <gtest/gtest.h>

#include "tests/support/run_command.h"

namespace qv {
namespace {

using test::Qvdiag;

TEST(QvdiagFormat, OsName) {
  EXPECT_EQ(Qvdiag({"osname", "0x6010", "0xC007", "1", "--arch"}).out,
            "text=Windows Server 2008 R2 Standard Server Edition x64\n");
  EXPECT_EQ(Qvdiag({"osname", "0x5012", "0x200", "0", "--sp"}).out, "text=Windows XP Home Edition, SP2\n");
  EXPECT_EQ(Qvdiag({"osname", "0x6010"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"osname", "0x10000", "0", "1"}).exitCode, 2);
}

TEST(QvdiagFormat, Kinds) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"format", "bytes", "10241"}, "text=10 KB\n"},
      {{"format", "bytes", "1", "--unit", "5"}, "text=<n/a>\n"},
      {{"format", "frequency", "20480", "--decimals", "2"}, "text=20.00 GHz\n"},
      {{"format", "bitrate", "100000"}, "text=100 MBit\n"},
      {{"format", "duration", "93784"}, "text=1d. 2h. 3m. 4s. \n"},
      {{"format", "duration", "-60"}, "text=-1m. \n"},
      {{"format", "elapsed", "2500000"}, "text=2ms\n"},
      {{"format", "percent", "1", "--whole", "3", "--decimals", "1"}, "text=33.3 %25\n"},
      {{"format", "percent", "1", "--whole", "0"}, "text=<n/a>\n"},
      {{"format", "grouped", "1234567.5", "--separator", ","}, "text=1,234,567.50\n"},
      {{"format", "grouped", "1234567.5", "--separator", "."}, "text=1.234.567,50\n"},
  };
  for (const auto& c : cases) {
    const auto r = Qvdiag(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args[1] << " " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1] << " " << c.args[2];
  }
  EXPECT_EQ(Qvdiag({"format", "nope", "1"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"format", "bytes", "ten"}).exitCode, 2);
}

TEST(QvdiagFormat, Mac) {
  auto r = Qvdiag({"mac", "00:0c:29:12:34:5*"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "value=0x000C29123450 mask=0xFFFFFFFFFFF0 text=00-0C-29-12-34-50\n");
  r = Qvdiag({"mac", "00-0C-29-12-34"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.out, "result=-1\n");
  EXPECT_FALSE(r.err.empty());
  r = Qvdiag({"mac", "00-0C-29-12-34-5G"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.out, "result=-2\n");
}

TEST(QvdiagFormat, Oid) {
  EXPECT_EQ(Qvdiag({"oid", "1.1.0"}).out, "oid=.1.3.6.1.2.1.1.1.0\n");
  EXPECT_EQ(Qvdiag({"oid", ".1.3.6.1.4.1.2021"}).out, "oid=.1.3.6.1.4.1.2021\n");
  const auto r = Qvdiag({"oid", ".1.x"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find("Cannot find module"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"x\" is not a decimal number"), std::string::npos) << r.err;
  std::string longText;
  for (int i = 0; i < 130; ++i) longText += ".1";
  const auto tooLong = Qvdiag({"oid", longText});
  EXPECT_EQ(tooLong.exitCode, 1);
  EXPECT_NE(tooLong.err.find("more than 128 sub-identifiers"), std::string::npos) << tooLong.err;
}

}  // namespace
}  // namespace qv
