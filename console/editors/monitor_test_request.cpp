#include "console/editors/monitor_test_request.h"

#include "common/base/fixed_text.h"
#include "common/model/monitor_login.h"

namespace qv {

MonitorTestConnection TestConnectionOf(EngineData* model, const MonitorImage& monitor) {
  const int kind = monitor.kind;
  const MonitorLogin login =
      model != nullptr ? ResolveMonitorLogin(*model, kind, monitor.loginId) : UnnamedMonitorLogin(kind);
  MonitorTestConnection connection;
  const std::string location = ReadFixedText(monitor.query.location);
  const std::string query = ReadFixedText(monitor.query.query);
  if (kind == kMonitorKindSnmp) {
    // The scan walks the OID of the first list (stored where a WMI
    // monitor keeps its namespace).
    connection.query = location.empty() ? query : location;
    connection.second = Utf16ToUtf8(login.user);
    return connection;
  }
  connection.query = query;
  connection.second = location;
  connection.user = Utf16ToUtf8(login.user);
  connection.password = Utf16ToUtf8(login.password);
  return connection;
}

}  // namespace qv
