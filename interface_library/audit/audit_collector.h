// AuditCollector: one audit of one machine. It opens the machine's three
// namespaces (root\cimv2, root\SecurityCenter, root\SecurityCenter2) through
// the audit's WmiSession, runs the class collectors in a fixed order chosen
// by the request's eleven switches, writes what they read into the audit
// result (PK_WMI_Common) and keeps the audit log from which the result text
// is made.
//
// Every class collector follows one procedure: StartQuery notes the class
// or query and opens it (on a connection without services it notes
// " Not connected!" and yields no rows; each query that reaches a connected
// namespace adds 1 to the result's progress), then ReadRows hands each row's
// properties, in the collector's order, as typed values (audit_value.h); a
// property that is null or missing is left out, so its field keeps its
// default. Classes that are plain copies of properties into fields are
// described as data (AuditClassTable) and read by one generic reader; the
// collectors with logic of their own have code of their own.
//
// Failures: a namespace that cannot be connected, a query that does not
// open and a missing property are noted and passed over. Out of memory, or
// a note that cannot be appended, throws and ends the run; the export
// answers -200 (audit_request.h).
//
// The collector borrows the session, the result and the request's texts;
// the connections belong to the session. One thread: the session's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/connectors/interface_boundary.h"
#include "common/records/audit_records.h"
#include "interface_library/audit/audit_value.h"
#include "interface_library/requests/wmi_log.h"
#include "interface_library/requests/wmi_namespace_connection.h"
#include "interface_library/requests/wmi_session.h"

namespace qv {

// How a plain-copy property is stored.
enum class AuditRule : uint8_t {
  kText,       // text copy into a text field
  kWide,       // wide copy into a wide text field
  kLow16,      // low 16 bits of the integer
  kLow32,      // low 32 bits of the integer
  kYesNo16,    // 1/0 into a 16-bit field
  kYesNoByte,  // 1/0 into a byte
  kDecimal16,  // the text's decimal number, low 16 bits
  kDateNumber, // yyyymmdd of a date-time text into a 32-bit field
  kKBToMB,     // a 32-bit KB value shifted right by 10, keeping the sign
  kLow16In32,  // low 16 bits of the integer into a 32-bit field
  kDecimal64,  // the text's decimal number into a 64-bit field
  kBusCode,    // the bus code of the text's prefix into a 32-bit field
  kMediaKind,  // the media kind of the text into a 16-bit field
};

// The VARIANT type a property must have to be stored.
enum class AuditTakes : uint8_t { kText, kInteger, kYesNo, kAny };

struct AuditPropertyRule {
  const char* property;
  AuditTakes takes;
  AuditRule rule;
  std::size_t offset;  // of the field in the target record
};

// A class read into PK_WMI_Common, one rule per property, in query order.
struct AuditClassTable {
  const char* className;
  std::span<const AuditPropertyRule> properties;
};

class AuditCollector {
 public:
  enum Namespace { kCimV2, kSecurityCenter, kSecurityCenter2, kNamespaceCount };

  // Opens root\cimv2 of `address` ("." when null) and, only when it
  // connected, the two security centre namespaces.
  AuditCollector(const char16_t* address, const char16_t* computerName, PK_WMI_Common& result, WmiSession& session);
  ~AuditCollector();
  AuditCollector(const AuditCollector&) = delete;
  AuditCollector& operator=(const AuditCollector&) = delete;

  // The switches of the request (switch n from request offset 2 + n).
  void SetSwitches(const uint8_t (&switches)[kAuditSwitchCount]);

  // The whole run; returns 1.
  int Run();
  // Told every value the progress word takes, as it takes it (tests).
  void SetProgressObserver(std::function<void(int32_t)> observer) { progressObserver_ = std::move(observer); }

  // Appends "<text>.\n" to the audit log.
  void Note(std::string_view text);
  const std::string& AuditLog() const { return log_.Text(); }
  // The connection of a namespace; null when it was not opened.
  WmiNamespaceConnection* Connection(Namespace which) const { return connections_[which]; }
  // Whether root\cimv2 connected.
  bool CimV2Connected() const;

  // Opens one query on `connection` (see above); true when rows may follow.
  bool StartQuery(WmiNamespaceConnection* connection, std::string_view classOrQuery, int propertyCount,
                  bool enumerateClass);
  // Runs a query and hands each row to `row`, which reads its properties
  // through `read` (the value of property i of `names`, nullopt when it is
  // null, missing or unreadable). Returns the number of rows.
  using PropertyReader = std::function<std::optional<AuditValue>(std::size_t)>;
  int ReadRows(WmiNamespaceConnection* connection, std::string_view classOrQuery, bool enumerateClass,
               std::span<const char* const> names, const std::function<void(const PropertyReader&)>& row);
  // Reads a plain-copy class into the result; returns the number of rows.
  int ReadCommonClass(const AuditClassTable& table);
  // Reads a plain-copy class into nodes (rule offsets are node offsets): a
  // new node per row, put at the head of `list` before its properties are
  // read; returns the number of rows.
  template <typename Node>
  int ReadNodeClass(const AuditClassTable& table, Node*& list) {
    std::vector<const char*> names;
    names.reserve(table.properties.size());
    for (const AuditPropertyRule& rule : table.properties) names.push_back(rule.property);
    return ReadRows(connections_[kCimV2], table.className, true, names, [&](const PropertyReader& read) {
      auto* node = new Node();
      node->next = list;
      list = node;
      for (std::size_t i = 0; i < table.properties.size(); ++i) {
        if (const std::optional<AuditValue> value = read(i)) Store(table.properties[i], *value, node);
      }
    });
  }
  // Stores one value by a plain-copy rule into the record at `target`; a
  // value of another type than the rule takes is skipped.
  void Store(const AuditPropertyRule& rule, const AuditValue& value, void* target);

  // System collectors.
  int CollectPhysicalMemory();
  int CollectMemoryArray();
  int CollectOperatingSystem();
  int CollectComputerSystem();
  int CollectComputerSystemProduct();
  int CollectBios();
  int CollectBootConfiguration();
  // Returns the rows; `sockets` the distinct socket designations.
  int CollectProcessors(int& sockets);
  // Returns the installed total in KB; `rows` all rows, `zeroRows` those of size 0.
  uint32_t CollectCaches(int& rows, int& zeroRows);
  int CollectLocalAccount();

  // Storage, network, device, software and security collectors, each
  // called by the run in its place (audit.md).
  // Adapter configurations: the MAC of the adapter that carries the
  // result's IPv4 address into offsets 224-231 (all ones when none does)
  // and, with `buildNodes`, a node per IP-enabled configuration completed
  // by CollectAdapters. Returns 0 without a query when the adapter list
  // already holds a node; else the adapters' matched rows when building
  // nodes, else 0.
  int CollectNetworkAdapterConfigurations(bool buildNodes);
  int CollectAdapters();
  int CollectLogicalDisks();
  int CollectDiskDrives();
  void CollectPresenceProbes();
  // The three security products, each from root\SecurityCenter and, while
  // its text is still null, from root\SecurityCenter2.
  void CollectSecurityProducts();
  // One product class of one centre; returns the rows.
  int CollectSecurityProduct(std::string_view className, bool useSecurityCenter2, char*& textField,
                             uint32_t& stateField);
  // The browser's version through StdRegProv (root\default) of the target
  // computer (request offset 80; null: this machine) under the audit's
  // credentials; returns the last registry answer.
  int32_t CollectBrowserVersion();
  // With `keepIdentifiers` the devices' identifiers are kept as texts (the
  // run passes no).
  int CollectPnPDevices(bool keepIdentifiers = false);
  int CollectSystemSlots();
  int CollectEnvironment();
  int CollectPrinters();
  int CollectShares(bool leaveOutAdministrative);
  int CollectProcesses();
  // Drivers are left out with `leaveOutDrivers` (the run passes yes).
  int CollectServices(bool leaveOutDrivers = true);
  int CollectHotFixes();
  int CollectVideoControllers();
  int CollectDesktopMonitors();
  int CollectSoundDevices();
  int CollectKeyboards();
  int CollectPointingDevices();
  int CollectPortConnectors();
  int CollectProducts();

  PK_WMI_Common& Result() { return result_; }
  bool Switch(AuditSwitch which) const { return switches_[which] != 0; }
  // Whether the computer system reported its logical processor count.
  bool LogicalCountReported() const { return logicalCountReported_; }

 private:
  void SetProgress(int32_t progress);

  WmiSession& session_;
  PK_WMI_Common& result_;
  const char16_t* address_;
  const char16_t* computerName_;
  std::array<std::string, kNamespaceCount> paths_;
  std::array<WmiNamespaceConnection*, kNamespaceCount> connections_{};
  std::array<uint8_t, kAuditSwitchCount> switches_{};
  WmiLog log_;
  int propertyCount_ = 0;
  int rowCount_ = 0;
  HResult lastResult_ = 0;
  bool logicalCountReported_ = false;
  std::function<void(int32_t)> progressObserver_;
};

// Whether `text` holds `part` (with regard to case).
inline bool AuditContains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Whether a value read is of the type a collector takes.
inline bool AuditIsText(const std::optional<AuditValue>& v) { return v && v->type == kVariantText; }
inline bool AuditIsInteger(const std::optional<AuditValue>& v) { return v && v->type == kVariantInt32; }
inline bool AuditIsYesNo(const std::optional<AuditValue>& v) { return v && v->type == kVariantBool; }
// Replaces a text field with the text copy of `text` (null when nothing is left).
inline void SetAuditTextCopy(char*& field, std::string_view text) {
  const std::optional<std::string_view> copy = AuditTextCopy(text);
  ReplaceAuditText(field, copy ? NewAuditText(*copy) : nullptr);
}
// Puts a node at the head of a list.
template <typename Node>
void PushAuditNode(Node*& list, Node* node) {
  node->next = list;
  list = node;
}

}  // namespace qv
