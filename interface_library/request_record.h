// Operations of the interface library on a WMI request record (WMI_Interface):
// its log, its result list, the access-text check and the release of what the
// library and the caller's handed-over buffers left in it.
//
// The record is the caller's; the library allocates the log, the result list
// and the out-parameter text (malloc, see interface_boundary.h) and releases
// them in ReleaseRequest, which CleanMemory runs. A failure to allocate never
// throws: the log simply stays as it was and the function answers false.
//
// Thread-safety: a record is used by one thread at a time; its COM
// initialisation belongs to that thread (com_state.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/connectors/interface_boundary.h"

namespace qv {

// Appends `note` and "\r\n" to the record's log when its logging byte is set
// (else nothing, true). The first note allocates 128 characters; a note that
// does not fit grows the capacity by its own length plus 128. Sets
// kLibraryLog. False when out of memory (the log is unchanged).
bool AppendRequestLog(WMI_Interface& request, std::u16string_view note);
bool AppendRequestLog(WMI_Interface& request, std::string_view note);  // UTF-8
// One note: `text`, ": " and `code` in signed decimal.
bool AppendRequestLogCode(WMI_Interface& request, std::string_view text, int32_t code);
// The request-log line of hresult_text.h for `hr`, as one note.
bool AppendRequestError(WMI_Interface& request, int32_t hr);

// Puts a node holding a copy of `text` in front of `list`; false when out of
// memory (the list is unchanged).
bool PushResultNode(ResultNode*& list, std::string_view text);
// Frees every node of `list` and its text, and empties it.
void FreeResultList(ResultNode*& list);

// Checks the record's access text and brings COM up for it:
// -2 no access-text buffer; -1 the buffer's first 15 characters are not
// kAccessText and its terminator (a longer text differs in its 15th); in both
// cases state bit 30 is clear and nothing else changes. Otherwise releases
// what earlier calls left (ReleaseRequest(request, false, false)), sets bit
// 30, and unless bit 31 is set already initialises COM in the record's
// apartment model: the answer goes to `result`; S_FALSE sets
// comInitialisedBefore; any other failure notes its error text and answers
// -1; success sets bit 31. Answers 1 when the request may go on.
int32_t CheckAccessCode(WMI_Interface& request);

// What CleanMemory does. Always: the handed-over query text (kOwnsQueryText),
// the handed-over Variant arrays with their counts (kOwnsValues,
// kOwnsSecondValues: each Variant cleared, then the array), the result list,
// the library's log and out-parameter text; each ownership bit cleared with
// its buffer, the released pointers and counts cleared. With
// `uninitialiseCom`, when bit 31 is set and the thread did not have COM before
// the record: CoUninitialize and clear bit 31. Answers 1 (a null record
// included). The library's own objects (session, locator, services,
// enumerator, class object, identity) are released by the code that makes
// them, when `releaseComObjects` is set.
int32_t ReleaseRequest(WMI_Interface* request, bool releaseComObjects, bool uninitialiseCom);

}  // namespace qv
