// The list columns' view of a stored audit: the values of an
// Audit_Information that the device list and the details pane show, and the
// audit loading of the list settings over an AuditSource (the console's
// audit cache, or a source over any database).
#pragma once

#include <cstdint>
#include <optional>

#include "console/lists/list_settings.h"

namespace qv {

class Audit_Information;
class AuditSource;
class DynamicData;

// The head values and texts of the audit, and the security texts of its
// common section (empty without one).
RecordAuditFacts RecordAuditFactsOf(const Audit_Information& audit);

// The record's newest audit through the source, read with the length the
// record stores (knownLength) or the head's own; nothing without a locator
// or when the read fails.
std::optional<RecordAuditFacts> LoadRecordAuditFacts(AuditSource& source, const DynamicData& record,
                                                     bool knownLength);

// Sets `bits` in the flag word of the record's audit as its source caches
// it (the common section's word at offset 280), so that what the audit page
// shows later sees them. Nothing when the record has no audit, it cannot be
// read, or it has no common section.
void MarkRecordAuditFlags(AuditSource& source, const DynamicData& record, std::uint32_t bits);

}  // namespace qv
