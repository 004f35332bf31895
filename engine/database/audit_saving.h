// SaveAuditInformation: stores the audit of a finished worker as one record
// of the audit table (audit_information.h), chained to the device's previous
// audit, and updates the device record, its domain and the model's counters.
//
// The worker's audit result stays with the worker: the head borrows its
// texts and its common for as long as the block is built. A failed insert is
// the fatal line "STOP: Could not write audit data" (-2044).
//
// Service thread only.
#pragma once

#include <cstdint>

namespace qv {

class DomainWorkGroup;
class DynamicData;
class ScanningEngine;
struct DynamicDataImage;
struct PK_WMI_Common;

// The largest values the saved audits of a cycle showed.
struct AuditMaxima {
  uint8_t diskDrives = 0;
  uint16_t partitions = 0;
  uint16_t clockMHz = 0;
};

// `workerImage` is the worker's updated image of the device (addresses,
// object id, operating system, memory). 1, or -1 when the result, the
// device or the domain is missing. `maxima` may be null.
int SaveAuditInformation(ScanningEngine& engine, uint16_t auditCode, PK_WMI_Common* result, DynamicData* device,
                         DomainWorkGroup* domain, const DynamicDataImage& workerImage, AuditMaxima* maxima = nullptr);

}  // namespace qv
