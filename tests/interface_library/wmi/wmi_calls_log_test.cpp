// The calls log: one line per call whatever the texts hold, no password in
// it, and a failed write that leaves the log as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface_library/wmi/wmi_calls_log.h"
#include "interface_library/wmi/wmi_schema.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using V = WmiValue;

const DateTime kTime = *DateTime::FromCivil(CivilDateTime{2024, 3, 11, 8, 15, 2, 500});

TEST(WmiCallsLog, ALineHoldsTheCallWithControlCharactersEscaped) {
  WmiObject in = WmiSchema::Standard().Find("Win32_Share")->FindMethod("Create")->SpawnInParameters();
  in.Put("Path", V::Text("C:\\Data"));
  in.Put("Name", V::Text("Da\tta\n"));
  in.Put("Type", V::Unsigned(0));
  in.Put("Password", V::Text("hunter2"));
  const std::string line = FormatWmiCallLine(
      WmiCallRecord{kTime, "pc1", "root\\cimv2", "Win32_Share\n.x", "Create", &in});
  EXPECT_EQ(line,
            "2024-03-11 08:15:02.500\tpc1\troot\\cimv2\tWin32_Share\\x0A.x\tCreate\tPath=\"C:\\\\Data\"\t"
            "Name=\"Da\\tta\\n\"\tType=0\tPassword=***\n");
  EXPECT_EQ(FormatWmiCallLine(WmiCallRecord{kTime, "pc1", "root\\default", "StdRegProv", "EnumKey", nullptr}),
            "2024-03-11 08:15:02.500\tpc1\troot\\default\tStdRegProv\tEnumKey\n");
}

TEST(WmiCallsLog, EveryParameterNamedForAPasswordIsMasked) {
  for (const char* name : {"Password", "password", "StartPassword", "sPASSWORDHash", "OldPassword1"}) {
    EXPECT_TRUE(IsWmiSecretParameter(name)) << name;
  }
  for (const char* name : {"", "Pass", "Passwort", "StartName", "pwd"}) EXPECT_FALSE(IsWmiSecretParameter(name)) << name;
}

TEST(WmiCallsLog, AFailedWriteLeavesTheLogAsItWas) {
  test::TempHome home;
  auto faulty = std::make_shared<test::FaultyFileSystem>();
  const std::string path = (home.Path() / "logs" / "wmi-calls.log").string();
  const WmiCallsLog log(path, faulty);
  const WmiCallRecord call{kTime, "pc1", "root\\cimv2", "Win32_Service.Name=\"Spooler\"", "StartService", nullptr};
  ASSERT_TRUE(log.Append(call));
  const std::string before = test::ReadFile(path);
  EXPECT_EQ(before, FormatWmiCallLine(call));

  faulty->Reset();
  faulty->FailAt(0);
  const Status failed = log.Append(call);
  EXPECT_FALSE(failed);
  EXPECT_NE(failed.Text().find("WMI calls log"), std::string::npos) << failed.Text();
  EXPECT_EQ(test::ReadFile(path), before);
}

TEST(WmiCallsLog, ALinkInPlaceOfTheLogIsRefused) {
  test::TempHome home;
  const std::filesystem::path target = home.Path() / "elsewhere";
  test::WriteFile(target, "untouched\n");
  const std::filesystem::path path = home.Path() / "wmi-calls.log";
  std::filesystem::create_symlink(target, path);
  const WmiCallsLog log(path.string());
  EXPECT_FALSE(log.Append(WmiCallRecord{kTime, "pc1", "root\\cimv2", "StdRegProv", "EnumKey", nullptr}));
  EXPECT_EQ(test::ReadFile(target), "untouched\n");
}

}  // namespace
}  // namespace qv
