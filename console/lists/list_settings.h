// ListSettings: what the list view handler reads of the console's settings
// object: the mounted model, the list and dashboard switches, the currency
// text, a device's stored audit and linked devices, and the column chooser's
// elements. The settings object implements it for the windows; tests and
// qvdiag implement it over a model of their own.
//
// RecordAuditFacts are the values of a device's stored audit that the list
// columns and the details pane show. A reader loads them through the
// console's audit cache; the facts are a copy, so a caller may keep them.
//
// User-interface thread only, like the model it hands out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class DynamicData;
class EngineData;

struct RecordAuditFacts {
  std::int8_t partitions = 0;            // byte 21 of the head
  std::uint8_t logicalProcessors = 0;    // byte 24
  std::uint16_t installableMemoryMb = 0; // offset 30
  std::int32_t installDate = 0x7FFFFFFF; // offset 68; the largest value: unset
  std::uint32_t ipv4 = 0;                // the audit's IPv4 address
  std::uint16_t clockMHz = 0;            // offset 56: processor clock
  std::uint32_t diskSizeMB = 0;          // offset 60: total disk capacity
  bool multicore = false;                // Audit_Information::IsMulticore
  std::string processorName;             // offset 92
  std::string processorText;             // offset 96
  std::string identifier;                // offset 104
  std::string model;                     // offset 108
  std::string vendor;                    // offset 112
  // The security texts at offsets 348, 352 and 356 of the common section
  // (antivirus, antispyware, firewall).
  std::string securityTexts[3];
};

// One element of a column chooser list, as far as the lists read it.
struct ListColumnElement {
  int id = 0;
  std::string name;
  std::string description;
};

class ListSettings {
 public:
  virtual ~ListSettings() = default;

  // The mounted model; null when no database is mounted.
  virtual EngineData* Model() = 0;
  // Shown after money amounts.
  virtual std::string CurrencyText() const = 0;
  // "HighlightServers": servers bold in column 0.
  virtual bool HighlightServers() const = 0;
  // "ShowDashboardDetails": the Details blocks of the dashboard.
  virtual bool ShowDashboardDetails() const = 0;
  // "Grouping_User" (users) or "Grouping_Device": the grouping of a list.
  virtual int GroupingMode(bool users) const = 0;

  // The device's stored audit, read at its audit locator with the length
  // stored in the record (knownLength) or the head's own (otherwise);
  // nothing when the record has no audit or it cannot be read.
  virtual std::optional<RecordAuditFacts> AuditFacts(const DynamicData& record, bool knownLength) = 0;
  // Sets bits of the flag word at offset 280 of the cached audit's common
  // section, so that the audit presentation sees them.
  virtual void MarkAuditFlags(const DynamicData& record, std::uint32_t bits) = 0;
  // The ids of the devices linked to a user (its usage blocks).
  virtual std::vector<std::uint32_t> ReadLinkedIds(const DynamicData& user) = 0;
  // The device's MAC address as a 64-bit number; 0 or below when none.
  virtual std::int64_t GetDeviceMAC(const DynamicData& device) = 0;
  // The element of the device (devices) or user chooser with the code.
  virtual std::optional<ListColumnElement> ColumnElement(bool devices, int code) = 0;
};

}  // namespace qv
