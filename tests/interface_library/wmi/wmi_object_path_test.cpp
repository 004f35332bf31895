#include "interface_library/wmi/wmi_object_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

TEST(ParseWmiNamespacePath, SplitsHostAndNamespace) {
  struct Case {
    std::string text;
    bool valid;
    std::string host, namespaceName;
  };
  const std::vector<Case> cases = {
      {"\\\\pc1\\root\\cimv2", true, "pc1", "root\\cimv2"},
      {"\\\\.\\root\\cimv2", true, "", "root\\cimv2"},
      {"//./root/cimv2", true, "", "root\\cimv2"},
      {"\\\\192.168.1.20\\root\\SecurityCenter2", true, "192.168.1.20", "root\\SecurityCenter2"},
      {"root\\default", true, "", "root\\default"},
      {"\\\\pc1", false, "", ""},               // no namespace
      {"\\\\pc1\\", false, "", ""},
      {"\\\\\\root\\cimv2", false, "", ""},     // empty host
      {"\\root\\cimv2", false, "", ""},         // empty first part
      {"root\\\\cimv2", false, "", ""},
      {"root\\cim v2", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    const Result<WmiNamespacePath> path = ParseWmiNamespacePath(c.text);
    ASSERT_EQ(path.IsOk(), c.valid) << c.text;
    if (!c.valid) continue;
    EXPECT_EQ(path->host, c.host) << c.text;
    EXPECT_EQ(path->namespaceName, c.namespaceName) << c.text;
  }
}

TEST(ParseWmiObjectPath, ReadsTheFormsTheRequestsPass) {
  const Result<WmiObjectPath> service =
      ParseWmiObjectPath("\\\\pc1\\root\\cimv2:Win32_BaseService.Name=\"Quorvantis \\\"Engine\\\" \\\\2\"");
  ASSERT_TRUE(service) << service.GetStatus().Text();
  EXPECT_EQ(service->host, "pc1");
  EXPECT_EQ(service->namespaceName, "root\\cimv2");
  EXPECT_EQ(service->className, "Win32_BaseService");
  ASSERT_EQ(service->keys.size(), 1u);
  EXPECT_EQ(service->keys[0].first, "Name");
  EXPECT_EQ(service->keys[0].second, WmiValue::Text("Quorvantis \"Engine\" \\2"));

  const Result<WmiObjectPath> process = ParseWmiObjectPath("\\\\.\\root\\cimv2:Win32_Process.Handle=1234");
  ASSERT_TRUE(process);
  EXPECT_EQ(process->host, "");
  EXPECT_EQ(process->keys, (std::vector<std::pair<std::string, WmiValue>>{{"Handle", WmiValue::Unsigned(1234)}}));

  const Result<WmiObjectPath> classPath = ParseWmiObjectPath("\\\\pc1\\root\\cimv2:Win32_Process");
  ASSERT_TRUE(classPath);
  EXPECT_EQ(classPath->className, "Win32_Process");
  EXPECT_TRUE(classPath->keys.empty());

  const Result<WmiObjectPath> plain = ParseWmiObjectPath("StdRegProv");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->namespaceName, "");
  EXPECT_EQ(plain->className, "StdRegProv");

  const Result<WmiObjectPath> two = ParseWmiObjectPath("Win32_Environment.Name=\"Path\",UserName=\"<SYSTEM>\"");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->keys.size(), 2u);
  EXPECT_EQ(two->keys[1].first, "UserName");

  const Result<WmiObjectPath> singleton = ParseWmiObjectPath("root\\cimv2:Win32_WmiSetting=@");
  ASSERT_TRUE(singleton);
  EXPECT_TRUE(singleton->singleton);

  const Result<WmiObjectPath> unnamed = ParseWmiObjectPath("Win32_Process=\"12\"");
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->keys[0].first, "");

  // A ":" inside a quoted key value belongs to the value.
  const Result<WmiObjectPath> drive = ParseWmiObjectPath("Win32_LogicalDisk.DeviceID=\"C:\"");
  ASSERT_TRUE(drive);
  EXPECT_EQ(drive->namespaceName, "");
  EXPECT_EQ(drive->keys[0].second, WmiValue::Text("C:"));
}

TEST(ParseWmiObjectPath, RefusesDamagedPaths) {
  for (const std::string text : {"", "\\\\pc1\\root\\cimv2", "\\\\pc1\\root\\cimv2:", "Win32_Process.",
                                 "Win32_Process.Handle", "Win32_Process.Handle=", "Win32_Process.Handle=\"12",
                                 "Win32_Process.Handle=12x", "Win32_Process.Handle=\"a\\b\"",
                                 "Win32_Process.Handle=1,", "Win32_Process=1,Name=2", "Win32 Process", "1Class",
                                 "Win32_Process.Handle=99999999999999999999999"}) {
    EXPECT_FALSE(ParseWmiObjectPath(text)) << text;
  }
}

}  // namespace
}  // namespace qv
