// The login a monitor's SNMP or WMI check connects with: one rule for the
// engine's scan and the console's monitor test.
#include "common/model/monitor_login.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/base/fixed_text.h"
#include "common/model/engine_data.h"
#include "common/records/monitor_object.h"
#include "common/records/security_object.h"

namespace qv {
namespace {

TEST(MonitorLogin, TheMonitorsLoginGivesTheCommunityOrTheWmiAccount) {
  EngineData model;
  const auto add = [&](std::int32_t id, const char* user, std::uint32_t flags) {
    auto login = std::make_unique<SecurityObject>(id);
    login->SetUserNameUtf8(user);
    login->SetPasswordUtf8(std::string("pw-") + user);
    login->flags = flags;
    model.AddLogin(std::move(login));
  };
  add(1, "CORP\\monitor", 0);
  add(2, "snmp-ro", kLoginNotForWmi);
  add(3, "retired", kLoginDisabled);
  model.store.defaultLoginId = 1;  // never a monitor's: a monitor without a login uses none

  const struct {
    int kind;
    std::uint32_t loginId;
    const char* user;
    const char* password;
    std::int32_t used;
  } cases[] = {
      {kMonitorKindSnmp, 0, "public", "", 0},
      {kMonitorKindSnmp, 2, "snmp-ro", "", 2},
      {kMonitorKindSnmp, 3, "retired", "", 3},  // the scan takes a held login's name as it is
      {kMonitorKindSnmp, 9, "public", "", 0},   // a login the model does not hold
      {kMonitorKindWmi, 0, "", "", 0},          // the program's own account
      {kMonitorKindWmi, 1, "CORP\\monitor", "pw-CORP\\monitor", 1},
      {kMonitorKindWmi, 2, "", "", 0},  // refused for WMI
      {kMonitorKindWmi, 3, "", "", 0},  // disabled
      {kMonitorKindWmi, 9, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.loginId));
    const MonitorLogin login = ResolveMonitorLogin(model, c.kind, c.loginId);
    EXPECT_EQ(Utf16ToUtf8(login.user), c.user);
    EXPECT_EQ(Utf16ToUtf8(login.password), c.password);
    EXPECT_EQ(login.loginId, c.used);
    if (c.loginId == 0) {
      const MonitorLogin unnamed = UnnamedMonitorLogin(c.kind);
      EXPECT_EQ(unnamed.user, login.user);
      EXPECT_EQ(unnamed.password, login.password);
    }
  }
}

}  // namespace
}  // namespace qv
