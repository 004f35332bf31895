#include "common/base/system_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace qv {
namespace {

using namespace SystemTools;

TEST(SystemTexts, ResultCodes) {
  EXPECT_EQ(HResultText(0x80040154), "WMI class not found");
  EXPECT_EQ(HResultText(0x8004100E), "Invalid namespace (the target does not support this query)");
  EXPECT_EQ(HResultText(0x80041010), "Invalid WMI query");
  EXPECT_EQ(HResultText(0x80041064), "Local login error");
  EXPECT_EQ(HResultText(0x80070005), "Access denied");
  EXPECT_EQ(HResultText(0x800706BA), "RPC unavailable");
  EXPECT_EQ(HResultText(0x80080005), "Server execution error");
  EXPECT_EQ(HResultText(5), "(#5)");
  EXPECT_EQ(HResultText(0x80041001), "(#-2147217407)");
  EXPECT_EQ(HResultText(0), "(#0)");
}

// A code outside the table keeps its number and gets the words the WMI
// layers have for it: a malformed query says so.
TEST(SystemTexts, OtherWmiCodesReadWithTheirWordsAndNumber) {
  EXPECT_EQ(HResultText(0x80041017), "Invalid query (#-2147217385)");
  EXPECT_EQ(HResultText(0x80041018), "Invalid query language (#-2147217384)");
  EXPECT_EQ(HResultText(0x80041002), "Not found (#-2147217406)");
  EXPECT_EQ(HResultText(0x800705B4), "This operation returned because the timeout period expired (#-2147023436)");
  EXPECT_EQ(WmiCodeText(0x80041017), "Invalid query");
  EXPECT_EQ(WmiCodeText(0x80041099), "");
  EXPECT_EQ(HResultText(0x80041099), "(#-2147217255)");
}

TEST(SystemTexts, WmiStatus) {
  const char* expected[] = {"No error", "Unresolved error", "Access denied", "WMI execution failure",
                            "WMI class not found", "RPC (Server) unavailable", "WMI query invalid",
                            "Login credentials not allowed on local device"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(WMIStatusText(static_cast<uint8_t>(i)), expected[i]) << i;
  EXPECT_EQ(WMIStatusText(14), "Unknown WMI error");
  EXPECT_EQ(WMIStatusText(15), "Thread timeout");
  EXPECT_EQ(WMIStatusText(8), "Unresolved error");
  EXPECT_EQ(WMIStatusText(255), "Unresolved error");
}

TEST(SystemTexts, ErrorTexts) {
  EXPECT_EQ(WindowsErrorText(ENOENT), std::strerror(ENOENT));
  EXPECT_EQ(WindowsErrorText(1208), "Windows error: 1208");
  // No system text: the result-code text of the argument.
  EXPECT_EQ(WindowsErrorText(0x80070005), "Access denied");
  EXPECT_EQ(WindowsErrorText(4000), "(#4000)");
  // 0: the calling thread's errno.
  errno = EACCES;
  EXPECT_EQ(WindowsErrorText(0), std::strerror(EACCES));
}

}  // namespace
}  // namespace qv
