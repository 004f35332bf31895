// Texts of an audit result for diagnostics and tests: a one-line summary of
// the machine-wide values, one count per list, and a full dump of every
// field of the result and of every node, one "name=value" line each
// (numbers in decimal, words in hexadecimal, texts quoted with "\" and
// control characters escaped).
//
// Stateless functions; the result is only read.
#pragma once

#include <string>
#include <vector>

#include "common/records/audit_records.h"

namespace qv {

// "progress=N mac=XX-XX-XX-XX-XX-XX version=0x........ edition=0x.... cpus=N
// sockets=N memoryMB=N"
std::string AuditSummaryLine(const PK_WMI_Common& result);
// "NAME=N" for each list, in the order of the item list's node table
// (cache=, hardware=, ...), counting the nodes.
std::vector<std::string> AuditListCounts(const PK_WMI_Common& result);
// Every field of the result ("common.NAME=..."), then every node of every
// list ("CLASS[i].FIELD=...", i from the head).
std::vector<std::string> AuditDumpLines(const PK_WMI_Common& result);

}  // namespace qv
