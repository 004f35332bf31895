#include "interface_library/requests/hresult_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qv {
namespace {

constexpr int32_t Hr(uint32_t code) { return static_cast<int32_t>(code); }

struct LineCase {
  uint32_t code;
  WmiLogKind kind;
  std::string line;
};

TEST(WmiErrorText, LinesOfBothLogs) {
  constexpr auto kRequest = WmiLogKind::kRequest;
  constexpr auto kConnection = WmiLogKind::kConnection;
  const std::string changedMode =
      "A previous call to CoInitializeEx specified a different concurrency model for the calling thread, or the "
      "thread that called CoInitializeEx currently belongs to the neutral threaded apartment.";
  const LineCase cases[] = {
      // The fixed table: logged unchanged.
      {0x00000000, kRequest, "The call succeeded.\r\n"},
      {0x00000000, kConnection, "The call succeeded..\n"},
      {0x80041003, kRequest,
       "The current or specified user name and password were not valid or authorized to make the connection.\r\n"},
      {0x80041008, kConnection, "An invalid parameter was specified.\n"},
      {0x8004100E, kRequest, "The specified namespace did not exist on the server.\r\n"},
      {0x80041064, kRequest, "WMI is passing the user credential on local connection\r\n"},
      // Its changed-mode row serves the connection logs only.
      {0x80010106, kConnection, changedMode + ".\n"},
      {0x80010106, kRequest, "Cannot change thread mode after it is set.: -2147417850\r\n"},
      // Our own table, with the code in signed decimal.
      {0x80041002, kRequest, "Not found: -2147217406\r\n"},
      {0x80041002, kConnection, "Not found (-2147217406).\n"},
      {0x80041010, kRequest, "Invalid class: -2147217392\r\n"},
      {0x80041017, kConnection, "Invalid query (-2147217385).\n"},
      {0x80041018, kRequest, "Invalid query language: -2147217384\r\n"},
      {0x800706BA, kRequest, "The RPC server is unavailable.: -2147023174\r\n"},
      {0x80070005, kConnection, "Access is denied. (-2147024891).\n"},
      {0x80041013, kRequest, "Access denied: -2147217389\r\n"},
      // Neither table.
      {0x80041099, kRequest, "Failure: Could not get error description: -2147217255\r\n"},
      {0x00000001, kConnection, "Failure: Could not get error description (1).\n"},
      {0x7FFFFFFF, kRequest, "Failure: Could not get error description: 2147483647\r\n"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(WmiErrorLine(Hr(c.code), c.kind), c.line) << std::hex << c.code;
  }
}

TEST(WmiErrorText, TheFixedTableComesFirst) {
  // 0x8004100E is in both tables; the logs use the fixed table's text.
  EXPECT_EQ(WmiStatusText(Hr(0x8004100E)), "Invalid namespace");
  EXPECT_EQ(WmiTableText(Hr(0x8004100E), WmiLogKind::kRequest), "The specified namespace did not exist on the server.");
  EXPECT_FALSE(WmiTableText(Hr(0x80041002), WmiLogKind::kConnection).has_value());
  EXPECT_EQ(WmiStatusText(Hr(0x12345678)), kNoErrorDescription);
}

}  // namespace
}  // namespace qv
