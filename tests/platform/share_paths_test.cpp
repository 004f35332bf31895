// Network paths through the mount-point table: a mapped server reaches its
// share below its mount point with the rest's case kept, names compare
// without case, an unmapped server or a path that would climb out is
// unreachable, and the table is read from the registry store.
#include "platform/share_paths.h"

#include <gtest/gtest.h>

#include "platform/registry_store.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

TEST(SharePaths, ResolveThroughTheMountPoints) {
  const SharePathMap map({{"Dev", "/mnt/dev"}, {"srv2", "/media/srv2"}});
  const struct {
    const char* path;
    const char* local;  // nullptr: unreachable
  } cases[] = {
      {"\\\\dev\\c$\\Windows\\Notepad.exe", "/mnt/dev/c$/Windows/Notepad.exe"},
      {"\\\\DEV\\c$\\windows\\", "/mnt/dev/c$/windows"},
      {"\\\\srv2\\public", "/media/srv2/public"},
      {"/var/tmp/x", "/var/tmp/x"},
      {"\\\\other\\c$\\x", nullptr},
      {"\\\\dev\\c$\\..\\..\\etc\\passwd", nullptr},
      {"\\\\dev\\..\\etc", nullptr},
      {"\\\\dev\\c$\\a\\\\b", nullptr},
      {"\\\\dev\\c$\\a/../../b", nullptr},
      {"\\\\dev", nullptr},
      {"c:\\windows", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto local = map.Resolve(c.path);
    if (c.local == nullptr) {
      EXPECT_FALSE(local.has_value()) << c.path;
    } else {
      ASSERT_TRUE(local.has_value()) << c.path;
      EXPECT_EQ(local->string(), c.local);
    }
  }
}

TEST(SharePaths, TheTableComesFromTheRegistryKey) {
  test::TempFolder folder;
  RegistryStore store(folder.Path());
  const char* key = "\\Software\\Test\\Shares";
  EXPECT_FALSE(SharePathMap::FromRegistry(store, key).MountPoint("dev").has_value()) << "no key, no mounts";
  std::optional<RegistryKey> opened;
  ASSERT_TRUE(store.OpenKey(key, true, opened).Ok());
  ASSERT_TRUE(opened->Write("dev", RegistryValue::String("/mnt/dev")).Ok());
  ASSERT_TRUE(opened->Write("relative", RegistryValue::String("mnt/rel")).Ok());
  ASSERT_TRUE(opened->Write("number", RegistryValue::Int32(3)).Ok());
  const SharePathMap map = SharePathMap::FromRegistry(store, key);
  EXPECT_EQ(map.MountPoint("DEV"), std::filesystem::path("/mnt/dev"));
  EXPECT_FALSE(map.MountPoint("relative").has_value());
  EXPECT_FALSE(map.MountPoint("number").has_value());
}

}  // namespace
}  // namespace qv
