// QueryWMI's work on a request record: a WQL query, or the instances of a
// class, run through a new WmiSession whose objects go in front of the
// record's result list (so the list accumulates over calls, newest call's
// objects first, until CleanMemory).
//
// The record keeps the session of the last call (`session`) and a copy of
// its log (`log`, whatever the logging byte says); both are released
// before a new call replaces them. The answer, also stored at `result`, is
// the number of objects listed; the failing HRESULT of the connect or of
// opening the query (a machine that cannot be reached never looks empty);
// -1 when COM, the call security or the locator cannot be set up; -5 for a
// namespace path, user name or password beyond the limits of
// request_record.h.
//
// A record is used by one thread at a time; the session initialises COM on
// that thread and CleanMemory undoes it there.
#pragma once

#include <cstdint>

#include "common/connectors/interface_boundary.h"

namespace qv {

int32_t QueryWMIRequest(WMI_Interface& request);

}  // namespace qv
