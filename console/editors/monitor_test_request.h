// MonitorTestRequest: what the monitor editor hands a runner when it tries a
// saved monitor out, and how the runner answers. The runners are the
// windows of kinds 10 ("Port Test", port and IP range monitors), 14 ("SNMP
// Browser", SNMP monitors) and 4 ("WMI Browser", WMI monitors).
//
// The order: {group, 20, data, extra} posted in the editor's order record,
// group by the monitor's kind (TestGroupForKind). The order's payload is a
// shared MonitorTestRequest; data is the request's address, and it names
// the editor in every answer; extra is the address of the request's copy of
// the monitor (never the model's record, which a database take-over may free
// while the runner works). A runner keeps the payload's shared pointer for
// as long as it works on the request and only reads `monitor`.
//
// The runner's duties:
//  1. Take the order only when idle and free for a test.
//  2. `target` empty: test its default target (the local machine);
//     otherwise the device of that name.
//  3. Answer by broadcasting {0, 16385, data, v} from its own record: v 0 when
//     it starts, 1 to 99 as progress, 100 (or more) at the end; -1 when it
//     cannot start or gives up; below -1 an error number (-v).
//  4. SNMP and WMI runners append the value lines EvaluateQueryResult reads
//     ("[name]|value") and their error lines to `lines` before the final
//     answer; the port runner leaves `lines` alone.
//  5. A port or IP range test that found a failed port, ping or address
//     sends the final answer with a shared EventObject as the order's payload
//     (monitor id, no source, the monitor's kind, one data word per failure);
//     an answer carrying an event ends the test whatever v is. The editor
//     owns the event from then on.
//  6. Before the final answer, set `answered`; then release the request.
//
// Broadcast 16385 also carries other windows' status texts (the mount's, the
// batch engine's): a receiver acts only on answers whose data is the address
// of a request it posted. A request that every holder but its editor has
// released without `answered` set (no window took the order, or the runner
// closed mid-test) ends the test as aborted.
//
// User-interface thread only: runners work on worker threads but touch the
// request (and post) only from the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/records/monitor_object.h"
#include "console/framework/tova_order.h"

namespace qv {

class EngineData;
class EventObject;

struct MonitorTestRequest {
  static constexpr std::int32_t kTestCommand = 20;
  static constexpr std::int32_t kAnswerCommand = 16385;
  static constexpr std::int32_t kPortTestGroup = 10;
  static constexpr std::int32_t kSnmpBrowserGroup = 14;
  static constexpr std::int32_t kWmiBrowserGroup = 4;
  // Progress values of the answer.
  static constexpr OrderValue kStarted = 0;
  static constexpr OrderValue kComplete = 100;
  static constexpr OrderValue kAborted = -1;

  MonitorImage monitor{};          // the editor's copy of the monitor under test
  std::string target;              // the device to test; empty: the runner's default target
  std::vector<std::string> lines;  // value and error lines of SNMP and WMI runners
  bool answered = false;           // the runner has sent its final answer
};

// The runner's group for a monitor kind: 10 for 2 and 192, 14 for 3, 4 for
// 4; 0 when no runner tests the kind.
inline std::int32_t TestGroupForKind(int kind) {
  switch (kind) {
    case kMonitorKindPort:
    case kMonitorKindIpRange:
      return MonitorTestRequest::kPortTestGroup;
    case kMonitorKindSnmp:
      return MonitorTestRequest::kSnmpBrowserGroup;
    case kMonitorKindWmi:
      return MonitorTestRequest::kWmiBrowserGroup;
    default:
      return 0;
  }
}

// What an SNMP or WMI runner runs for a test of `monitor`, as the engine's
// check of the monitor runs: the query (the OID the scan walks, else the
// monitor's query text; the WQL query), the second field (the community of
// the monitor's login, or "public"; the namespace) and, for WMI, the user
// and password of the monitor's login (empty: the console's own account).
// The login follows monitor_login.h, the engine's rule: never the device's
// own login nor the one chosen in the runner's window. `model` may be null
// (no login is found then).
struct MonitorTestConnection {
  std::string query;
  std::string second;
  std::string user;
  std::string password;
};
MonitorTestConnection TestConnectionOf(EngineData* model, const MonitorImage& monitor);

// The request an order carries, or null when the order is not a test order.
inline std::shared_ptr<MonitorTestRequest> TestRequestOf(const TovaOrderItem& order) {
  if (order.command != MonitorTestRequest::kTestCommand || order.payload == nullptr) return nullptr;
  if (order.group != TestGroupForKind(kMonitorKindPort) && order.group != TestGroupForKind(kMonitorKindSnmp) &&
      order.group != TestGroupForKind(kMonitorKindWmi)) {
    return nullptr;
  }
  auto request = std::static_pointer_cast<MonitorTestRequest>(order.payload);
  return order.data == reinterpret_cast<OrderValue>(request.get()) ? request : nullptr;
}

// A runner's answer to `request`, posted in the runner's record; `event`
// (may be null) rides as the payload and ends the test. A final answer
// (v >= 100, v < 0, or an event) marks the request answered.
inline void AnswerTest(TovaOrder& record, MonitorTestRequest& request, OrderValue progress,
                       std::shared_ptr<EventObject> event = nullptr) {
  if (progress >= MonitorTestRequest::kComplete || progress < 0 || event != nullptr) request.answered = true;
  record.Post(0, MonitorTestRequest::kAnswerCommand, reinterpret_cast<OrderValue>(&request), progress,
              std::move(event));
}

}  // namespace qv
