// The audit exports' work: InterfaceAudit runs one whole audit of a machine
// on the caller's thread into a WMI_AuditInterface record, and
// InterfaceCleanAudit hands back what it left there. Both are exception
// boundaries: they never throw, whatever goes wrong answers a code.
//
// InterfaceAudit answers:
//    1  the run completed on a connected machine; result and result text kept
//  -10  no record
//  -11  the record still holds a result, session or collector (unchanged)
//   -1  the session could not be initialised: everything freed, pointers null
//   -1  the machine's root\cimv2 could not be connected (unreachable,
//       credentials refused): the run still went through (its
//       " Not connected!" notes are in the result text); the result and the
//       result text stay in the record until InterfaceCleanAudit, so a
//       caller never takes an audit of nothing for a successful one
// -100  an exception while creating the session, the result or the
//       collector: what was made stays referenced by the record
// -200  an exception during the run or while building the result text: the
//       result (partly filled) stays, the result text is the audit log
//       alone, session and collector are released
//
// The result text: the session's log (when it has one), followed for each
// namespace connection with a log by "\nNameSpaceCimV2:\n",
// "\nNameSpaceSecurityCenter:\n" or "\nNameSpaceSecurityCenter2:\n" and
// that log, then "\nAudit:\n"; the audit log follows in every case. Leading
// blanks are dropped; nothing left gives null. It never holds a password.
//
// One record is used by one thread at a time.
#pragma once

#include <cstdint>

#include "common/connectors/interface_boundary.h"

namespace qv {

int32_t InterfaceAuditRequest(WMI_AuditInterface* audit) noexcept;
// -10 for no record; frees the result, the result text, the collector and
// the session, sets their pointers null and answers 1; -1 when freeing
// failed.
int32_t InterfaceCleanAuditRequest(WMI_AuditInterface* audit) noexcept;

}  // namespace qv
