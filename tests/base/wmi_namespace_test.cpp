// The one rule that places a WMI namespace below a machine's root: a
// namespace given below the root gets "root\" in front, one given whole is
// taken as it is.
#include "common/base/wmi_namespace.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(WmiNamespace, ANamespaceAlreadyFromTheRootIsTakenAsItIs) {
  const struct {
    const char* given;
    const char* fromRoot;
  } cases[] = {
      {"cimv2", "root\\cimv2"},
      {"default", "root\\default"},
      {"Microsoft\\SqlServer", "root\\Microsoft\\SqlServer"},
      {"root\\cimv2", "root\\cimv2"},  // what the shipped templates store
      {"ROOT\\CIMV2", "ROOT\\CIMV2"},
      {"root/default", "root/default"},
      {"root", "root"},
      {"rootsec", "root\\rootsec"},  // a name that only begins with the letters
      {"", "root\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(WmiRootNamespace(c.given), c.fromRoot);
  }
  EXPECT_EQ(WmiNamespacePath("srv70", "root\\cimv2"), "\\\\srv70\\root\\cimv2");
  EXPECT_EQ(WmiNamespacePath("srv70", "cimv2"), "\\\\srv70\\root\\cimv2");
}

}  // namespace
}  // namespace qv
