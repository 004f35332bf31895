#include "common/base/audit_code_texts.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AuditCodeTexts, ServiceStartModeCodes) {
  const std::pair<const char*, int> cases[] = {{"Boot", 1},   {"System", 2},    {"Auto", 3},   {"auto", 3},
                                               {"MANUAL", 4}, {"Disabled", 5},  {"Automatic", 255},
                                               {"", 255},     {"Auto ", 255}};
  for (const auto& [text, code] : cases) EXPECT_EQ(ServiceStartModeCode(text), code) << text;
}

TEST(AuditCodeTexts, ServiceStateCodes) {
  const std::pair<const char*, int> cases[] = {
      {"Not installed", 0}, {"Stopped", 1},         {"Stop Pending", 2},  {"Paused", 3},  {"Pause Pending", 4},
      {"Continue Pending", 5}, {"Start Pending", 6}, {"Running", 7},      {"running", 7}, {"Unknown", 255},
      {"", 255},            {"Idle", 255}};
  for (const auto& [text, code] : cases) EXPECT_EQ(ServiceStateCode(text), code) << text;
}

}  // namespace
}  // namespace qv
