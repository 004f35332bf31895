#include <gtest/gtest.h>

#include "tests/support/run_command.h"

namespace qv {
namespace {

using test::Qvdiag;

TEST(QvdiagPackedValues, TimeTagFromADateTime) {
  const auto r = Qvdiag({"timetag", "--set", "2024-03-05 13:07:59"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "raw=0x0B12C313 text=2024-03-05, 13:07 date=2024-03-05\n");
}

TEST(QvdiagPackedValues, TimeTagFromAStoredWord) {
  auto r = Qvdiag({"timetag", "--raw", "0x0B12C313"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "raw=0x0B12C313 text=2024-03-05, 13:07 date=2024-03-05\n");
  r = Qvdiag({"timetag", "--raw", "0x7FFFFFFF"});
  EXPECT_EQ(r.out, "raw=0x7FFFFFFF text= date=\n");
  r = Qvdiag({"timetag", "--raw", "0x80001168"});  // day -1 at 06:00
  EXPECT_EQ(r.out, "raw=0x80001168 text=1899-12-29, 06:00 date=\n");
}

TEST(QvdiagPackedValues, TimeTagErrors) {
  EXPECT_EQ(Qvdiag({"timetag"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"timetag", "--set", "2024-03-05", "--raw", "1"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"timetag", "--raw", "zz"}).exitCode, 2);
  const auto bad = Qvdiag({"timetag", "--set", "2024-02-30 10:00"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("not a date-time"), std::string::npos) << bad.err;
  EXPECT_EQ(Qvdiag({"timetag", "--raw", "0x100000000"}).exitCode, 1);
}

TEST(QvdiagPackedValues, TimeTagRefusesDateTimesOutsideItsRange) {
  for (const char* text : {"9999-12-31 23:59:59", "3335-06-13", "0464-07-17 23:59"}) {
    const auto r = Qvdiag({"timetag", "--set", text});
    EXPECT_EQ(r.exitCode, 1) << text;
    EXPECT_EQ(r.out, "") << text;
    EXPECT_NE(r.err.find("a time tag holds 0464-07-18 00:00 to 3335-06-12 23:59 only"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Qvdiag({"timetag", "--set", "3335-06-12 23:59:59"}).out,
            "raw=0x7FFFF59F text=3335-06-12, 23:59 date=3335-06-12\n");
  EXPECT_EQ(Qvdiag({"timetag", "--set", "0464-07-18 00:00"}).out,
            "raw=0xFFFFF000 text=0464-07-18, 00:00 date=0464-07-18\n");
}

TEST(QvdiagPackedValues, PingText) {
  EXPECT_EQ(Qvdiag({"ping-text", "0x300C", "--attempts"}).out, "text=12ms (3 attempts)\n");
  EXPECT_EQ(Qvdiag({"ping-text", "0x8000"}).out, "text=Offline\n");
  EXPECT_EQ(Qvdiag({"ping-text", "0"}).out, "text=Ping result not set\n");
  EXPECT_EQ(Qvdiag({"ping-text"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"ping-text", "0x10000"}).exitCode, 1);
}

TEST(QvdiagPackedValues, ObjectId) {
  EXPECT_EQ(Qvdiag({"objectid", "--set", "0x000C29123456"}).out,
            "low=0x29123456 high=0x0000000C mac=00-0C-29-12-34-56 number=0\n");
  EXPECT_EQ(Qvdiag({"objectid", "--set", "1234"}).out, "low=0x000004D2 high=0x00010000 mac= number=1234\n");
  EXPECT_EQ(Qvdiag({"objectid", "--set", "0xFFFFFFFFFFFF"}).out, "low=0x00000000 high=0x00000000 mac= number=0\n");
  EXPECT_EQ(Qvdiag({"objectid"}).exitCode, 2);
}

TEST(QvdiagPackedValues, DeviceType) {
  EXPECT_EQ(Qvdiag({"devtype", "2", "--offline", "--events"}).out, "name=Laptop image=70 server=0\n");
  EXPECT_EQ(Qvdiag({"devtype", "4", "--alert"}).out, "name=Virtual server image=120 server=1\n");
  EXPECT_EQ(Qvdiag({"devtype", "21"}).out, "name= image=79 server=1\n");
  EXPECT_EQ(Qvdiag({"devtype", "256"}).exitCode, 1);
  EXPECT_EQ(Qvdiag({"devtype"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
