// SNMPConnector: the system's SNMP client (SNMPv1 over UDP, net-snmp).
//
// A connector opens one session to one agent with a community, reads one
// variable (Get) or walks a subtree with GET-NEXT (Walk), and turns each
// answer into an SNMP_Entry carrying the value, its type and its identifier
// as texts. SNMPv1 keeps "no such name" an error status, which ends a walk.
//
// The agent text is HOST, IPv4:PORT or [IPv6]:PORT (port 161 when none is
// given); a host name is resolved here, and the connector builds the
// library's peer name itself, so an agent text cannot choose another
// transport. Every OID text is read with SystemTools::NormalizeOid: a text
// without a leading "." is relative to mib-2 ("1.1.0" is sysDescr.0) unless
// it starts with 1.3.6.1. Read is what the system's readers use: an
// identifier of an instance gives that instance's value, any other the walk
// below it.
// Identifiers are printed numerically, ".1.3.6.1.2.1.1.1".
//
// A walk stops, answering 1 with what it collected and an error text saying
// why, when the agent answers an identifier that does not follow the one
// asked for (it would loop for ever) or after kWalkLimit values.
//
// Thread-safety: a connector and its entries belong to one thread at a time;
// connectors on different threads are independent (one library session
// each).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/connectors/snmp_entry.h"

struct variable_list;  // net-snmp's variable binding (netsnmp_variable_list)
struct snmp_pdu;       // net-snmp's request or response (netsnmp_pdu)

namespace qv {

class SNMPConnector {
 public:
  static constexpr size_t kWalkLimit = 100000;
  static constexpr int kDefaultPort = 161;

  SNMPConnector();
  ~SNMPConnector();
  SNMPConnector(const SNMPConnector&) = delete;
  SNMPConnector& operator=(const SNMPConnector&) = delete;

  // 1, or -1 when no session could be opened (the reason in ErrorText()).
  // The time-out is in milliseconds per request, with `retries` repeats.
  int Open(const std::string& agent, const std::string& community, int timeoutMs, int retries);
  // Drops the current identifier; 1 when a session was closed, else -1.
  int Close();
  // Parses `text` into the current identifier: 1, or 0 when it does not parse.
  int SetOid(const std::string& text);
  // 1 ok; -1 no session; -2 the entry's identifier does not parse (nothing
  // is sent); -3 the request failed (no answer; ErrorText says why); -4 the
  // agent answered with an error status.
  int Get(SNMP_Entry& entry);
  // Walks below the entry's identifier and places every value under it.
  // 1 ok (also when the agent or a guard ended the walk; see ErrorText);
  // -1 no session; -2 the identifier does not parse; -3 a request failed.
  int Walk(SNMP_Entry& entry);
  // Reads what the entry's identifier names, the one rule of the SNMP
  // browser, the monitor test and the scan's SNMP monitors: first a GET of
  // the identifier itself; when the agent answers it a value, it names an
  // instance and that value is the whole answer. Otherwise (no such name,
  // no such object or instance) the identifier names a subtree and is
  // walked (Walk). A walk alone would miss an instance: GET-NEXT below
  // sysLocation.0 finds the objects after it, never sysLocation.0 itself.
  // The instance's value is placed as a walk of its parent would place it
  // (a walked value whose index is the last sub-identifier, under that
  // index's grouping entry), so every reader sees one shape. Answers as
  // Walk; a GET that got no answer at all answers -3 without walking.
  int Read(SNMP_Entry& entry);
  // Reads one value into `text`: 1; -1 without an open session; otherwise
  // Get's negative answer (`text` untouched).
  int GetText(const std::string& oid, std::string& text);
  // Reads `oid` as Read does and appends the lines (AppendTreeLines): 1; -1
  // without an open session; otherwise Read's negative answer.
  int WalkToList(const std::string& oid, std::vector<std::string>& lines);
  // For the entry and each following sibling: "[" + identifier + "]|" +
  // value when the value is not empty and the type is no exception marker
  // (types 0x80 and above: no such object or instance, end of view), then
  // the entry's children, depth first, each level in the order the agent
  // sent it (a sibling list holds its newest entry first, so it is read
  // from its end). Iterative, so any depth is safe.
  static void AppendTreeLines(const SNMP_Entry* entry, std::vector<std::string>& lines);
  // The text of an SNMP error status as ErrorText().
  void SetErrorText(int status);
  // 1 with the entry's value text set, or -1 when the type has no text.
  static int ValueText(const variable_list* value, SNMP_Entry& entry);

  const std::string& ErrorText() const { return errorText_; }
  bool IsOpen() const { return session_ != nullptr; }
  // The current identifier (after SetOid), or empty.
  const std::vector<uint32_t>& CurrentOid() const { return currentOid_; }

  // The library's peer name for an agent text ("udp:127.0.0.1:161",
  // "udp6:[::1]:1161"), or empty with a reason when the text is not an
  // address or resolvable name with an optional port.
  static std::string PeerName(const std::string& agent, std::string* reason = nullptr);

 private:
  void SetTransportError(int status);
  // A value entry for the answer, flagged as walked, placed under `start`.
  static void AddWalkedValue(SNMP_Entry& start, const variable_list* answer);
  // Sends the request (which the call consumes) and answers the agent's
  // response, for the caller to free; null with ErrorText set when none came.
  snmp_pdu* Exchange(snmp_pdu* request);

  std::vector<uint32_t> currentOid_;
  void* session_ = nullptr;
  bool oidHeld_ = false;
  std::string errorText_;
};

// The display text of an ASN type ("Octet", "32 bit counter", "Unknown").
std::string SnmpTypeText(int type);

// The MIB name of an identifier text ("SNMPv2-MIB::sysDescr.0") when a
// loaded MIB module names it; otherwise the text itself.
std::string SnmpOidName(const std::string& text);

// The error line a query runner (the engine's SNMP monitor, the monitor
// Test) adds for a read that brought no value: "Error: " and what went
// wrong. `errorText` is the connector's ErrorText(); empty, the agent
// answered but named nothing at `oid`. An agent that does not answer is
// told with the likely cause: it drops a request of a wrong community.
// The line judges as a failure whatever the monitor's test.
std::string SnmpFailureLine(const std::string& errorText, const std::string& oid);
// "No such object (<oid>)": an agent that answered but named nothing at
// `oid`, as the failure line and the browser say it.
std::string SnmpNoSuchObjectText(const std::string& oid);

}  // namespace qv
