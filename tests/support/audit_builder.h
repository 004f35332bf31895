// Audits built in memory for the tests of the audit page, its graphs and the
// address search: a plain audit of a small office machine, and list nodes
// appended in the order they are shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/base/time_tag.h"
#include "common/records/audit_information.h"
#include "common/records/audit_records.h"

namespace qv::test {

// The raw TimeTag of "yyyy-mm-dd hh:mm".
inline uint32_t AuditTime(const std::string& text) { return TimeTag::Parse(text).Value().Raw(); }

// A new node at the end of a list.
template <typename Node>
Node* AppendNode(Node*& head) {
  Node** at = &head;
  while (*at != nullptr) at = &(*at)->next;
  *at = new Node();
  return *at;
}

inline char* AuditText(std::string_view text) { return NewAuditText(text); }

// An audit with its head filled and an empty PK_WMI_Common (no lists).
inline std::unique_ptr<Audit_Information> MakeAudit(const std::string& time = "2024-03-01 10:00") {
  auto audit = std::make_unique<Audit_Information>();
  AuditHead& h = audit->head;
  h.time = AuditTime(time);
  h.diskDrives = 1;
  h.partitions = 2;
  h.memorySlots = 4;
  h.memorySlotsUsed = 2;
  h.logicalProcessors = 4;
  h.sockets = 1;
  h.cores = 2;
  h.productType = 1;
  h.freeMemoryMB = 2048;
  h.installableMemoryMB = 32768;
  h.virtualMemoryMB = 12288;
  h.ipv4 = 0x0A010203;
  h.objectId.low = 0x4A0BBB01;
  h.objectId.high = 0x001C;
  h.totalMemoryMB = 8192;
  h.clockMHz = 2400;
  h.busClockMHz = 100;
  h.diskSizeMB = 512000;
  h.diskFreeMB = 128000;
  h.installDate = 20200115;
  h.osVersion = 0x6011;
  h.build = 7601;
  h.language = 0x0409;
  h.load = 7;
  audit->texts[0] = " Intel Core i5 ";
  audit->texts[1] = "GenuineIntel";
  audit->texts[2] = "Ops";
  audit->texts[3] = "SN-42";
  audit->texts[4] = "OptiPlex 7010";
  audit->texts[5] = "Dell Inc.";
  auto common = std::make_unique<PK_WMI_Common>();
  common->macAddress = 0x001C4A0BBB01ull;
  audit->AdoptCommon(std::move(common));
  return audit;
}

inline PK_WMI_NetworkAdapter* AddAdapter(Audit_Information& audit, std::string_view description,
                                         std::string_view addresses, uint64_t mac) {
  PK_WMI_NetworkAdapter* a = AppendNode(audit.Common()->networkAdapters);
  a->description = AuditText(description);
  a->addresses = AuditText(addresses);
  a->macAddress = mac;
  return a;
}

inline PK_WMI_LogicalDisks* AddDisk(Audit_Information& audit, std::string_view caption, std::string_view volume,
                                    int64_t sizeMb, int64_t freeMb) {
  PK_WMI_LogicalDisks* d = AppendNode(audit.Common()->logicalDisks);
  d->caption = AuditText(caption);
  if (!volume.empty()) d->volumeName = AuditText(volume);
  d->driveType = 3;
  d->size = sizeMb;
  d->freeSpace = freeMb;
  return d;
}

}  // namespace qv::test
