#include "common/connectors/job_status_text.h"

#include <gtest/gtest.h>

#include "common/connectors/method_return_text.h"

namespace qv {
namespace {

TEST(JobStatusText, EveryRangeAndCode) {
  const struct {
    int32_t status;
    const char* text;
  } cases[] = {
      {0, "Waiting"},
      {1, "Init"},
      {8, "Init"},
      {9, "Error (9)"},
      {10, "Pre-processing"},
      {19, "Pre-processing"},
      {20, "Processing"},
      {98, "Processing"},
      {99, "Finished"},
      {100000, "Finished"},
      {-1, "Rejected"},
      {-2, "Aborted"},
      {-3, "Completion error"},
      {-4, "Error (-4)"},
      {-10, "Error (-10)"},
      {static_cast<int32_t>(0x80080005u), "Error: Server execution failed"},
      {static_cast<int32_t>(0x80040154u), "Error: Class not registered"},
      {static_cast<int32_t>(0x80070005u), "Error: Access is denied"},
      {static_cast<int32_t>(0x800706BAu), "Error: RPC Server unavailable"},
      {static_cast<int32_t>(0x80041010u), "Error: Invalid Class"},
      {static_cast<int32_t>(0x80041003u), "Error (-2147217405)"},
  };
  for (const auto& c : cases) EXPECT_EQ(JobStatusText(c.status), c.text) << c.status;
}

TEST(MethodReturnText, ServiceCodesAndTheProcessOffset) {
  EXPECT_EQ(MethodReturnText("Win32_Service", 0), "Success");
  EXPECT_EQ(MethodReturnText("Win32_Process", 0), "Success");
  EXPECT_EQ(MethodReturnText("Win32_Service", 2), "The user does not have the necessary access privileges (#2)");
  EXPECT_EQ(MethodReturnText("Win32_Process", 2), "Access denied (#102)");
  EXPECT_EQ(MethodReturnText("Win32_Process", 3), "Insufficient privilege (#103)");
  EXPECT_EQ(MethodReturnText("Win32_Process", 21), "Invalid parameter (#121)");
  EXPECT_EQ(MethodReturnText("Win32_Service", 24), "The service is currently paused in the system (#24)");
  EXPECT_EQ(MethodReturnText("Win32_Service", 102), "Access denied (#102)");
  EXPECT_EQ(MethodReturnText("Win32_Service", 25), "Unknown Error (#25)");
  EXPECT_EQ(MethodReturnText("Win32_Process", 1), "Unknown Error (#101)");
  EXPECT_EQ(MethodReturnText("win32_process", 2), "The user does not have the necessary access privileges (#2)");
  EXPECT_EQ(MethodReturnText("Win32_Service", -5), "Unknown Error (#-5)");
}

}  // namespace
}  // namespace qv
