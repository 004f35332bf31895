#include "common/model/monitor_login.h"

#include "common/model/engine_data.h"
#include "common/records/monitor_object.h"
#include "common/records/security_object.h"

namespace qv {

MonitorLogin UnnamedMonitorLogin(int kind) {
  MonitorLogin login;
  if (kind == kMonitorKindSnmp) login.user = kDefaultSnmpCommunity;
  return login;
}

MonitorLogin ResolveMonitorLogin(EngineData& model, int kind, std::uint32_t loginId) {
  MonitorLogin login = UnnamedMonitorLogin(kind);
  if (loginId == 0) return login;
  const auto id = static_cast<std::int32_t>(loginId);
  if (kind == kMonitorKindSnmp) {
    // SNMP has no user: the login lends its user name as the community.
    if (const SecurityObject* found = model.FindSecurityObject(id)) {
      login.user = found->UserName();
      login.loginId = id;
    }
  } else if (kind == kMonitorKindWmi) {
    MonitorLogin named;
    if (model.ResolveSecurityObject(id, kLoginKindMonitor, false, false, true, &named.password, &named.user,
                                    nullptr) > 0) {
      named.loginId = model.lastResolvedLoginId;
      login = std::move(named);
    }
  }
  return login;
}

}  // namespace qv
