#include "common/base/oid_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

using SystemTools::NormalizeOid;
using SystemTools::OidTextProblem;

TEST(OidText, AbsoluteTextsKeepTheirNumbers) {
  EXPECT_EQ(NormalizeOid(".1.3.6.1.2.1.1.1.0", false), ".1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(NormalizeOid(".1.3.6.1.4.1.2021.10.1.3.1", false), ".1.3.6.1.4.1.2021.10.1.3.1");
  EXPECT_EQ(NormalizeOid(".1.03.6", false), ".1.3.6");
  EXPECT_EQ(NormalizeOid(".1.3.6.1.4294967295", false), ".1.3.6.1.4294967295");
}

TEST(OidText, RelativeTextsAreBelowMib2) {
  EXPECT_EQ(NormalizeOid("1.1.0", false), ".1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(NormalizeOid("2.2.1.10.1", false), ".1.3.6.1.2.1.2.2.1.10.1");
  EXPECT_EQ(NormalizeOid("1.3.0", false), ".1.3.6.1.2.1.1.3.0");  // sysUpTime.0
  EXPECT_EQ(NormalizeOid("1.3.6", false), ".1.3.6.1.2.1.1.3.6");
}

// A full identifier typed without its leading dot is read as it stands: it
// starts with the internet arc 1.3.6.1, which below mib-2 would name no
// object any agent has.
TEST(OidText, AFullIdentifierWithoutItsDotIsTakenAsItStands) {
  EXPECT_EQ(NormalizeOid("1.3.6.1.2.1.1", false), ".1.3.6.1.2.1.1");
  EXPECT_EQ(NormalizeOid("1.3.6.1.2.1.1.1.0", false), ".1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(NormalizeOid("1.3.6.1.4.1.2021.10.1.3.1", false), ".1.3.6.1.4.1.2021.10.1.3.1");
  EXPECT_EQ(NormalizeOid("1.3.6.1", false), ".1.3.6.1");
  EXPECT_EQ(NormalizeOid("01.3.06.1.2", false), ".1.3.6.1.2");
  EXPECT_EQ(NormalizeOid("1.3.6.10", false), ".1.3.6.1.2.1.1.3.6.10");
  // The longest such text counts no mib-2 prefix.
  std::string full = "1.3.6.1";
  for (int i = 4; i < 128; ++i) full += ".7";
  EXPECT_EQ(NormalizeOid(full, true), "." + full);
  EXPECT_EQ(NormalizeOid(full + ".7", true), "");
}

TEST(OidText, NormalTextsNormaliseToThemselves) {
  for (const char* text : {"1.1.0", ".1.3.6.1.2.1.25.1.1.0", "25.3.3.1.2.196608"}) {
    const std::string once = NormalizeOid(text, true);
    ASSERT_FALSE(once.empty()) << text;
    EXPECT_EQ(NormalizeOid(once, true), once);
  }
}

TEST(OidText, FailuresAnswerTheInputOrNothing) {
  for (const std::string& text : {std::string(".1.3.x"), std::string(""), std::string("."), std::string(".1..3"),
                                 std::string("1.1.0 "), std::string(" .1.3"), std::string(".1.3.-1"),
                                 std::string("system.sysDescr.0"), std::string(".1.3.6.1.4294967296"),
                                 std::string(".1.3\0.6", 6)}) {
    EXPECT_EQ(NormalizeOid(text, false), text) << text;
    EXPECT_EQ(NormalizeOid(text, true), "") << text;
  }
}

TEST(OidText, SubIdentifiersAreDecimalOnly) {
  // Leading zeros do not make a number octal, and no hexadecimal form exists.
  EXPECT_EQ(NormalizeOid("1.3.6.1.2.1.1.010", true), ".1.3.6.1.2.1.1.10");
  EXPECT_EQ(NormalizeOid(".1.3.6.1.2.1.1.010", true), ".1.3.6.1.2.1.1.10");
  EXPECT_EQ(NormalizeOid(".1.3.0x10", true), "");
  EXPECT_EQ(NormalizeOid(".1.3.+5", true), "");
  EXPECT_NE(OidTextProblem(".1.3.0x10").find("not a decimal number"), std::string::npos);
  EXPECT_NE(OidTextProblem(".1.3.4294967296").find("larger than"), std::string::npos);
  EXPECT_NE(OidTextProblem(".1..3").find("empty sub-identifier"), std::string::npos);
  EXPECT_EQ(OidTextProblem(".1.3.6"), "");
}

TEST(OidText, TooManySubIdentifiersFail) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += ".1";
  EXPECT_EQ(NormalizeOid(text, true), "");
  std::string fits;
  for (int i = 0; i < 100; ++i) fits += ".1";
  EXPECT_EQ(NormalizeOid(fits, true), fits);
  // The limit counts the mib-2 prefix of a relative text.
  std::string limit, relative;
  for (int i = 0; i < 128; ++i) limit += ".7";
  EXPECT_EQ(NormalizeOid(limit, true), limit);
  EXPECT_EQ(NormalizeOid(limit + ".7", true), "");
  EXPECT_NE(OidTextProblem(limit + ".7").find("more than 128 sub-identifiers"), std::string::npos);
  for (int i = 0; i < 122; ++i) relative += i == 0 ? "7" : ".7";
  EXPECT_FALSE(NormalizeOid(relative, true).empty());
  EXPECT_EQ(NormalizeOid(relative + ".7", true), "");
}

TEST(OidText, SafeFromSeveralThreads) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 200; ++i) {
        const std::string expected = ".1.3.6.1.2.1.2.2.1." + std::to_string(t) + "." + std::to_string(i);
        if (NormalizeOid("2.2.1." + std::to_string(t) + "." + std::to_string(i), true) != expected) ++wrong[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << t;
}

}  // namespace
}  // namespace qv
